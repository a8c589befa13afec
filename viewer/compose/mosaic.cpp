#include "viewer/compose/mosaic.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "viewer/base/image_convert.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

constexpr int kTitleGap = 10;
constexpr int kFontPixels = 16;
constexpr int kLargestPage = 20000;
constexpr int kLargestSpacing = 1000;

/// The pictures that mosaics take: any but deep colour, which the page, drawn in 24 bits, would flatten unasked.
QList<OpenPicture> MosaicPictures(const Shell& shell) {
  return OpenPictures(shell, [](const ImageDib& image) { return !IsDeepColourDib(image); });
}

QFont PageFont(const std::optional<QFont>& chosen) {
  if (chosen) return *chosen;
  // 16 pixels from the top of a line to the top of the next, which the title band and the captions are measured by.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  for (int pixels = kFontPixels; pixels > 1; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).height() <= kFontPixels) break;
  }
  return font;
}

constexpr int kQuarter = 4;
// Paper sizes are kept in thousandths of an inch.
constexpr double kThousandthsPerInch = 1000;
constexpr double kMillimetresPerInch = 25.4;
// What a division of a size given to the hundredth of a millimetre may fall short of a whole thousandth.
constexpr double kThousandthSlack = 1e-6;

}  // namespace

QSize PaperThousandths(const QPageLayout& layout) {
  // In millimetres, which give the metric papers as they are defined and the inch ones to the hundredth: in inches the
  // page sizes come rounded to the hundredth, and A4 would grow to 8270 x 11690.
  const QSizeF millimetres = layout.fullRect(QPageLayout::Millimeter).size();
  const auto thousandths = [](double side) {
    return static_cast<int>(std::floor(side / kMillimetresPerInch * kThousandthsPerInch + kThousandthSlack));
  };
  return {thousandths(millimetres.width()), thousandths(millimetres.height())};
}

QSize PaperPage(QSize paper, QSize dotsPerInch, bool quarter) {
  const double divisor = quarter ? kQuarter : 1;
  const auto side = [divisor](int thousandths, int dots) {
    return static_cast<int>(
        std::min(thousandths / kThousandthsPerInch * dots / divisor, static_cast<double>(kLargestPage)));
  };
  return {side(paper.width(), dotsPerInch.width()), side(paper.height(), dotsPerInch.height())};
}

QSize QuarterToggled(QSize page, bool wasQuarter) {
  if (wasQuarter)
    return {std::min(page.width() * kQuarter, kLargestPage), std::min(page.height() * kQuarter, kLargestPage)};
  return {std::max(page.width() / kQuarter, 1), std::max(page.height() / kQuarter, 1)};
}

MosaicGrid AutoGrid(int count) {
  const int columns = static_cast<int>(std::sqrt(static_cast<double>(std::max(count, 0)))) + 1;
  return {.columns = columns, .rows = std::max(1, (count + columns - 1) / columns)};
}

std::optional<std::vector<std::vector<QRect>>> LayoutMosaic(const MosaicLayout& layout, int count, int titleHeight) {
  if (count <= 0) return std::vector<std::vector<QRect>>{};
  const MosaicGrid grid = layout.automatic ? AutoGrid(count) : MosaicGrid{layout.columns, layout.rows};
  if (grid.columns < 1 || grid.rows < 1 || grid.columns > kMosaicGridLimit || grid.rows > kMosaicGridLimit) {
    return std::nullopt;
  }
  // In 64 bits, so that a large grid or spacing gives small cells rather than an overflow.
  const int64_t cellWidth =
      (layout.page.width() - static_cast<int64_t>(grid.columns + 1) * layout.columnSpacing) / grid.columns;
  const int64_t cellHeight = (layout.page.height() - 2 * titleHeight - 2 * kTitleGap -
                              static_cast<int64_t>(grid.rows + 1) * layout.rowSpacing) /
                             grid.rows;
  if (cellWidth < 1 || cellHeight < 1) return std::nullopt;
  const int64_t perPage = static_cast<int64_t>(grid.columns) * grid.rows;
  std::vector<std::vector<QRect>> pages;
  for (int placed = 0; placed < count;) {
    std::vector<QRect>& cells = pages.emplace_back();
    for (int64_t cell = 0; cell < perPage && placed < count; ++cell, ++placed) {
      const auto c = static_cast<int>(cell % grid.columns);
      const auto r = static_cast<int>(cell / grid.columns);
      const auto w = static_cast<int>(cellWidth);
      const auto h = static_cast<int>(cellHeight);
      const int left = c * w + (c + 1) * layout.columnSpacing;
      const int top = titleHeight + kTitleGap + (r + 1) * layout.rowSpacing + r * h;
      cells.emplace_back(left, top, w, h);
    }
  }
  return pages;
}

QRect FitInto(QSize size, const QRect& area) {
  if (size.isEmpty() || area.isEmpty()) return {};
  const double across = static_cast<double>(size.width()) / area.width();
  const double down = static_cast<double>(size.height()) / area.height();
  // A picture far longer than wide, or the reverse, keeps a line of one pixel rather than vanishing from its cell.
  if (across > down) {
    const int height = std::max(static_cast<int>(size.height() / across), 1);
    return {area.left(), area.top() + (area.height() - height) / 2, area.width(), height};
  }
  const int width = std::max(static_cast<int>(size.width() / down), 1);
  return {area.left() + (area.width() - width) / 2, area.top(), width, area.height()};
}

MosaicPages RenderMosaic(const MosaicLayout& layout, const QList<OpenPicture>& pictures) {
  if (layout.page.width() < 1 || layout.page.height() < 1 || layout.page.width() > kLargestPage ||
      layout.page.height() > kLargestPage) {
    return {.failure = Tr("ids_mosaicpagesize", kLargestPage)};
  }
  const QFont font = PageFont(layout.font);
  const QFontMetrics metrics(font);
  const std::optional<std::vector<std::vector<QRect>>> cells =
      LayoutMosaic(layout, static_cast<int>(pictures.size()), metrics.height());
  if (!cells) return {.failure = Tr("ids_mosaiccellsmall")};
  // A picture leaves the height of the font's letters free below it for its name: 16 pixels with the system's font,
  // and the size of a chosen font, which its line spacing exceeds.
  const int captionHeight = layout.font ? QFontInfo(font).pixelSize() : kFontPixels;
  MosaicPages result;
  const int count = static_cast<int>(cells->size());
  int next = 0;
  for (int k = 0; k < count; ++k) {
    QImage page(layout.page, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect whole(QPoint(0, 0), layout.page);
    painter.drawText(whole, Qt::AlignHCenter | Qt::AlignTop, layout.title.left(kMosaicTextLimit));
    for (const QRect& cell : (*cells)[static_cast<size_t>(k)]) {
      const OpenPicture& picture = pictures[next++];
      const QRect area = cell.adjusted(0, 0, 0, -captionHeight);
      // Each page pixel takes the nearest picture pixel, without blending neighbours.
      if (picture.image) {
        painter.drawImage(FitInto(picture.image->Size(), area), ToQImage(picture.image));
      }
      // A name wider than its cell is drawn whole about the cell's middle, over its neighbours' margins, not cut off.
      painter.drawText(cell, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, picture.name);
    }
    painter.drawText(whole, Qt::AlignRight | Qt::AlignBottom, Tr("ids_mosaicpagenumber", k + 1, count));
    painter.drawText(whole, Qt::AlignHCenter | Qt::AlignBottom, layout.footer.left(kMosaicTextLimit));
    painter.end();
    ImageDib image = FromQImage(page.convertToFormat(QImage::Format_RGB888));
    if (image.IsNull()) {
      result.failure = Tr("ids_memory");
      break;
    }
    result.pages.push_back(std::move(image));
  }
  return result;
}

MosaicDialog::MosaicDialog(QList<OpenPicture> pictures, const MosaicLayout& layout, MosaicRender render,
                           QWidget* parent)
    : QDialog(parent),
      // A picture may differ in size from the others, and come more than once: each has a cell of its own.
      list_(new PictureChoiceList(std::move(pictures), PictureSizes::Any, PictureRepeats::Allowed)),
      title_(new QLineEdit(layout.title)),
      footer_(new QLineEdit(layout.footer)),
      automatic_(new QCheckBox(Tr("ids_mosaicauto"))),
      columns_(new RangeSpinBox),
      rows_(new RangeSpinBox),
      columnSpacing_(new RangeSpinBox),
      rowSpacing_(new RangeSpinBox),
      width_(new RangeSpinBox),
      height_(new RangeSpinBox),
      fontLabel_(new QLabel),
      defaultSize_(new QRadioButton(Tr("ids_mosaicdefaultsize"))),
      printerSize_(new QRadioButton(Tr("ids_mosaicprintersize"))),
      change_(new QPushButton(Tr("ids_mosaicchange"))),
      paperLabel_(new QLabel),
      quarter_(new QCheckBox(Tr("ids_mosaicquarter"))),
      base_(layout.page),
      paper_(kMosaicPaper),
      render_(std::move(render)) {
  setWindowTitle(Tr("ids_mosaicimages"));
  auto* form = new QFormLayout;
  title_->setMaxLength(kMosaicTextLimit);
  footer_->setMaxLength(kMosaicTextLimit);
  form->addRow(Tr("ids_mosaictitle"), title_);
  form->addRow(Tr("ids_mosaicfooter"), footer_);
  // The grid is not kept: each use starts with Auto and one cell.
  automatic_->setChecked(true);
  form->addRow(QString(), automatic_);
  for (auto [spin, caption] : {std::pair{columns_, "ids_mosaiccolumns"}, std::pair{rows_, "ids_mosaicrows"}}) {
    spin->setRange(1, kMosaicGridLimit);
    spin->setValue(1);
    spin->setEnabled(false);
    connect(automatic_, &QCheckBox::toggled, spin, &QWidget::setDisabled);
    form->addRow(Tr(caption), spin);
  }
  for (auto [spin, value, minimum, maximum] : {std::tuple{columnSpacing_, layout.columnSpacing, 0, kLargestSpacing},
                                               std::tuple{rowSpacing_, layout.rowSpacing, 0, kLargestSpacing},
                                               std::tuple{width_, layout.page.width(), 1, kLargestPage},
                                               std::tuple{height_, layout.page.height(), 1, kLargestPage}}) {
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    // The page and its spacing are in pixels of the page pictures, beside paper in thousandths of an inch.
    spin->setSuffix(' ' + Tr("ids_px"));
  }
  form->addRow(Tr("ids_mosaiccolumnspacing"), columnSpacing_);
  form->addRow(Tr("ids_mosaicrowspacing"), rowSpacing_);
  auto* font = new QPushButton(Tr("ids_mosaicfont"));
  connect(font, &QPushButton::clicked, this, &MosaicDialog::ChooseFont);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(font);
  fontRow->addWidget(fontLabel_, 1);
  form->addRow(fontRow);
  fontLabel_->setText(Tr("ids_mosaicsystemfont"));
  auto* paperRow = new QHBoxLayout;
  paperRow->addWidget(change_);
  paperRow->addWidget(paperLabel_, 1);
  paperLabel_->setText(Tr("ids_mosaicpaper", paper_.width(), paper_.height()));
  quarter_->setChecked(true);
  form->addRow(defaultSize_);
  form->addRow(printerSize_);
  form->addRow(paperRow);
  form->addRow(quarter_);
  // The page's size goes with the choices that give it.
  form->addRow(Tr("ids_mosaicwidth"), width_);
  form->addRow(Tr("ids_mosaicheight"), height_);
  printerSize_->setChecked(true);
  UseSize(true);
  connect(printerSize_, &QRadioButton::toggled, this, [this](bool printer) {
    if (printer) ShowPage(base_);
    UseSize(printer);
  });
  connect(defaultSize_, &QRadioButton::toggled, this, [this](bool typed) {
    if (typed) ShowPage(kMosaicDefaultPage);
  });
  connect(change_, &QPushButton::clicked, this, &MosaicDialog::ChangePaper);
  connect(quarter_, &QCheckBox::toggled, this, [this](bool quarter) {
    // Leaving a quarter makes the page four times as large, taking it a quarter of its size.
    base_ = QuarterToggled(base_, !quarter);
    ShowPage(base_);
  });
  // The grid fields follow the chosen pictures: Add>> always fills in the grid they take, Add all>> and Remove only
  // with Auto, Clear puts back one cell; turning Auto on shows the grid it will use.
  const auto showGrid = [this](MosaicGrid grid) {
    columns_->setValue(grid.columns);
    rows_->setValue(grid.rows);
  };
  connect(list_, &PictureChoiceList::ChoiceChanged, this, [this, showGrid](ChoiceChange change) {
    if (change == ChoiceChange::Cleared) return showGrid({1, 1});
    if (change == ChoiceChange::Added || automatic_->isChecked()) showGrid(AutoGrid(static_cast<int>(Chosen().size())));
  });
  connect(automatic_, &QCheckBox::toggled, this, [this, showGrid](bool on) {
    if (on) showGrid(AutoGrid(static_cast<int>(Chosen().size())));
  });
  // The pictures on one page of the sheet, the page layout on the other.
  auto* pages = new QTabWidget;
  auto* images = new QWidget;
  (new QVBoxLayout(images))->addWidget(list_);
  pages->addTab(images, Tr("ids_mosaicimage"));
  auto* parameters = new QWidget;
  parameters->setLayout(form);
  pages->addTab(parameters, Tr("ids_mosaicpar"));
  auto* layoutBox = new QVBoxLayout(this);
  layoutBox->addWidget(pages);
  QDialogButtonBox* buttons =
      MakeDialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
  layoutBox->addWidget(buttons);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setEnabled(false);
  connect(apply_, &QPushButton::clicked, this, &MosaicDialog::Apply);
  connect(list_, &PictureChoiceList::ChoiceChanged, this, &MosaicDialog::Changed);
  for (QLineEdit* edit : {title_, footer_}) connect(edit, &QLineEdit::textChanged, this, &MosaicDialog::Changed);
  for (QSpinBox* spin : {columns_, rows_, columnSpacing_, rowSpacing_, width_, height_}) {
    connect(spin, &QSpinBox::valueChanged, this, &MosaicDialog::Changed);
    objections_.push_back({spin, TypedNumberObjection(*spin)});
  }
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{automatic_, quarter_, defaultSize_})
    connect(button, &QAbstractButton::toggled, this, &MosaicDialog::Changed);
}

void MosaicDialog::Changed() {
  // A change counts only while there are pictures to lay out: with none, Apply would make nothing.
  needsApply_ = !Chosen().isEmpty();
  apply_->setEnabled(needsApply_);
}

bool MosaicDialog::Apply() {
  // A number typed beyond its box's range is refused with the range, whether or not anything else changed.
  for (const auto& [box, objection] : objections_) {
    if (const QString why = objection(); !why.isEmpty()) {
      box->setFocus();
      ShowWarning(why);
      return false;
    }
  }
  if (!needsApply_ || Chosen().isEmpty()) return true;
  if (!render_(Layout(), Chosen())) return false;
  needsApply_ = false;
  apply_->setEnabled(false);
  return true;
}

void MosaicDialog::accept() {
  if (Apply()) QDialog::accept();
}

void MosaicDialog::ShowPage(QSize page) {
  width_->setValue(page.width());
  height_->setValue(page.height());
}

void MosaicDialog::UseSize(bool printer) {
  width_->setEnabled(!printer);
  height_->setEnabled(!printer);
  change_->setEnabled(printer);
  quarter_->setEnabled(printer);
}

void MosaicDialog::TakeFont(const QFont& font) {
  font_ = font;
  if (apply_) Changed();
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
  fontLabel_->setText(Tr("ids_mosaicfontname", font.family(), static_cast<int>(std::ceil(points))));
}

void MosaicDialog::ChooseFont() {
  bool chosen = false;
  const QFont font = QFontDialog::getFont(&chosen, PageFont(font_), this);
  if (chosen) TakeFont(font);
}

void MosaicDialog::TakePaper(QSize paper, QSize dotsPerInch) {
  paper_ = paper;
  base_ = PaperPage(paper, dotsPerInch, quarter_->isChecked());
  ShowPage(base_);
  paperLabel_->setText(Tr("ids_mosaicpaper", paper.width(), paper.height()));
}

void MosaicDialog::ChangePaper() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QSizeF(paper_) / kThousandthsPerInch, QPageSize::Inch));
  QPageSetupDialog setup(&printer, this);
  if (setup.exec() != QDialog::Accepted) return;
  TakePaper(PaperThousandths(printer.pageLayout()), {printer.logicalDpiX(), printer.logicalDpiY()});
}

MosaicLayout MosaicDialog::Layout() const {
  return {.page = QSize(width_->value(), height_->value()),
          .automatic = automatic_->isChecked(),
          .columns = columns_->value(),
          .rows = rows_->value(),
          .columnSpacing = columnSpacing_->value(),
          .rowSpacing = rowSpacing_->value(),
          .title = title_->text(),
          .footer = footer_->text(),
          .font = font_};
}

void RegisterMosaic(Shell& shell) {
  shell.AddCommand({.id = "image.mosaic",
                    .text = "ids_cmdmosaic",
                    .run =
                        [&shell] {
                          MosaicLayout& kept = shell.Service<MosaicLayout>();
                          const QList<OpenPicture> pictures = MosaicPictures(shell);
                          if (pictures.isEmpty()) return;
                          const auto render = [&shell, &kept](const MosaicLayout& layout,
                                                              const QList<OpenPicture>& chosen) {
                            kept = layout;
                            MosaicPages pages = RenderMosaic(layout, chosen);
                            for (ImageDib& page : pages.pages)
                              shell.OpenImageWindow({.image = Share(std::move(page)), .unsaved = true});
                            if (pages.failure.isEmpty()) return true;
                            ShowError(pages.failure);
                            return false;
                          };
                          MosaicDialog dialog(pictures, kept, render, shell.MainWindow());
                          // The page, spacing, title and footer stay as last typed, also when the dialog is
                          // cancelled.
                          dialog.exec();
                          kept = dialog.Layout();
                        },
                    .enabled = [&shell] { return !MosaicPictures(shell).isEmpty(); }});
}

}  // namespace skylarq

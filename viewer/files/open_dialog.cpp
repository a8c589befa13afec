/*
 * Extends Qt's file dialog with a panel that previews the current file. A change of file or folder
 * sets current_ and calls UpdatePreview, which loads and shrinks the picture in the background and
 * passes the result to ShowPreview. isLoading_ allows one load at a time, and a result for a file
 * that is no longer current is dropped. The preview switch is a stored setting, read again
 * whenever a load starts or ends.
 */
#include "viewer/files/open_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include "viewer/base/image_convert.h"
#include "viewer/base/jobs.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/bound_controls.h"

namespace skylarq {
namespace {

const Setting<bool> kPreview{"Settings/Preview", true};

constexpr QSize kDialogSize(980, 540);
constexpr QSize kPreviewSize(240, 200);

}  // namespace

// Centres the picture in the box, in proportion and a pixel clear of the frame on the sides it
// fills. A 4000 x 3000 picture in 240 x 200 compares 800000 with 720000, so the width decides: the
// height is 3000 * 240 / 4000 = 180, at y = 10. The products are taken in 64 bits, so large
// pictures do not overflow.
QRect FitPreview(QSize picture, QSize box) {
  if (picture.isEmpty() || box.isEmpty()) return {};
  const auto scale = [](int64_t length, int to, int from) { return static_cast<int>(length * to / from); };
  if (int64_t{picture.width()} * box.height() > int64_t{picture.height()} * box.width()) {
    const int height = scale(picture.height(), box.width(), picture.width());
    // A 10000 x 10 picture would get height 0 here; it is drawn one pixel high instead.
    return {1, (box.height() - height) / 2, box.width() - 2, std::max(1, height)};
  }
  const int width = scale(picture.width(), box.height(), picture.height());
  return {(box.width() - width) / 2, 1, std::max(1, width), box.height() - 2};
}

void BitmapPreview::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void BitmapPreview::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  if (picture_.isNull()) {
    painter.drawLine(rect().topLeft(), rect().bottomRight());
    painter.drawLine(rect().bottomLeft(), rect().topRight());
  } else {
    painter.drawImage(FitPreview(picture_.size(), size()), picture_);
  }
}

OpenDialog::OpenDialog(QWidget* parent, const QList<FileFilter>& filters, int selected, const QString& folder)
    : QFileDialog(parent, Tr("ids_open"), folder) {
  UseBuiltInDialog(*this);
  setOption(HideNameFilterDetails);
  setFileMode(ExistingFiles);
  setNameFilters(NameFilters(filters));
  selectNameFilter(nameFilters().value(selected));
  resize(kDialogSize);

  // Relies on the dialog built from Qt's own widgets, whose layout is a grid; a native dialog has
  // none to extend. The panel becomes a new last column across all rows.
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(MakePreviewPanel(), 0, grid->columnCount(), grid->rowCount(), 1);
  const auto follow = [this](const QString& path) {
    current_ = path;
    UpdatePreview();
  };
  connect(this, &QFileDialog::currentChanged, this, follow);
  // Entering a folder makes the folder current, which is not a file, so the old preview is
  // cleared.
  connect(this, &QFileDialog::directoryEntered, this, follow);
}

QStringList OpenDialog::Run() {
  if (exec() != Accepted || selectedFiles().isEmpty()) return {};
  RememberFolderOf(selectedFiles().front());
  return selectedFiles();
}

QWidget* OpenDialog::MakePreviewPanel() {
  auto* isOn = new BoundCheck(kPreview, Tr("ids_previewon"));
  connect(isOn, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
  preview_ = new BitmapPreview;
  preview_->setObjectName("preview");
  preview_->setFixedSize(kPreviewSize);
  file_ = new QLabel;
  file_->setTextFormat(Qt::PlainText);
  file_->setFixedWidth(kPreviewSize.width());
  width_ = new QLabel;
  height_ = new QLabel;

  auto* panel = new QGroupBox(Tr("ids_previewgroup"));
  panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* form = new QFormLayout(panel);
  form->addRow(isOn);
  form->addRow(preview_);
  form->addRow(new QLabel(Tr("ids_previewfile")));
  form->addRow(file_);
  form->addRow(Tr("ids_previewwidth"), width_);
  form->addRow(Tr("ids_previewheight"), height_);
  return panel;
}

// Runs in the background and so touches no widget. The size returned is that of the full picture,
// for the labels, while the picture itself is already reduced.
OpenDialog::Preview OpenDialog::LoadPreview(const QString& path, QSize box) {
  const QImage picture = ToQImage(Share(LoadImageFile(path).image));
  if (picture.isNull()) return {.path = path};
  // A very thin picture could shrink to zero in one direction, which would leave nothing to draw.
  const QSize fitted = picture.size().scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
  return {path, picture.size(), picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
}

// While a load runs, a new choice only clears the panel. If the user picks B and then C during the
// load of A, the result of A is dropped and C is loaded next; B is skipped.
void OpenDialog::UpdatePreview() {
  ShowPreview({});
  if (isLoading_ || !kPreview.Get() || !QFileInfo(current_).isFile()) return;
  isLoading_ = true;
  // The box is in device pixels, so the picture stays sharp on a scaled screen.
  const auto load = [path = current_, box = kPreviewSize * devicePixelRatio()] { return LoadPreview(path, box); };
  // The path that was asked for, since a load that threw brings back none.
  RunInBackground(this, load, [this, path = current_](const Preview& loaded) {
    // Must be cleared before UpdatePreview is called below, which would otherwise return at once.
    isLoading_ = false;
    if (path == current_ && kPreview.Get()) return ShowPreview(loaded);
    UpdatePreview();
  });
}

void OpenDialog::ShowPreview(const Preview& preview) {
  const bool isShown = !preview.picture.isNull();
  preview_->SetPicture(preview.picture);
  // Cut at the left, so that the file name at the end of a long path stays readable.
  file_->setText(isShown ? fontMetrics().elidedText(preview.path, Qt::ElideLeft, kPreviewSize.width()) : QString());
  width_->setText(isShown ? QString::number(preview.size.width()) : QString());
  height_->setText(isShown ? QString::number(preview.size.height()) : QString());
}

}  // namespace skylarq

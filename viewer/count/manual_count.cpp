/*
 * Counts objects by hand: clicks on a picture leave coloured marks numbered by class, and a dialog
 * tallies them. The count lives in a ManualMarks object owned by the image window, and the mouse
 * tool, the overlay and the dialog all reach it through that window, so it outlasts the dialog.
 * Changes go through ManualMarks, whose Changed signal refills the dialog and updates the canvas.
 * The tool takes clicks only while the window's dialog is open, whereas the overlay paints the
 * marks without asking for it. RegisterManualCount has to run before the windows that are to show
 * marks are added.
 */
#include "viewer/count/manual_count.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "viewer/count/count_dialogs.h"
#include "viewer/document/image_document.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/export_options_dialog.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr QSize kSwatchSize(16, 16);

/// The picture of a still, or the newest frame of live video.
SharedImage PictureOf(Shell& shell, const ImageWindow& window) {
  if (!window.Document()) return nullptr;
  if (window.Document()->Image()) return window.Document()->Image();
  const LiveSession* session = shell.Service<LiveVideo>().Session();
  // Only the shell's live window gets the session's frame; another window whose document holds no
  // picture gives null, which callers take as nothing to count on.
  return &window == shell.LiveWindow() && session ? session->CurrentFrame().image : nullptr;
}

// Only the centre goes through `context.Scaled`; the radius is used as it is, and the cosmetic pen
// stays 2 pixels wide under any painter transform. Classes run from 0 here and from 1 for the
// user, so a mark of class 0 is labelled 1.
void PaintMarks(QPainter& painter, const PaintContext& context, const ManualCount& count) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const ManualMark& mark : count.marks) {
    // The clamp keeps a class number outside the table from indexing past the array.
    const QColor colour(count.classes[std::clamp(mark.cls, 0, kManualClasses - 1)].colour);
    QPen pen(colour, 2);
    pen.setCosmetic(true);
    painter.setPen(pen);
    const QPointF centre = context.Scaled(mark.at);
    painter.drawEllipse(centre, kManualMarkRadius, kManualMarkRadius);
    painter.drawText(centre + QPointF(kManualMarkRadius + 2, -kManualMarkRadius), QString::number(mark.cls + 1));
  }
  painter.restore();
}

/// Shows a window's marks, whichever tool is in use.
class MarksOverlay : public Overlay {
 public:
  explicit MarksOverlay(ImageWindow& window) : window_(&window) {}
  void Paint(QPainter& painter, const PaintContext& context) override {
    // Looks the marks up instead of calling `ManualMarks::Of`, which would create them: painting a
    // window nobody has counted in must not add an object to it.
    auto* marks = window_ ? window_->findChild<ManualMarks*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (marks && !context.burning) PaintMarks(painter, context, marks->Count());
  }

 private:
  QPointer<ImageWindow> window_;
};

/// Adds and removes the marks of the window's manual count.
class MarkTool : public Overlay {
 public:
  explicit MarkTool(ImageWindow& window) : window_(&window) {}
  void Paint(QPainter&, const PaintContext&) override {}
  // Gives the press back untouched when no manual count dialog is open on the window. Otherwise
  // left adds a mark in picture coordinates and right removes the nearest one; a right click
  // counts as handled even when it removed nothing.
  bool Press(const PointerEvent& event) override {
    if (!window_ || !ManualCountDialog::Of(*window_)) return false;
    ManualMarks& marks = ManualMarks::Of(*window_);
    if (event.button == Qt::LeftButton) marks.Add(event.image);
    if (event.button == Qt::RightButton) marks.RemoveNearest(event.image);
    Repaint();
    return event.button == Qt::LeftButton || event.button == Qt::RightButton;
  }
  bool KeyPress(const QKeyEvent& event) override {
    // The digit keys 1 to 9 stand for classes 0 to 8: Key_4 less Key_1 gives class 3. A digit past
    // the last class ends up on the last one, since SetCurrentClass clamps.
    if (!window_ || event.key() < Qt::Key_1 || event.key() > Qt::Key_9) return false;
    ManualMarks::Of(*window_).SetCurrentClass(event.key() - Qt::Key_1);
    return true;
  }
  std::optional<QCursor> Hover(const PointerEvent&) override { return QCursor(Qt::CrossCursor); }

 private:
  QPointer<ImageWindow> window_;
};

}  // namespace

// The window as QObject parent both owns the marks and lets `Of` find them among its direct
// children.
ManualMarks::ManualMarks(ImageWindow& window) : QObject(&window), window_(window) {}

// Creates the marks on first use, so the caller always gets an object; the reference holds as long
// as the window does.
ManualMarks& ManualMarks::Of(ImageWindow& window) {
  if (auto* marks = window.findChild<ManualMarks*>(QString(), Qt::FindDirectChildrenOnly)) return *marks;
  return *new ManualMarks(window);
}

// Clamping here lets the dialog index the classes with CurrentClass unchecked.
void ManualMarks::SetCurrentClass(int cls) {
  current_ = std::clamp(cls, 0, kManualClasses - 1);
  emit Changed();
}

// The mark keeps the class that is current now; choosing another class later affects new marks
// only.
void ManualMarks::Add(QPointF at) {
  count_.marks.push_back({at, current_});
  emit Changed();
}

// A call that removed nothing emits nothing, so the dialog is not refilled for it.
void ManualMarks::RemoveNearest(QPointF at) {
  if (count_.RemoveNearest(at)) emit Changed();
}

// Drops the marks alone: the names and colours of the classes and the current class stay.
void ManualMarks::Clear() {
  count_.marks.clear();
  emit Changed();
}

// Replaces name and colour together, so a caller changing one copies the class first and hands the
// whole back. Marks hold only their class number, so those already set take the new colour at the
// next paint.
void ManualMarks::SetClass(int cls, const ManualClass& value) {
  count_.classes[std::clamp(cls, 0, kManualClasses - 1)] = value;
  emit Changed();
}

ManualCountDialog::ManualCountDialog(Shell& shell, ImageWindow& window)
    : QDialog(&window), shell_(shell), window_(&window) {
  // `ManualCountDialog::Of` finds an open dialog by this name, and CloseCountDialogs clears it;
  // the three must agree.
  setObjectName(QStringLiteral("countManual"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Tr("ids_countmanual"));
  FollowItsWindow(*this, shell, window);
  ManualMarks& marks = ManualMarks::Of(window);
  class_ = new QComboBox(this);
  colour_ = new ColorButton(QColor(marks.Count().classes[marks.CurrentClass()].colour), this);
  colour_->setToolTip(Tr("ids_countclasscolour"));
  // One row for each class and a last one, at index kManualClasses, for the total.
  counts_ = new QTableWidget(kManualClasses + 1, 2, this);
  counts_->setHorizontalHeaderLabels({Tr("ids_cate"), Tr("ids_count")});
  counts_->verticalHeader()->hide();
  // A class's name is edited in its cell; the counts and the total are not.
  counts_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  for (int row = 0; row <= kManualClasses; ++row) {
    for (int column = 0; column < 2; ++column) {
      // Fill writes into the cells without checking that they exist, so each gets its item here,
      // before the first Fill.
      auto* item = new QTableWidgetItem;
      if (row == kManualClasses || column == 1) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      counts_->setItem(row, column, item);
    }
  }
  // Every class and the total in sight, without scrolling.
  counts_->horizontalHeader()->setStretchLastSection(true);
  counts_->setMinimumHeight(counts_->horizontalHeader()->sizeHint().height() + counts_->verticalHeader()->length() +
                            2 * counts_->frameWidth());
  auto* copy = new QPushButton(Tr("ids_countcopy"), this);
  auto* clear = new QPushButton(Tr("ids_countclear"), this);
  auto* exportImage = new QPushButton(Tr("ids_countexportimage"), this);
  QDialogButtonBox* buttons = MakeDialogButtons(*this, QDialogButtonBox::Close);
  auto* actions = new QHBoxLayout;
  actions->addWidget(copy);
  actions->addWidget(clear);
  actions->addWidget(exportImage);
  auto* current = new QHBoxLayout;
  current->addWidget(class_, 1);
  current->addWidget(colour_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(current);
  layout->addWidget(counts_, 1);
  layout->addLayout(actions);
  layout->addWidget(buttons);
  // Enter in the table would otherwise click Copy, the dialog's first button, over what the clipboard held.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  connect(&marks, &ManualMarks::Changed, this, &ManualCountDialog::Fill);
  connect(&marks, &ManualMarks::Changed, &window, [&window] { window.Canvas().viewport()->update(); });
  // Runs for the user's choice only, since Fill blocks the box's signals while it rebuilds the
  // list.
  connect(class_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (window_ && index >= 0) ManualMarks::Of(*window_).SetCurrentClass(index);
  });
  connect(colour_, &ColorButton::ColorChosen, this, [this](const QColor& chosen) {
    if (!window_) return;
    ManualMarks& shown = ManualMarks::Of(*window_);
    // A copy, so that the class keeps its name when only the colour changes.
    ManualClass changed = shown.Count().classes[shown.CurrentClass()];
    changed.colour = chosen.rgb();
    shown.SetClass(shown.CurrentClass(), changed);
  });
  connect(counts_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only names of classes are taken from the table; the counts and the total row are derived
    // from the marks.
    if (!window_ || item->column() != 0 || item->row() >= kManualClasses) return;
    ManualClass changed = ManualMarks::Of(*window_).Count().classes[item->row()];
    const QString name = item->text().trimmed();
    // A class without a name goes by its number again.
    changed.name = name.isEmpty() ? ManualCount::DefaultClasses()[item->row()].name : name;
    // Told after the edit has ended, since the change refills the cell being edited.
    QMetaObject::invokeMethod(
        this,
        [this, row = item->row(), changed] {
          // The window may have gone between the edit and this queued call, so it is checked
          // again.
          if (window_) ManualMarks::Of(*window_).SetClass(row, changed);
        },
        Qt::QueuedConnection);
  });
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(CopyText()); });
  connect(clear, &QPushButton::clicked, this, [this] {
    if (!window_) return;
    ManualMarks& shown = ManualMarks::Of(*window_);
    // The marks cannot be had back once they are gone.
    const size_t count = shown.Count().marks.size();
    if (count == 0 || !ConfirmIrreversible(Tr("ids_countclearask", QString::number(count)))) return;
    shown.Clear();
  });
  connect(exportImage, &QPushButton::clicked, this, &ManualCountDialog::ExportImage);
  // Nothing has emitted Changed yet, so the first contents, including marks left from an earlier
  // dialog, are filled in directly.
  Fill();
  shell.ChooseTool(kManualCountTool);
}

ManualCountDialog* ManualCountDialog::Of(const ImageWindow& window) {
  return window.findChild<ManualCountDialog*>(QStringLiteral("countManual"), Qt::FindDirectChildrenOnly);
}

// Rebuilds everything shown from the marks, so no count is kept in the widgets. Runs at the end of
// construction and after each Changed.
void ManualCountDialog::Fill() {
  if (!window_) return;
  const ManualMarks& marks = ManualMarks::Of(*window_);
  const ManualCount& count = marks.Count();
  {
    // Without the blocker, adding the first item would select index 0 and report it: the current
    // class would jump to the first one, and its Changed would call Fill again from within.
    const QSignalBlocker blocker(class_);
    class_->clear();
    for (int i = 0; i < kManualClasses; ++i)
      class_->addItem(QStringLiteral("%1: %2").arg(i + 1).arg(count.classes[i].name));
    class_->setCurrentIndex(marks.CurrentClass());
  }
  colour_->SetColor(QColor(count.classes[marks.CurrentClass()].colour));
  // Setting a name would otherwise look like a user's edit and queue a SetClass, whose Changed
  // fills the table again, without end. The view still repaints, as the table's model keeps its
  // own signals.
  const QSignalBlocker blocker(counts_);
  const auto counts = count.Counts();
  // Summed from the same counts as the rows: 3 marks in the first class and 2 in the third make 5.
  int total = 0;
  for (int i = 0; i < kManualClasses; ++i) {
    counts_->item(i, 0)->setText(count.classes[i].name);
    counts_->item(i, 0)->setData(Qt::DecorationRole, ColorSwatch(QColor(count.classes[i].colour), kSwatchSize));
    counts_->item(i, 1)->setText(QString::number(counts[i]));
    total += counts[i];
  }
  counts_->item(kManualClasses, 0)->setText(Tr("ids_total"));
  counts_->item(kManualClasses, 1)->setText(QString::number(total));
}

QString ManualCountDialog::CopyText() const {
  return window_ ? ManualMarks::Of(*window_).Count().CopyText(Tr("ids_total")) : QString();
}

void ManualCountDialog::ExportImage() {
  // The picture is taken before the options are asked for, so with live video the frame exported
  // is the one from the click, not a later one. The marks are read after the options are accepted.
  const SharedImage image = window_ ? PictureOf(shell_, *window_) : nullptr;
  if (!image) return;
  const std::optional<ExportOptions> options = AskExportOptions(ExportDrawing::CountMarks, image->Height(), this);
  if (!options) return;
  ImageDib burnt = BurnManualMarks(image, ManualMarks::Of(*window_).Count(), options->Result(), options->weight);
  // The copy of a large picture may not fit.
  if (burnt.IsNull()) return ShowError(Tr("ids_memory"));
  // The marked picture opens in a window of its own; the counted one stays as it was.
  shell_.OpenImageWindow({.image = Share(std::move(burnt)), .captured = true});
}

// Goes through every image window of the shell, not just the active one, and closes both the
// automatic and the manual dialog; other document windows are passed over.
void CloseCountDialogs(Shell& shell) {
  for (DocumentWindow* window : shell.Windows()) {
    auto* image = qobject_cast<ImageWindow*>(window);
    if (!image) continue;
    for (QDialog* dialog :
         std::initializer_list<QDialog*>{CountAutoDialog::Of(*image), ManualCountDialog::Of(*image)}) {
      if (!dialog) continue;
      dialog->close();
      // A closed dialog is deleted later; without its name it is not found as open meanwhile.
      dialog->setObjectName({});
    }
  }
}

void RegisterManualCount(Shell& shell) {
  shell.AddTool({.id = kManualCountTool,
                 .text = "ids_countmanual",
                 .modes = Modes::Microscopy,
                 .make = [](ToolContext& context) { return std::make_unique<MarkTool>(context.window); },
                 .offered = false});
  shell.AddCommand({.id = "count.manual",
                    .text = "ids_cmdcountmanual",
                    .group = "process.count",
                    .modes = Modes::Microscopy,
                    .run =
                        [&shell] {
                          auto* window = shell.ActiveWindowAs<ImageWindow>();
                          if (!window || !PictureOf(shell, *window) || CountAutoDialog::Of(*window)) return;
                          // A window gets one manual dialog at most: asking again brings the open
                          // one to the front, with its tool left alone.
                          if (ManualCountDialog* open = ManualCountDialog::Of(*window)) {
                            open->raise();
                            return;
                          }
                          // Both calls must come before the new dialog is made: its constructor
                          // chooses the mark tool, which a later CancelTools would drop, and a
                          // later CloseCountDialogs would close the dialog itself.
                          shell.CancelTools();
                          CloseCountDialogs(shell);
                          (new ManualCountDialog(shell, *window))->show();
                        },
                    .enabled =
                        [&shell] {
                          // Counting by hand and automatically on one picture at once would mix their marks.
                          auto* window = shell.ActiveWindowAs<ImageWindow>();
                          return window && PictureOf(shell, *window) && !CountAutoDialog::Of(*window);
                        }});
  // Each image window gets its overlay as it is added, long before any marks exist; until then the
  // overlay finds none and paints nothing.
  QObject::connect(&shell, &Shell::WindowAdded, &shell, [](DocumentWindow* window) {
    if (auto* image = qobject_cast<ImageWindow*>(window))
      image->Canvas().AddOverlay(std::make_shared<MarksOverlay>(*image), OverlayLevel::Objects);
  });
}

}  // namespace skylarq

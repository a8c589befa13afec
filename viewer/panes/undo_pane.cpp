/*
 * Adds the undo and redo commands and a pane that lists the steps of the document it follows. The
 * pane keeps no history of its own: Fill rewrites the rows from the document whenever its history
 * changes. A row the user picks goes to the document as a step to move to, the document reports
 * the change, and Fill runs again. Fill therefore has to keep the list silent while it works, or
 * its own row changes would be taken for the user's.
 */
#include "viewer/panes/undo_pane.h"

#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <functional>

#include "viewer/base/image_convert.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_pane.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/image_drag.h"

namespace skylarq {
namespace {

/// The steps, each of which can be dragged out as its picture.
class StepList : public QListWidget {
 public:
  // May be left empty, and may return null for a row without a picture; in both cases no drag
  // starts. The step can be -1, which is what currentRow() gives when no row is current.
  std::function<SharedImage(int step)> picture;

 protected:
  void startDrag(Qt::DropActions) override {
    if (const SharedImage image = picture ? picture(currentRow()) : nullptr) DragImage(this, ToQImage(image));
  }
};

class UndoPane : public DocumentPane {
 public:
  UndoPane(Shell& shell, QWidget* parent) : DocumentPane(shell, parent), list_(new StepList) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    // The step is checked against the history at the time of the drag, so -1 or a row past the end
    // gives no picture.
    list_->picture = [this](int step) {
      const bool known = editable_ && step >= 0 && step < static_cast<int>(editable_->History().size());
      return known ? editable_->History()[static_cast<size_t>(step)].image : nullptr;
    };
    // Row -1 means that no row is current, which is no step to go to.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (editable_ && row >= 0) editable_->GoToStep(row);
    });
  }

 private:
  void Follow(ImageDocument* document) override {
    // A count keeps the pixels from edits, but its steps can still be walked back.
    editable_ = document && document->CanEditEndingCount() ? document : nullptr;
    if (editable_) Connect(&ImageDocument::HistoryChanged, [this] { Fill(); });
    Fill();
  }

  /// Keeps the items, because a click on one of them is often what changed the history.
  void Fill() {
    // Without this, removing rows or setting the current one would call GoToStep in the middle of
    // the update. Only the list's own signals stop; those of its model still reach the view, so
    // the rows are redrawn.
    const QSignalBlocker silence(list_);
    const int steps = editable_ ? static_cast<int>(editable_->History().size()) : 0;
    const int current = editable_ ? static_cast<int>(editable_->CurrentStep()) : -1;
    // Surplus rows go from the end: with 5 rows and 3 steps, rows 3 and 4 are removed and the
    // first three stay.
    if (list_->count() > steps) list_->model()->removeRows(steps, list_->count() - steps);
    while (list_->count() < steps) list_->addItem(QString());
    for (int step = 0; step < steps; ++step) {
      QListWidgetItem& item = *list_->item(step);
      item.setText(editable_->History()[step].label);
      item.setIcon(Icon(step == 0 ? "image" : "edit"));
      // Steps after the current one are greyed, as they are undone: with step 2 current of 5,
      // steps 3 and 4. The empty QVariant gives a row its normal colour back after a redo.
      item.setData(Qt::ForegroundRole, step > current ? list_->palette().placeholderText() : QVariant());
    }
    list_->setCurrentRow(current);
  }

  StepList* list_;
  /// The document followed, when its pictures can be edited or are being counted.
  QPointer<ImageDocument> editable_;
};

}  // namespace

void RegisterUndo(Shell& shell) {
  const auto canUndo = [&shell] { return shell.ActiveDocument() && shell.ActiveDocument()->CanUndo(); };
  const auto canRedo = [&shell] { return shell.ActiveDocument() && shell.ActiveDocument()->CanRedo(); };
  // Call this only once canUndo or canRedo holds, because neither the document nor the index is
  // checked here. With step 2 current, 0 names step 2, which undo takes back, and 1 names step 3,
  // which redo brings again.
  const auto stepName = [&shell](size_t ahead) {
    const DocumentPtr document = shell.ActiveDocument();
    return ' ' + EscapeMnemonics(document->History()[document->CurrentStep() + ahead].label);
  };
  // The label copies canUndo and stepName, which are locals of this function; the shell is held by
  // reference and must outlive the command.
  shell.AddCommand({.id = "edit.undo",
                    .text = "ids_cmdundo",
                    .icon = "undo",
                    .shortcut = "Ctrl+Z",
                    .run = [&shell] { shell.ActiveDocument()->Undo(); },
                    .enabled = canUndo,
                    .label = [=] { return Tr("ids_cmdundo") + (canUndo() ? stepName(0) : QString()); }});
  shell.AddCommand({.id = "edit.redo",
                    .text = "ids_cmdredo",
                    .icon = "redo",
                    .shortcut = "Ctrl+Y; Ctrl+Shift+Z",
                    .run = [&shell] { shell.ActiveDocument()->Redo(); },
                    .enabled = canRedo,
                    .label = [=] { return Tr("ids_cmdredo") + (canRedo() ? stepName(1) : QString()); }});
  shell.AddPane({.id = "undo", .title = "ids_paneundo", .icon = "undo", .create = [&shell](QWidget* parent) {
                   return new UndoPane(shell, parent);
                 }});
}

}  // namespace skylarq

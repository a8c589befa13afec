#include "viewer/panes/undo_pane.h"

#include <QListWidget>
#include <QPointer>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

class UndoList : public QListWidget {
 public:
  UndoList(Shell& shell, QWidget* parent) : QListWidget(parent) {
    setFrameShape(NoFrame);
    connect(&shell, &Shell::ActiveWindowChanged, this, [this, &shell] { Follow(shell.ActiveDocument().get()); });
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
      if (document_ && row >= 0) document_->GoToStep(row);
    });
  }

 private:
  void Follow(ImageDocument* document) {
    if (document_) document_->disconnect(this);
    document_ = document && document->CanEdit() ? document : nullptr;
    if (document_) connect(document_, &ImageDocument::HistoryChanged, this, &UndoList::Fill);
    Fill();
  }

  /// Keeps the items, because a click on one of them is often what changed the history.
  void Fill() {
    const QSignalBlocker silence(this);
    const int steps = document_ ? static_cast<int>(document_->History().size()) : 0;
    const int current = document_ ? static_cast<int>(document_->CurrentStep()) : -1;
    if (count() > steps) model()->removeRows(steps, count() - steps);
    while (count() < steps) addItem(QString());
    for (int step = 0; step < steps; ++step) {
      item(step)->setText(document_->History()[step].label);
      item(step)->setIcon(Icon(step == 0 ? "image" : "edit"));
      item(step)->setData(Qt::ForegroundRole, step > current ? palette().placeholderText() : QVariant());
    }
    setCurrentRow(current);
  }

  QPointer<ImageDocument> document_;
};

}  // namespace

void RegisterUndo(Shell& shell) {
  const auto canUndo = [&shell] { return shell.ActiveDocument() && shell.ActiveDocument()->CanUndo(); };
  const auto canRedo = [&shell] { return shell.ActiveDocument() && shell.ActiveDocument()->CanRedo(); };
  const auto stepName = [&shell](size_t ahead) {
    const DocumentPtr document = shell.ActiveDocument();
    return ' ' + EscapeMnemonics(document->History()[document->CurrentStep() + ahead].label);
  };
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
                   return new UndoList(shell, parent);
                 }});
}

}  // namespace skylarq

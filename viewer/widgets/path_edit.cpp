#include "viewer/widgets/path_edit.h"

#include <QAction>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {

PathEdit::PathEdit(Mode mode, FileFilter filter, QWidget* parent)
    : QLineEdit(parent), mode_(mode), filter_(std::move(filter)) {
  QAction* browse = addAction(Icon("open"), TrailingPosition);
  browse->setShortcut(Qt::ALT | Qt::Key_Down);
  browse->setShortcutContext(Qt::WidgetShortcut);
  browse->setToolTip(Tr("ids_browsetip", browse->shortcut().toString(QKeySequence::NativeText)));
  connect(browse, &QAction::triggered, this, &PathEdit::Browse);
}

void PathEdit::Browse() {
  const QString title = Tr("ids_browse");
  const QString path = mode_ == Mode::Folder     ? ChooseFolder(this, title, text())
                       : mode_ == Mode::OpenFile ? ChooseFileToOpen(this, title, {filter_})
                                                 : ChooseFileToSave(this, title, filter_, text());
  if (path.isEmpty()) return;
  setText(path);
  emit editingFinished();
}

}  // namespace skylarq

#include "viewer/widgets/path_edit.h"

#include <QAction>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {

PathEdit::PathEdit(Mode mode, QList<FileFilter> filters, QWidget* parent)
    : QLineEdit(parent), mode_(mode), filters_(std::move(filters)) {
  QAction* browse = addAction(Icon("open"), TrailingPosition);
  browse->setShortcut(Qt::ALT | Qt::Key_Down);
  browse->setShortcutContext(Qt::WidgetShortcut);
  browse->setToolTip(Tr("ids_browsetip", browse->shortcut().toString(QKeySequence::NativeText)));
  connect(browse, &QAction::triggered, this, &PathEdit::Browse);
}

void PathEdit::Browse() {
  const QString title = Tr("ids_browse");
  const QString path = mode_ == Mode::Folder     ? ChooseFolder(this, title, text())
                       : mode_ == Mode::OpenFile ? ChooseFileToOpen(this, title, filters_)
                                                 : ChooseFileToSave(this, title, filters_.value(0), text());
  if (path.isEmpty()) return;
  setText(path);
  emit editingFinished();
}

}  // namespace skylarq

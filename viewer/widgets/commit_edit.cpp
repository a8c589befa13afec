/*
 * Turns editingFinished into Committed with the current text, and accepts Enter after QLineEdit
 * has handled it, which stops it travelling on to the dialog.
 */
#include "viewer/widgets/commit_edit.h"

#include <QKeyEvent>

namespace skylarq {

CommitEdit::CommitEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::editingFinished, this, [this] { emit Committed(text()); });
}

void CommitEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

}  // namespace skylarq

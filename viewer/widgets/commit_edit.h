#pragma once

#include <QLineEdit>

namespace skylarq {

/// A line edit that reports its text on Enter and when it loses the focus after a change. Enter stays here instead of
/// pressing the dialog's default button.
class CommitEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CommitEdit(QWidget* parent = nullptr);

 signals:
  void Committed(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace skylarq

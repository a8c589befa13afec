#pragma once

#include <QObject>

class QWidget;

namespace skylarq {

/// Tells when a field below a widget changes, as a page of a sheet learns that it was modified: a choice, a number, a
/// text, a check, a colour, or an item of a list or a tree, whether the user or the page itself changed it. Read-only
/// texts are not fields. What the page fills in while the watcher's signals are blocked does not count.
class EditWatcher final : public QObject {
  Q_OBJECT

 public:
  /// Watches nothing yet: the owner calls `Watch` once its fields are made.
  explicit EditWatcher(QWidget& root);

  /// Watches the fields that the root holds now; those already watched are not watched twice.
  void Watch();
  /// For an edit that no field shows.
  void Touch() { emit Edited(); }

 signals:
  void Edited();

 private:
  QWidget& root_;
};

}  // namespace skylarq

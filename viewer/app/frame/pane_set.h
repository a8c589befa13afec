#pragma once

#include <QDockWidget>
#include <QMainWindow>

#include "viewer/view/shell.h"

namespace skylarq {

/// The docking panes that the features registered, and their commands.
class PaneSet {
 public:
  PaneSet(Shell& shell, QMainWindow& window);

  /// Creates the panes in their first arrangement.
  void Create();
  void Destroy();

  /// Null when there is no such pane.
  QDockWidget* Find(const QString& id) const;
  void Show(const QString& id);
  void HideAll();
  /// Moves the keyboard on through the visible panes and back to the active window.
  void FocusNext();

 private:
  void Add(const Pane& pane);
  void Toggle(QDockWidget& dock);

  Shell& shell_;
  QMainWindow& window_;
  std::vector<std::unique_ptr<QDockWidget>> docks_;
};

}  // namespace skylarq

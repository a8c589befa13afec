#pragma once

#include <QMainWindow>

#include "viewer/app/frame/document_area.h"
#include "viewer/app/frame/full_screen.h"
#include "viewer/app/frame/main_tool_bar.h"
#include "viewer/app/frame/pane_set.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// The main window: menu bar, tool bar, panes and status bar around the document area.
class MainFrame : public QMainWindow {
 public:
  explicit MainFrame(Shell& shell);

  /// Lays out the commands and panes that have been registered, as the last run left them.
  void Build();
  /// Removes the panes and controls, which belong to features.
  void Dismantle();

  DocumentArea& Area() { return *area_; }
  PaneSet& Panes() { return panes_; }
  MainToolBar& ToolBar() { return *toolBar_; }
  bool IsFullScreenOn() const { return fullScreen_.IsOn(); }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void AddFrameCommands();
  void BuildMenuBar();
  void ShowMenu(const MenuLayout& layout, QPoint globalPosition);

  Shell& shell_;
  DocumentArea* const area_;
  PaneSet panes_;
  FullScreen fullScreen_;
  MainToolBar* toolBar_ = nullptr;
  bool closing_ = false;
};

}  // namespace skylarq

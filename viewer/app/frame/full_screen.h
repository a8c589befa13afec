#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QShortcut>

#include "viewer/app/frame/document_area.h"
#include "viewer/app/frame/pane_set.h"

namespace skylarq {

/// Gives the whole screen to the open windows, and afterwards puts everything back as it was before.
class FullScreen {
 public:
  FullScreen(QMainWindow& window, DocumentArea& area, PaneSet& panes);

  bool IsOn() const { return before_.has_value(); }
  void Enter();
  void Leave();

 private:
  struct Before {
    QByteArray layout;
    Qt::WindowStates windowState;
    QPointer<DocumentWindow> fitted{};  ///< the window that was zoomed to fit, if any
    Zoom zoom{};
    QPointF centre{};
  };

  void SetBarsVisible(bool visible);
  void ShowExitBar();
  void FitActiveWindow();

  QMainWindow& window_;
  DocumentArea& area_;
  PaneSet& panes_;
  QShortcut escape_;
  std::optional<Before> before_;
  QPointer<QWidget> exitBar_;
};

}  // namespace skylarq

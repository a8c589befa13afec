/*
 * Switches the main window to full screen and back. Enter records the layout and window state in
 * `before_`, whose presence also means that the mode is on, and then hides panes, bars and tabs.
 * Leave takes that record out and undoes the steps. Escape and the floating exit bar both end in
 * Leave.
 */
#include "viewer/app/frame/full_screen.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "viewer/base/app_settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

constexpr QPoint kExitBarPosition(100, 100);
constexpr int kExitButtonWidth = 200;  // leaves room for the caption above it
// The window manager resizes the window in its own time; fitting before that would fit the old size.
constexpr int kResizeDelayMs = 150;

}  // namespace

FullScreen::FullScreen(QMainWindow& window, DocumentArea& area, PaneSet& panes)
    : window_(window), area_(area), panes_(panes), escape_(Qt::Key_Escape, &window, [this] { Leave(); }) {
  escape_.setEnabled(false);
}

void FullScreen::Enter() {
  if (IsOn()) return;
  // Must come before anything is hidden, or the hidden state would be what Leave restores.
  before_ = Before{window_.saveState(), window_.windowState()};
  panes_.HideAll();
  SetBarsVisible(false);
  // With several groups the tabs stay, to tell the groups apart.
  area_.SetTabsVisible(area_.GroupCount() > 1);
  window_.setWindowState(window_.windowState() | Qt::WindowFullScreen);
  escape_.setEnabled(true);
  if (settings::kFullScreenToolbar.Get()) ShowExitBar();
  if (settings::kFullScreenFitWindow.Get()) FitActiveWindow();
}

void FullScreen::Leave() {
  if (!IsOn()) return;
  // Clearing the record first turns the mode off at once, so a second Leave or a pending fit does
  // nothing.
  const Before before = *std::exchange(before_, std::nullopt);
  if (exitBar_) exitBar_->close();
  escape_.setEnabled(false);
  window_.setWindowState(before.windowState);
  SetBarsVisible(true);
  area_.SetTabsVisible(true);
  // Comes after all toolbars were shown, so that those hidden before are hidden again.
  window_.restoreState(before.layout);
  // Null if nothing was fitted or the window has been deleted since.
  if (before.fitted) {
    before.fitted->SetZoom(before.zoom);
    before.fitted->CentreOn(before.centre);
  }
}

void FullScreen::SetBarsVisible(bool visible) {
  window_.menuBar()->setVisible(visible);
  window_.statusBar()->setVisible(visible);
  // Toolbars deeper inside, such as in a document window, are left alone.
  for (QToolBar* bar : window_.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) bar->setVisible(visible);
}

void FullScreen::ShowExitBar() {
  auto* button = new QPushButton(Icon("full-screen"), Tr("ids_xfscr"));
  button->setMinimumWidth(kExitButtonWidth);
  QObject::connect(button, &QPushButton::clicked, &window_, [this] { Leave(); });

  exitBar_ =
      new QWidget(&window_, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus);
  exitBar_->setAttribute(Qt::WA_ShowWithoutActivating);
  exitBar_->setAttribute(Qt::WA_DeleteOnClose);
  exitBar_->setWindowTitle(Tr("ids_fscr"));
  auto* layout = new QHBoxLayout(exitBar_);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(button);
  // Relative to the window's own screen: one starting at (1920, 0) puts the bar at (2020, 100).
  exitBar_->move(window_.screen()->geometry().topLeft() + kExitBarPosition);
  exitBar_->show();
}

void FullScreen::FitActiveWindow() {
  DocumentWindow* active = area_.Active();
  if (!active || !active->CurrentZoom()) return;
  before_->fitted = active;
  before_->zoom = *active->CurrentZoom();
  before_->centre = active->ViewCentre();
  // With `active` as context, the timer is dropped if that window is deleted first.
  QTimer::singleShot(kResizeDelayMs, active, [this, active] {
    if (IsOn()) active->FitZoom(FitMode::Window);
  });
}

}  // namespace skylarq

#include "viewer/app/frame/main_frame.h"

#include <QApplication>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QtEvents>

#include "viewer/app/frame/branding.h"
#include "viewer/app/frame/command_layout.h"
#include "viewer/app/frame/customize_dialog.h"
#include "viewer/app/frame/file_opening.h"
#include "viewer/app/frame/saved_layout.h"
#include "viewer/app/frame/start_page.h"
#include "viewer/app/frame/status_bar.h"
#include "viewer/app/frame/window_closer.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

constexpr QSize kFirstSize(1440, 900);
constexpr double kMaxScreenShare = 0.9;

/// Answering "move" would let the source delete the user's file.
void AcceptAsCopy(QDropEvent& event) {
  event.setDropAction(Qt::CopyAction);
  event.setAccepted(event.possibleActions().testFlag(Qt::CopyAction));
}

}  // namespace

MainFrame::MainFrame(Shell& shell)
    : shell_(shell), area_(new DocumentArea), panes_(shell, *this), fullScreen_(*this, *area_, panes_) {
  setWindowTitle(Oem().WindowTitle(langpak::CurrentLanguage()));
  setWindowIcon(Icon(ProductIconName()));
  setAcceptDrops(true);
  setCentralWidget(area_);
  setDockOptions(AnimatedDocks | AllowTabbedDocks | AllowNestedDocks);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  resize(kFirstSize.boundedTo(screen()->availableSize() * kMaxScreenShare));
  connect(area_, &DocumentArea::MenuRequested, this, [this](QPoint position) { ShowMenu(TabMenuLayout(), position); });
}

void MainFrame::Build() {
  CommandRegistry& commands = shell_.Commands();
  AddFrameCommands();
  panes_.Create();
  BuildMenuBar();
  toolBar_ = new MainToolBar(commands);
  addToolBar(toolBar_);
  setStatusBar(new StatusBar(shell_));
  area_->SetStartPage(MakeStartPage(shell_));
  // The window itself holds every action, so that shortcuts also work while the menu bar is hidden.
  for (const QString& id : commands.Ids()) addAction(commands.Action(id));

  const bool isScreenSmall = size() != kFirstSize;
  const QRect screenArea = screen()->availableGeometry();
  if (RestoreLayout(*this)) {
    // A layout saved on a larger screen, or maximised where nobody maximises again, must not leave the screen.
    if (!screenArea.contains(geometry())) setGeometry({screenArea.topLeft(), size().boundedTo(screenArea.size())});
  } else if (isScreenSmall) {
    // Without a window manager nobody maximises the window, so it is given the whole screen first.
    setGeometry(screenArea);
    setWindowState(Qt::WindowMaximized);
  }
  toolBar_->show();
  area_->setFocus();
  commands.Update();
}

void MainFrame::Dismantle() {
  panes_.Destroy();
  std::unique_ptr<MainToolBar>(std::exchange(toolBar_, nullptr)).reset();
}

void MainFrame::AddFrameCommands() {
  shell_.AddCommand(
      {.id = "file.exit", .text = "ids_cmdexit", .icon = "exit", .shortcut = "Ctrl+Q", .run = [this] { close(); }});
  shell_.AddCommand(
      {.id = "view.fullscreen", .text = "ids_cmdfullscreen", .icon = "full-screen", .shortcut = "F11", .run = [this] {
         fullScreen_.IsOn() ? fullScreen_.Leave() : fullScreen_.Enter();
       }});
  shell_.AddCommand(
      {.id = "view.nextpane", .text = "ids_cmdnextpane", .shortcut = "Ctrl+F6", .run = [this] { panes_.FocusNext(); }});
  shell_.AddCommand({.id = "toolbar.customize", .text = "ids_toolbarcustomize", .icon = "sliders", .run = [this] {
                       ShowCustomizeDialog(this, shell_.Commands(), *toolBar_);
                     }});
  shell_.AddCommand({.id = "toolbar.buttons", .text = "ids_addrbtn", .populate = [this](QMenu& menu) {
                       toolBar_->FillAddOrRemoveMenu(menu);
                     }});
  shell_.AddCommand({.id = "toolbar.reset", .text = "ids_toolbarreset", .run = [this] { toolBar_->AskToReset(); }});
}

void MainFrame::BuildMenuBar() {
  CommandRegistry& commands = shell_.Commands();
  QAction* about = commands.Action("help.about");
  for (const MenuItem& item : MainMenuLayout()) {
    auto menu = std::make_unique<QMenu>(Tr(item.name), this);
    commands.FillMenu(*menu, item.children);
    if (menu->actions() == QList{about}) {
      // Without a manual, a Help menu would hold nothing else.
      menuBar()->addAction(about->text().remove("..."), about, &QAction::trigger);
    } else if (!menu->isEmpty()) {
      connect(menu.get(), &QMenu::aboutToShow, &commands, &CommandRegistry::Update);
      menuBar()->addMenu(menu.release());
    }
  }
}

void MainFrame::ShowMenu(const MenuLayout& layout, QPoint globalPosition) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  shell_.Commands().Update();
  shell_.Commands().FillMenu(*menu, layout);
  menu->popup(globalPosition);
}

bool MainFrame::event(QEvent* event) {
  if (event->type() == QEvent::WindowBlocked) shell_.CancelTools();
  if (event->type() == QEvent::WindowUnblocked) {
    // The keyboard comes back to this window when the last dialog over it closes. Without this, a desktop that does
    // not hand the focus on leaves it nowhere, and no shortcut works until the user clicks into the window.
    QTimer::singleShot(0, this, [this] {
      const QWidget* active = QApplication::activeWindow();
      if (isVisible() && !isMinimized() && (active == nullptr || !active->isVisible())) activateWindow();
    });
  }
  // The tabs of panes stacked at one side name them in full and scroll when they do not fit: "Ca..." and "Fo..."
  // would leave the user guessing. Qt makes these tab bars as panes are stacked, and elides their texts.
  if (event->type() == QEvent::ChildPolished) {
    if (auto* tabs = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(event)->child())) {
      tabs->setElideMode(Qt::ElideNone);
      tabs->setUsesScrollButtons(true);
    }
  }
  // Menus announce their lines to the status bar, which would blank its fields.
  return event->type() == QEvent::StatusTip || QMainWindow::event(event);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (closing_) return;
  const QScopedValueRollback guard(closing_, true);
  if (!shell_.MayExit()) return;
  // Stills that were still on their way from the camera may open while the others close.
  while (!shell_.Windows().isEmpty()) {
    if (!CloseWindows(shell_, shell_.Windows())) return;
  }
  fullScreen_.Leave();
  SaveLayout(*this);
  emit shell_.ShuttingDown();
  event->accept();
}

void MainFrame::contextMenuEvent(QContextMenuEvent* event) {
  const QWidget* clicked = childAt(event->pos());
  if (fullScreen_.IsOn() || area_->isAncestorOf(clicked)) return;
  MenuLayout layout = PaneMenuLayout();
  if (toolBar_->isAncestorOf(clicked))
    layout.insert(layout.end(), {kSeparator, "toolbar.buttons", "toolbar.customize", "toolbar.reset"});
  ShowMenu(layout, event->globalPos());
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void MainFrame::dragMoveEvent(QDragMoveEvent* event) {
  CanOpen(shell_, *event->mimeData()) ? AcceptAsCopy(*event) : event->ignore();
}

void MainFrame::dropEvent(QDropEvent* event) {
  AcceptAsCopy(*event);
  if (event->isAccepted()) OpenLater(shell_, *event->mimeData());
}

}  // namespace skylarq

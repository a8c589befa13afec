/*
 * Shows the open windows as tabs in one or more groups side by side, on a stack whose first page
 * is the start page. windows_ lists them in the order of adding, history_ from the most recently
 * activated. Place moves a tab between groups, and Activate settles the current tab, the focus and
 * the history. Moving tabs sets off Qt's own tab and focus signals, so rearranging_ mutes their
 * handlers meanwhile. A click on a close button only emits CloseRequested; the receiver has to
 * call Remove.
 */
#include "viewer/app/frame/document_area.h"

#include <QApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/flat_style.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

DocumentWindow* WindowAt(const QTabWidget* group, int index) {
  return static_cast<DocumentWindow*>(group->widget(index));
}

const char* TabIcon(const DocumentWindow& window) {
  if (!window.Document()) return "thumbnails";
  const FrameKind kind = window.Document()->Kind();
  if (kind == FrameKind::Live) return "live";
  return kind == FrameKind::Playback || kind == FrameKind::SerFile ? "video" : "image";
}

/// A button that lists the group's tabs, for when they no longer fit.
QToolButton* MakeTabListButton(QTabWidget* group) {
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setIcon(Icon("chevron-down"));
  button->setToolTip(Tr("ids_wmdtitle"));
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QToolButton::clicked, group, [group, button] {
    auto* menu = new QMenu(group);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < group->count(); ++i) {
      QWidget* page = group->widget(i);
      // The page is the action's context, so an entry does nothing once its window is gone.
      menu->addAction(group->tabIcon(i), group->tabText(i), page, [group, page] { group->setCurrentWidget(page); });
    }
    menu->popup(button->mapToGlobal(QPoint(button->width() - menu->sizeHint().width(), button->height())));
  });
  return button;
}

}  // namespace

DocumentArea::DocumentArea() : groups_(new QSplitter) {
  groups_->setChildrenCollapsible(false);
  addWidget(groups_);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* focused) { FollowFocus(focused); });
}

// Widgets destroyed with the base class can still shift the focus, and by then windows_ is gone,
// so FollowFocus must no longer be called.
DocumentArea::~DocumentArea() { qApp->disconnect(this); }

void DocumentArea::SetStartPage(QWidget* page) {
  insertWidget(0, page);
  if (windows_.isEmpty()) setCurrentWidget(page);
}

// The first window is activated even if the caller did not ask. A later one that stays in the
// background goes to the end of the history, as if used longest ago.
void DocumentArea::Add(DocumentWindow* window, bool activate) {
  const bool isFirst = windows_.isEmpty();
  windows_ << window;
  connect(window, &QWidget::windowTitleChanged, this, [this, window] { UpdateTab(window); });
  Place(window, isFirst ? InsertGroup(0) : GroupOf(Active()));
  setCurrentWidget(groups_);
  if (activate || isFirst) {
    Activate(window);
  } else {
    history_ << window;
  }
}

void DocumentArea::Remove(DocumentWindow* window) {
  const bool wasActive = Active() == window;
  {
    const QScopedValueRollback guard(rearranging_, true);
    QTabWidget* group = GroupOf(window);
    group->removeTab(group->indexOf(window));
    window->disconnect(this);
    // The window stays a direct child of the area and so has an owner until it is deleted;
    // AppShell's destructor finds such windows by that.
    window->setParent(this);
    windows_.removeOne(window);
    history_.removeOne(window);
    DropEmptyGroups();
    if (windows_.isEmpty()) setCurrentIndex(0);
  }
  if (!wasActive) return;
  // Activate sees no change here, as its window is Active() already, so the signal is sent by hand
  // below.
  if (Active()) Activate(Active());
  emit ActiveChanged(Active());
}

void DocumentArea::Activate(DocumentWindow* window) {
  QTabWidget* group = GroupOf(window);
  if (!group) return;
  const bool changes = Active() != window;
  history_.removeOne(window);
  history_.prepend(window);
  {
    const QScopedValueRollback guard(rearranging_, true);
    group->setCurrentWidget(window);
    // Focus already inside the window stays where it is, such as in a field the user has just
    // clicked.
    if (!window->isAncestorOf(QApplication::focusWidget())) window->setFocus();
  }
  for (int i = 0; i < GroupCount(); ++i) {
    Group(i)->tabBar()->setProperty(FlatStyle::kMutedTabs, Group(i) != group);
    Group(i)->tabBar()->update();
  }
  if (changes) emit ActiveChanged(window);
}

void DocumentArea::ActivateNeighbour(int steps) {
  QList<DocumentWindow*> tabs;
  for (int g = 0; g < GroupCount(); ++g) {
    for (int i = 0; i < Group(g)->count(); ++i) tabs << WindowAt(Group(g), i);
  }
  // Steps follow the tabs on screen, group by group, and wrap around: of three tabs, index 0 with
  // -1 gives (0 - 1 + 3) % 3 = 2.
  if (!tabs.isEmpty()) Activate(tabs[(tabs.indexOf(Active()) + steps + tabs.size()) % tabs.size()]);
}

int DocumentArea::GroupCount() const { return groups_->count(); }

// Splitting off a group's only tab would just empty that group, and one splitter has a single
// direction for all its groups.
bool DocumentArea::CanSplit(Qt::Orientation orientation) const {
  return Active() && GroupOf(Active())->count() > 1 && (GroupCount() == 1 || groups_->orientation() == orientation);
}

void DocumentArea::Split(Qt::Orientation orientation) {
  if (!CanSplit(orientation)) return;
  groups_->setOrientation(orientation);
  Place(Active(), InsertGroup(groups_->indexOf(GroupOf(Active())) + 1));
  Activate(Active());
}

bool DocumentArea::CanMoveToGroup(int steps) const {
  // Group gives null past either end, which makes the answer no.
  return Active() && Group(groups_->indexOf(GroupOf(Active())) + steps);
}

void DocumentArea::MoveToGroup(int steps) {
  if (!CanMoveToGroup(steps)) return;
  Place(Active(), Group(groups_->indexOf(GroupOf(Active())) + steps));
  Activate(Active());
}

void DocumentArea::Tile(const QList<DocumentWindow*>& windows, Qt::Orientation orientation) {
  if (windows.isEmpty()) return;
  // All windows gather in the first group, then each listed one but the first gets its own. Tiling
  // A, B and C out of A to D leaves A and D together in group 0.
  for (DocumentWindow* window : std::as_const(windows_)) Place(window, Group(0));
  groups_->setOrientation(orientation);
  for (DocumentWindow* window : windows.mid(1)) Place(window, InsertGroup(GroupCount()));
  Activate(windows.front());
}

void DocumentArea::SetTabsVisible(bool visible) {
  tabsVisible_ = visible;
  for (int i = 0; i < GroupCount(); ++i) {
    Group(i)->tabBar()->setVisible(visible);
    Group(i)->cornerWidget()->setVisible(visible);
  }
}

QTabWidget* DocumentArea::Group(int index) const {
  return index >= 0 && index < GroupCount() ? static_cast<QTabWidget*>(groups_->widget(index)) : nullptr;
}

QTabWidget* DocumentArea::GroupOf(const DocumentWindow* window) const {
  for (int i = 0; i < GroupCount(); ++i) {
    if (Group(i)->indexOf(window) >= 0) return Group(i);
  }
  return nullptr;
}

QTabWidget* DocumentArea::InsertGroup(int index) {
  auto* group = new QTabWidget;
  group->setDocumentMode(true);
  group->setTabsClosable(true);
  group->setMovable(true);
  group->setCornerWidget(MakeTabListButton(group));
  QTabBar* tabs = group->tabBar();
  tabs->setContextMenuPolicy(Qt::CustomContextMenu);
  tabs->setFocusPolicy(Qt::NoFocus);

  const auto activate = [this, group](int tab) {
    if (!rearranging_ && tab >= 0) Activate(WindowAt(group, tab));
  };
  // Closing may remove the group, so it waits until the tab bar has finished with the click.
  const auto close = [this, group](int tab) {
    if (DocumentWindow* window = WindowAt(group, tab)) {
      QTimer::singleShot(0, window, [this, window] { emit CloseRequested(window); });
    }
  };
  connect(group, &QTabWidget::currentChanged, this, activate);
  connect(group, &QTabWidget::tabBarClicked, this, activate);
  connect(group, &QTabWidget::tabCloseRequested, this, close);
  connect(group, &QTabWidget::tabBarDoubleClicked, this, close);
  connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs, activate](QPoint position) {
    activate(tabs->tabAt(position));
    emit MenuRequested(tabs->mapToGlobal(position));
  });

  groups_->insertWidget(index, group);
  // Equal numbers give equal shares; the splitter scales them to its real size.
  groups_->setSizes(QList<int>(GroupCount(), QWIDGETSIZE_MAX / GroupCount()));
  SetTabsVisible(tabsVisible_);
  return group;
}

void DocumentArea::Place(DocumentWindow* window, QTabWidget* group) {
  const QScopedValueRollback guard(rearranging_, true);
  QTabWidget* from = GroupOf(window);
  if (from == group) return;
  if (from) from->removeTab(from->indexOf(window));
  // The tab is added before empty groups are dropped, or a group just inserted for it would go
  // too.
  group->addTab(window, QString());
  UpdateTab(window);
  DropEmptyGroups();
}

void DocumentArea::DropEmptyGroups() {
  // Backwards, since setParent takes a group out of the splitter at once and shifts those behind
  // it. The delete waits, as a signal of the group may still be running.
  for (int i = GroupCount() - 1; i >= 0; --i) {
    if (QTabWidget* group = Group(i); group->count() == 0) {
      group->setParent(this);
      group->deleteLater();
    }
  }
}

// The window must be in a group. Remove cuts the title signal, so no call comes for a window
// already taken out.
void DocumentArea::UpdateTab(DocumentWindow* window) {
  QTabWidget* group = GroupOf(window);
  const int index = group->indexOf(window);
  group->setTabText(index, EscapeMnemonics(window->windowTitle()));
  group->setTabIcon(index, Icon(TabIcon(*window)));
  group->setTabToolTip(index, window->Document() ? window->Document()->Path() : QString());
}

void DocumentArea::FollowFocus(QWidget* focused) {
  if (rearranging_ || !focused) return;
  // Clicking into a window of another group focuses something inside it, which makes it active
  // here without its tab being touched.
  const auto holder = std::ranges::find_if(windows_, [focused](DocumentWindow* w) { return w->isAncestorOf(focused); });
  if (holder != windows_.end() && *holder != Active()) Activate(*holder);
}

}  // namespace skylarq

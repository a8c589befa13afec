#include "viewer/app/frame/pane_set.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QTabBar>
#include <QToolButton>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

/// Wide enough for the widest row of buttons that the camera pane has, so that opening a group never widens it.
constexpr int kSidePaneWidth = 312;
constexpr int kBottomPaneHeight = 190;
constexpr QSize kTitleIconSize(14, 14);

QString CommandId(const QString& paneId) { return "pane." + paneId; }

/// A pane behind another tab is visible to Qt, but not to the user.
/// A hidden pane has nothing in sight, and its region need not be worked out to know it.
bool IsInFront(const QDockWidget& dock) { return dock.isVisible() && !dock.visibleRegion().isEmpty(); }

void FocusInside(QDockWidget& dock) {
  dock.activateWindow();
  QWidget* content = dock.widget();
  for (QWidget* candidate : QList{content} + content->findChildren<QWidget*>()) {
    if (candidate->isVisible() && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
      return candidate->setFocus(Qt::TabFocusReason);
    }
  }
  content->setFocus(Qt::TabFocusReason);
}

QWidget* MakeTitleBar(QDockWidget& dock) {
  auto* title = new QLabel(dock.windowTitle());
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);

  auto* bar = new QWidget;
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(10, 3, 2, 3);
  layout->setSpacing(0);
  layout->addWidget(title, 1);
  const auto addButton = [&](const char* icon, const char* tip, auto clicked) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(Icon(icon));
    button->setIconSize(kTitleIconSize);
    button->setToolTip(Tr(tip));
    QObject::connect(button, &QToolButton::clicked, &dock, clicked);
    layout->addWidget(button);
  };
  addButton("float", "ids_panefloating", [&dock] { dock.setFloating(!dock.isFloating()); });
  addButton("close", "ids_panehide", [&dock] { dock.close(); });
  return bar;
}

/// The width that shows the whole name of every pane in the tabs that `dock` shares, or 0 when it shares none.
int TabsWidth(const QMainWindow& window, const QDockWidget& dock) {
  for (const QTabBar* bar : window.findChildren<QTabBar*>()) {
    for (int tab = 0; tab < bar->count(); ++tab) {
      if (bar->tabText(tab) == dock.windowTitle()) return bar->sizeHint().width();
    }
  }
  return 0;
}

}  // namespace

PaneSet::PaneSet(Shell& shell, QMainWindow& window) : shell_(shell), window_(window) {}

void PaneSet::Create() {
  for (const Pane& pane : shell_.Panes()) Add(pane);

  for (auto dock = docks_.rbegin(); dock != docks_.rend(); ++dock) {
    (*dock)->raise();  // so that the first of each area ends up in front
    const bool isAtSide = window_.dockWidgetArea(dock->get()) & (Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Wide enough for the names of the panes that share the side, but on a small screen the panes leave the larger
    // share to the pictures.
    const int size = isAtSide ? std::min(std::max(kSidePaneWidth, TabsWidth(window_, **dock)), window_.width() / 3)
                              : std::min(kBottomPaneHeight, window_.height() / 3);
    window_.resizeDocks({dock->get()}, {size}, isAtSide ? Qt::Horizontal : Qt::Vertical);
  }
}

void PaneSet::Add(const Pane& pane) {
  auto dock = std::make_unique<QDockWidget>(PlainText(Tr(pane.title)), &window_);
  QWidget* content = pane.create(dock.get());
  if (!content) return;
  dock->setObjectName(pane.id);
  dock->setTitleBarWidget(MakeTitleBar(*dock));
  dock->setWidget(content);

  const auto neighbour = std::ranges::find_if(docks_.rbegin(), docks_.rend(), [&](const auto& other) {
    return window_.dockWidgetArea(other.get()) == pane.area;
  });
  window_.addDockWidget(pane.area, dock.get());
  if (neighbour != docks_.rend()) window_.tabifyDockWidget(neighbour->get(), dock.get());
  if (!pane.shownAtFirst) dock->hide();

  shell_.AddCommand({.id = CommandId(pane.id),
                     .text = pane.title,
                     .icon = pane.icon,
                     .group = "panes",
                     .run = [this, shown = dock.get()] { Toggle(*shown); },
                     .checked = [shown = dock.get()] { return IsInFront(*shown); }});
  docks_.push_back(std::move(dock));
}

void PaneSet::Destroy() { docks_.clear(); }

QDockWidget* PaneSet::Find(const QString& id) const {
  const auto found = std::ranges::find(docks_, id, &QObject::objectName);
  return found != docks_.end() ? found->get() : nullptr;
}

void PaneSet::Show(const QString& id) {
  if (QDockWidget* dock = Find(id)) {
    dock->show();
    dock->raise();
  }
}

void PaneSet::HideAll() {
  for (const auto& dock : docks_) dock->hide();
}

void PaneSet::FocusNext() {
  auto next =
      std::ranges::find_if(docks_, [](const auto& dock) { return dock->isAncestorOf(QApplication::focusWidget()); });
  next = std::find_if(next == docks_.end() ? docks_.begin() : next + 1, docks_.end(),
                      [](const auto& dock) { return !dock->isHidden(); });
  if (next == docks_.end()) {
    window_.activateWindow();
    window_.centralWidget()->setFocus();
    shell_.FocusActiveWindow();
    return;
  }
  (*next)->raise();
  FocusInside(**next);
}

void PaneSet::Toggle(QDockWidget& dock) {
  if (IsInFront(dock)) return dock.hide();
  Show(dock.objectName());
  FocusInside(dock);
}

}  // namespace skylarq

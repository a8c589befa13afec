/*
 * Turns a list of command ids into tool bar buttons and keeps the user's choice in the settings.
 * The menu lines and the reset change the bar through SetButtons, which filters the ids, rebuilds
 * the bar, updates the setting and then emits the signal. The constructor goes straight to Show,
 * so starting up neither stores nor announces anything.
 */
#include "viewer/app/frame/main_tool_bar.h"

#include <QToolButton>

#include "viewer/app/frame/command_layout.h"
#include "viewer/base/settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

// The ids joined by single spaces, so no id may contain a space.
const Setting<QString> kStoredButtons{"Ui/ToolBar"};

}  // namespace

MainToolBar::MainToolBar(CommandRegistry& commands) : QToolBar(Tr("ids_toolbar")), commands_(commands) {
  setObjectName("toolbar");
  setFloatable(false);
  Show(kStoredButtons.IsStored() ? Known(kStoredButtons.Get().split(' ')) : BuiltInButtons());
}

void MainToolBar::SetButtons(const QStringList& ids) {
  Show(Known(ids));
  // Compares the filtered list that Show has just kept, so an unknown id in the request cannot
  // make a built-in bar look customised.
  if (buttons_ == BuiltInButtons()) {
    kStoredButtons.Reset();
  } else {
    kStoredButtons.Set(buttons_.join(' '));
  }
  emit ButtonsChanged();
}

void MainToolBar::AskToReset() {
  if (Ask(Tr("ids_resetask"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning, QMessageBox::Cancel) ==
      QMessageBox::Ok) {
    SetButtons(BuiltInButtons());
  }
}

void MainToolBar::FillAddOrRemoveMenu(QMenu& menu) {
  // The built-in ids come first, then those only on the bar: built-in A B with B C shown gives the
  // lines A, B, C.
  QStringList ids = BuiltInButtons() + buttons_;
  ids.removeDuplicates();
  ids.removeAll(kSeparator);
  for (const QString& id : ids) {
    QAction* line = menu.addAction(EscapeMnemonics(PlainText(commands_.Action(id)->text())), this,
                                   [this, id] { ToggleButton(id); });
    line->setCheckable(true);
    line->setChecked(buttons_.contains(id));
  }
  menu.addSeparator();
  menu.addAction(commands_.Action("toolbar.reset"));
}

QStringList MainToolBar::BuiltInButtons() const {
  QStringList ids;
  for (const MenuItem& item : ToolBarLayout()) {
    const bool isStraySeparator = qstrcmp(item.name, kSeparator) == 0 && (ids.isEmpty() || ids.back() == kSeparator);
    if (!isStraySeparator) ids << Known(commands_.Lines(item));
  }
  return ids;
}

// Keeps the order and drops unregistered or repeated commands. Separators may repeat.
QStringList MainToolBar::Known(const QStringList& ids) const {
  QStringList known;
  for (const QString& id : ids) {
    if (id == kSeparator || (commands_.Find(id) && !known.contains(id))) known << id;
  }
  return known;
}

void MainToolBar::ToggleButton(const QString& id) {
  QStringList ids = buttons_;
  if (!ids.removeOne(id)) {
    // A built-in button returns to its old place: after as many of its predecessors as are still in order.
    const QStringList builtIn = BuiltInButtons();
    // With A B C D built in and A C X on the bar, adding D passes A and C, stops at 2 and gives A
    // C D X.
    qsizetype place = 0;
    for (const QString& predecessor : builtIn.first(builtIn.indexOf(id))) {
      if (ids.value(place) == predecessor) ++place;
    }
    ids.insert(place, id);
  }
  SetButtons(ids);
}

void MainToolBar::Show(const QStringList& ids) {
  buttons_ = ids;
  clear();
  for (const QString& id : ids) {
    if (id == kSeparator) {
      addSeparator();
      continue;
    }
    QAction* action = commands_.Action(id);
    addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)); button && action->menu()) {
      // A command that also runs keeps its click and opens the menu from the arrow; otherwise the
      // whole button opens it.
      button->setPopupMode(commands_.Find(id)->run ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    }
  }
}

}  // namespace skylarq

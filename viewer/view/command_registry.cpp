#include "viewer/view/command_registry.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWidgetAction>

#include "viewer/base/settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

/// Puts a command's control on every tool bar that shows the command.
class ControlAction : public QWidgetAction {
 public:
  ControlAction(std::function<QWidget*(QWidget*)> create, QObject* parent)
      : QWidgetAction(parent), create_(std::move(create)) {}

 protected:
  QWidget* createWidget(QWidget* parent) override {
    QWidget* control = create_(parent);
    control->setObjectName(objectName());  // the command's id, by which the control can be told from others
    control->setToolTip(PlainText(text()));
    control->setAccessibleName(PlainText(text()));
    return control;
  }

 private:
  std::function<QWidget*(QWidget*)> create_;
};

Setting<QString> ShortcutSetting(const Command& command) {
  return Setting<QString>("Keyboard/" + command.id, command.shortcut);
}

/// Each key once, as an action that holds one key twice runs on neither.
QList<QKeySequence> EachOnce(const QList<QKeySequence>& keys) {
  QList<QKeySequence> once;
  for (const QKeySequence& key : keys) {
    if (!key.isEmpty() && !once.contains(key)) once << key;
  }
  return once;
}

QList<QKeySequence> StoredShortcuts(const Command& command) {
  return EachOnce(QKeySequence::listFromString(ShortcutSetting(command).Get()));
}

QString ToolTip(const QAction& action) {
  const QString text = PlainText(action.text());
  return action.shortcut().isEmpty() ? text : text + " (" + action.shortcut().toString(QKeySequence::NativeText) + ')';
}

}  // namespace

CommandRegistry::CommandRegistry() {
  pollTimer_.setSingleShot(true);
  connect(&pollTimer_, &QTimer::timeout, this, [this] { isPollDue_ = true; });
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &CommandRegistry::OnIdle);
  QCoreApplication::instance()->installEventFilter(this);
}

/// What the user does may change any state, and is shown soon even while the program is busy.
bool CommandRegistry::eventFilter(QObject* watched, QEvent* event) {
  if (event->isInputEvent() || event->type() == QEvent::Drop || event->type() == QEvent::Close) PollSoon();
  return QObject::eventFilter(watched, event);
}

void CommandRegistry::PollSoon() {
  pacing_.Input();
  if (pollTimer_.isActive() && pollTimer_.remainingTimeAsDuration() > PollPacing::kSoon) {
    pollTimer_.start(PollPacing::kSoon);
  }
}

void CommandRegistry::OnIdle() {
  // Any activity makes one poll due a little later. The poll itself does not, or the program would never sleep.
  if (std::exchange(isPollDue_, false)) {
    Update();
  } else if (!pollTimer_.isActive()) {
    pollTimer_.start(pacing_.Delay(PollPacing::Clock::now()));
  }
}

void CommandRegistry::Add(Command command) {
  if (!IsCurrentMode(command.modes)) return;
  const QString id = command.id;
  if (entries_.contains(id)) qFatal("The command %s is registered twice", qPrintable(id));
  ids_ << id;
  Entry& entry = entries_[id];
  entry.command = std::move(command);
  const Command& added = entry.command;

  entry.action = added.widget ? new ControlAction(added.widget, this) : new QAction(this);
  entry.action->setObjectName(id);
  entry.action->setText(Tr(added.text));
  entry.action->setCheckable(added.checked != nullptr);
  ReadShortcuts(entry);
  ApplyShortcuts(entry.isUserSet ? nullptr : &entry);
  entry.action->setToolTip(ToolTip(*entry.action));
  if (added.icon) entry.action->setIcon(Icon(added.icon));
  connect(entry.action, &QAction::triggered, this, [this, id] { Run(id); });

  if (added.populate) {
    entry.menu = std::make_unique<QMenu>();
    entry.action->setMenu(entry.menu.get());
    connect(entry.menu.get(), &QMenu::aboutToShow, this, [this, &entry] {
      entry.menu->clear();
      Update();
      entry.command.populate(*entry.menu);
    });
  }
}

const Command* CommandRegistry::Find(const QString& id) const {
  const auto found = entries_.find(id);
  return found != entries_.end() ? &found->second.command : nullptr;
}

QAction* CommandRegistry::Action(const QString& id) const {
  const auto found = entries_.find(id);
  return found != entries_.end() ? found->second.action : nullptr;
}

QStringList CommandRegistry::Group(const char* group) const {
  QStringList members;
  for (const QString& id : ids_) {
    if (qstrcmp(entries_.at(id).command.group, group) == 0) members << id;
  }
  return members;
}

QStringList CommandRegistry::Lines(const MenuItem& item) const {
  if (item.isGroup) return Group(item.name);
  return item.children.empty() ? QStringList{item.name} : QStringList();
}

bool CommandRegistry::IsEnabled(const QString& id) const {
  const Command* command = Find(id);
  return command && (!command->enabled || command->enabled());
}

bool CommandRegistry::Run(const QString& id) {
  const bool runs = IsEnabled(id) && Find(id)->run;
  if (runs) Find(id)->run();
  Update();
  return runs;
}

void CommandRegistry::FillMenu(QMenu& menu, const MenuLayout& layout) const {
  bool separate = false;
  const auto add = [&](QAction* action) {
    if (!action) return;
    if (std::exchange(separate, false)) menu.addSeparator();
    menu.addAction(action);
  };
  for (const MenuItem& item : layout) {
    if (qstrcmp(item.name, kSeparator) == 0) {
      separate = !menu.isEmpty();
    } else if (!item.children.empty()) {
      auto subMenu = std::make_unique<QMenu>(Tr(item.name), &menu);
      FillMenu(*subMenu, item.children);
      if (!subMenu->isEmpty()) add(subMenu.release()->menuAction());
    } else {
      for (const QString& id : Lines(item)) add(Action(id));
    }
  }
}

void CommandRegistry::SetShortcuts(const QString& id, const QList<QKeySequence>& shortcuts) {
  Entry& entry = entries_.at(id);
  ShortcutSetting(entry.command).Set(QKeySequence::listToString(EachOnce(shortcuts)));
  ReadShortcuts(entry);
  ApplyShortcuts();
}

void CommandRegistry::ResetShortcuts() {
  for (auto& [id, entry] : entries_) {
    ShortcutSetting(entry.command).Reset();
    ReadShortcuts(entry);
  }
  ApplyShortcuts();
}

void CommandRegistry::ReadShortcuts(Entry& entry) const {
  entry.keys = StoredShortcuts(entry.command);
  entry.isUserSet = ShortcutSetting(entry.command).IsStored();
}

void CommandRegistry::ApplyShortcuts(Entry* only) {
  // Qt runs neither of two actions that share a key. The user's choice wins over a default, so a release that gives
  // a new command a key the user already uses elsewhere takes nothing away; of two user commands that share a key,
  // which only a settings file written by hand or by an older release can hold, the first registered keeps it.
  QList<QKeySequence> taken;
  const auto apply = [&](Entry& entry) {
    QList<QKeySequence> keys = entry.keys;
    keys.removeIf([&](const QKeySequence& key) { return taken.contains(key); });
    if (entry.isUserSet) taken << keys;
    if (entry.action->shortcuts() != keys) {
      entry.action->setShortcuts(keys);
      entry.action->setToolTip(ToolTip(*entry.action));
    }
  };
  for (const QString& id : ids_) {
    Entry& entry = entries_.at(id);
    if (!entry.isUserSet) continue;
    // The user's keys are in place already when only one command is new.
    if (only) {
      taken << entry.action->shortcuts();
    } else {
      apply(entry);
    }
  }
  if (only) return apply(*only);
  for (const QString& id : ids_) {
    if (!entries_.at(id).isUserSet) apply(entries_.at(id));
  }
}

void CommandRegistry::Update() {
  if (isStopped_) return;
  bool changed = false;
  for (auto& [id, entry] : entries_) changed |= Refresh(entry);
  pacing_.Polled(PollPacing::Clock::now(), changed);
  emit Updated();
}

bool CommandRegistry::Refresh(Entry& entry) {
  const Command& command = entry.command;
  QAction& action = *entry.action;
  // Only this poll sets whether an action is enabled, so an unchanged state needs no look at the action at all; a
  // click toggles a checkable action by itself, so its check mark is always set.
  bool changed = false;
  if (command.enabled) {
    if (const bool enabled = command.enabled(); enabled != entry.shownEnabled) {
      action.setEnabled(enabled);
      entry.shownEnabled = enabled;
      changed = true;
    }
  }
  if (command.checked) {
    const bool checked = command.checked();
    changed |= checked != action.isChecked();
    action.setChecked(checked);
  }
  if (command.currentIcon) {
    const char* icon = command.currentIcon();
    if (qstrcmp(std::exchange(entry.shownIcon, icon), icon) != 0) {
      action.setIcon(Icon(icon));
      changed = true;
    }
  }
  // Only a label changes a command's text; its keys change, and its tip with them, where they are given.
  if (command.label) {
    if (QString text = command.label(); text != entry.shownLabel) {
      action.setText(text);
      action.setToolTip(ToolTip(action));
      entry.shownLabel = std::move(text);
      changed = true;
    }
  }
  return changed;
}

}  // namespace skylarq

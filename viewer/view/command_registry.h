#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/base/oem_config.h"

namespace skylarq {

/// One thing the user can ask for. The same row drives menus, tool bars, shortcuts and their customisation; where it
/// appears is said in viewer/app/frame/command_layout.cpp.
struct Command {
  QString id{};                ///< "file.open"; customised tool bars and shortcuts are stored under it
  const char* text = nullptr;  ///< text key
  const char* icon = nullptr;
  /// A layout line `MenuItem::Group` with this name shows the command, after the group's earlier registered ones.
  const char* group = nullptr;
  const char* shortcut = nullptr;  ///< "Ctrl+O"; alternatives follow after "; "
  Modes modes = Modes::Both;

  std::function<void()> run{};
  std::function<bool()> enabled{};             ///< absent: always
  std::function<bool()> checked{};             ///< present: the command shows a check mark or a pressed button
  std::function<QString()> label{};            ///< present: replaces the text, as for Start and Stop
  std::function<const char*()> currentIcon{};  ///< present: replaces the icon
  /// Makes the command a sub-menu or drop-down button, filled anew each time it opens.
  std::function<void(QMenu&)> populate{};
  /// Makes the command a control on the tool bar, such as a combo box.
  std::function<QWidget*(QWidget* parent)> widget{};
};

/// One line of a menu: a command's id, `kSeparator`, the text key of a sub-menu with its lines, or a group.
struct MenuItem {
  MenuItem(const char* commandId) : name(commandId) {}
  MenuItem(const char* titleKey, std::vector<MenuItem> lines) : name(titleKey), children(std::move(lines)) {}
  /// Stands for the commands of a group, in the order of their registration, so that a feature's new command
  /// appears without a line of its own.
  static MenuItem Group(const char* group) {
    MenuItem item(group);
    item.isGroup = true;
    return item;
  }

  const char* name;
  std::vector<MenuItem> children;
  bool isGroup = false;
};

using MenuLayout = std::vector<MenuItem>;
inline constexpr const char* kSeparator = "-";

/// When the commands' states are next polled after the program has woken. Soon after the user's input, after a poll
/// that changed what a command shows, or once the program has been quiet for a while; while work of its own keeps it
/// awake, as live video does with every frame, and nothing changes, less often.
class PollPacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSoon{50};
  /// As often as the live window renews its status texts, which the status bar shows after each poll.
  static constexpr std::chrono::milliseconds kBusy{200};

  void Polled(Clock::time_point now, bool changed) {
    last_ = now;
    changed_ = changed;
    input_ = false;
  }
  void Input() { input_ = true; }
  /// How long after `now` the next poll is due, never sooner than `kSoon`.
  std::chrono::milliseconds Delay(Clock::time_point now) const {
    if (!last_ || changed_ || input_) return kSoon;
    return std::max(kSoon, std::chrono::ceil<std::chrono::milliseconds>(*last_ + kBusy - now));
  }

 private:
  std::optional<Clock::time_point> last_;
  bool changed_ = false;
  bool input_ = false;
};

/// All commands of the running edition. Their states are polled whenever the program falls idle, paced as
/// `PollPacing` says, after a command runs and before a menu opens, so the rules must be cheap, and nobody has to
/// announce a change.
class CommandRegistry : public QObject {
  Q_OBJECT

 public:
  CommandRegistry();

  /// Commands of the other edition are dropped.
  void Add(Command command);

  const Command* Find(const QString& id) const;
  /// The command's action, for a menu or for a pane's own tool bar; null when there is no such command.
  QAction* Action(const QString& id) const;
  /// In the order of registration.
  const QStringList& Ids() const { return ids_; }
  /// The commands of a group, in the order of registration.
  QStringList Group(const char* group) const;
  /// The commands that a line of a layout stands for: its own, or its group's. A sub-menu stands for none.
  QStringList Lines(const MenuItem& item) const;

  bool IsEnabled(const QString& id) const;
  /// Runs the command if it exists and is enabled, and says whether it did.
  bool Run(const QString& id);

  /// Appends those lines whose commands exist, without empty sub-menus or stray separators.
  void FillMenu(QMenu& menu, const MenuLayout& layout) const;

  /// Replaces a command's shortcuts and remembers them. A key that the user gives to a command is taken from the
  /// defaults of every other one, and goes back to its default command once the user lets it go.
  void SetShortcuts(const QString& id, const QList<QKeySequence>& shortcuts);
  void ResetShortcuts();

  /// Polls every rule now.
  void Update();
  /// Polls soon, as after the user's input: for a change that comes from elsewhere, such as a job that ended.
  void PollSoon();
  /// How long after now the next poll would be due.
  std::chrono::milliseconds NextPollDelay() const { return pacing_.Delay(PollPacing::Clock::now()); }
  /// Ends the polling, before the things that the rules look at are taken down.
  void StopPolling() { isStopped_ = true; }

 signals:
  /// After each poll, for whatever else shows the program's state.
  void Updated();

 private:
  struct Entry {
    Command command;
    QAction* action = nullptr;
    std::unique_ptr<QMenu> menu;
    /// The keys as stored, or as the command gives them by default.
    QList<QKeySequence> keys;
    bool isUserSet = false;  ///< the keys are the user's own
    const char* shownIcon = nullptr;
    std::optional<bool> shownEnabled;
    /// The text that the label last gave, and the tool tip was made of.
    QString shownLabel;
  };

  bool eventFilter(QObject* watched, QEvent* event) override;
  void OnIdle();
  void ReadShortcuts(Entry& entry) const;
  /// Gives every command the keys that are its own, or only `only`, a command that the user's keys do not depend on.
  void ApplyShortcuts(Entry* only = nullptr);
  /// Says whether anything that the command shows changed.
  static bool Refresh(Entry& entry);

  std::map<QString, Entry> entries_;
  QStringList ids_;
  QTimer pollTimer_;
  PollPacing pacing_;
  bool isPollDue_ = false;
  bool isStopped_ = false;
};

}  // namespace skylarq

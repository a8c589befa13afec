#include "viewer/view/command_registry.h"

#include <thread>

#include "tests/viewer/support/shell/shell_test.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/settings.h"

namespace skylarq {
namespace {

using CommandRegistryTest = ViewerTest;

TEST_F(CommandRegistryTest, ATipFollowsTheTextAndTheShortcutsOfItsCommand) {
  QString label = "&Start";
  CommandRegistry commands;
  commands.Add({.id = "test.start", .text = "ids_none", .shortcut = "Ctrl+K", .label = [&label] { return label; }});
  const QAction& action = *commands.Action("test.start");
  commands.Update();
  EXPECT_EQ(action.toolTip(), "Start (" + QKeySequence("Ctrl+K").toString(QKeySequence::NativeText) + ')');

  label = "S&top";
  commands.Update();
  EXPECT_EQ(action.toolTip(), "Stop (" + QKeySequence("Ctrl+K").toString(QKeySequence::NativeText) + ')');

  commands.SetShortcuts("test.start", {});
  EXPECT_EQ(action.toolTip(), "Stop");
  commands.ResetShortcuts();
  EXPECT_TRUE(action.toolTip().endsWith(QKeySequence("Ctrl+K").toString(QKeySequence::NativeText) + ')'));
}

QStringList KeysOf(const CommandRegistry& commands, const char* id) {
  QStringList keys;
  for (const QKeySequence& key : commands.Action(id)->shortcuts()) keys << key.toString();
  return keys;
}

// Qt runs neither of two actions that share a key, so a key must never be held twice.
TEST_F(CommandRegistryTest, AKeyTheUserGaveToACommandIsTakenFromEveryOther) {
  struct Case {
    const char* name;
    std::map<QString, QString> stored;  ///< what the user set, by command
    QStringList browse, other, third;   ///< the keys each command then has
  };
  const Case cases[] = {
      {"defaults alone", {}, {"Ctrl+B"}, {"Ctrl+K"}, {"F7", "Ctrl+7"}},
      {"a user key over a later default", {{"test.other", "Ctrl+B"}}, {}, {"Ctrl+B"}, {"F7", "Ctrl+7"}},
      {"a user key over an earlier default", {{"test.browse", "Ctrl+7"}}, {"Ctrl+7"}, {"Ctrl+K"}, {"F7"}},
      {"a user key over one of its own defaults", {{"test.other", "F7; Ctrl+B"}}, {}, {"F7", "Ctrl+B"}, {"Ctrl+7"}},
      {"the default kept where the user chose it too",
       {{"test.browse", "Ctrl+B; Ctrl+J"}},
       {"Ctrl+B", "Ctrl+J"},
       {"Ctrl+K"},
       {"F7", "Ctrl+7"}},
      {"a user without keys takes none from others", {{"test.other", ""}}, {"Ctrl+B"}, {}, {"F7", "Ctrl+7"}},
      {"two users of one key: the first keeps it",
       {{"test.other", "Ctrl+J"}, {"test.third", "Ctrl+J; F2"}},
       {"Ctrl+B"},
       {"Ctrl+J"},
       {"F2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [id, keys] : c.stored) Setting<QString>("Keyboard/" + id).Set(keys);
    CommandRegistry commands;
    commands.Add({.id = "test.browse", .text = "ids_none", .shortcut = "Ctrl+B", .run = [] {}});
    commands.Add({.id = "test.other", .text = "ids_none", .shortcut = "Ctrl+K", .run = [] {}});
    commands.Add({.id = "test.third", .text = "ids_none", .shortcut = "F7; Ctrl+7", .run = [] {}});
    EXPECT_EQ(KeysOf(commands, "test.browse"), c.browse);
    EXPECT_EQ(KeysOf(commands, "test.other"), c.other);
    EXPECT_EQ(KeysOf(commands, "test.third"), c.third);

    commands.ResetShortcuts();
    EXPECT_EQ(KeysOf(commands, "test.browse"), QStringList{"Ctrl+B"});
    EXPECT_EQ(KeysOf(commands, "test.third"), (QStringList{"F7", "Ctrl+7"}));
  }
}

// As when the user assigns a key that its default command had got back a moment before, or a settings file repeats
// one: a key held twice would run nothing.
TEST_F(CommandRegistryTest, ACommandHoldsEachOfItsKeysOnce) {
  Setting<QString>("Keyboard/test.stored").Set("F2; F2; Ctrl+J");
  CommandRegistry commands;
  commands.Add({.id = "test.stored", .text = "ids_none", .run = [] {}});
  commands.Add({.id = "test.set", .text = "ids_none", .run = [] {}});
  EXPECT_EQ(KeysOf(commands, "test.stored"), (QStringList{"F2", "Ctrl+J"}));

  commands.SetShortcuts("test.set", {QKeySequence("F11"), QKeySequence("F11")});
  EXPECT_EQ(KeysOf(commands, "test.set"), QStringList{"F11"});
  EXPECT_EQ(Setting<QString>("Keyboard/test.set").Get(), "F11");
}

TEST_F(CommandRegistryTest, ADefaultComesBackOnceTheUserLetsItsKeyGo) {
  Setting<QString>("Keyboard/test.other").Set("Ctrl+B");
  CommandRegistry commands;
  commands.Add({.id = "test.browse", .text = "ids_none", .shortcut = "Ctrl+B", .run = [] {}});
  commands.Add({.id = "test.other", .text = "ids_none", .run = [] {}});
  ASSERT_EQ(KeysOf(commands, "test.browse"), QStringList());
  ASSERT_EQ(commands.Action("test.browse")->toolTip(), "None");

  commands.SetShortcuts("test.other", {QKeySequence("Ctrl+J")});
  EXPECT_EQ(KeysOf(commands, "test.browse"), QStringList{"Ctrl+B"});
  EXPECT_EQ(commands.Action("test.browse")->toolTip(),
            "None (" + QKeySequence("Ctrl+B").toString(QKeySequence::NativeText) + ')');
}

// Live video wakes the program for every frame: polling 50 ms after each would poll twenty times a second for nothing.
TEST(PollPacing, PollsLessOftenWhileBusyOnlyWhenNothingChangedAndTheUserDidNothing) {
  using namespace std::chrono_literals;
  using Clock = PollPacing::Clock;
  struct Case {
    const char* name;
    bool changed;                     ///< by the last poll
    bool input;                       ///< since the last poll
    std::chrono::milliseconds woke;   ///< after the last poll
    std::chrono::milliseconds delay;  ///< of the next poll
  };
  const Case kCases[] = {
      {"busy, nothing changed", false, false, 0ms, 200ms},
      {"busy for a while: due a fifth of a second after the last", false, false, 120ms, 80ms},
      {"never sooner than soon", false, false, 180ms, 50ms},
      {"woken after a quiet spell", false, false, 2000ms, 50ms},
      {"the last poll changed something", true, false, 0ms, 50ms},
      {"the user's input", false, true, 0ms, 50ms},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PollPacing pacing;
    const Clock::time_point polled{};
    pacing.Polled(polled, c.changed);
    if (c.input) pacing.Input();
    EXPECT_EQ(pacing.Delay(polled + c.woke), c.delay);
    pacing.Polled(polled + c.woke, false);
    EXPECT_EQ(pacing.Delay(polled + c.woke), 200ms) << "a poll that changed nothing after it, with no input since";
  }
  EXPECT_EQ(PollPacing().Delay(Clock::now()), 50ms) << "the first poll";
}

using CommandPollTest = ShellTest;

// A job's end may enable what waited for it; the commands show that as soon as after the user's input, also when
// another job still runs.
TEST_F(CommandPollTest, AJobLeavingTheListIsPolledForSoon) {
  StartShell();
  // Each job runs until it is cancelled: by the test, or at exit.
  const auto work = [](JobControl& control) {
    while (!control.IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  for (int job = 0; job < 2; ++job) shell->RunJob(nullptr, "job", work, [] {});
  CommandRegistry& commands = shell->Commands();
  commands.Update();
  commands.Update();
  ASSERT_GT(commands.NextPollDelay(), PollPacing::kSoon) << "a poll that changed nothing, with nothing since";
  shell->Jobs().Cancel(*shell->Jobs().Running().front());
  EXPECT_EQ(commands.NextPollDelay(), PollPacing::kSoon);
}

}  // namespace
}  // namespace skylarq

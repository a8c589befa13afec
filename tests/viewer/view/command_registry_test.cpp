#include "viewer/view/command_registry.h"

#include "tests/viewer/support/viewer_test.h"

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

}  // namespace
}  // namespace skylarq

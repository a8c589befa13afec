#pragma once

#include "tests/viewer/support/viewer_test.h"
#include "viewer/app/frame/app_shell.h"

namespace skylarq {

/// Runs the real main window with only the features that a test registers.
class ShellTest : public ViewerTest {
 protected:
  using Feature = std::function<void(Shell&)>;

  /// Starts the program. A running one exits first, so that a second call is a restart.
  void StartShell(const std::vector<Feature>& features = {});
  /// Runs a command, and fails the test when it is missing or disabled.
  void RunCommand(const QString& id);
  /// Saves the active window's picture as `path` through File > Save As and its dialog.
  void SaveAs(const QString& path);
  /// What the status bar shows in a field.
  QString StatusText(StatusField field);

  std::unique_ptr<AppShell> shell;
};

}  // namespace skylarq

/*
 * Drives the real main window by commands and scripted dialogs, with restarts in between.
 */
#include "tests/viewer/support/shell/shell_test.h"

#include <QDialog>
#include <QLineEdit>

#include "viewer/app/frame/status_bar.h"

namespace skylarq {

void ShellTest::StartShell(const std::vector<Feature>& features) {
  if (shell) {
    // The window closes before its shell goes, and the settings are read anew last, so that the
    // next run finds what this one left.
    EXPECT_TRUE(shell->MainWindow()->close());
    shell.reset();
    ReloadSettings();
  }
  shell = std::make_unique<AppShell>();
  for (const Feature& feature : features) feature(*shell);
  shell->Start();
  EXPECT_TRUE(WaitFor([this] { return shell->MainWindow()->isActiveWindow(); }));
}

void ShellTest::RunCommand(const QString& id) {
  EXPECT_TRUE(shell->Commands().Run(id)) << id << " is missing or disabled";
}

void ShellTest::SaveAs(const QString& path) {
  // The answer is queued first, because the command brings the dialog up itself.
  dialogs.Then([path](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText(path);
    dialog.accept();
  });
  RunCommand("file.saveas");
}

QString ShellTest::StatusText(StatusField field) {
  shell->Commands().Update();
  return static_cast<StatusBar*>(shell->Frame().statusBar())->TextOf(field);
}

}  // namespace skylarq

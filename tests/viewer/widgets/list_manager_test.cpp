/*
 * Runs the list manager dialog with scripted answers and checks what reaches the list's callbacks,
 * what the user is told and what RunListManager returns. Each test describes a list by a
 * ManagedList of lambdas, queues its steps with dialogs.Then and calls RunListManager, during
 * which those steps run. Answers to a nested dialog are queued before the click that opens it, as
 * the dialog is answered while that click is still being handled. A manager left by reject or
 * Cancel gives false, an accepted one true.
 */
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/list_manager.h"

namespace skylarq {
namespace {

using ::testing::HasSubstr;
using ListManagerTest = ViewerTest;

constexpr int kCannotWrite = -2;

TEST_F(ListManagerTest, AnExportThatFailsNamesTheFile) {
  QStringList written;
  const ManagedList list{
      .names = [] { return QStringList{"One"}; },
      .exportTo =
          [&written](const QString& path) {
            written << path;
            // The path is appended first, so the size is 1 in the first export, which succeeds,
            // and 2 in the second, which gives -2.
            return written.size() == 1 ? 0 : kCannotWrite;
          },
      .errorText = [](int code) { return code == kCannotWrite ? QString("Not written") : QString(); },
      .files = {"Presets", {"*.pst"}},
  };
  const QString paths[] = {TempPath("first.pst"), TempPath("second.pst")};
  dialogs.Then([this, &paths](QDialog& manager) {
    for (const QString& path : paths) {
      dialogs.ChooseFile(path);
      // Only the second export fails, so only there an answer to a message is queued.
      if (path == paths[1]) dialogs.Press("OK");
      ClickButton(manager, PlainText(Tr("ids_presetexport")));
    }
    manager.reject();
  });
  EXPECT_FALSE(RunListManager(nullptr, "Presets", list));
  EXPECT_EQ(written, QStringList(std::begin(paths), std::end(paths)));
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_presetexportfail", QDir::toNativeSeparators(paths[1]))});
  EXPECT_THAT(dialogs.Messages().value(0).toStdString(), HasSubstr("could not be written"));
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_F(ListManagerTest, AListThatCannotBeKeptStaysInTheManagerForOkAgainOrCancel) {
  for (const bool again : {true, false}) {
    QStringList names{"One", "Two"};
    QStringList kept;
    bool refuses = true;
    const ManagedList list{
        .names = [&names] { return names; },
        .remove =
            [&names](int index) {
              names.removeAt(index);
              return 0;
            },
        .errorText = [](int code) { return code == kCannotWrite ? QString("Not kept") : QString(); },
        .keep =
            [&] {
              // std::exchange hands back the old value and clears the flag: the first OK is
              // refused, and a second one falls through and copies the names.
              if (std::exchange(refuses, false)) return kCannotWrite;
              kept = names;
              return 0;
            },
    };
    dialogs.Then([this, again](QDialog& manager) {
      auto& view = *manager.findChild<QTreeWidget*>();
      view.setCurrentItem(view.topLevelItem(0));
      ClickButton(manager, PlainText(Tr("ids_presetremove")));
      dialogs.Press("OK");
      ClickButton(manager, "OK");
      EXPECT_TRUE(manager.isVisible()) << "a refused OK keeps the manager open";
      ASSERT_EQ(view.topLevelItemCount(), 1) << "with the removal";
      EXPECT_EQ(view.topLevelItem(0)->text(0), "Two");
      ClickButton(manager, again ? "OK" : "Cancel");
    });
    EXPECT_EQ(RunListManager(nullptr, "Presets", list), again);
    EXPECT_EQ(kept, again ? QStringList{"Two"} : QStringList{}) << "OK again keeps the list; Cancel drops it";
    EXPECT_TRUE(dialogs.IsDone());
  }
  // One refusal in either pass of the loop; the accepted OK and the Cancel add no message.
  EXPECT_EQ(dialogs.Messages(), (QStringList{"Not kept", "Not kept"}));
}

TEST_F(ListManagerTest, AListWithoutFilesOffersNeitherImportNorExport) {
  const ManagedList list{.names = [] { return QStringList{"One"}; }, .remove = [](int) { return 0; }};
  dialogs.Then([](QDialog& manager) {
    for (const char* key : {"ids_presetimport", "ids_presetexport"}) {
      const QList<QPushButton*> buttons = manager.findChildren<QPushButton*>();
      // A button that exists but is hidden passes as well as one that was not made.
      const auto shown = std::ranges::find_if(buttons, [&](const QPushButton* button) {
        return PlainText(button->text()) == PlainText(Tr(key)) && !button->isHidden();
      });
      EXPECT_EQ(shown, buttons.end()) << key;
    }
    manager.reject();
  });
  EXPECT_FALSE(RunListManager(nullptr, "Sequences", list));
  EXPECT_TRUE(dialogs.IsDone());
}

}  // namespace
}  // namespace skylarq

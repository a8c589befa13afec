#include "viewer/widgets/file_dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QSettings>

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using FileDialogsTest = ViewerTest;

TEST_F(FileDialogsTest, AMenuTextAsTitleLosesItsMnemonicAndDots) {
  const FileFilter filter{"Measurement Files", {"*.msm"}};
  const std::function<QString()> choose[] = {
      [&filter] { return ChooseFileToSave(nullptr, "E&xport Measurements...", filter); },
      [&filter] { return ChooseFileToOpen(nullptr, "E&xport Measurements...", {filter}); },
      [&filter] { return ChooseFilesToOpen(nullptr, "E&xport Measurements...", {filter}).value(0); },
  };
  for (const auto& run : choose) {
    QString title;
    dialogs.Then([&title](QDialog& dialog) {
      title = dialog.windowTitle();
      dialog.reject();
    });
    EXPECT_TRUE(run().isEmpty());
    EXPECT_EQ(title, "Export Measurements");
  }
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_F(FileDialogsTest, TheListOfTypesShowsItsLongestFilterWhole) {
  // Long enough to be cut at Qt's first size, short enough for the small screen of the tests.
  const FileFilter videos{
      "Video Files",
      {"*.wmv", "*.asf", "*.avi", "*.mp4", "*.m4v", "*.3gp", "*.3g2", "*.mov", "*.mkv", "*.flv", "*.rm", "*.264"}};
  const std::pair<const char*, std::function<void()>> choose[] = {
      {"one file",
       [&videos] {
         ChooseFileToOpen(nullptr, "Image Stacking", {videos, AllFilesFilter()});
       }},
      {"files",
       [&videos] {
         ChooseFilesToOpen(nullptr, "Open", {AllFilesFilter(), videos});
       }},
      {"save", [&videos] { ChooseFileToSave(nullptr, "Export", videos); }},
  };
  for (const auto& [name, run] : choose) {
    dialogs.Then([name](QDialog& dialog) {
      const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
      ASSERT_TRUE(types) << name;
      EXPECT_GE(types->width(), types->sizeHint().width()) << name;
      dialog.reject();
    });
    run();
    EXPECT_TRUE(dialogs.IsDone()) << name;
  }
}

TEST_F(FileDialogsTest, ThePlacesShowTheirNamesWhole) {
  // The home folder of a test is named longer than "Computer", the first place, by which Qt alone sizes the list. Qt
  // remembers the width of the list for its next dialog, and would carry one case's width to the next: each starts
  // without it.
  const std::pair<const char*, std::function<void()>> choose[] = {
      {"built-in",
       [] {
         QFileDialog dialog;
         UseBuiltInDialog(dialog);
         dialog.exec();
       }},
      {"open", [] { ChooseFileToOpen(nullptr, "Open", {AllFilesFilter()}); }},
      {"save", [] { ChooseFileToSave(nullptr, "Export", AllFilesFilter()); }},
      {"folder", [] { ChooseFolder(nullptr, "Folder"); }},
  };
  for (const auto& [name, run] : choose) {
    QSettings(QSettings::UserScope, "QtProject").remove("FileDialog");
    dialogs.Then([name](QDialog& dialog) {
      const auto* places = dialog.findChild<QListView*>("sidebar");
      ASSERT_TRUE(places) << name;
      EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0)) << name;
      dialog.reject();
    });
    run();
    EXPECT_TRUE(dialogs.IsDone()) << name;
  }
}

}  // namespace
}  // namespace skylarq

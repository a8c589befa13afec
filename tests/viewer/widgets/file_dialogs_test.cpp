#include "viewer/widgets/file_dialogs.h"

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

}  // namespace
}  // namespace skylarq

#include "viewer/base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using PathsTest = ViewerTest;

TEST_F(PathsTest, AnAppendIsWholeOrLeavesTheFileAsItWas) {
  const QString path = TempPath("rows.csv");
  const auto contents = [&path] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  EXPECT_EQ(AppendWhole(path, "a;b\r\n"), "");
  const QByteArray row = QByteArray(200, 'x') + "\r\n";
  {
    // Room for part of the row only, as on a disk that fills up during the write.
    const orvex::FileSizeLimit full(64);
    ASSERT_TRUE(full.IsLimited());
    EXPECT_NE(AppendWhole(path, row), "");
  }
  EXPECT_EQ(contents(), "a;b\r\n");
  EXPECT_EQ(AppendWhole(path, row), "");
  EXPECT_EQ(contents(), "a;b\r\n" + row);
  EXPECT_NE(AppendWhole(TempPath("missing/rows.csv"), row), "");
}

// A folder where a file belongs is no damaged file: it stays, with what it holds.
TEST_F(PathsTest, AFolderInADamagedFilesPlaceIsNotSetAside) {
  const QString path = TempPath("store.dat");
  const QString held = path + "/held.txt";
  ASSERT_TRUE(QDir().mkpath(path));
  QFile file(held);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(SetAsideDamagedFile(path), "");
  EXPECT_TRUE(QFileInfo::exists(held));
  EXPECT_FALSE(QFileInfo::exists(path + ".damaged"));
}

// States that follow a user's file are asked many times a second, and must not make its folder each time.
TEST_F(PathsTest, AskingWhetherAUserFileIsThereMakesNoFolder) {
  const QString path = SettingsFilePath(".dye");
  const QString folder = QFileInfo(path).path();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_FALSE(SettingsFileExists(".dye"));
  EXPECT_FALSE(QFileInfo::exists(folder));

  QFile file(SettingsFilePath(".dye"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_TRUE(SettingsFileExists(".dye"));
  EXPECT_FALSE(SettingsFileExists(".magn"));
}

}  // namespace
}  // namespace skylarq

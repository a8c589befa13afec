#include "viewer/base/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include "tests/support/file_permissions.h"
#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/paths.h"

namespace skylarq {
namespace {

class SettingsTest : public ViewerTest {
 protected:
  void StartWithFile(const QByteArray& content) {
    QFile file(SettingsStorePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.flush();
    // Qt rereads a file only when its size or time has changed, and these are written faster than the clock ticks.
    file.setFileTime(QDateTime::fromSecsSinceEpoch(++writes_), QFile::FileModificationTime);
    file.close();
    ReloadSettings();
  }

  /// Reads the settings from a damaged file in a folder that this user may not write in, so that it cannot be moved
  /// aside; then lets the folder be written again. False where the folder's permissions cannot be made to hold.
  bool StartWithDamagedFileThatStays(const QByteArray& damaged) {
    const QString path = SettingsStorePath();
    WriteInReadOnlyFolder(path, damaged, permissions_);
    folder_ = QFileInfo(path).absolutePath();
    bool held = false;
    {
      const orvex::FilePermissionsHold hold;
      held = hold.Holds();
      if (held) ReloadSettings();
    }
    EXPECT_TRUE(QFile::setPermissions(folder_, permissions_));
    return held;
  }

  /// Saves twice while that folder may not be written in, as the timer would.
  void SaveTwiceInReadOnlyFolder(SettingsStore& store) {
    ASSERT_TRUE(QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner));
    {
      const orvex::FilePermissionsHold hold;
      EXPECT_FALSE(store.Save());
      EXPECT_FALSE(store.Save());
    }
    ASSERT_TRUE(QFile::setPermissions(folder_, permissions_));
  }

  QString folder_;
  QFile::Permissions permissions_;
  int writes_ = 0;
  const Setting<int> count{"Test/Count", 4, 0, 16};
  const Setting<double> ratio{"Test/Ratio", 1.5};
  const Setting<QString> text{"Test/Text", "none"};
  const Setting<QByteArray> blob{"Test/Blob"};
};

TEST_F(SettingsTest, SurviveARestartWhateverTheLocale) {
  const QByteArray bytes("\0\xff,;\"\n", 6);
  QLocale::setDefault(QLocale::German);
  count.Set(7);
  ratio.Set(0.1);
  text.Set("@a, \"µm\"; b");
  blob.Set(bytes);
  QLocale::setDefault(QLocale::c());
  ReloadSettings();

  EXPECT_EQ(count.Get(), 7);
  EXPECT_EQ(ratio.Get(), 0.1);
  EXPECT_EQ(text.Get(), "@a, \"µm\"; b");
  EXPECT_EQ(blob.Get(), bytes);
}

TEST_F(SettingsTest, HandWrittenValuesAreLimitedOrIgnored) {
  const std::pair<const char*, int> cases[] = {
      {"[TEST]\ncount=9", 9},           {"[Test]\nCount=99", 16},  {"[Test]\nCount=-1", 0},
      {"[Test]\nCount=4294967297", 16}, {"[Test]\nCount=many", 4}, {"[Test]\nCount=", 4},
  };
  for (const auto& [file, expected] : cases) {
    StartWithFile(file);
    EXPECT_EQ(count.Get(), expected) << file;
  }
}

TEST_F(SettingsTest, ADamagedFileIsSetAsideAndTheDefaultsApply) {
  StartWithFile("[Test]\nCount=9\n\x01\x02 not a setting\n[unclosed");
  EXPECT_EQ(count.Get(), 4);
  EXPECT_TRUE(QFile::exists(SettingsStorePath() + ".damaged"));
  EXPECT_EQ(SettingsStore::Current().SetAsideAtStart(), SettingsStorePath() + ".damaged") << "for the user to be told";

  count.Set(5);
  ReloadSettings();
  EXPECT_EQ(count.Get(), 5);
}

// A damaged file that cannot be moved aside, as in a folder this user may not write in, may hold the user's settings:
// no save writes over it until one can move it aside. The user is told of it at start, and a save says so only of a
// file it finds damaged.
TEST_F(SettingsTest, ADamagedFileThatCannotBeSetAsideIsNotWrittenOver) {
  const QString path = SettingsStorePath();
  const QByteArray damaged = "[Test]\nCount=9\n[unclosed";
  if (!StartWithDamagedFileThatStays(damaged)) GTEST_SKIP() << "the folder's permissions cannot be made to hold";
  ASSERT_FALSE(HasFatalFailure());
  SettingsStore& store = SettingsStore::Current();
  EXPECT_TRUE(store.KeepsDamagedFile());
  EXPECT_TRUE(store.SetAsideAtStart().isEmpty());
  EXPECT_EQ(count.Get(), 4);
  QSignalSpy failed(&store, &SettingsStore::SaveFailed);
  QSignalSpy setAside(&store, &SettingsStore::SetAside);
  count.Set(5);
  ASSERT_NO_FATAL_FAILURE(SaveTwiceInReadOnlyFolder(store));
  EXPECT_TRUE(failed.isEmpty()) << "told of at start, not again at the next save";
  EXPECT_EQ(FileContents(path), damaged);

  EXPECT_TRUE(setAside.isEmpty());
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(store.KeepsDamagedFile());
  EXPECT_EQ(FileContents(path + ".damaged"), damaged) << "the save moved it aside first";
  ASSERT_EQ(setAside.size(), 1) << "the user learns where it went";
  EXPECT_EQ(setAside[0], QVariantList({path, path + ".damaged"}));
  ReloadSettings();
  EXPECT_EQ(count.Get(), 5);

  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged + "\n");
  }
  SettingsStore& later = SettingsStore::Current();
  QSignalSpy found(&later, &SettingsStore::SaveFailed);
  count.Set(6);
  ASSERT_NO_FATAL_FAILURE(SaveTwiceInReadOnlyFolder(later));
  ASSERT_EQ(found.size(), 1) << "once for a run of failures";
  EXPECT_EQ(found[0], QVariantList({path, true}));
  EXPECT_TRUE(later.KeepsDamagedFile());
}

// Another copy that could move the damaged file aside wrote a sound one in its place: the changes go into it, and it
// is no damaged file to move aside.
TEST_F(SettingsTest, ADamagedFileThatAnotherCopyReplacedIsMergedInto) {
  const QString path = SettingsStorePath();
  if (!StartWithDamagedFileThatStays("[Test]\nCount=9\n[unclosed")) {
    GTEST_SKIP() << "the folder's permissions cannot be made to hold";
  }
  ASSERT_FALSE(HasFatalFailure());
  SettingsStore& store = SettingsStore::Current();
  ASSERT_TRUE(store.KeepsDamagedFile());
  ASSERT_TRUE(QFile::rename(path, path + ".damaged"));
  {
    QSettings other(path, QSettings::IniFormat);
    other.setValue("Test/Text", "the other copy's");
  }

  count.Set(5);
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(store.KeepsDamagedFile());
  EXPECT_FALSE(QFile::exists(path + ".1.damaged")) << "the sound file stays in place";
  ReloadSettings();
  EXPECT_EQ(count.Get(), 5);
  EXPECT_EQ(text.Get(), "the other copy's");
}

TEST_F(SettingsTest, OnlyARealChangeOfTheWatchedSettingIsAnnounced) {
  QObject context;
  int changes = 0;
  count.OnChange(&context, [&] { ++changes; });
  Setting<int>("test/COUNT").Set(3);
  count.Set(3);
  ratio.Set(2);
  EXPECT_EQ(changes, 1);
}

TEST_F(SettingsTest, TwoViewersOnOneFileKeepEachOthersChanges) {
  SettingsStore& first = SettingsStore::Current();
  text.Set("first");
  ASSERT_TRUE(first.Save());
  {
    SettingsStore second(SettingsStorePath());
    ratio.Set(0.25);
    blob.Set("second");
    ASSERT_TRUE(second.Save());
  }
  count.Set(9);
  Setting<QByteArray>("test/BLOB").Set("first again");
  ASSERT_TRUE(first.Save());
  ReloadSettings();

  EXPECT_EQ(text.Get(), "first");
  EXPECT_EQ(ratio.Get(), 0.25) << "the other viewer's change, which this one did not touch";
  EXPECT_EQ(count.Get(), 9);
  EXPECT_EQ(blob.Get(), "first again") << "the last writer of a value wins";
  EXPECT_EQ(QSettings(SettingsStorePath(), QSettings::IniFormat).allKeys().size(), 4)
      << "no value is kept twice in two spellings";
}

TEST_F(SettingsTest, AFileDamagedOrGoneWhileRunningIsWrittenAnewWithAllThisViewerHolds) {
  // Damage in a section's header, damage in its body (found only once the file is read), and no file at all.
  for (const char* found : {"[Test\nCount=9\n", "[Other]\n\"bad=1\nX=2\n", ""}) {
    SCOPED_TRACE(found);
    QFile::remove(SettingsStorePath() + ".damaged");
    text.Set(QString("kept ") + found);
    ASSERT_TRUE(SettingsStore::Current().Save());
    QFile::remove(SettingsStorePath());
    if (*found) {
      QFile file(SettingsStorePath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(found);
    }
    count.Set(count.Get() + 1);
    const int expected = count.Get();
    QSignalSpy setAside(&SettingsStore::Current(), &SettingsStore::SetAside);
    ASSERT_TRUE(SettingsStore::Current().Save());
    EXPECT_EQ(setAside.size(), *found ? 1 : 0) << "the user learns where the damaged one went";
    EXPECT_EQ(FileContents(SettingsStorePath() + ".damaged"), QByteArray(found));
    ReloadSettings();
    EXPECT_EQ(text.Get(), QString("kept ") + found);
    EXPECT_EQ(count.Get(), expected);
  }
}

TEST_F(SettingsTest, AValueRemovedHereLeavesTheFileEvenWhenAnotherViewerWroteIt) {
  {
    SettingsStore second(SettingsStorePath());
    blob.Set("second");
    ASSERT_TRUE(second.Save());
  }
  blob.Reset();
  text.Set("first");
  ASSERT_TRUE(SettingsStore::Current().Save());
  ReloadSettings();
  EXPECT_FALSE(blob.IsStored());
  EXPECT_EQ(text.Get(), "first");
}

TEST_F(SettingsTest, AFullDiskOrAKillLeavesTheLastFileWholeAndAFailureIsAnnounced) {
  SettingsStore& store = SettingsStore::Current();
  count.Set(7);
  ASSERT_TRUE(store.Save());
  const auto contents = [] {
    QFile file(SettingsStorePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray saved = contents();
  const QString folder = QFileInfo(SettingsStorePath()).absolutePath();
  QSignalSpy failed(&store, &SettingsStore::SaveFailed);
  {
    const orvex::FullDisk disk(ToStdPath(folder), 64);
    ASSERT_TRUE(disk.IsFull());
    text.Set(QString(8000, u'x'));
    EXPECT_FALSE(store.Save());
    count.Set(8);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(failed.size(), 1) << "once for a run of failures";
  EXPECT_EQ(contents(), saved);
  EXPECT_TRUE(store.Save());

  const orvex::FolderWatch watch(ToStdPath(folder));
  int round = 0;
  EXPECT_TRUE(orvex::KillMidWrite(
      [&] {
        text.Set(QString(100000, QChar(u'a' + ++round % 26)));
        store.Save();
      },
      [&] { return watch.Changed(); }));
  ReloadSettings();
  EXPECT_EQ(count.Get(), 8);
  EXPECT_FALSE(QFile::exists(SettingsStorePath() + ".damaged"));
}

}  // namespace
}  // namespace skylarq

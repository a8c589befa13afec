#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <optional>

#include "tests/support/file_permissions.h"
#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/calibration.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/calibration/options_store.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

class OptionsStoreTest : public ModelTest {};

/// What a store tells of its saves: the texts of those that failed, and how often another copy changed a file.
struct Heard {
  QStringList failed;
  int elsewhere = 0;

  void Listen(OptionsStore& store) {
    QObject::connect(&store, &OptionsStore::SaveFailed, [this](const QString& text) { failed.append(text); });
    QObject::connect(&store, &OptionsStore::ChangedElsewhere, [this] { ++elsewhere; });
  }
};

TEST_F(OptionsStoreTest, TheCurrentMagnificationIsPublishedFromTheMomentItIsAskedFor) {
  OptionsStore store;
  CurrentMagnification current;
  MagnificationTable table;
  table.Add({"4X", 1e6, "um"});
  table.Add({"10X", 2.5e6, "um"});
  store.SetMagnifications(table);
  EXPECT_TRUE(current.GetMagnificationName().isEmpty());

  store.PublishTo(current);
  EXPECT_EQ(current.GetMagnificationName(), "10X");
  EXPECT_DOUBLE_EQ(current.GetPixelResolution(2), 1.25e6);
  store.SetCurrentMagnification(0);
  EXPECT_EQ(current.GetMagnificationName(), "4X");
  store.SetCurrentMagnification(-1);
  EXPECT_TRUE(current.GetMagnificationName().isEmpty());
  EXPECT_EQ(current.GetPixelResolution(), 0);
}

TEST_F(OptionsStoreTest, TheObjectiveInUseGivesTheUnitAlsoWhenTheMagnificationsAreEdited) {
  OptionsStore store;
  CurrentMagnification current;
  MagnificationTable table;
  table.Add({"10X", 2.5e6, "um"});
  store.SetMagnifications(table);
  store.PublishTo(current);
  const auto unit = [&store] { return store.Units().Current().symbol; };
  ASSERT_EQ(unit(), "um");
  current.SetObjectives({.names = {"4x"}, .units = {"mm"}, .current = 0});
  EXPECT_EQ(unit(), "mm");
  store.SetMagnifications(table);
  EXPECT_EQ(unit(), "mm") << "the table's entry does not decide while the objective is in use";
  current.SetObjectives({.names = {"4x"}, .units = {"mm"}, .current = -1});
  store.SetCurrentMagnification(0);
  EXPECT_EQ(unit(), "um");
}

TEST_F(OptionsStoreTest, AFileThatCannotBeWrittenIsReportedAndTheChangeKept) {
  OptionsStore store;
  QStringList reported;
  QObject::connect(&store, &OptionsStore::SaveFailed, [&reported](const QString& text) { reported.append(text); });
  const QString path = SettingsFilePath(kGridFileExtension);
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file belongs

  const QList<GridPreset> presets{{"coarse", {{GuideLine::kGrid, 100, 0}}}};
  EXPECT_FALSE(store.SetGridPresets(presets));
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(path)) << reported[0];
  EXPECT_EQ(store.GridPresets(), presets);

  ASSERT_TRUE(QDir(path).removeRecursively());
  EXPECT_TRUE(store.SetGridPresets(presets));
  EXPECT_EQ(reported.size(), 1);
}

// A file that is there but cannot be opened, as when its permissions keep this user out, may hold the user's
// settings: it is told of and left as it is, and no change is written over it.
TEST_F(OptionsStoreTest, AFileThatCannotBeOpenedIsToldOfAndNotWrittenOver) {
  const QString path = SettingsFilePath(kGridFileExtension);
  const QList<GridPreset> kept{{"coarse", {{GuideLine::kGrid, 100, 0}}}};
  ASSERT_TRUE(OptionsStore().SetGridPresets(kept));
  const std::optional<QByteArray> saved = ReadWholeFile(path);
  ASSERT_TRUE(saved);
  const QFile::Permissions permissions = QFile::permissions(path);
  ASSERT_TRUE(QFile::setPermissions(path, {}));
  {
    const orvex::FilePermissionsHold hold;
    if (!hold.Holds()) GTEST_SKIP() << "the file's permissions cannot be made to hold";
    OptionsStore store;
    EXPECT_EQ(store.Problems(), QStringList{Tr("ids_optionsfilenotopened", path)});
    QStringList reported;
    QObject::connect(&store, &OptionsStore::SaveFailed, [&reported](const QString& text) { reported.append(text); });
    EXPECT_FALSE(store.SetGridPresets({{"fine", {{GuideLine::kGrid, 10, 0}}}}));
    EXPECT_EQ(reported, QStringList{Tr("ids_optionsfilenotsaved", path)});
  }
  ASSERT_TRUE(QFile::setPermissions(path, permissions));
  EXPECT_EQ(ReadWholeFile(path), saved) << "the user's settings stay";
}

// A damaged file that cannot be moved aside, as in a folder this user may not write in, may hold the user's settings:
// it is told of and no change is written over it, until a save can move it aside.
TEST_F(OptionsStoreTest, ADamagedFileThatCannotBeSetAsideIsNotWrittenOver) {
  const QString path = SettingsFilePath(kGridFileExtension);
  const QByteArray damaged = "what the user may still recover";
  QFile::Permissions permissions;
  ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(path, damaged, permissions));
  const QString folder = QFileInfo(path).absolutePath();
  const QString stays = Tr("ids_optionsfilenotsetaside", path);
  std::optional<OptionsStore> store;
  QStringList reported;
  const QList<GridPreset> presets{{"fine", {{GuideLine::kGrid, 10, 0}}}};
  {
    const orvex::FilePermissionsHold hold;
    if (!hold.Holds()) {
      ASSERT_TRUE(QFile::setPermissions(folder, permissions));
      GTEST_SKIP() << "the folder's permissions cannot be made to hold";
    }
    store.emplace();
    EXPECT_EQ(store->Problems(), QStringList{stays});
    QObject::connect(&*store, &OptionsStore::SaveFailed, [&reported](const QString& text) { reported.append(text); });
    EXPECT_FALSE(store->SetGridPresets(presets));
    EXPECT_EQ(reported, QStringList{stays});
  }
  ASSERT_TRUE(QFile::setPermissions(folder, permissions));
  EXPECT_EQ(ReadWholeFile(path), damaged);

  QSignalSpy told(&*store, &OptionsStore::FileDamaged);
  EXPECT_TRUE(store->SetGridPresets(presets));
  EXPECT_EQ(reported.size(), 1);
  EXPECT_EQ(ReadWholeFile(path + ".damaged"), damaged) << "the save moved it aside first";
  ASSERT_EQ(told.size(), 1) << "the user learns where it went";
  EXPECT_EQ(told[0][0].toString(), Tr("ids_optionsfilesetaside", path, path + ".damaged"));
  EXPECT_EQ(OptionsStore().GridPresets(), presets);
}

// A folder that took the place of a damaged file kept at start-up is told of as the folder it is, as at start-up, and
// left as it is.
TEST_F(OptionsStoreTest, AFolderInThePlaceOfAKeptDamagedFileIsToldOfAsAFolder) {
  const QString path = SettingsFilePath(kGridFileExtension);
  QFile::Permissions permissions;
  ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(path, "what the user may still recover", permissions));
  const QString folder = QFileInfo(path).absolutePath();
  std::optional<OptionsStore> store;
  {
    const orvex::FilePermissionsHold hold;
    if (hold.Holds()) store.emplace();
  }
  ASSERT_TRUE(QFile::setPermissions(folder, permissions));
  if (!store) GTEST_SKIP() << "the folder's permissions cannot be made to hold";
  ASSERT_EQ(store->Problems(), QStringList{Tr("ids_optionsfilenotsetaside", path)});
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkpath(path + "/held"));

  QStringList reported;
  QObject::connect(&*store, &OptionsStore::SaveFailed, [&reported](const QString& text) { reported.append(text); });
  EXPECT_FALSE(store->SetGridPresets({{"fine", {{GuideLine::kGrid, 10, 0}}}}));
  EXPECT_EQ(reported, QStringList{Tr("ids_optionsfilenotopened", path)});
  EXPECT_EQ(OptionsStore().Problems(), reported) << "as the next start tells of it";
  EXPECT_TRUE(QFileInfo::exists(path + "/held"));
}

// The units and magnifications are saved at every exit: a damaged file of theirs that stays, told of at start-up, is
// left as it is each time without another word.
TEST_F(OptionsStoreTest, TheSaveAtExitLeavesAKeptDamagedFileWithoutTellingAgain) {
  const QString units = SettingsFilePath(kUnitFileExtension);
  const QString magnifications = SettingsFilePath(kMagnificationFileExtension);
  const QByteArray damaged = "what the user may still recover";
  ASSERT_TRUE(WriteFileAtomically(magnifications, damaged));
  QFile::Permissions permissions;
  ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(units, damaged, permissions));
  const QString folder = QFileInfo(units).absolutePath();
  {
    const orvex::FilePermissionsHold hold;
    if (!hold.Holds()) {
      ASSERT_TRUE(QFile::setPermissions(folder, permissions));
      GTEST_SKIP() << "the folder's permissions cannot be made to hold";
    }
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      OptionsStore store;
      EXPECT_EQ(store.Problems(), QStringList({Tr("ids_optionsfilenotsetaside", units),
                                               Tr("ids_optionsfilenotsetaside", magnifications)}));
      QSignalSpy failed(&store, &OptionsStore::SaveFailed);
      EXPECT_EQ(store.SaveAtExit(), QStringList()) << "told once, at start-up";
      EXPECT_TRUE(failed.isEmpty()) << "told once, at start-up";
    }
  }
  ASSERT_TRUE(QFile::setPermissions(folder, permissions));
  EXPECT_EQ(ReadWholeFile(units), damaged);
  EXPECT_EQ(ReadWholeFile(magnifications), damaged);
}

// A damaged file kept from being written over, which the user then moves out of the way as they were asked to, held
// nothing of another copy's: the next change is saved, and so is at exit what this run changed while it stayed.
TEST_F(OptionsStoreTest, AKeptDamagedFileThatTheUserMovedAwayLetsTheRunsChangesBeSaved) {
  const QString units = SettingsFilePath(kUnitFileExtension);
  const QString grid = SettingsFilePath(kGridFileExtension);
  ASSERT_TRUE(WriteFileAtomically(grid, "damaged"));
  QFile::Permissions permissions;
  ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(units, "damaged", permissions));
  const QString folder = QFileInfo(units).absolutePath();
  std::optional<OptionsStore> store;
  {
    const orvex::FilePermissionsHold hold;
    if (hold.Holds()) {
      store.emplace();
      store->SetCurrentUnit(2);
    }
  }
  ASSERT_TRUE(QFile::setPermissions(folder, permissions));
  if (!store) GTEST_SKIP() << "the folder's permissions cannot be made to hold";
  ASSERT_EQ(store->Problems().size(), 2);
  for (const QString& path : {units, grid}) ASSERT_TRUE(QFile::rename(path, TempPath(QFileInfo(path).fileName())));

  QSignalSpy refused(&*store, &OptionsStore::ChangedElsewhere);
  QSignalSpy failed(&*store, &OptionsStore::SaveFailed);
  const QList<GridPreset> presets{{"fine", {{GuideLine::kGrid, 10, 0}}}};
  EXPECT_TRUE(store->SetGridPresets(presets));
  EXPECT_EQ(store->SaveAtExit(), QStringList());
  EXPECT_TRUE(refused.isEmpty()) << "no other copy changed them";
  EXPECT_TRUE(failed.isEmpty());
  const OptionsStore next;
  EXPECT_EQ(next.Units().currentUnit, 2) << "chosen while the damaged file stayed";
  EXPECT_EQ(next.GridPresets(), presets);
}

// Nor is it taken for another copy's change when the save after its moving away fails, as it does while the folder
// stays closed to this user: the file is gone, and each change tries again to write it.
TEST_F(OptionsStoreTest, AKeptDamagedFileMovedAwayIsNotTakenForAnotherCopysChangeWhenTheSaveFails) {
  const QString path = SettingsFilePath(kGridFileExtension);
  const QString folder = QFileInfo(path).absolutePath();
  QFile::Permissions permissions;
  ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(path, "damaged", permissions));
  const QList<GridPreset> presets{{"fine", {{GuideLine::kGrid, 10, 0}}}};
  std::optional<OptionsStore> store;
  Heard heard;
  {
    const orvex::FilePermissionsHold hold;
    if (!hold.Holds()) {
      ASSERT_TRUE(QFile::setPermissions(folder, permissions));
      GTEST_SKIP() << "the folder's permissions cannot be made to hold";
    }
    store.emplace();
    ASSERT_EQ(store->Problems(), QStringList{Tr("ids_optionsfilenotsetaside", path)});
    heard.Listen(*store);
    // The user moves it away, and the folder stays as it was.
    ASSERT_TRUE(QFile::setPermissions(folder, permissions));
    ASSERT_TRUE(QFile::rename(path, TempPath("moved away")));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(store->SetGridPresets(presets));
    EXPECT_FALSE(store->SetGridPresets(presets));
    const QString notSaved = Tr("ids_optionsfilenotsaved", path);
    EXPECT_EQ(heard.failed, QStringList({notSaved, notSaved}));
    EXPECT_EQ(heard.elsewhere, 0) << "no other copy changed it";
  }
  ASSERT_TRUE(QFile::setPermissions(folder, permissions));
  EXPECT_TRUE(store->SetGridPresets(presets));
  EXPECT_EQ(OptionsStore().GridPresets(), presets);
}

TEST_F(OptionsStoreTest, AChangeOverWhatAnotherCopySavedIsRefusedAndTheFileReadAgain) {
  struct Case {
    const char* name;
    const char* extension;
    bool astronomy;
    /// Makes this copy's own change, `which` telling the copies apart.
    std::function<void(OptionsStore&, int which)> change;
    /// What the store would write.
    std::function<QByteArray(const OptionsStore&)> written;
  };
  const auto units = [](const OptionsStore& store) { return WriteUnitFile(store.Units()); };
  const Case cases[] = {
      {"a user unit", kUnitFileExtension, false,
       [](OptionsStore& store, int which) {
         UnitTable table = store.Units();
         ASSERT_TRUE(table.AddUserUnit(QString("unit %1").arg(which), QString("u%1").arg(which), 1000.0 * which));
         store.SetUnits(table);
       },
       units},
      {"the current unit", kUnitFileExtension, false,
       [](OptionsStore& store, int which) { store.SetCurrentUnit(1 + which); }, units},
      {"a magnification", kMagnificationFileExtension, false,
       [](OptionsStore& store, int which) {
         MagnificationTable table = store.Magnifications();
         table.Add({QString("%1X").arg(which), 1e6 * which, "um"});
         store.SetMagnifications(table);
       },
       [](const OptionsStore& store) {
         return WriteMagnificationFile(store.Magnifications(), store.Magnifications().current);
       }},
      {"a grid preset", kGridFileExtension, false,
       [](OptionsStore& store, int which) {
         QList<GridPreset> presets = store.GridPresets();
         presets.append({QString("grid %1").arg(which), {{GuideLine::kGrid, 10 * which, 0}}});
         store.SetGridPresets(presets);
       },
       [](const OptionsStore& store) { return WriteGridFile(store.GridPresets()); }},
      {"a target", kTargetFileExtension, true,
       [](OptionsStore& store, int which) {
         QStringList targets = store.Targets();
         targets.append(QString("target %1").arg(which));
         store.SetTargets(targets);
       },
       [](const OptionsStore& store) { return WriteTargetFile(store.Targets()); }},
  };
  // Each case on its own, so that one that fails leaves the others to run.
  const auto check = [this](const Case& c) {
    UseOem({.astronomy = c.astronomy});
    const QString path = SettingsFilePath(c.extension);
    OptionsStore first, second;
    c.change(first, 1);
    const std::optional<QByteArray> saved = ReadWholeFile(path);
    ASSERT_TRUE(saved);
    ASSERT_EQ(*saved, c.written(first));

    QSignalSpy elsewhere(&second, &OptionsStore::ChangedElsewhere);
    c.change(second, 2);
    ASSERT_EQ(elsewhere.size(), 1) << "the user is told";
    EXPECT_EQ(elsewhere[0][0].toString(), path);
    EXPECT_EQ(ReadWholeFile(path), saved) << "what the first copy saved stays";
    EXPECT_EQ(c.written(second), *saved) << "read again";

    c.change(second, 2);
    EXPECT_EQ(elsewhere.size(), 1);
    EXPECT_EQ(ReadWholeFile(path), c.written(second)) << "made anew over what was read, the change is kept";
    EXPECT_NE(c.written(second), *saved);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// A file that another copy left damaged while this one runs may hold what the user wants back: read again, it is set
// aside, or kept and not written over where it cannot be moved, as at start-up, and the user told.
TEST_F(OptionsStoreTest, AFileAnotherCopyDamagedIsReadAgainAsAtStartUp) {
  const QString path = SettingsFilePath(kGridFileExtension);
  const QString folder = QFileInfo(path).absolutePath();
  const QByteArray damaged = "what the user may still recover";
  const QList<GridPreset> before{{"coarse", {{GuideLine::kGrid, 100, 0}}}};
  const QList<GridPreset> after{{"fine", {{GuideLine::kGrid, 10, 0}}}};
  for (const bool movable : {true, false}) {
    SCOPED_TRACE(movable ? "moved aside" : "kept");
    QFile::remove(path);
    QFile::remove(path + ".damaged");
    OptionsStore store;
    ASSERT_TRUE(store.SetGridPresets(before));
    QFile::Permissions permissions;
    if (movable) {
      ASSERT_TRUE(WriteFileAtomically(path, damaged));
    } else {
      ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(path, damaged, permissions));
    }
    QSignalSpy told(&store, &OptionsStore::FileDamaged);
    QSignalSpy failed(&store, &OptionsStore::SaveFailed);
    {
      const orvex::FilePermissionsHold hold;
      if (!movable && !hold.Holds()) {
        ASSERT_TRUE(QFile::setPermissions(folder, permissions));
        GTEST_SKIP() << "the folder's permissions cannot be made to hold";
      }
      EXPECT_FALSE(store.SetGridPresets(after)) << "refused, as another copy changed the file";
      EXPECT_EQ(store.GridPresets(), before) << "this run's presets stay";
      ASSERT_EQ(told.size(), 1);
      EXPECT_EQ(told[0][0].toString(), movable ? Tr("ids_optionsfilesetaside", path, path + ".damaged")
                                               : Tr("ids_optionsfilenotsetaside", path));
      EXPECT_EQ(store.SetGridPresets(after), movable);
    }
    if (!movable) {
      ASSERT_TRUE(QFile::setPermissions(folder, permissions));
    }
    EXPECT_EQ(ReadWholeFile(movable ? path + ".damaged" : path), damaged);
    EXPECT_EQ(failed.size(), movable ? 0 : 1);
  }
}

// A file that is there where there was none came from another copy or the user, even when it is empty, as a save cut
// off elsewhere leaves it: the change is refused and the user told, and the file, read as at start-up, is set aside
// as damaged rather than written over.
TEST_F(OptionsStoreTest, AnEmptyFileThatAppearedWhereThereWasNoneIsNotWrittenOver) {
  struct Case {
    const char* name;
    const char* extension;
    std::function<void(OptionsStore&)> change;
  };
  const Case cases[] = {
      {"the current unit", kUnitFileExtension, [](OptionsStore& store) { store.SetCurrentUnit(2); }},
      {"a magnification", kMagnificationFileExtension,
       [](OptionsStore& store) {
         MagnificationTable table;
         table.Add({"4X", 1e6, "um"});
         store.SetMagnifications(table);
       }},
      {"a grid preset", kGridFileExtension,
       [](OptionsStore& store) {
         store.SetGridPresets({{"fine", {{GuideLine::kGrid, 10, 0}}}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = SettingsFilePath(c.extension);
    OptionsStore store;
    ASSERT_TRUE(WriteFileAtomically(path, {}));
    QSignalSpy elsewhere(&store, &OptionsStore::ChangedElsewhere);
    QSignalSpy told(&store, &OptionsStore::FileDamaged);
    c.change(store);
    ASSERT_EQ(elsewhere.size(), 1) << "the user is told";
    EXPECT_EQ(elsewhere[0][0].toString(), path);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0][0].toString(), Tr("ids_optionsfilesetaside", path, path + ".damaged"));
    EXPECT_EQ(ReadWholeFile(path + ".damaged"), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(path)) << "the change was not written";

    c.change(store);
    EXPECT_EQ(elsewhere.size(), 1);
    EXPECT_FALSE(ReadWholeFile(path).value_or(QByteArray()).isEmpty()) << "the next change is saved";
  }
}

// Nor is one written over at exit, when the user can no longer be told.
TEST_F(OptionsStoreTest, TheSaveAtExitLeavesAnEmptyFileThatAppearedWhereThereWasNone) {
  const QString units = SettingsFilePath(kUnitFileExtension);
  const QString magnifications = SettingsFilePath(kMagnificationFileExtension);
  for (const QString& path : {units, magnifications}) {
    SCOPED_TRACE(path);
    QFile::remove(units);
    QFile::remove(magnifications);
    OptionsStore store;
    ASSERT_TRUE(WriteFileAtomically(path, {}));
    EXPECT_EQ(store.SaveAtExit(), QStringList()) << "left, not failed";
    EXPECT_EQ(ReadWholeFile(path), QByteArray());
  }
}

// An empty damaged file that cannot be moved aside is kept as any damaged file is, whether found at start-up or left
// by another copy since: it is not taken for another copy's change at every save, which would refuse them all, nor
// written over. Each save tries to move it aside and tells why it cannot; once it can, the save moves it and writes.
TEST_F(OptionsStoreTest, AnEmptyDamagedFileThatCannotBeSetAsideHoldsNoSaveUpForGood) {
  const QString path = SettingsFilePath(kGridFileExtension);
  const QString folder = QFileInfo(path).absolutePath();
  const QString stays = Tr("ids_optionsfilenotsetaside", path);
  const QList<GridPreset> presets{{"fine", {{GuideLine::kGrid, 10, 0}}}};
  for (const bool atStartUp : {true, false}) {
    SCOPED_TRACE(atStartUp ? "found at start-up" : "left by another copy");
    QFile::remove(path);
    QFile::remove(path + ".damaged");
    std::optional<OptionsStore> store;
    if (!atStartUp) store.emplace();
    QFile::Permissions permissions;
    ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(path, {}, permissions));
    Heard heard;
    {
      const orvex::FilePermissionsHold hold;
      if (!hold.Holds()) {
        ASSERT_TRUE(QFile::setPermissions(folder, permissions));
        GTEST_SKIP() << "the folder's permissions cannot be made to hold";
      }
      if (atStartUp) {
        store.emplace();
        EXPECT_EQ(store->Problems(), QStringList{stays});
      }
      heard.Listen(*store);
      QSignalSpy told(&*store, &OptionsStore::FileDamaged);
      if (!atStartUp) {
        EXPECT_FALSE(store->SetGridPresets(presets));
        EXPECT_EQ(heard.elsewhere, 1) << "what another copy left is read before a change goes over it";
        EXPECT_EQ(told.size(), 1);
        EXPECT_TRUE(heard.failed.isEmpty());
      }
      EXPECT_FALSE(store->SetGridPresets(presets));
      EXPECT_FALSE(store->SetGridPresets(presets));
      EXPECT_EQ(heard.failed, QStringList({stays, stays}));
      EXPECT_EQ(heard.elsewhere, atStartUp ? 0 : 1) << "no other copy changed it since";
    }
    ASSERT_TRUE(QFile::setPermissions(folder, permissions));
    EXPECT_EQ(ReadWholeFile(path), QByteArray()) << "not written over while it stays";

    EXPECT_TRUE(store->SetGridPresets(presets));
    EXPECT_EQ(ReadWholeFile(path + ".damaged"), QByteArray());
    EXPECT_EQ(OptionsStore().GridPresets(), presets);
  }
}

// On a full disk the exit writes only what changed, and tells its caller alone of what it could not write: the
// window is going, and whatever else could not be kept is told of in the same one message.
TEST_F(OptionsStoreTest, TheSaveAtExitWritesOnlyWhatChangedAndTellsNoOneButItsCaller) {
  const QString magnifications = SettingsFilePath(kMagnificationFileExtension);
  OptionsStore store;
  store.SetCurrentUnit(2);
  MagnificationTable table;
  table.Add({"4X", 1e6, "um"});
  table.Add({"10X", 2.5e6, "um"});
  ASSERT_TRUE(store.SetMagnifications(table));
  const QByteArray saved = *ReadWholeFile(magnifications);
  QSignalSpy failed(&store, &OptionsStore::SaveFailed);
  {
    const orvex::FullDisk disk(ToStdPath(QFileInfo(magnifications).absolutePath()), 0);
    ASSERT_TRUE(disk.IsFull());
    EXPECT_EQ(store.SaveAtExit(), QStringList()) << "nothing changed";
    store.SetCurrentMagnification(0);
    EXPECT_EQ(store.SaveAtExit(), QStringList{magnifications});
  }
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_EQ(ReadWholeFile(magnifications), saved);
  EXPECT_EQ(store.SaveAtExit(), QStringList());
  EXPECT_EQ(OptionsStore().Magnifications().current, 0);
}

TEST_F(OptionsStoreTest, TheSaveAtExitLeavesWhatAnotherCopySaved) {
  OptionsStore first, second;
  first.SetCurrentUnit(2);
  MagnificationTable table;
  table.Add({"4X", 1e6, "um"});
  first.SetMagnifications(table);
  const auto onDisk = [] {
    return std::pair(ReadWholeFile(SettingsFilePath(kUnitFileExtension)),
                     ReadWholeFile(SettingsFilePath(kMagnificationFileExtension)));
  };
  const auto before = onDisk();

  QSignalSpy elsewhere(&second, &OptionsStore::ChangedElsewhere);
  EXPECT_EQ(second.SaveAtExit(), QStringList()) << "left, not failed";
  EXPECT_EQ(onDisk(), before);
  EXPECT_TRUE(elsewhere.isEmpty()) << "nobody is left to read it";
  EXPECT_EQ(first.SaveAtExit(), QStringList());
}

TEST_F(OptionsStoreTest, AMagnificationChosenHereGoesOnTopOfWhatAnotherCopySavedAtExit) {
  const struct {
    const char* name;
    int chosenHere;  ///< -1: none
    const char* removedThere;
    const char* movedFirstThere;
    const char* currentAfter;
  } cases[] = {
      {"chosen here", 1, "", "", "10X"},
      {"chosen here, moved there", 1, "", "10X", "10X"},
      {"chosen here, gone there", 1, "10X", "", "20X"},
      {"none chosen here", -1, "", "", "20X"},
  };
  for (const auto& [name, chosenHere, removedThere, movedFirstThere, currentAfter] : cases) {
    SCOPED_TRACE(name);
    QFile::remove(SettingsFilePath(kMagnificationFileExtension));
    MagnificationTable table;
    table.Add({"4X", 1e6, "um"});
    table.Add({"10X", 2.5e6, "um"});
    table.SetCurrent(0);
    OptionsStore().SetMagnifications(table);
    OptionsStore here, there;
    if (chosenHere >= 0) here.SetCurrentMagnification(chosenHere);

    table.Add({"20X", 5e6, "um"});
    if (const int removed = table.IndexOf(removedThere); removed >= 0) table.Remove(removed);
    if (const int moved = table.IndexOf(movedFirstThere); moved >= 0) table.Swap(0, moved);
    table.SetCurrent(table.IndexOf("20X"));
    ASSERT_TRUE(there.SetMagnifications(table));
    QSignalSpy elsewhere(&here, &OptionsStore::ChangedElsewhere);
    here.SaveAtExit();
    EXPECT_TRUE(elsewhere.isEmpty()) << "nobody is left to read it";

    MagnificationTable saved;
    ASSERT_EQ(ReadMagnificationFile(*ReadWholeFile(SettingsFilePath(kMagnificationFileExtension)), saved),
              DigestFileStatus::Loaded);
    EXPECT_EQ(saved.entries, table.entries) << "the other copy's table stays";
    ASSERT_TRUE(saved.Current());
    EXPECT_EQ(saved.Current()->name, currentAfter);
  }
}

}  // namespace
}  // namespace skylarq

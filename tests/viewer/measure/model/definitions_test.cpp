/*
 * Checks how the user's definitions are turned into files, read back, and shared by several
 * running copies of the program. BuildDefinitionFile and ParseDefinitionFile work on one list at a
 * time, while DefinitionStore loads the lists, replaces them as a whole and reports what it could
 * not read or save. The merge tests share one pattern: a store loads or saves a state, a second
 * store changes the same files, and the first then saves its own change on top. They compare the
 * first store with one that loads afresh, so that memory and disk must agree. Stores under test
 * therefore have to load before the other copy saves.
 */
#include "viewer/measure/model/definitions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <span>
#include <utility>

#include "tests/support/file_permissions.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/definition_names.h"
#include "viewer/measure/model/definition_store.h"

namespace skylarq {

// Found by the tests' messages beside the record it shows: its name and the widths of its columns.
void PrintTo(const ColumnPreset& preset, std::ostream* out) {
  *out << preset.name.toStdString() << ':';
  for (const ColumnPresetItem& item : preset.items) *out << ' ' << item.width;
}

namespace {

using T = MeaType;
using F = DefinitionFile;

// The ids tie the sample together: kLineScript fills the column kTwice for lines, and kScript
// counts the members of the type kLc.
constexpr const char* kLc = "0a4b4e4c-8f0e-4d7a-9f3b-6c1f2f3e4d5a";
constexpr const char* kTwice = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kRow = "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed";
constexpr const char* kScript = "9f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f";
constexpr const char* kLineScript = "3e4f5a6b-7c8d-4e9f-8a0b-1c2d3e4f5a6b";

/// One record of every kind, linked as the dialogs link them.
Definitions Sample() {
  Definitions d;
  d.customTypes = {{.id = kLc, .name = "LC", .steps = {T::Line, T::Circle1}}};
  d.columns = {{.id = kTwice, .name = u"Zweifach µ"_qs}};
  d.rows = {{.id = kRow, .name = "Sum"}};
  // The two scripts cover two kinds of target: an object type in a user column, and a custom type
  // in a built-in column. Removing the column or the type therefore takes the matching script
  // along.
  d.scripts = {
      {.kind = ValueKind::Length,
       .id = kLineScript,
       .script = "function main(o,u) return o[1].length * 2 end",
       .objectType = T::Line,
       .columnId = kTwice},
      {.id = kScript,
       .script = "function main(o) return #o end",
       .column = 4,
       .objectType = T::MeaObj,
       .customTypeId = kLc},
  };
  d.labelGroups = {{.group = "line", .labels = {{kLineScript, true}}}};
  // The values are column, width, visibility and column id. The second item refers to the user
  // column by its id.
  d.presets = {{.name = "Short", .items = {{0, 40, 1, ""}, {128, 80, 1, kTwice}}}};
  return d;
}

/// The sample as the store keeps it, with every label group.
Definitions Completed(Definitions d) {
  // The store puts its lists through these steps, so an expectation compared with a whole Get()
  // has to pass through here too, or the added label groups would show as a difference.
  CompleteLabelGroups(d);
  ResolveLabelReferences(d);
  return d;
}

/// The kind's 16 bytes, as a file of one record gives them, then `json`.
QByteArray FileOf(F file, const QByteArray& json) {
  // Each list needs a record, because an empty list builds empty content and there would be no 16
  // bytes to take.
  Definitions one;
  one.columns = {{.id = "x", .name = "x"}};
  one.customTypes = {{.id = "x", .name = "x", .steps = {T::Point}}};
  one.rows = {{.id = "x", .name = "x"}};
  one.presets = {{.name = "x", .items = {{0, 1, 1, ""}}}};
  one.labelGroups = {{.group = "x", .labels = {{"x", true}}}};
  one.scripts = {{.id = "x", .script = "x", .column = 4, .objectType = T::Point}};
  return BuildDefinitionFile(file, one).first(16) + json;
}

TEST(Definitions, EveryListGoesThroughItsFileUnchanged) {
  const Definitions sample = Sample();
  // One object collects the lists, so each parse must fill its own list and leave those read
  // before it alone.
  Definitions read;
  for (const F file : kDefinitionFiles) {
    const QByteArray content = BuildDefinitionFile(file, sample);
    ASSERT_TRUE(ParseDefinitionFile(file, content, read)) << DefinitionFileExtension(file);
  }
  EXPECT_EQ(read, sample);
}

TEST(Definitions, AFileIsItsKindThenSortedFourSpaceJson) {
  Definitions d;
  d.scripts = {{.id = "g", .script = "s", .column = 4, .objectType = T::Line}};
  const QByteArray content = BuildDefinitionFile(F::Scripts, d);
  EXPECT_EQ(content.first(16).toHex(), "716f4297af4d2440a89fce8bfdaecd08");
  // The keys stand in alphabetical order, and a link that is not set is written as the text
  // "null", not as a JSON null or a missing key.
  EXPECT_EQ(content.sliced(16).toStdString(),
            "[\n    {\n        \"cguid\": \"null\",\n        \"code\": \"s\",\n        \"draw\": \"LINE\",\n"
            "        \"e\": \"real\",\n        \"guid\": \"g\",\n        \"mguid\": \"null\",\n"
            "        \"mtype\": 4,\n        \"rguid\": \"null\"\n    }\n]");
  EXPECT_EQ(BuildDefinitionFile(F::CustomTypes, Sample()).first(16).toHex(), "05eb09c392807c47a2d5e7d19479a288");
  // An empty list has no content at all, not even the kind; the store keeps no file for it.
  EXPECT_TRUE(BuildDefinitionFile(F::Columns, {}).isEmpty());
}

TEST(Definitions, AFileThatCannotBeReadYieldsNothing) {
  struct Case {
    F file;
    QByteArray content;
  };
  // Each case breaks one thing: a second type without steps, data after the array, no array, an
  // element that is no object, the kind of another list, nothing after the kind, a byte that is
  // not UTF-8, a width given as text, a width no integer holds, a custom type's script without its
  // type, and a tick given as a number.
  const Case cases[] = {
      {F::CustomTypes, FileOf(F::CustomTypes, R"([{"guid":"a","name":"A","vec":["POINT"]},{"guid":"b","name":"B"}])")},
      {F::Columns, FileOf(F::Columns, R"([{"guid":"a","name":"A"}] [])")},
      {F::Columns, FileOf(F::Columns, R"({"guid":"a","name":"A"})")},
      {F::Columns, FileOf(F::Columns, R"([7])")},
      {F::Columns, FileOf(F::Rows, R"([{"guid":"a","name":"A"}])")},
      {F::Columns, FileOf(F::Columns, "")},
      {F::Columns, FileOf(F::Columns, "[{\"guid\":\"a\",\"name\":\"\xff\"}]")},
      {F::Presets, FileOf(F::Presets, R"([{"name":"P","vec":[{"mtype":1,"width":"20","visible":1,"guid":""}]}])")},
      {F::Presets, FileOf(F::Presets, R"([{"name":"P","vec":[{"mtype":1,"width":6e280,"visible":1,"guid":""}]}])")},
      {F::Scripts, FileOf(F::Scripts, R"([{"guid":"s","mtype":4,"e":"real","draw":"MEAOBJ","code":"x"}])")},
      {F::LabelGroups, FileOf(F::LabelGroups, R"([{"type":"line","label":[{"guid":"s","enable":1}]}])")},
  };
  for (const auto& [file, content] : cases) {
    // Starts from a full set, so the comparison below shows that a refused file leaves what was
    // there. In the first case the record "a" is sound, yet it is not taken either.
    Definitions read = Sample();
    EXPECT_FALSE(ParseDefinitionFile(file, content, read)) << content.sliced(16).toStdString();
    EXPECT_EQ(read, Sample()) << content.sliced(16).toStdString();
  }
}

TEST(Definitions, ReadersTakeWhatOlderAndLooserFilesHold) {
  Definitions read;
  // A record that can be read but not used is dropped alone, and the file still counts: "d" has an
  // unknown step, "e" a step that is a custom measurement itself, and "f" no name. What follows a
  // NUL byte is ignored; the explicit length of 8 keeps that NUL in the array.
  ASSERT_TRUE(ParseDefinitionFile(F::CustomTypes,
                                  FileOf(F::CustomTypes, R"([{"guid":"a","name":"A","vec":["LINE","CIRCLE3"]},
                                          {"guid":"b","name":"B","vec":["LINE"],"label":[],"showsublabel":0},
                                          {"guid":"c","name":"C","vec":["LINE"],"label":[],"showsublabel":false},
                                          {"guid":"d","name":"D","vec":["XYZ"]},
                                          {"guid":"e","name":"E","vec":["LINE","MEAOBJ"]},
                                          {"guid":"f","name":"","vec":["LINE"]}])" +
                                                             QByteArray("\0garbage", 8)),
                                  read));
  ASSERT_EQ(read.customTypes.size(), 3u);
  EXPECT_EQ(read.customTypes[0].steps, (std::vector{T::Line, T::Circle3}));
  EXPECT_TRUE(read.customTypes[0].showSubLabels);
  // Only a JSON false hides the sub-labels; the number 0 and a missing key both leave them shown.
  EXPECT_TRUE(read.customTypes[1].showSubLabels);
  EXPECT_FALSE(read.customTypes[2].showSubLabels);

  // Read into the same object on purpose: the link of a script is looked up among the custom types
  // already there, so "a" is found and "nobody" is not. A value kind that is not known falls back
  // to Real instead of costing the script.
  ASSERT_TRUE(ParseDefinitionFile(F::Scripts, FileOf(F::Scripts, R"([
      {"guid":"s","mtype":4,"e":"volume","draw":"LINE","code":"x"},
      {"guid":"t","mtype":4,"e":"real","draw":"MEAOBJ","mguid":"nobody","code":"x"},
      {"guid":"u","mtype":2,"e":"real","draw":"LINE","code":"x"},
      {"guid":"v","mtype":4,"e":"real","draw":"PARALLELANY","code":"x"},
      {"guid":"w","mtype":4,"e":"angle","draw":"MEAOBJ","mguid":"a","code":"x"}])"),
                                  read));
  ASSERT_EQ(read.scripts.size(), 2u);
  EXPECT_EQ(read.scripts[0].kind, ValueKind::Real);
  EXPECT_EQ(read.scripts[1].customTypeId, "a");

  ASSERT_TRUE(ParseDefinitionFile(F::Presets, FileOf(F::Presets, R"([
      {"name":"P","vec":[{"mtype":1,"width":20,"visible":true,"guid":""},{"mtype":2,"width":-1,"visible":1,"guid":""}]},
      {"name":"Q","vec":[{"mtype":1,"width":-5,"visible":1,"guid":""}]},
      {"name":"","vec":[{"mtype":1,"width":5,"visible":1,"guid":""}]}])"),
                                  read));
  // Visibility may be a boolean or a number. Items with a negative width are dropped, and a preset
  // that has no item left, as "Q", or no name goes with them.
  EXPECT_EQ(read.presets, (std::vector<ColumnPreset>{{"P", {{1, 20, 1, ""}}}}));
}

class DefinitionsTest : public ModelTest {};

TEST_F(DefinitionsTest, StatisticRowsAreNeverStored) {
  const RowType user{"a", "A"};
  Definitions d;
  // A list that holds nothing but a built-in statistic row counts as empty and builds no content;
  // beside a row of the user's, only that row is written.
  d.rows = {{kStatisticRows[0].key, "Count"}};
  EXPECT_TRUE(BuildDefinitionFile(F::Rows, d).isEmpty());
  d.rows.push_back(user);
  Definitions read;
  ASSERT_TRUE(ParseDefinitionFile(F::Rows, BuildDefinitionFile(F::Rows, d), read));
  EXPECT_EQ(read.rows, std::vector<RowType>{user});
}

TEST(Definitions, AScriptFileThatIsNotUtf8IsTakenAsLatin1) {
  EXPECT_EQ(ScriptTextFromFile("-- \xc2\xb5m"), "-- \xc2\xb5m");
  // The single byte b5 is not valid UTF-8, so the text is read as Latin-1 and the byte becomes the
  // two bytes c2 b5.
  EXPECT_EQ(ScriptTextFromFile("-- \xb5m"), "-- \xc2\xb5m");
}

// Helpers for tests in which two stores work on the same files. Several of them assert, and a
// fatal failure inside a helper ends only that helper, so callers wrap them in
// ASSERT_NO_FATAL_FAILURE.
class DefinitionStoreTest : public ModelTest {
 protected:
  static QString PathOf(F file) { return SettingsFilePath(DefinitionFileExtension(file)); }

  /// Another copy of the program reads the files, changes what it read and saves it.
  static void ChangeElsewhere(const std::function<void(Definitions&)>& change) {
    // A store of its own, so the one under test learns of the change only from the files.
    DefinitionStore other;
    other.Load();
    Definitions theirs = other.Get();
    change(theirs);
    ASSERT_TRUE(other.Replace(theirs));
  }

  using Presets = std::vector<ColumnPreset>;
  // The three presets differ in width as well as in name: 40, 60 and 80. After a rename the width
  // still tells which preset the columns came from.
  static inline const ColumnPreset kFirst{.name = "First", .items = {{0, 40, 1, ""}}};
  static inline const ColumnPreset kSecond{.name = "Second", .items = {{0, 60, 1, ""}}};
  static inline const ColumnPreset kThird{.name = "Third", .items = {{0, 80, 1, ""}}};

  // Gives 90, 110 or 130 for the three presets, none of which is the plain width of another, so a
  // change made by the other copy can be recognised in a result.
  static ColumnPreset Wider(ColumnPreset preset) {
    preset.items[0].width += 50;
    return preset;
  }

  // Changes only the name, as a rename does; the items stay those of the preset passed in.
  static ColumnPreset Named(ColumnPreset preset, const char* name) {
    preset.name = name;
    return preset;
  }

  /// Starts afresh with `start` saved as the presets, lets another copy save `theirs`, then has this copy save what
  /// `here` makes of its presets: this copy and one that loads afresh hold `expected`.
  static void ExpectPresetsMerged(const Presets& start, const Presets& theirs,
                                  const std::function<void(Presets&)>& here, const Presets& expected) {
    DefinitionStore store;
    Definitions mine;
    mine.presets = start;
    ASSERT_NO_FATAL_FAILURE(StartWith(store, mine));
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere([&](Definitions& other) { other.presets = theirs; }));
    // Taken after the other copy saved, yet still made of the presets in `start`: the store looks
    // at the files again only when it saves.
    mine = store.Get();
    here(mine.presets);
    ASSERT_TRUE(store.Replace(mine));
    DefinitionStore next;
    next.Load();
    // Checked in memory and from disk, since the merge must both be written and become what this
    // copy shows.
    EXPECT_EQ(store.Get().presets, expected);
    EXPECT_EQ(next.Get().presets, expected) << "as saved";
  }

  /// A change that this copy makes of the three presets First, Second and Third while the other copy saved `theirs`.
  struct PresetMerge {
    // Names the case in the trace of a failure.
    const char* what;
    Presets theirs;
    std::function<void(Presets&)> here;
    Presets expected;
  };
  static void ExpectPresetMerges(std::span<const PresetMerge> cases) {
    for (const PresetMerge& test : cases) {
      SCOPED_TRACE(test.what);
      ASSERT_NO_FATAL_FAILURE(ExpectPresetsMerged({kFirst, kSecond, kThird}, test.theirs, test.here, test.expected));
    }
  }

  /// Starts `store` afresh with only `saved` saved.
  static void StartWith(DefinitionStore& store, const Definitions& saved) {
    // The files go before the load, so the store begins with empty lists and nothing of an earlier
    // case is merged into `saved`.
    for (const F file : kDefinitionFiles) QFile::remove(PathOf(file));
    store.Load();
    ASSERT_TRUE(store.Replace(saved));
  }

  /// Starts `store` afresh with only these columns saved.
  static void StartWithColumns(DefinitionStore& store, std::vector<ColumnType> columns) {
    Definitions base;
    base.columns = std::move(columns);
    StartWith(store, base);
  }
};

TEST_F(DefinitionStoreTest, WhatIsReplacedIsThereAfterARestart) {
  DefinitionStore store;
  store.Load();
  QSignalSpy changed(&store, &DefinitionStore::Changed);
  ASSERT_TRUE(store.Replace(Sample()));
  // One replacement gives one signal, although it writes a file for each list.
  EXPECT_EQ(changed.count(), 1);
  for (const F file : kDefinitionFiles) EXPECT_TRUE(QFile::exists(PathOf(file))) << DefinitionFileExtension(file);

  DefinitionStore next;
  next.Load();
  // The loaded set has its label groups completed, hence the completed sample and not the bare
  // one.
  EXPECT_EQ(next.Get(), Completed(Sample()));
  EXPECT_TRUE(next.Problems().isEmpty());
}

TEST_F(DefinitionStoreTest, RemovingACustomTypeRemovesItsScriptsAndAnEmptyListItsFile) {
  DefinitionStore store;
  store.Load();
  ASSERT_TRUE(store.Replace(Sample()));
  Definitions next = store.Get();
  // Only the type is taken out here. Its script is still in the list that is handed over, and
  // Replace drops it because what it is for is gone.
  next.customTypes.clear();
  ASSERT_TRUE(store.Replace(next));
  EXPECT_FALSE(QFile::exists(PathOf(F::CustomTypes)));
  ASSERT_EQ(store.Get().scripts.size(), 1u);
  EXPECT_EQ(store.Get().scripts[0].id, kLineScript);
}

TEST_F(DefinitionStoreTest, ADamagedFileIsSetAsideReportedAndTheOthersLoad) {
  {
    DefinitionStore store;
    store.Load();
    ASSERT_TRUE(store.Replace(Sample()));
  }
  const QString scripts = PathOf(F::Scripts);
  QFile file(scripts);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Keeps the 16 bytes of the kind and 24 bytes of JSON, so the kind is right but the array breaks
  // off.
  file.write(BuildDefinitionFile(F::Scripts, Sample()).first(40));
  file.close();

  DefinitionStore store;
  store.Load();
  EXPECT_TRUE(store.Get().scripts.empty());
  // Damage to one file costs only its own list.
  EXPECT_EQ(store.Get().customTypes, Sample().customTypes);
  ASSERT_EQ(store.Problems().size(), 1);
  EXPECT_TRUE(store.Problems()[0].contains(scripts));
  // The file is renamed with an added ending and not deleted, so its content can still be
  // recovered by hand.
  const QStringList setAside = QDir(QFileInfo(scripts).path()).entryList({"*.damaged"});
  EXPECT_EQ(setAside.size(), 1);
  EXPECT_FALSE(QFile::exists(scripts));
}

// A damaged file that cannot be moved aside, as in a folder this user may not write in, may hold what the user wants
// back: they are told that it is left as it is, and no change is written over it.
TEST_F(DefinitionStoreTest, ADamagedFileThatCannotBeSetAsideIsToldOfAndNotWrittenOver) {
  const QString scripts = PathOf(F::Scripts);
  const QByteArray damaged = BuildDefinitionFile(F::Scripts, Sample()).first(40);
  QFile::Permissions permissions;
  // Hands back the folder's former permissions, which have to be restored on each way out of the
  // test.
  ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(scripts, damaged, permissions));
  const QString folder = QFileInfo(scripts).absolutePath();
  {
    const orvex::FilePermissionsHold hold;
    // Some users and file systems are not bound by folder permissions. The damaged file would then
    // simply be moved aside and the test would check nothing, so it is skipped.
    if (!hold.Holds()) {
      // Restored before the skip too, or the folder would stay closed to writing for whatever uses
      // it next.
      ASSERT_TRUE(QFile::setPermissions(folder, permissions));
      GTEST_SKIP() << "the folder's permissions cannot be made to hold";
    }
    DefinitionStore store;
    store.Load();
    EXPECT_EQ(store.Problems(), QStringList{Tr("ids_optionsfilenotsetaside", scripts)});
    QSignalSpy notSaved(&store, &DefinitionStore::NotSaved);
    // The whole replacement is refused, since the scripts are among the lists that it would have
    // to write.
    EXPECT_FALSE(store.Replace(Sample()));
    EXPECT_EQ(notSaved.size(), 1);
  }
  ASSERT_TRUE(QFile::setPermissions(folder, permissions));
  EXPECT_EQ(ReadWholeFile(scripts), damaged);
}

// Told that such a file is not written over until it is moved or mended, the user moves it away, mends it, or lets the
// folder be written in: the next change looks at it again, and is kept.
TEST_F(DefinitionStoreTest, AKeptDamagedFileIsLookedAtAgainByTheNextChange) {
  const QString scripts = PathOf(F::Scripts);
  const QString folder = QFileInfo(scripts).absolutePath();
  const QByteArray damaged = BuildDefinitionFile(F::Scripts, Sample()).first(40);
  // A sound file with one script for points, whose target differs from those of the sample's
  // scripts, so that all three can stand side by side.
  Definitions mended;
  mended.scripts = {{.id = "x", .script = "function main(o) return 1 end", .column = 4, .objectType = T::Point}};
  struct Case {
    const char* what;
    std::function<bool()> act;
    bool setAside;  // by the change, the user told where it went
    std::vector<std::string> scripts;
  };
  // Each act is one way out of the trouble. In the mended case the script "x" read from the file
  // counts as one another copy saved, so it stays and comes before the two saved here. In the last
  // case nothing is done: with the permissions back, the store itself can move the file.
  const Case cases[] = {
      {"moved away", [&] { return QFile::rename(scripts, TempPath("scripts")); }, false, {kLineScript, kScript}},
      {"mended",
       [&] { return WriteFileAtomically(scripts, BuildDefinitionFile(F::Scripts, mended)); },
       false,
       {"x", kLineScript, kScript}},
      {"movable now", [] { return true; }, true, {kLineScript, kScript}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const F file : kDefinitionFiles) QFile::remove(PathOf(file));
    // The file set aside by an earlier case would otherwise be in the way of the exact name
    // expected below.
    QFile::remove(scripts + ".damaged");
    QFile::Permissions permissions;
    ASSERT_NO_FATAL_FAILURE(WriteInReadOnlyFolder(scripts, damaged, permissions));
    DefinitionStore store;
    {
      const orvex::FilePermissionsHold hold;
      if (!hold.Holds()) {
        ASSERT_TRUE(QFile::setPermissions(folder, permissions));
        GTEST_SKIP() << "the folder's permissions cannot be made to hold";
      }
      store.Load();
      // This first refusal puts the store into the state under test, in which it knows of a
      // damaged file that it must keep.
      ASSERT_FALSE(store.Replace(Sample()));
    }
    // Comes before the act, because renaming or writing a file needs a folder that can be written
    // in.
    ASSERT_TRUE(QFile::setPermissions(folder, permissions));
    ASSERT_TRUE(c.act());

    // Watched from here on, so the reports made while loading are not counted.
    QSignalSpy told(&store, &DefinitionStore::FileDamaged);
    EXPECT_TRUE(store.Replace(Sample()));
    EXPECT_EQ(told.size(), c.setAside ? 1 : 0);
    if (c.setAside && !told.isEmpty()) {
      EXPECT_EQ(told[0][0].toString(), Tr("ids_optionsfilesetaside", scripts, scripts + ".damaged"));
      EXPECT_EQ(ReadWholeFile(scripts + ".damaged"), damaged);
    }
    DefinitionStore next;
    next.Load();
    // After the change the scripts file is whole again, so a fresh load has nothing to report.
    EXPECT_TRUE(next.Problems().isEmpty());
    std::vector<std::string> ids;
    for (const ScriptDefinition& script : next.Get().scripts) ids.push_back(script.id);
    EXPECT_EQ(ids, c.scripts);
  }
}

// A folder where a file belongs stays, with what it holds: the user is told that it is in the way, and nothing is
// written there.
TEST_F(DefinitionStoreTest, AFolderWhereAFileBelongsIsLeftAsItIsAndToldOf) {
  const QString scripts = PathOf(F::Scripts);
  // The inner folder makes the outer one non-empty, so the test can tell whether its content was
  // left alone.
  ASSERT_TRUE(QDir().mkpath(scripts + "/held"));
  DefinitionStore store;
  store.Load();
  EXPECT_EQ(store.Problems(), QStringList{Tr("ids_definitionfolder", scripts)});
  QSignalSpy notSaved(&store, &DefinitionStore::NotSaved);
  EXPECT_FALSE(store.Replace(Sample()));
  EXPECT_EQ(notSaved.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(scripts + "/held"));
  EXPECT_TRUE(QDir(QFileInfo(scripts).path()).entryList({"*.damaged"}).isEmpty());
}

TEST_F(DefinitionStoreTest, AFailedWriteChangesNothing) {
  DefinitionStore store;
  store.Load();
  // Holds only a renamed custom type. The sample then changes one file that exists and adds others
  // that do not, so both kinds have to be undone when the save fails.
  Definitions first;
  first.customTypes = Sample().customTypes;
  first.customTypes[0].name = "Old";
  ASSERT_TRUE(store.Replace(first));
  const QByteArray before = *ReadWholeFile(PathOf(F::CustomTypes));
  // A folder where the presets file belongs cannot be written over.
  ASSERT_TRUE(QDir().mkpath(PathOf(F::Presets)));

  QSignalSpy notSaved(&store, &DefinitionStore::NotSaved);
  EXPECT_FALSE(store.Replace(Sample()));
  ASSERT_EQ(notSaved.size(), 1) << "the user is told";
  // The signal carries the path of the file that could not be written.
  EXPECT_EQ(notSaved[0][0].toString(), PathOf(F::Presets));
  EXPECT_EQ(store.Get(), Completed(first));
  // A replacement takes effect as a whole or not at all: the custom types keep their former bytes,
  // and no columns file remains although that list was new.
  EXPECT_EQ(*ReadWholeFile(PathOf(F::CustomTypes)), before);
  EXPECT_FALSE(QFile::exists(PathOf(F::Columns)));
}

TEST_F(DefinitionStoreTest, AFailedWriteLeavesEveryFileAsItWasOnDisk) {
  {
    DefinitionStore store;
    store.Load();
    ASSERT_TRUE(store.Replace(Sample()));
  }
  // A script of a kind this version does not know is dropped when the file is read, not from the file itself.
  QByteArray scripts = *ReadWholeFile(PathOf(F::Scripts));
  // Turns the line script into one for an unknown object type, so the load keeps one script while
  // the file still holds two.
  scripts.replace("\"draw\": \"LINE\"", "\"draw\": \"LATER\"");
  ASSERT_TRUE(WriteFileAtomically(PathOf(F::Scripts), scripts));
  DefinitionStore store;
  store.Load();
  ASSERT_EQ(store.Get().scripts.size(), 1u);

  Definitions next = store.Get();
  // Changes the remaining script so that its file has to be written too, while the folder put in
  // place of the presets file makes the replacement fail.
  next.scripts[0].script = "function main(o) return 2 end";
  next.presets[0].name = "Long";
  ASSERT_TRUE(QFile::remove(PathOf(F::Presets)));
  ASSERT_TRUE(QDir().mkpath(PathOf(F::Presets)));
  EXPECT_FALSE(store.Replace(next));
  // Compared byte for byte. A file rebuilt from the loaded lists would lack the script that the
  // load dropped.
  EXPECT_EQ(*ReadWholeFile(PathOf(F::Scripts)), scripts);
}

// The merge compares three states: what this copy last knew, what is on disk now, and what it is
// asked to save. A record changed on one side only takes that change, a record added on either
// side stays, and one removed on either side goes. Where both sides changed the same record, the
// copy that saves last wins.
TEST_F(DefinitionStoreTest, AChangeGoesOnTopOfWhatAnotherCopySavedAndWinsWhereBothChangedARecord) {
  {
    DefinitionStore store;
    store.Load();
    ASSERT_TRUE(store.Replace(Sample()));
  }
  // Both load the same state, which is the common base for the merge.
  DefinitionStore first, second;
  first.Load();
  second.Load();
  Definitions theirs = first.Get();
  theirs.customTypes.push_back({.id = "theirs", .name = "Theirs", .steps = {T::Point}});
  theirs.columns[0].name = "Renamed there";
  theirs.rows.clear();
  theirs.presets[0].items[1].width = 120;
  ASSERT_TRUE(first.Replace(theirs));

  // Still the sample, without the changes that the first copy has just saved.
  Definitions mine = second.Get();
  mine.customTypes[0].name = "Renamed here";
  mine.rows.push_back({.id = "mine", .name = "Mine"});
  // Removes the script of the custom type while the type itself stays and is renamed, so the
  // removal is judged by the record and not by its link.
  mine.scripts.pop_back();
  mine.presets[0].items[1].width = 60;
  QSignalSpy elsewhere(&second, &DefinitionStore::ChangedElsewhere);
  ASSERT_TRUE(second.Replace(mine));
  EXPECT_TRUE(elsewhere.empty()) << "nothing was refused";
  DefinitionStore next;
  next.Load();
  EXPECT_EQ(next.Get(), second.Get()) << "this copy shows what it saved";
  const Definitions& both = next.Get();
  ASSERT_EQ(both.customTypes.size(), 2u);
  EXPECT_EQ(both.customTypes[0].name, "Renamed here");
  EXPECT_EQ(both.customTypes[1].name, "Theirs");
  EXPECT_EQ(both.columns[0].name, "Renamed there");
  EXPECT_EQ(both.rows, (std::vector<RowType>{{.id = "mine", .name = "Mine"}})) << "removed there, added here";
  ASSERT_EQ(both.scripts.size(), 1u);
  EXPECT_EQ(both.scripts[0].id, kLineScript);
  // The width was 80 in the base, 120 there and 60 here.
  EXPECT_EQ(both.presets[0].items[1].width, 60) << "changed in both: this copy's change wins";

  // The first copy has not read the second's change: its next change goes on top of that as well.
  Definitions later = first.Get();
  // Built on the first copy's own view, which lacks the row "Mine" and the new name of the type.
  // Their absence must not be read as a removal.
  later.columns.push_back({.id = "later", .name = "Later"});
  ASSERT_TRUE(first.Replace(later));
  Definitions expected = both;
  expected.columns.push_back({.id = "later", .name = "Later"});
  EXPECT_EQ(first.Get(), expected);
  DefinitionStore last;
  last.Load();
  EXPECT_EQ(last.Get(), expected);
}

// The scripts are merged together with the lists they refer to. If only the scripts were taken
// from disk, the two of the other copy would have neither their custom type nor their column here
// and would be dropped as scripts for nothing.
TEST_F(DefinitionStoreTest, ScriptsAnotherCopySavedStayWithTheListsTheyLinkTo) {
  DefinitionStore first, second;
  first.Load();
  second.Load();
  ASSERT_TRUE(first.Replace(Sample()));

  // The second copy loaded before anything was saved, so its lists of types, columns and scripts
  // are empty.
  Definitions mine = second.Get();
  mine.scripts = {{.id = "mine", .script = "function main(o) return 1 end", .column = 4, .objectType = T::Point}};
  ASSERT_TRUE(second.Replace(mine)) << "only the scripts were to be written";
  std::vector<ScriptDefinition> scripts = Sample().scripts;
  // The other copy's scripts come first and the one added here follows.
  scripts.push_back(mine.scripts[0]);
  EXPECT_EQ(second.Get().scripts, scripts) << "with the custom type and the column they are for";
  // The label setting for lines came along too, with its reference to the script intact.
  EXPECT_EQ(DefaultScriptKeys(T::Line, second.Get()), std::vector<std::string>{kLineScript});
  DefinitionStore next;
  next.Load();
  EXPECT_EQ(next.Get().scripts, scripts);
  EXPECT_EQ(next.Get().customTypes, Sample().customTypes);
}

TEST_F(DefinitionStoreTest, AScriptChangedHereKeepsWhatItIsForThoughAnotherCopyRemovedIt) {
  constexpr const char* kRowScript = "5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d";
  Definitions sample = Sample();
  // The third kind of target, a row, so that the cases below cover a type, a column and a row.
  sample.scripts.push_back({.id = kRowScript, .script = "function main(o) return #o end", .column = 4, .rowId = kRow});
  struct Case {
    const char* changed;  ///< the script that this copy changes
    std::function<bool(const Definitions&)> keeps;
  };
  // Pairs each script with the one list that has to survive because of it.
  const Case cases[] = {
      {kScript, [](const Definitions& d) { return d.customTypes == Sample().customTypes; }},
      {kLineScript, [](const Definitions& d) { return d.columns == Sample().columns; }},
      {kRowScript, [](const Definitions& d) { return d.rows == Sample().rows; }},
  };
  for (const auto& [changed, keeps] : cases) {
    SCOPED_TRACE(changed);
    DefinitionStore store;
    ASSERT_NO_FATAL_FAILURE(StartWith(store, sample));
    // Clearing the three lists is enough, since a store drops the scripts whose targets are gone.
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere([&](Definitions& theirs) {
      theirs.customTypes.clear();
      theirs.columns.clear();
      theirs.rows.clear();  // and every script with them
    }));
    Definitions mine = store.Get();
    // A reference into `mine`, so the edit goes into what is saved and the expectation below uses
    // the same text.
    ScriptDefinition& script = *std::ranges::find(mine.scripts, std::string(changed), &ScriptDefinition::id);
    script.script = "function main(o) return 3 end";
    ASSERT_TRUE(store.Replace(mine));
    DefinitionStore next;
    next.Load();
    for (const Definitions* kept : {&store.Get(), &next.Get()}) {
      EXPECT_EQ(kept->scripts, std::vector{script}) << "the others went with what they are for";
      EXPECT_TRUE(keeps(*kept)) << "what it is for stays";
      // The three lists had one record each, and only the one that the changed script needs may
      // come back.
      const size_t stayed = kept->customTypes.size() + kept->columns.size() + kept->rows.size();
      EXPECT_EQ(stayed, 1u) << "what no changed script is for goes";
    }
  }
}

TEST_F(DefinitionStoreTest, AScriptKeptOverAnotherCopysRemovalKeepsItsLabelTick) {
  Definitions sample = Sample();
  // Gives the custom type a label item for its script; the sample as it stands has none.
  sample.customTypes[0].labels = {{kNameLabelKey, true}, {kScript, true}};
  using Labels = std::vector<LabelItem>;
  struct Case {
    const char* what;
    const char* changed;  ///< the script that this copy changes
    std::function<void(Definitions&)> removeThere;
    std::function<Labels(const Definitions&)> labels;  ///< those that show it
  };
  // The tick is lost in two ways: with the column, which takes the script and then its label item,
  // or with the script itself. In both the item has to return with the script that this copy
  // changed.
  const Case cases[] = {
      {"a built-in type's script whose column went there", kLineScript,
       [](Definitions& theirs) { theirs.columns.clear(); },
       [](const Definitions& d) {
         return std::ranges::find(d.labelGroups, "line", &LabelGroupSetting::group)->labels;
       }},
      {"a custom type's script removed there", kScript,
       [](Definitions& theirs) { std::erase_if(theirs.scripts, [](const auto& s) { return s.id == kScript; }); },
       [](const Definitions& d) { return d.customTypes.at(0).labels; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DefinitionStore store;
    ASSERT_NO_FATAL_FAILURE(StartWith(store, sample));
    // Taken before the other copy removes anything, so it is the state that must come back.
    const Labels ticked = test.labels(store.Get());
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere(test.removeThere));
    Definitions mine = store.Get();
    std::ranges::find(mine.scripts, std::string(test.changed), &ScriptDefinition::id)->script =
        "function main(o) return 3 end";
    ASSERT_TRUE(store.Replace(mine));
    DefinitionStore next;
    next.Load();
    for (const Definitions* kept : {&store.Get(), &next.Get()}) {
      ASSERT_NE(kept->FindScript(test.changed), nullptr);
      EXPECT_EQ(test.labels(*kept), ticked);
    }
  }
}

// A target, meaning an object, type or row together with a column, has one script. If both copies
// set one, the script from here replaces the other even though their ids differ.
TEST_F(DefinitionStoreTest, AScriptOfThisCopysIsTheOneForItsColumnAndTargetOverOneAnotherCopyAdded) {
  const ScriptDefinition point{
      .id = "point", .script = "function main(o) return 1 end", .column = 4, .objectType = T::Point};
  const auto withId = [](ScriptDefinition script, const char* id) {
    script.id = id;
    return script;
  };
  const auto line = [](const Definitions& d) { return *d.FindScript(kLineScript); };
  struct Case {
    const char* what;
    std::function<void(Definitions&)> there, here;
    std::function<ScriptDefinition(const Definitions&)> kept;  ///< the one script for the target
    size_t scripts;
  };
  // The counts follow from the sample's two scripts. In the first case one is added, which gives
  // 3. In the second the line script is exchanged for one with another id, so the number stays 2.
  const Case cases[] = {
      {"added in both", [&](Definitions& theirs) { theirs.scripts.push_back(withId(point, "theirs")); },
       [&](Definitions& mine) { mine.scripts.push_back(withId(point, "mine")); },
       [&](const Definitions&) { return withId(point, "mine"); }, 3},
      {"added there after its removal, changed here",
       [&](Definitions& theirs) {
         // A copy made before the erase, because the record that it is taken from disappears in
         // the next statement.
         const ScriptDefinition again = withId(line(theirs), "theirs");
         std::erase_if(theirs.scripts, [](const ScriptDefinition& s) { return s.id == kLineScript; });
         theirs.scripts.push_back(again);
       },
       [](Definitions& mine) {
         std::ranges::find(mine.scripts, std::string(kLineScript), &ScriptDefinition::id)->script =
             "function main(o) return 3 end";
       },
       line, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DefinitionStore store;
    ASSERT_NO_FATAL_FAILURE(StartWith(store, Sample()));
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere(test.there));
    Definitions mine = store.Get();
    test.here(mine);
    // Taken from `mine` after the change, so in the second case it includes the new text.
    const ScriptDefinition expected = test.kept(mine);
    ASSERT_TRUE(store.Replace(mine));
    DefinitionStore next;
    next.Load();
    for (const Definitions* kept : {&store.Get(), &next.Get()}) {
      std::vector<ScriptDefinition> forTarget;
      // Gathers the scripts with this target, so that a second one left beside the expected one
      // would be noticed.
      std::ranges::copy_if(kept->scripts, std::back_inserter(forTarget),
                           [&](const ScriptDefinition& s) { return SameTarget(s, expected); });
      EXPECT_EQ(forTarget, std::vector{expected});
      EXPECT_EQ(kept->scripts.size(), test.scripts) << "the others stay";
    }
  }
}

TEST_F(DefinitionStoreTest, ARecordOfThisCopyTakesAFreeNameBesideOneAnotherCopyGaveItsNameMeanwhile) {
  // The added number takes four characters, so the long name is cut by four to stay within the
  // limit.
  const QString longName(kMaxColumnName, 'x'), second = " (2)";
  // Returns a function that holds the id itself, since it runs long after this call has returned.
  const auto changeScript = [](const char* id) {
    return [id](Definitions& mine) {
      std::ranges::find(mine.scripts, std::string(id), &ScriptDefinition::id)->script = "function main(o) return 3 end";
    };
  };
  const auto addRow = [](const QString& name, const char* id) {
    return [name, id](Definitions& d) { d.rows.push_back({.id = id, .name = name}); };
  };
  const auto names = [](const auto& records) {
    QStringList list;
    for (const auto& record : records) list << record.name;
    return list;
  };
  struct Case {
    const char* what;
    std::function<void(Definitions&)> there, here;
    std::function<QStringList(const Definitions&)> list;
    QStringList expected;
  };
  // The record on disk keeps the name and the one from here gets the number, whichever way the
  // clash came about. In the first two cases the other copy replaced the record by one with the
  // same name and another id, and the changed script brings the old one back.
  const Case cases[] = {
      {"a custom type kept for its script over its removal there",
       [](Definitions& theirs) {
         theirs.customTypes = {{.id = "theirs", .name = "LC", .steps = {T::Point, T::Line}}};
       },
       changeScript(kScript),
       [&](const Definitions& d) { return names(d.customTypes); },
       {"LC", "LC (2)"}},
      {"a column kept for its script over its removal there",
       [](Definitions& theirs) { theirs.columns = {{.id = "theirs", .name = u"Zweifach µ"_qs}}; },
       changeScript(kLineScript),
       [&](const Definitions& d) { return names(d.columns); },
       {u"Zweifach µ"_qs, u"Zweifach µ (2)"_qs}},
      {"a row added in both",
       addRow("Total", "theirs"),
       addRow("Total", "mine"),
       [&](const Definitions& d) { return names(d.rows); },
       {"Sum", "Total", "Total (2)"}},
      {"a row renamed there to the name of one added here",
       [](Definitions& theirs) { theirs.rows[0].name = "Total"; },
       addRow("Total", "mine"),
       [&](const Definitions& d) { return names(d.rows); },
       {"Total", "Total (2)"}},
      {"a long name cut for the number",
       addRow(longName, "theirs"),
       addRow(longName, "mine"),
       [&](const Definitions& d) { return names(d.rows); },
       {"Sum", longName, longName.left(kMaxColumnName - second.size()) + second}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DefinitionStore store;
    ASSERT_NO_FATAL_FAILURE(StartWith(store, Sample()));
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere(test.there));
    Definitions mine = store.Get();
    test.here(mine);
    ASSERT_TRUE(store.Replace(mine));
    DefinitionStore next;
    next.Load();
    EXPECT_EQ(test.list(store.Get()), test.expected);
    EXPECT_EQ(test.list(next.Get()), test.expected) << "as saved";
  }
}

TEST_F(DefinitionStoreTest, APresetOfThisCopyTakesAFreeNameBesideOneAnotherCopyGaveItsNameMeanwhile) {
  // The same name with different widths, 60 and 80, so these are two presets and both have to be
  // kept.
  const ColumnPreset theirs{.name = "Same", .items = {{0, 60, 1, ""}}};
  const ColumnPreset mine{.name = "Same", .items = {{0, 80, 1, ""}}};
  struct Case {
    const char* what;
    Presets there, here, expected;
  };
  // Presets have no id, so the name and the columns must tell them apart. Two that agree in both
  // are one preset and are kept once. In the last case the renamed preset also takes the width 90
  // that the other copy gave it.
  const Case cases[] = {
      {"added in both", {kFirst, theirs}, {kFirst, mine}, {kFirst, theirs, Named(mine, "Same (2)")}},
      {"added in both with the same columns", {kFirst, theirs}, {kFirst, Named(theirs, "Same")}, {kFirst, theirs}},
      {"renamed there to the name of one added here",
       {Named(kFirst, "Same")},
       {kFirst, mine},
       {Named(kFirst, "Same"), Named(mine, "Same (2)")}},
      {"renamed here to the name of one added there",
       {Wider(kFirst), theirs},
       {Named(kFirst, "Same")},
       {Named(Wider(kFirst), "Same (2)"), theirs}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ASSERT_NO_FATAL_FAILURE(ExpectPresetsMerged(
        {kFirst}, test.there, [&](Presets& here) { here = test.here; }, test.expected));
  }
}

TEST_F(DefinitionStoreTest, APresetRenamedHereTakesWhatAnotherCopyChangedUnderItsOldName) {
  DefinitionStore store;
  store.Load();
  Definitions sample = Sample();
  // A second preset, removed here and changed there, to show that the removal wins.
  sample.presets.push_back({.name = "Wide", .items = {{0, 60, 1, ""}}});
  ASSERT_TRUE(store.Replace(sample));
  ASSERT_NO_FATAL_FAILURE(ChangeElsewhere([&](Definitions& theirs) {
    theirs.presets[0].items[1].width = 120;
    theirs.presets[1].items[0].width = 90;
  }));
  Definitions mine = store.Get();
  // Only the name changes. With the items as they were, the preset can still be recognised as the
  // former "Short".
  mine.presets[0].name = "Long";
  mine.presets.pop_back();
  ASSERT_TRUE(store.Replace(mine));
  ColumnPreset renamed = Sample().presets[0];
  renamed.name = "Long";
  // The width comes from the other copy, which knew the preset by its old name.
  renamed.items[1].width = 120;
  DefinitionStore next;
  next.Load();
  for (const Definitions* kept : {&store.Get(), &next.Get()}) {
    EXPECT_EQ(kept->presets, std::vector{renamed}) << "the one removed here stays removed";
  }
}

TEST_F(DefinitionStoreTest, APresetRenamedHereKeepsItsPlaceOverAnotherCopysChange) {
  const ColumnPreset added{.name = "Added", .items = {{0, 20, 1, ""}}};
  struct Case {
    const char* what;
    Presets theirs, expected;
  };
  // The middle preset is renamed, so one that was treated as removed and added anew would show up
  // at the end of the list. In the last case the addition there moves it from the second to the
  // third position, and it still stands between First and Third.
  const Case cases[] = {
      {"another preset changed there",
       {kFirst, kSecond, Wider(kThird)},
       {kFirst, Named(kSecond, "Renamed"), Wider(kThird)}},
      {"the renamed preset changed there",
       {kFirst, Wider(kSecond), kThird},
       {kFirst, Named(Wider(kSecond), "Renamed"), kThird}},
      {"a preset added there", {added, kFirst, kSecond, kThird}, {added, kFirst, Named(kSecond, "Renamed"), kThird}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ASSERT_NO_FATAL_FAILURE(ExpectPresetsMerged(
        {kFirst, kSecond, kThird}, test.theirs, [](Presets& mine) { mine[1].name = "Renamed"; }, test.expected));
  }
}

// First renamed Fourth, then Second renamed First: each keeps its place and what the other copy changed of it.
TEST_F(DefinitionStoreTest, PresetsThatPassANameOnKeepTheirPlacesAndWhatAnotherCopyChanged) {
  struct Case {
    const char* what;
    Presets theirs, expected;
  };
  // In the second case the preset has no place left on disk, so it goes to the end, and with its
  // plain width, since the other copy changed nothing of it.
  const Case cases[] = {
      {"both changed there",
       {Wider(kFirst), Wider(kSecond), kThird},
       {Named(Wider(kFirst), "Fourth"), Named(Wider(kSecond), "First"), kThird}},
      {"the second removed there, renamed here",
       {Wider(kFirst), kThird},
       {Named(Wider(kFirst), "Fourth"), kThird, Named(kSecond, "First")}},
  };
  // The order matters: "First" has to be free before the second preset takes it.
  const auto passOn = [](Presets& mine) {
    mine[0].name = "Fourth";
    mine[1].name = "First";
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ASSERT_NO_FATAL_FAILURE(ExpectPresetsMerged({kFirst, kSecond, kThird}, test.theirs, passOn, test.expected));
  }
}

// A name that this copy freed, removing or renaming its preset, goes to the one renamed to it with what the other copy
// changed of that one.
TEST_F(DefinitionStoreTest, APresetRenamedToANameFreedHereTakesWhatAnotherCopyChangedOfIt) {
  struct Case {
    const char* what;
    Presets here, theirs, expected;
  };
  // Matched by name alone, the "First" of this copy, which has the width 60, would be taken for
  // the "First" on disk, which has the width 90. Each case therefore expects the width of the
  // preset that was renamed: 110 where the second was widened there. A preset removed there but
  // renamed here returns at the end of the list.
  const Case cases[] = {
      {"the first removed here, both changed there",
       {Named(kSecond, "First"), kThird},
       {Wider(kFirst), Wider(kSecond), kThird},
       {Named(Wider(kSecond), "First"), kThird}},
      {"the first removed here and there",
       {Named(kSecond, "First"), kThird},
       {Wider(kSecond), kThird},
       {Named(Wider(kSecond), "First"), kThird}},
      {"the first renamed here, removed there",
       {Named(kFirst, "Fourth"), Named(kSecond, "First"), kThird},
       {Wider(kSecond), kThird},
       {Named(Wider(kSecond), "First"), kThird, Named(kFirst, "Fourth")}},
      {"swapped here, both changed there",
       {Named(kFirst, "Second"), Named(kSecond, "First"), kThird},
       {Wider(kFirst), Wider(kSecond), kThird},
       {Named(Wider(kFirst), "Second"), Named(Wider(kSecond), "First"), kThird}},
      {"swapped here, the first removed there",
       {Named(kFirst, "Second"), Named(kSecond, "First"), kThird},
       {Wider(kSecond), kThird},
       {Named(Wider(kSecond), "First"), kThird, Named(kFirst, "Second")}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ASSERT_NO_FATAL_FAILURE(ExpectPresetsMerged(
        {kFirst, kSecond, kThird}, test.theirs, [&](Presets& mine) { mine = test.here; }, test.expected));
  }
}

// Where both copies renamed or removed a preset, this copy's change wins: it stands in the preset's place, and the name
// given there goes.
TEST_F(DefinitionStoreTest, APresetRenamedThereAndRenamedOrRemovedHereTakesThisCopysChange) {
  const auto swap = [](Presets& mine) {
    mine[0].name = "Second";
    mine[1].name = "First";
  };
  const auto passOn = [](Presets& mine) {
    mine[0].name = "Fourth";
    mine[1].name = "First";
  };
  // Has the name of the first preset but a width of 20, so the result shows which of the two
  // "First" refers to.
  const ColumnPreset added{.name = "First", .items = {{0, 20, 1, ""}}};
  // Each preset has to be traced through two sets of names, those given here and those given
  // there. In the case passed on round there, the second preset wants "First", which the other
  // copy gave to the third, so it becomes "First (2)" while the third keeps the name.
  const PresetMerge cases[] = {
      {"renamed to two names",
       {kFirst, Named(kSecond, "There"), kThird},
       [](Presets& mine) { mine[1].name = "Here"; },
       {kFirst, Named(kSecond, "Here"), kThird}},
      {"renamed to two names, another changed there",
       {Wider(kFirst), Named(kSecond, "There"), kThird},
       [](Presets& mine) { mine[1].name = "Here"; },
       {Wider(kFirst), Named(kSecond, "Here"), kThird}},
      {"renamed to one name",
       {kFirst, Named(kSecond, "Same"), kThird},
       [](Presets& mine) { mine[1].name = "Same"; },
       {kFirst, Named(kSecond, "Same"), kThird}},
      {"renamed there, removed here",
       {kFirst, Named(kSecond, "There"), kThird},
       [](Presets& mine) { mine.erase(mine.begin() + 1); },
       {kFirst, kThird}},
      // A name that one copy passes on belongs to another preset there than in `base`.
      {"swapped in both",
       {Named(kFirst, "Second"), Named(kSecond, "First"), kThird},
       swap,
       {Named(kFirst, "Second"), Named(kSecond, "First"), kThird}},
      {"renamed there, renamed here and its name passed on",
       {Named(kFirst, "There"), kSecond, kThird},
       passOn,
       {Named(kFirst, "Fourth"), Named(kSecond, "First"), kThird}},
      {"renamed there, removed here and its name passed on",
       {Named(kFirst, "There"), kSecond, kThird},
       [](Presets& mine) {
         // After the erase the former second preset stands at index 0 and takes the name that has
         // just become free.
         mine.erase(mine.begin());
         mine[0].name = "First";
       },
       {Named(kSecond, "First"), kThird}},
      {"swapped there, one renamed here",
       {Named(kFirst, "Second"), Named(kSecond, "First"), kThird},
       [](Presets& mine) { mine[0].name = "Here"; },
       {Named(kFirst, "Here"), Named(kSecond, "First"), kThird}},
      {"swapped there, one removed here",
       {Named(kFirst, "Second"), Named(kSecond, "First"), kThird},
       [](Presets& mine) { mine.erase(mine.begin()); },
       {Named(kSecond, "First"), kThird}},
      // Where both copies gave a name to other presets, this copy's takes a free name, as beside one added there.
      {"passed on round there, swapped here",
       {Named(kFirst, "Second"), Named(kSecond, "Third"), Named(kThird, "First")},
       swap,
       {Named(kFirst, "Second"), Named(kSecond, "First (2)"), Named(kThird, "First")}},
      {"renamed there and its name given to one added there, passed on here",
       {Named(kFirst, "Old"), kSecond, kThird, added},
       passOn,
       {Named(kFirst, "Fourth"), Named(kSecond, "First (2)"), kThird, added}},
  };
  ExpectPresetMerges(cases);
}

// A preset that the other copy renamed is followed as one renamed here is: it keeps what this copy changed of it under
// the new name, and one that the other copy renamed to the name of one it removed keeps its columns there.
TEST_F(DefinitionStoreTest, APresetRenamedThereKeepsWhatThisCopyChangedOfItAndItsColumns) {
  // In the second case the first preset was removed there but changed here, so it stays. Its name
  // now belongs to the former second preset, and it becomes "First (2)" with the width 90. In the
  // third case it was not changed here, so the removal stands.
  const PresetMerge cases[] = {
      {"changed here",
       {kFirst, Named(kSecond, "There"), kThird},
       [](Presets& mine) { mine[1] = Wider(kSecond); },
       {kFirst, Named(Wider(kSecond), "There"), kThird}},
      {"to the name of one removed there, which changed here",
       {Named(kSecond, "First"), kThird},
       [](Presets& mine) { mine[0] = Wider(kFirst); },
       {Named(Wider(kFirst), "First (2)"), Named(kSecond, "First"), kThird}},
      {"to the name of one removed there, left alone here",
       {Named(kSecond, "First"), kThird},
       [](Presets& mine) { mine[2] = Wider(kThird); },
       {Named(kSecond, "First"), Wider(kThird)}},
  };
  ExpectPresetMerges(cases);
}

// Bring differs from Replace in what counts as changed here. The sample is what the store already
// holds, so Replace would see no change and let the rename and the removal made there stand. Bring
// puts the given records back as they came and still keeps the preset that the other copy added.
TEST_F(DefinitionStoreTest, WhatIsBroughtStaysAsItCameOverWhatAnotherCopyChangedBesideWhatItAdded) {
  DefinitionStore store;
  store.Load();
  ASSERT_TRUE(store.Replace(Sample()));
  const ColumnPreset added{.name = "Theirs", .items = {{0, 40, 1, ""}}};
  ASSERT_NO_FATAL_FAILURE(ChangeElsewhere([&](Definitions& theirs) {
    theirs.columns[0].name = "Renamed there";
    theirs.customTypes.clear();  // and its script with it
    theirs.presets.push_back(added);
  }));
  // The label groups are not among the lists brought.
  constexpr std::array brought{F::CustomTypes, F::Columns, F::Rows, F::Scripts, F::Presets};
  ASSERT_TRUE(store.Bring(Sample(), brought));
  Definitions expected = Completed(Sample());
  expected.presets.push_back(added);
  EXPECT_EQ(store.Get(), expected);
  DefinitionStore next;
  next.Load();
  EXPECT_EQ(next.Get(), expected);
}

TEST_F(DefinitionStoreTest, AListTakesTheOrderOfTheCopyThatMovedItsRecordsWithTheOtherCopysAdditionsInPlace) {
  using Columns = std::vector<ColumnType>;
  const ColumnType a{.id = "a", .name = "A"}, b{.id = "b", .name = "B"}, c{.id = "c", .name = "C"};
  const ColumnType d{.id = "d", .name = "D"}, e{.id = "e", .name = "E"}, renamed{.id = "c", .name = "C there"};
  struct Case {
    const char* what;
    Columns theirs, mine;
    bool brought;
    Columns expected;
  };
  // The common base is a, b, c. In the first case the order from here wins, and each addition
  // keeps its place before the record it preceded there: e before b, and d before a. The new name
  // of c is kept as well. In the other cases the added record stood at the end and goes there
  // again.
  const Case cases[] = {
      {"moved here", {d, a, e, b, renamed}, {c, b, a}, false, {renamed, e, b, d, a}},
      {"brought in another order", {a, b, c, d}, {c, a, b}, true, {c, a, b, d}},
      {"moved there", {c, b, a}, {a, b, c, e}, false, {c, b, a, e}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DefinitionStore store;
    ASSERT_NO_FATAL_FAILURE(StartWithColumns(store, {a, b, c}));
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere([&](Definitions& theirs) { theirs.columns = test.theirs; }));
    Definitions mine = store.Get();
    mine.columns = test.mine;
    // Both calls merge with the files; Bring is also told which lists the new records are for.
    ASSERT_TRUE(test.brought ? store.Bring(mine, std::array{F::Columns}) : store.Replace(mine));
    DefinitionStore next;
    next.Load();
    const auto names = [](const Columns& columns) {
      QStringList list;
      for (const ColumnType& column : columns) list << column.name;
      return list;
    };
    // Compared by name first, because a list of names is easier to read in a failed test than
    // whole records.
    EXPECT_EQ(names(store.Get().columns), names(test.expected));
    EXPECT_EQ(store.Get().columns, test.expected);
    EXPECT_EQ(next.Get().columns, store.Get().columns) << "as saved";
  }
}

// Two records with one id cannot be told apart by the id. The merge must not fold them into one or
// lose the second when the list is put together again.
TEST_F(DefinitionStoreTest, AListThatHoldsARecordTwiceKeepsBothOverAnotherCopysChange) {
  using Columns = std::vector<ColumnType>;
  // As a file edited by hand may hold them: two records by one id.
  const ColumnType a{.id = "a", .name = "A"}, b{.id = "b", .name = "B"}, twice{.id = "a", .name = "A again"};
  const ColumnType d{.id = "d", .name = "D"};
  struct Case {
    const char* what;
    Columns mine, expected;
  };
  const Case cases[] = {
      {"left alone here", {a, b, twice}, {a, b, twice, d}},
      {"moved here", {b, a, twice}, {b, a, twice, d}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DefinitionStore store;
    ASSERT_NO_FATAL_FAILURE(StartWithColumns(store, {a, b, twice}));
    // A change made there forces a real merge; without one the list from here could be written as
    // it is.
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere([&](Definitions& theirs) { theirs.columns.push_back(d); }));
    Definitions mine = store.Get();
    mine.columns = test.mine;
    ASSERT_TRUE(store.Replace(mine));
    QStringList names;
    for (const ColumnType& column : store.Get().columns) names << column.name;
    // The first two names follow the order of this copy, while the repeated record and the
    // addition stay third and fourth.
    EXPECT_EQ(names, (QStringList{test.expected[0].name, test.expected[1].name, "A again", "D"}));
    EXPECT_EQ(store.Get().columns, test.expected);
  }
}

TEST_F(DefinitionStoreTest, AFileAnotherCopyLeftUnreadableHereIsNotWrittenOver) {
  const auto keysRenamed = [] {
    // As a later version might keep its scripts.
    QByteArray scripts = *ReadWholeFile(PathOf(F::Scripts));
    // The JSON stays well formed, but the key that holds the script's text is missing, so the file
    // cannot be read as scripts.
    return scripts.replace("\"code\"", "\"program\"");
  };
  const auto empty = [] { return QByteArray(); };
  Definitions noScripts = Sample();
  noScripts.scripts.clear();
  // A file that is there but empty is as damaged as when loading, not a list emptied; nor is one that appears where
  // there was none the nothing that was there.
  struct Case {
    const char* what;
    Definitions start;
    std::function<QByteArray()> content;
  };
  // Two cases start with a scripts file and two without one, so that neither a list that seems
  // emptied nor a file that newly appears passes for a normal change.
  const Case cases[] = {
      {"renamed keys", Sample(), keysRenamed},
      {"emptied", Sample(), empty},
      {"empty where there was none", noScripts, empty},
      {"cut off where there was none", noScripts, [] { return BuildDefinitionFile(F::Scripts, Sample()).first(40); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DefinitionStore store;
    ASSERT_NO_FATAL_FAILURE(StartWith(store, test.start));
    const QByteArray scripts = test.content();
    QFile file(PathOf(F::Scripts));
    // Written directly and not through a store, which would not produce such content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(scripts), scripts.size());
    file.close();

    Definitions next = store.Get();
    // Touches the presets alone, so the scripts file need not be written and the change goes
    // through.
    next.presets[0].name = "Long";
    ASSERT_TRUE(store.Replace(next)) << "it does not stand in the way of a change to another file";
    ASSERT_EQ(store.Get().scripts, test.start.scripts) << "nor are the scripts taken as removed there";
    next = store.Get();
    next.scripts = Sample().scripts;
    // Needed for the cases that start with the full sample: without a new text the scripts would
    // equal those already held, and there would be nothing to refuse.
    next.scripts[0].script = "function main(o) return 2 end";
    QSignalSpy elsewhere(&store, &DefinitionStore::ChangedElsewhere);
    EXPECT_FALSE(store.Replace(next));
    ASSERT_EQ(elsewhere.size(), 1) << "the user is told";
    // The signal carries the paths of the files concerned as a list.
    EXPECT_EQ(elsewhere[0][0].toStringList(), QStringList{PathOf(F::Scripts)});
    EXPECT_EQ(*ReadWholeFile(PathOf(F::Scripts)), scripts);
    EXPECT_EQ(store.Get().scripts, test.start.scripts);
  }
}

TEST(Definitions, LabelItemsKeepOnlyScriptsTheyCanShow) {
  Definitions d = Sample();
  // The script is for lines, so a label for points cannot show it.
  d.labelGroups.push_back({.group = "point", .labels = {{kLineScript, true}}});
  d.customTypes[0].labels = {{kNameLabelKey, true}, {kScript, true}, {"gone", true}};
  CompleteLabelGroups(d);
  ResolveLabelReferences(d);
  // Returns a copy of the group with this name, which must be there, as the result of the search
  // is used directly.
  const auto group = [&d](std::string_view name) {
    return *std::ranges::find(d.labelGroups, name, &LabelGroupSetting::group);
  };
  // The setting gave no object types for the group; they are filled in, and one group covers three
  // kinds of line.
  EXPECT_EQ(group("line").types, (std::vector{MeaType::Line, MeaType::HLine, MeaType::VLine}));
  EXPECT_EQ(group("line").labels.size(), 1u);
  EXPECT_TRUE(group("point").labels.empty());
  EXPECT_EQ(d.customTypes[0].labels, (std::vector<LabelItem>{{kNameLabelKey, true}, {kScript, true}}));
  // Sharing a label group is not enough: the script is for MeaType::Line alone, so a horizontal
  // line gets no key from it.
  EXPECT_EQ(DefaultScriptKeys(MeaType::HLine, d), std::vector<std::string>{});
  EXPECT_EQ(DefaultScriptKeys(MeaType::Line, d), std::vector<std::string>{kLineScript});
}

}  // namespace
}  // namespace skylarq

/*
 * Checks the values that Lua scripts compute for measurement objects. Definitions tie a script to
 * a column and an object type, a label group puts its key into the luaKeys of an object, and
 * ComposeLabel, AddResultItems and ScriptCellText show the text it returns. The fixture holds one
 * finished line with a FakeHost for the plain cases; the tests of the time limit build a LayerSet
 * and count the reads of a StepClock to see whether a script ran again. Results are kept between
 * calls, so several tests settle which changes make a script run anew.
 */
#include "viewer/measure/model/script_columns.h"

#include <gtest/gtest.h>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/measure/model/step_clock.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

// Column and script have separate keys: cells are looked up by the column's, while label groups
// and luaKeys hold the script's.
constexpr const char* kTwice = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kScript = "3e4f5a6b-7c8d-4e9f-8a0b-1c2d3e4f5a6b";

/// The column "Twice" with a script for lines, chosen for the labels of the line group.
std::shared_ptr<const Definitions> Twice(const char* code = "function main(o,u) return o[1].length * 2 end") {
  // Each call builds new definitions, which the tests swap in to make scripts run again. In the
  // scripts, o is the list of objects, counted from 1 as usual in Lua.
  Definitions d;
  d.columns = {{.id = kTwice, .name = "Twice"}};
  d.scripts = {{.id = kScript, .script = code, .objectType = MeaType::Line, .columnId = kTwice}};
  d.labelGroups = {{.group = "line", .labels = {{kScript, true}}}};
  CompleteLabelGroups(d);
  return std::make_shared<const Definitions>(std::move(d));
}

class ScriptColumnsTest : public ModelTest {
 protected:
  ScriptColumnsTest() {
    // Definitions and host have to be in place before ApplyTypeDefaults, which fills luaKeys from
    // the line group; without them it would find no group to take keys from.
    host_.display.definitions = Twice();
    line_.box = Box::Of({0, 0}, {300, 0});
    line_.labelMix = LabelBit(LabelValueId::Length);
    line_.finished = true;
    line_.SetHost(&host_);
    line_.ApplyTypeDefaults();
  }

  /// Gives `set` the column of `code`, its scripts timed by `clock_`.
  void ShowTimedScript(LayerSet& set, const char* code) {
    // The display is replaced as a whole, so everything but the definitions and the clock goes
    // back to its default.
    MeasureDisplay display;
    display.definitions = Twice(code);
    display.scriptClock = &clock_;
    set.SetDisplay(display);
  }

  // Declared before line_, which points to it, so that it is destroyed after the line.
  FakeHost host_;
  RectMobj line_{RectSubtype::Line, {0, 0}};
  /// What the layer sets of the tests time their scripts by: a script that never ends takes a few reads of it.
  StepClock clock_{kScriptTimeLimit / 4};
};

TEST_F(ScriptColumnsTest, ALineLabelsTheScriptUnderItsLengthAndFollowsTheUnitAtOnce) {
  // A million pixels to the metre makes one pixel a micrometre: the line's 300 pixels read 300.00,
  // and 0.30 in millimetres. The line gets no notice of the new unit or decimals, so a text kept
  // from before must not hide them.
  host_.Calibrate(1'000'000, kMicrometres);
  EXPECT_EQ(line_.luaKeys, std::vector<std::string>{kScript});
  EXPECT_EQ(line_.ComposeLabel(), "Length: 300.00\nTwice: 600.00");
  host_.units.currentUnit = kMillimetres;
  EXPECT_EQ(line_.ComposeLabel(), "Length: 0.30\nTwice: 0.60");
  host_.display.decimals = 3;
  EXPECT_EQ(line_.ComposeLabel(), "Length: 0.300\nTwice: 0.600");
}

TEST_F(ScriptColumnsTest, AScriptAloneIsTheWholeLabelAndAResultRow) {
  // With no value of its own chosen, the label has a single line and drops the name in front.
  line_.labelMix = 0;
  EXPECT_EQ(line_.ComposeLabel(), "600.00");
  ResultItems items;
  items.request = ResultItems::kValues;
  line_.AddResultItems(items, true);
  ASSERT_FALSE(items.values.empty());
  // The rows of scripts come after the object's own values, hence the last one.
  EXPECT_EQ(items.values.back().name, "Twice");
  EXPECT_EQ(items.values.back().value, "600.00");
}

TEST_F(ScriptColumnsTest, TheResultListFindsTheScriptOfAUserColumnOrABuiltInOne) {
  EXPECT_EQ(ScriptCellText(line_, ColumnKey::User(kTwice)), "600.00");
  EXPECT_EQ(ScriptCellText(line_, ColumnKey::User("gone")), std::nullopt);
  EXPECT_EQ(ScriptCellText(line_, 9), std::nullopt);
  Definitions builtIn = *host_.display.definitions;
  // Column 9 finds nothing until a script names it. The definitions are shared and const, so a
  // changed copy takes their place.
  builtIn.scripts[0].column = 9;
  host_.display.definitions = std::make_shared<const Definitions>(builtIn);
  EXPECT_EQ(ScriptCellText(line_, 9), "600.00");
}

// A figure of a kind that a newer program wrote has no type: the scripts of no type are the statistic rows', which
// fill no cell of an object.
TEST_F(ScriptColumnsTest, AFigureOfAnUnknownKindFillsNoCellWithTheScriptOfAStatisticRow) {
  Definitions d;
  d.columns = {{.id = kTwice, .name = "Count"}};
  // The script names no object type, which matches the type None of the unknown figure. A search
  // by type alone would find it and show 2, one object plus one.
  d.scripts = {{.id = kScript, .script = "function main(o) return #o + 1 end", .columnId = kTwice, .rowId = "row"}};
  host_.display.definitions = std::make_shared<const Definitions>(std::move(d));
  CircleMobj inert(CircleKind::ThreePoint, {10, 10});
  inert.circleKind = static_cast<CircleKind>(9);
  inert.finished = true;
  inert.SetHost(&host_);
  ASSERT_EQ(inert.GetMeaType(), MeaType::None);
  EXPECT_EQ(ScriptCellText(inert, ColumnKey::User(kTwice)), std::nullopt);
  EXPECT_EQ(ScriptCellNumber(inert, ColumnKey::User(kTwice)), std::nullopt);
}

TEST_F(ScriptColumnsTest, AScriptRunsAgainOnlyWhenTheObjectOrTheDefinitionsChange) {
  // The script is looked up at each call, so the lambda follows a change of definitions.
  const auto text = [this] { return line_.ScriptText(host_.display.definitions->scripts[0]); };
  EXPECT_EQ(text(), "600.00");
  line_.box = Box::Of({0, 0}, {100, 0});  // not told: the kept text stays
  EXPECT_EQ(text(), "600.00");
  // The notice drops the kept text, and the script now sees the box of 100 pixels.
  line_.NotifyChanged(false, false);
  EXPECT_EQ(text(), "200.00");
  host_.display.definitions = Twice("function main(o) return o[1].length end");
  EXPECT_EQ(text(), "100.00");
  // A script may read any property: a rename is a change too.
  host_.display.definitions = Twice("function main(o) return o[1].name end");
  EXPECT_EQ(text(), line_.DisplayName());
  ResultItem rename;
  rename.id = ResultItemId::Name;
  rename.text = "Renamed";
  // ApplyPropertyEdit counts as the change itself, so no NotifyChanged is needed here.
  ASSERT_TRUE(line_.ApplyPropertyEdit(rename));
  EXPECT_EQ(text(), "Renamed");
}

TEST_F(ScriptColumnsTest, AScriptValueInALabelTakesTheUnitOfItsKindAsTheObjectsOwnValuesDo) {
  host_.Calibrate(1'000'000, kMillimetres);
  host_.display.showUnit = true;
  host_.display.unitSpace = true;
  host_.units.angleUnit = 1;
  // The blank asked for by unitSpace goes before the unit of a length. Angle and percent signs
  // follow the number directly, and a plain number has no unit.
  EXPECT_EQ(ScriptValueSuffix(ValueKind::Length, host_.display, true), " mm");
  EXPECT_EQ(ScriptValueSuffix(ValueKind::Angle, host_.display, true), AngleSuffix(host_.display)) << "no blank";
  EXPECT_EQ(ScriptValueSuffix(ValueKind::Percent, host_.display, true), "%");
  EXPECT_EQ(ScriptValueSuffix(ValueKind::Real, host_.display, true), "");
  host_.display.showUnit = false;
  EXPECT_EQ(ScriptValueSuffix(ValueKind::Length, host_.display, true), "");
}

TEST_F(ScriptColumnsTest, AnUnfinishedObjectShowsNoValue) {
  line_.finished = false;
  ResultItems items;
  items.request = ResultItems::kValues;
  line_.AddResultItems(items, true);
  ASSERT_FALSE(items.values.empty());
  // The row stays in the list and only its value is missing.
  EXPECT_EQ(items.values.back().value, "N/A");
}

TEST_F(ScriptColumnsTest, TheLabelOptionsTickAndUntickTheScriptsTheLabelShows) {
  ResultItems items;
  items.request = ResultItems::kProperties;
  line_.AddResultItems(items, true);
  const auto found = std::ranges::find(items.properties, ResultItemId::LabelOptions, &ResultItem::id);
  ASSERT_NE(found, items.properties.end());
  // A copy of the item, which is changed and handed back as an edit.
  ResultItem options = *found;
  EXPECT_EQ(options.keys, std::vector<std::string>{kScript});

  options.keys.clear();
  EXPECT_TRUE(line_.ApplyPropertyEdit(options));
  EXPECT_TRUE(line_.luaKeys.empty());
  EXPECT_EQ(line_.ComposeLabel(), "300.00");
  // Exactly one notice also shows that setting up the line in the fixture told the host nothing.
  EXPECT_EQ(host_.notices, (std::vector<FakeHost::Notice>{{LayerCode::PropertyChanged, false}}));

  options.keys = {kScript};
  EXPECT_TRUE(line_.ApplyPropertyEdit(options));
  EXPECT_EQ(line_.luaKeys, std::vector<std::string>{kScript});
  EXPECT_EQ(line_.ComposeLabel(), "Length: 300.00\nTwice: 600.00");
  // The same choice again changes nothing and tells no one.
  EXPECT_TRUE(line_.ApplyPropertyEdit(options));
  EXPECT_EQ(host_.notices.size(), 2u);
}

TEST_F(ScriptColumnsTest, AnEmptyTextIsShownAsItIsAndOnlyAnObjectThatCannotRunItHasNoValue) {
  host_.display.definitions = Twice("function main(o, u) return '' end");
  // The empty text is a result of its own, different from the nullopt of a column without a
  // script.
  EXPECT_EQ(ScriptCellText(line_, ColumnKey::User(kTwice)), "");
  line_.finished = false;
  EXPECT_EQ(ScriptCellText(line_, ColumnKey::User(kTwice)), Tr("ids_na"));
}

TEST_F(ScriptColumnsTest, ANewObjectOfTheLayerTakesTheScriptsOfItsLabelGroup) {
  LayerSet set;
  MeasureDisplay display;
  display.definitions = Twice();
  // The display has to be set before objects are added, because an object receives its keys as it
  // joins the layer.
  set.SetDisplay(display);
  set.AddLayer();
  std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint{});
  std::unique_ptr<Mobj> rect = std::make_unique<RectMobj>(RectSubtype::Rect2, QPoint{});
  const ObjectHandle lineHandle = set.AddToCurrentLayer(line);
  const ObjectHandle rectHandle = set.AddToCurrentLayer(rect);
  EXPECT_EQ(set.Find(lineHandle)->luaKeys, std::vector<std::string>{kScript});
  // Only the line group lists a script, so the rectangle gets none.
  EXPECT_TRUE(set.Find(rectHandle)->luaKeys.empty());
}

TEST_F(ScriptColumnsTest, AScriptThatRanOutOfTimeIsNotRunAgainForTheOtherObjectsUntilTheLayerChanges) {
  LayerSet set;
  // Only the object named slow loops for ever. The others would return 1 at once, so one that
  // shows the time-out text was not run.
  ShowTimedScript(set, "function main(o,u) if o[1].name == 'slow' then while true do end end return 1 end");
  set.AddLayer();
  const auto add = [&set](const char* name) {
    std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint{});
    line->name = name;
    line->finished = true;
    return set.AddToCurrentLayer(line);
  };
  const ObjectHandle slow = add("slow");
  const std::vector<ObjectHandle> others = {add("a"), add("b"), add("c")};
  const auto cell = [&set](ObjectHandle object) { return ScriptCellText(*set.Find(object), ColumnKey::User(kTwice)); };

  const std::optional<QString> ended = cell(slow);
  ASSERT_TRUE(ended && ended->contains("longer")) << ended.value_or("none").toStdString();
  // A running script reads the clock, so an unchanged count means that the texts below came from
  // the kept result.
  const int reads = clock_.Reads();
  for (const ObjectHandle other : others) EXPECT_EQ(cell(other), ended);
  EXPECT_EQ(cell(slow), ended);
  const LayerSet copy = set;  // as an undo step or an edit takes one
  EXPECT_EQ(ScriptCellText(*copy.Find(others[0]), ColumnKey::User(kTwice)), ended);
  EXPECT_EQ(clock_.Reads(), reads) << "no script ran again";

  // Deleting the slow object changes the layer and lifts the block: the remaining lines run and
  // return 1.
  set.DeleteObject(slow);
  for (const ObjectHandle other : others) EXPECT_EQ(cell(other), "1.00");
}

TEST_F(ScriptColumnsTest, AScriptThatRanOutOfTimeIsNotRunAgainWhileItsObjectIsDraggedButOnceAfterwards) {
  LayerSet set;
  ShowTimedScript(set, "function main(o,u) while true do end end");
  set.SetImageRect({0, 0, 640, 480});
  set.AddLayer();
  std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint{});
  line->finished = true;
  const ObjectHandle handle = set.AddToCurrentLayer(line);
  Mobj& object = *set.Find(handle);
  const auto cell = [&object] { return ScriptCellText(object, ColumnKey::User(kTwice)); };
  const std::optional<QString> ended = cell();
  ASSERT_TRUE(ended && ended->contains("longer")) << ended.value_or("none").toStdString();

  // As the selection tool drags a handle of the object, or the object among a selection, with the results shown again
  // at each step.
  set.Select(handle, true, false);
  // The object is dragged in two ways: by a handle, with the object set as the one being edited,
  // and as part of a selection, with none set.
  for (const bool isAlone : {true, false}) {
    SCOPED_TRACE(isAlone ? "handle" : "selection");
    const int reads = clock_.Reads();
    set.SetEditing(isAlone ? handle : kNoObject);
    set.SetMovingSelection(true);
    for (int x = 10; x <= 30; x += 10) {
      // Both branches of the conditional must be void, so the result of MoveSelected is cast away.
      isAlone ? object.MoveHandle(2, {x, 5}, 0) : void(set.MoveSelected({x, 0}, 0));
      EXPECT_EQ(cell(), ended);
    }
    EXPECT_EQ(clock_.Reads(), reads) << "the script ran during the drag";
    // Once the drag is over the script gets another try on the moved object. It runs out again
    // with the same text, so only the clock shows the attempt. In the first pass, this new result
    // is the one the second drag has to keep.
    set.SetEditing(kNoObject);
    set.SetMovingSelection(false);
    EXPECT_EQ(cell(), ended);
    EXPECT_GT(clock_.Reads(), reads) << "the moved object is tried again";
  }
}

TEST_F(ScriptColumnsTest, AnObjectWhoseScriptRanInTimeSinceItRanOutIsMeasuredAsItIsDragged) {
  LayerSet set;
  ShowTimedScript(set, "function main(o,u) if o[1].name == 'slow' then while true do end end return o[1].length end");
  set.SetImageRect({0, 0, 640, 480});
  set.AddLayer();
  std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint{});
  line->name = "slow";
  line->finished = true;
  const ObjectHandle handle = set.AddToCurrentLayer(line);
  Mobj& object = *set.Find(handle);
  const auto cell = [&object] { return ScriptCellText(object, ColumnKey::User(kTwice)); };
  ASSERT_TRUE(cell().value_or("").contains("longer"));
  ResultItem rename;
  rename.id = ResultItemId::Name;
  rename.text = "quick";
  ASSERT_TRUE(object.ApplyPropertyEdit(rename));
  // The line still runs from (0, 0) to (0, 0), so its length is 0. What matters is that this run
  // ended in time.
  ASSERT_EQ(cell(), "0.00");

  // The run that ran out describes the object as it was before the rename, not as it is dragged from.
  set.Select(handle, true, false);
  set.SetEditing(handle);
  set.SetMovingSelection(true);
  // The handle takes the end to (30, 0), and without a calibration the length is counted in
  // pixels.
  object.MoveHandle(2, {30, 0}, 0);
  EXPECT_EQ(cell(), "30.00");
}

TEST_F(ScriptColumnsTest, ACopyInAnotherCalibrationAndItsOriginalEachRunAScriptThatRunsOutOfTimeOnce) {
  LayerSet set;
  ShowTimedScript(set, "function main(o,u) while true do end end");
  set.AddLayer();
  std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint{});
  line->finished = true;
  const ObjectHandle handle = set.AddToCurrentLayer(line);
  // Copied before the script has run, so neither set starts out with a result of the other.
  LayerSet other = set;  // as another window shows the picture
  other.SetResolution(1e6);
  const auto cell = [handle](const LayerSet& in) { return ScriptCellText(*in.Find(handle), ColumnKey::User(kTwice)); };

  const std::optional<QString> ended = cell(set);
  ASSERT_TRUE(ended && ended->contains("longer")) << ended.value_or("none").toStdString();
  const int oneRun = clock_.Reads();
  // The sets take turns, as two windows being painted would. If one kept result replaced the
  // other, the script would run five times in all instead of twice.
  for (int paint = 0; paint < 2; ++paint) {
    EXPECT_EQ(cell(other), ended);
    EXPECT_EQ(cell(set), ended);
  }
  EXPECT_EQ(clock_.Reads(), 2 * oneRun) << "one run in each calibration";
}

TEST_F(ScriptColumnsTest, AStoredObjectKeepsTheKeysOfScriptsThatExist) {
  // A key that no script in the definitions has. Writing keeps it; it is sorted out when the
  // record is read.
  line_.luaKeys.push_back("gone");
  const orvex::Bytes record = WriteMobjRecord(line_);
  const auto read = [&record](MobjHost* host) {
    orvex::ByteReader in(record);
    return CreateMobjFromRecord(in, kNewestRecordVersion, host);
  };
  EXPECT_EQ(read(&host_)->luaKeys, std::vector<std::string>{kScript});
  // This host was given no definitions to compare the keys with, so both are kept.
  FakeHost without;
  EXPECT_EQ(read(&without)->luaKeys, (std::vector<std::string>{kScript, "gone"}));
}

}  // namespace
}  // namespace skylarq

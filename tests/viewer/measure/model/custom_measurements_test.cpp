/*
 * Checks custom measurements: groups of objects drawn step by step as one type, and the scripts
 * that work out a value from such a group or from a whole layer. The fixture gives a LayerSet the
 * sample definitions and a StepClock, and the tests add finished objects straight to its current
 * layer. AddCustomMeasurement puts them into the open group until FinishCustomMeasurement closes
 * it, and only then does the label show values. Script results are kept, which the tests prove by
 * counting how often the clock is read.
 */
#include "viewer/measure/model/custom_measurements.h"

#include <gtest/gtest.h>

#include "tests/viewer/measure/model/step_clock.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/tool_defaults.h"

namespace skylarq {
namespace {

constexpr const char* kType = "5b1e4c2a-0f3d-4e6b-9a8c-7d2e1f0a3b4c";
constexpr const char* kSum = "6c2f5d3b-1a4e-4f7c-8b9d-8e3f2a1b4c5d";
constexpr const char* kRow = "7d3a6e4c-2b5f-4a8d-9cae-9f4a3b2c5d6e";
constexpr const char* kRowScript = "8e4b7f5d-3c6a-4b9e-8dbf-a05b4c3d6e7f";

// One type drawn as a line and then a rectangle, with a script for its sum, and one row with a
// script of its own. The sum script reaches the members by their place in the steps, counted from
// 1, so the line must be added before the rectangle.
std::shared_ptr<const Definitions> Sample() {
  Definitions d;
  d.customTypes = {{.id = kType,
                    .name = "LR",
                    .steps = {MeaType::Line, MeaType::Rect2},
                    .labels = {{kNameLabelKey, true}, {kSum, true}},
                    .showSubLabels = false}};
  d.rows = {{.id = kRow, .name = "Layer"}};
  d.scripts = {{.id = kSum,
                .script = "function main(o) return o[1].length + o[2].width end",
                .column = 9,
                .objectType = MeaType::MeaObj,
                .customTypeId = kType},
               {.id = kRowScript,
                .script = "function main(o) local s = '' for i = 1, #o do s = s .. o[i].type .. ' ' end return s end",
                .column = 4,
                .objectType = MeaType::None,
                .rowId = kRow}};
  return std::make_shared<const Definitions>(std::move(d));
}

class CustomMeasurementsTest : public ModelTest {
 protected:
  // The display holds a pointer to clock_, which is declared before set_ and so outlives it.
  // SetDisplay comes before any object is added, so that scripts and labels find the sample
  // definitions.
  CustomMeasurementsTest() {
    MeasureDisplay display;
    display.definitions = definitions_;
    display.scriptClock = &clock_;
    set_.SetDisplay(display);
    set_.AddLayer();
  }

  // Stands in for a drawing tool: it sets the box and marks the object as finished by hand, then
  // hands it to the layer and returns the handle it got there.
  ObjectHandle Add(std::unique_ptr<Mobj> object, QPoint from, QPoint to) {
    object->box = Box::Of(from, to);
    object->finished = true;
    return set_.AddToCurrentLayer(object);
  }
  // The line is 30 long and the rectangle 5 wide, so the sample's sum script gives 30 + 5 = 35.00
  // wherever both are members.
  ObjectHandle AddLine() { return Add(std::make_unique<RectMobj>(RectSubtype::Line), {0, 0}, {30, 0}); }
  ObjectHandle AddRect() { return Add(std::make_unique<RectMobj>(RectSubtype::Rect2), {0, 0}, {5, 8}); }
  Layer& layer() { return *set_.CurrentLayer(); }
  const CustomMeaType& type() { return definitions_->customTypes[0]; }

  std::shared_ptr<const Definitions> definitions_ = Sample();
  /// What the scripts are timed by: one that never ends takes a few reads of it.
  StepClock clock_{kScriptTimeLimit / 4};
  LayerSet set_;
};

TEST_F(CustomMeasurementsTest, EachFinishedDrawingIsAGroupOfItsOwn) {
  // Set before the drawings begin, because the groups are expected to carry this colour.
  kLabelColour.Set(0x00c000);
  for (int drawing = 0; drawing < 2; ++drawing) {
    // The first object opens a group and the second joins it. The group stays open after its last
    // step until it is finished explicitly.
    ASSERT_TRUE(layer().AddCustomMeasurement(AddLine(), type()));
    ASSERT_TRUE(layer().AddCustomMeasurement(AddRect(), type()));
    EXPECT_NE(layer().OpenCustomMeasurement(), nullptr);
    EXPECT_TRUE(layer().FinishCustomMeasurement());
  }
  ASSERT_EQ(layer().Groups().size(), 2u);
  const ObjectGroup& group = layer().Groups()[1];
  EXPECT_EQ(group.typeName, kType);
  EXPECT_EQ(group.members.size(), 2u);
  EXPECT_FALSE(group.memberLabels);
  EXPECT_EQ(group.labelKeys, (std::vector<std::string>{kNameLabelKey, kSum}));
  EXPECT_EQ(group.textColour, 0x00c000u) << "the label colour the user chose";
  EXPECT_EQ(layer().OpenCustomMeasurement(), nullptr);
  // With no drawing open there is nothing to finish, and the call says so by returning false.
  EXPECT_FALSE(layer().FinishCustomMeasurement());

  // A half-done drawing of a type that went does not take the members of another.
  CustomMeaType other = type();
  // The steps are the same and only the id differs, so the id alone tells the two drawings apart.
  other.id = "another";
  ASSERT_TRUE(layer().AddCustomMeasurement(AddLine(), other));
  ASSERT_TRUE(layer().AddCustomMeasurement(AddLine(), type()));
  // Two finished groups and the new open one: the group begun for the other type is gone. The
  // objects number two for each finished drawing and one for each begun one, 2 * 2 + 1 + 1 = 6.
  ASSERT_EQ(layer().Groups().size(), 3u);
  EXPECT_EQ(layer().OpenCustomMeasurement()->typeName, kType);
  EXPECT_EQ(layer().OpenCustomMeasurement()->members.size(), 1u);
  EXPECT_EQ(layer().Count(), 6) << "its object stays";
}

TEST_F(CustomMeasurementsTest, DiscardingRemovesTheOpenDrawingAndNothingElse) {
  layer().AddCustomMeasurement(AddLine(), type());
  layer().AddCustomMeasurement(AddRect(), type());
  layer().FinishCustomMeasurement();
  const ObjectHandle plain = AddLine();
  const ObjectHandle first = AddLine();
  layer().AddCustomMeasurement(first, type());
  // Selects a member of the open drawing, then adds a plain line to the selection, so that the
  // discard has to drop one handle and keep the other.
  set_.Select(first, false);
  set_.Select(plain, false, true);
  const ObjectHandle held = AddRect();  // still being drawn by its tool
  set_.SetEditing(held);
  layer().AddCustomMeasurement(held, type());

  // The two removed are the selected member and the rectangle still being edited. The finished
  // drawing's two objects and the plain line remain, which makes three.
  EXPECT_EQ(set_.DiscardOpenCustomMeasurement(), 2);
  EXPECT_EQ(layer().Count(), 3);
  EXPECT_EQ(layer().Groups().size(), 1u);
  EXPECT_EQ(set_.Selection(), std::vector{plain});
  // The edited object was removed with its drawing, so the set must forget its handle; otherwise
  // the abort that follows would act on an object that no longer exists.
  EXPECT_EQ(set_.Editing(), kNoObject);
  EXPECT_FALSE(set_.AbortCreatingObject());
  EXPECT_EQ(set_.DiscardOpenCustomMeasurement(), 0);
}

TEST_F(CustomMeasurementsTest, AGroupFindsItsTypeByIdElseByNameAndKeepsKeysItCanShow) {
  // Two of the four keys cannot be shown: "deleted" names no script, and kRowScript belongs to a
  // row and not to this type.
  ObjectGroup group{.typeName = kType, .labelKeys = {kNameLabelKey, kSum, "deleted", kRowScript}};
  EXPECT_EQ(CustomTypeOfGroup(group, *definitions_), &type());
  EXPECT_EQ(KnownGroupKeys(group, *definitions_), (std::vector<std::string>{kNameLabelKey, kSum}));
  group.typeName = "LR";
  EXPECT_EQ(CustomTypeOfGroup(group, *definitions_), &type());
  group.typeName = "other";
  EXPECT_EQ(CustomTypeOfGroup(group, *definitions_), nullptr);
  // Once the type is not found, its sum script goes too, and the name is the one key left.
  EXPECT_EQ(KnownGroupKeys(group, *definitions_), std::vector<std::string>{kNameLabelKey});
}

TEST_F(CustomMeasurementsTest, TheRowsOfAGroupOfAnOlderPictureAreThoseOfTheTypeItNames) {
  // The first group holds its type's id, the second its name, as pictures of older versions do.
  ASSERT_TRUE(layer().AddGroup({.typeName = kType, .finished = true, .members = {AddLine(), AddRect()}}));
  ASSERT_TRUE(layer().AddGroup({.typeName = "LR", .finished = true, .members = {AddLine(), AddRect()}}));
  for (const int group : {0, 1}) {
    // The groups were added without label keys, so the value row has to come from the type. The
    // option row gives the type's id as its key even for the group that holds only the name.
    ResultItems items;
    AddGroupResultItems(layer(), group, items);
    const auto options = std::ranges::find(items.properties, ResultItemId::LabelOptions, &ResultItem::id);
    ASSERT_NE(options, items.properties.end()) << group;
    EXPECT_EQ(options->key, kType) << group;
    ASSERT_EQ(items.values.size(), 1u) << group;
    EXPECT_EQ(items.values[0].value, "35.00") << group;
  }
}

TEST_F(CustomMeasurementsTest, AGroupsLabelShowsItsNameAndItsScript) {
  layer().AddCustomMeasurement(AddLine(), type());
  layer().AddCustomMeasurement(AddRect(), type());
  EXPECT_EQ(GroupLabelText(layer(), layer().Groups()[0]), "LR1");  // not finished: no values yet
  layer().FinishCustomMeasurement();
  EXPECT_EQ(GroupLabelText(layer(), layer().Groups()[0]), "LR1=35.00");
  // The rectangle of a group's label is worked out here, from the metrics of the font it is drawn
  // in.
  set_.LayoutLabels(QFontMetricsF(QFont()));
  EXPECT_FALSE(layer().Groups()[0].labelRect.isEmpty());

  // The name is taken as typed, marks that look like placeholders included.
  Definitions renamed = *definitions_;
  renamed.customTypes[0].name = "LR%1 %2";
  MeasureDisplay display = set_.Display();
  display.definitions = std::make_shared<const Definitions>(std::move(renamed));
  set_.SetDisplay(display);
  // The name "LR%1 %2" is followed directly by the number 1, which gives "LR%1 %21". Had the name
  // itself been used as a pattern, the number would have replaced its %1.
  EXPECT_EQ(GroupLabelText(layer(), layer().Groups()[0]), "LR%1 %21=35.00");
}

TEST_F(CustomMeasurementsTest, ARowScriptSeesEveryMeasuredObjectOfTheLayer) {
  for (const MeaType type : {MeaType::Rect3, MeaType::Poly2}) {
    std::unique_ptr<PolyMobj> shape = PolyMobj::ForType(type, {0, 0});
    // The points are set by hand, so the bounds must be brought up to date from them before the
    // layer takes the shape.
    shape->points = {{0, 0}, {10, 0}, {10, 5}};
    shape->UpdateBounds();
    shape->finished = true;
    // AddToCurrentLayer takes a pointer to the base type by reference, so the shape moves into one
    // first.
    std::unique_ptr<Mobj> object = std::move(shape);
    set_.AddToCurrentLayer(object);
  }
  Add(std::make_unique<RectMobj>(RectSubtype::Arrow), {0, 0}, {9, 9});
  // The arrow is the third object on the layer but has no measured value, so the script does not
  // see it.
  EXPECT_EQ(LayerScriptText(layer(), definitions_->scripts[1]), "rect3 poly2 ");
  EXPECT_EQ(RowCellText(layer(), kRow, 4), "rect3 poly2 ") << "the row's cell in the area column";
  // A cell without a script for its row and column gives nullopt, which differs from a script that
  // returns an empty text.
  EXPECT_EQ(RowCellText(layer(), kRow, 9), std::nullopt);
  EXPECT_EQ(RowCellText(layer(), "another row", 4), std::nullopt);
}

/// A script over a group: the sum of its values, and what the first member is told of its group.
ScriptDefinition GroupScript(const std::string& body) {
  // Each script made here has the same id and target whatever its body, so a test that uses it
  // works with a single body.
  return {.id = "9f5c8a6e-4d7b-4cae-8ec0-b16c5d4e7f80",
          .script = "function main(o) " + body + " end",
          .column = 9,
          .objectType = MeaType::MeaObj,
          .customTypeId = kType};
}

TEST_F(CustomMeasurementsTest, ScriptsAreToldTheRowOfTheirCustomMeasurement) {
  const ObjectHandle alone = AddLine();
  for (int drawing = 0; drawing < 2; ++drawing) {
    layer().AddCustomMeasurement(AddLine(), type());
    layer().AddCustomMeasurement(AddRect(), type());
    layer().FinishCustomMeasurement();
  }
  // Packs both members' row numbers into one value, so that a single text shows whether they
  // agree.
  const ScriptDefinition told = GroupScript("return o[1].group + o[2].group / 100");
  // Rows: the lone line, then each drawing's members and its own row.
  kShowGroupMembers.Set(true);
  // Counted from 0, the lone line is row 0, the first drawing takes 1 and 2 with its own row 3,
  // and the second takes 4 and 5 with its own row 6. Both members are told 6, and 6 + 6 / 100 =
  // 6.06.
  EXPECT_EQ(GroupScriptText(layer(), layer().Groups()[1], told), "6.06");
  kShowGroupMembers.Set(false);
  // Without member rows the line is row 0 and the drawings are rows 1 and 2, so the same script
  // gives 2 + 2 / 100 = 2.02.
  EXPECT_EQ(GroupScriptText(layer(), layer().Groups()[1], told), "2.02") << "the drawings stand for their members";
  EXPECT_EQ(GroupNumberOf(*layer().Find(layer().Groups()[0].members[0])), 1);
  EXPECT_EQ(GroupNumberOf(*layer().Find(alone)), std::nullopt);
  // A script for single lines also gets its object as o[1]. Comparing with nil yields a boolean,
  // which is shown as the translated word for true.
  const ScriptDefinition loneLine{.id = "a06d9b7f-5e8c-4dbf-9fd1-c27d6e5f8091",
                                  .script = "function main(o) return o[1].group == nil end",
                                  .column = 9,
                                  .objectType = MeaType::Line};
  EXPECT_EQ(layer().Find(alone)->ScriptText(loneLine), Tr("ids_true")) << "an object in no drawing has no group";
}

TEST_F(CustomMeasurementsTest, AGroupScriptThatRanOutOfTimeIsNotRunAgainForTheOtherGroups) {
  for (int drawing = 0; drawing < 3; ++drawing) {
    layer().AddCustomMeasurement(AddLine(), type());
    layer().AddCustomMeasurement(AddRect(), type());
    layer().FinishCustomMeasurement();
  }
  const ScriptDefinition endless = GroupScript("while true do end");
  const QString ended = GroupScriptText(layer(), layer().Groups()[0], endless);
  EXPECT_TRUE(ended.contains("longer")) << ended.toStdString();
  // The count is taken after the first run ended. The loop goes over all three groups, the first
  // included, and each has to give the same message without another read of the clock.
  const int reads = clock_.Reads();
  for (const ObjectGroup& group : layer().Groups()) EXPECT_EQ(GroupScriptText(layer(), group, endless), ended);
  EXPECT_EQ(clock_.Reads(), reads) << "no script ran again";
}

TEST_F(CustomMeasurementsTest, GroupAndLayerResultsAreKeptUntilAMemberOrTheUnitsChange) {
  layer().AddCustomMeasurement(AddLine(), type());
  const ObjectHandle rect = AddRect();
  layer().AddCustomMeasurement(rect, type());
  layer().FinishCustomMeasurement();
  const ScriptDefinition sum = GroupScript("return o[1].length + o[2].width");
  EXPECT_EQ(GroupScriptText(layer(), layer().Groups()[0], sum), "35.00");
  const int reads = clock_.Reads();
  // A run must read the clock at least once, or the equal counts further down would prove nothing.
  ASSERT_GT(reads, 0);
  for (int call = 0; call < 20; ++call) EXPECT_EQ(GroupScriptText(layer(), layer().Groups()[0], sum), "35.00");
  EXPECT_EQ(clock_.Reads(), reads) << "twenty calls, one run";

  Mobj& member = *layer().Find(rect);
  member.box = Box::Of({0, 0}, {7, 8});
  // The box was changed behind the layer's back. This notice is what makes the kept sum go stale,
  // and the next call gives 30 + 7 = 37.00.
  member.NotifyChanged(false, false);
  EXPECT_EQ(GroupScriptText(layer(), layer().Groups()[0], sum), "37.00") << "a member changed";
  MeasureDisplay display = layer().Display();
  display.decimals = 1;
  set_.SetDisplay(display);
  EXPECT_EQ(GroupScriptText(layer(), layer().Groups()[0], sum), "37.0") << "the decimals changed";

  // Has the id and the target of the sample's row script but another body. It counts the objects
  // of the layer, so the group adds nothing of its own: first the line and the rectangle, then one
  // line more.
  const ScriptDefinition count{.id = kRowScript,
                               .script = "function main(o) return #o end",
                               .column = 4,
                               .objectType = MeaType::None,
                               .rowId = kRow};
  EXPECT_EQ(LayerScriptText(layer(), count), "2.0");
  AddLine();
  EXPECT_EQ(LayerScriptText(layer(), count), "3.0") << "an object came";
}

}  // namespace
}  // namespace skylarq

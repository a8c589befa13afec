/*
 * Checks the way from a saved column preset to a column layout and back. LayoutOfPreset turns the
 * items into the order, width and visibility arrays of a layout or gives nothing, and
 * PresetOfLayout makes items of such arrays again. Both take the Definitions, because a user
 * column is stored by its id and counts only while a column type with that id exists.
 */
#include "viewer/measure/model/column_presets.h"

#include "tests/viewer/support/model/model_test.h"

namespace skylarq {
namespace {

class ColumnPresetsTest : public ModelTest {};

// Holds one item for each rule: a width over the limit, a hidden column, and user columns that do
// and do not exist in the test's definitions.
const ColumnPreset kShort{.name = "Short",
                          .items = {{.column = 0, .width = 40, .visible = 1},
                                    {.column = 1, .width = 2000, .visible = 1},
                                    {.column = 5, .width = 80, .visible = 0},
                                    {.column = kPresetUserColumn, .width = 96, .visible = 1, .columnId = "gone"},
                                    {.column = kPresetUserColumn, .width = 70, .visible = 1, .columnId = "b"}}};

TEST_F(ColumnPresetsTest, APresetGivesALayoutOfTheColumnsThatStillExist) {
  const Definitions definitions{.columns = {{.id = "a", .name = "A"}, {.id = "b", .name = "B"}}};
  const std::optional<ColumnLayout> layout = LayoutOfPreset(kShort, definitions);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->order[2], 5u);
  EXPECT_FALSE(layout->visible[2]);
  // The preset asks for 2000, which is cut to 512.
  EXPECT_EQ(layout->width[1], 512);
  EXPECT_EQ(layout->order[3], ColumnKey::User("b")) << "a user column whose type is gone is left out";
  EXPECT_EQ(layout->order[4], ColumnKey::User("a")) << "one the preset does not name follows";
  EXPECT_FALSE(layout->visible[4]);
  EXPECT_EQ(layout->width[4], 96) << "at the standard width";
  EXPECT_TRUE(ValidateColumnLayout(*layout, std::vector<std::string>{"a", "b"}));

  // Builds a preset of built-in columns alone and lays it out with empty definitions, so only the
  // ids and their order decide the result.
  const auto refused = [](const std::vector<int32_t>& ids) {
    ColumnPreset preset{.name = "x"};
    for (const int32_t id : ids) preset.items.push_back({.column = id, .width = 50, .visible = 1});
    return !LayoutOfPreset(preset, {});
  };
  // Columns 0 and 1 must lead in that order, no column may come twice, and leaving out column 1 is
  // refused as well.
  EXPECT_TRUE(refused({1, 0, 5}));
  EXPECT_TRUE(refused({0, 1, 5, 5}));
  EXPECT_TRUE(refused({0}));
  EXPECT_FALSE(refused({0, 1, 60, 5})) << "a column of a later version is left out";

  // As many different columns as the list holds, then one more, named by the preset or following it hidden.
  Definitions crowded;
  ColumnPreset full{.name = "x",
                    .items = {{.column = 0, .width = 50, .visible = 1}, {.column = 1, .width = 50, .visible = 1}}};
  // Starts from two items, so the ids run from "u2" upwards, and each gets a column type so that
  // none is left out.
  while (std::ssize(full.items) < kColumnPositions) {
    const std::string id = "u" + std::to_string(full.items.size());
    crowded.columns.push_back({.id = id});
    full.items.push_back({.column = kPresetUserColumn, .width = 50, .visible = 1, .columnId = id});
  }
  EXPECT_TRUE(LayoutOfPreset(full, crowded)) << "the list full";
  // A column type that the preset does not name still needs a position of its own, since it would
  // follow hidden.
  crowded.columns.push_back({.id = "more"});
  EXPECT_FALSE(LayoutOfPreset(full, crowded)) << "a hidden user column past the end";
  full.items.push_back({.column = kPresetUserColumn, .width = 50, .visible = 1, .columnId = "more"});
  EXPECT_FALSE(LayoutOfPreset(full, crowded)) << "a named column past the end";
}

TEST_F(ColumnPresetsTest, ALayoutIsKeptWithTheIdsOfItsUserColumns) {
  const Definitions definitions{.columns = {{.id = "a", .name = "A"}}};
  ColumnLayout layout = BuiltInColumnLayout();
  layout.order[kBuiltInColumns] = ColumnKey::User("a");
  layout.width[3] = 2000;
  const ColumnPreset saved = PresetOfLayout("  Wide  ", layout, definitions);
  EXPECT_EQ(saved.name, "Wide");
  // Only the positions in use become items: the built-in columns and the one user column after
  // them.
  ASSERT_EQ(saved.items.size(), size_t{kBuiltInColumns + 1});
  EXPECT_EQ(saved.items[3].width, 512);
  EXPECT_EQ(saved.items.back().columnId, "a");
  EXPECT_EQ(LayoutOfPreset(saved, definitions)->order, layout.order);
}

}  // namespace
}  // namespace skylarq

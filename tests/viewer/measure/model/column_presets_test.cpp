#include "viewer/measure/model/column_presets.h"

#include "tests/viewer/support/model/model_test.h"

namespace skylarq {
namespace {

class ColumnPresetsTest : public ModelTest {};

/// A presets file of the given JSON.
QByteArray File(const QByteArray& json) { return QByteArray::fromHex("f9c9e360e3311846bf438d6562f2f2d6") + json; }

const ColumnPreset kShort{.name = "Short",
                          .columns = {{.column = 0, .width = 40, .visible = 1},
                                      {.column = 1, .width = 120, .visible = 1},
                                      {.column = 5, .width = 80, .visible = 0},
                                      {.column = 128, .width = 96, .visible = 1, .guid = "a1"}}};

TEST_F(ColumnPresetsTest, AFileReadsBackAsItWasWrittenAndSurvivesARestart) {
  const QByteArray file = WriteColumnPresets({kShort});
  EXPECT_TRUE(file.startsWith(File({})));
  EXPECT_TRUE(file.contains("\n    {")) << "indented by four";
  EXPECT_FALSE(file.endsWith('\n'));
  EXPECT_EQ(ReadColumnPresets(file), std::vector{kShort});

  ASSERT_TRUE(SaveColumnPresets({kShort}));
  ReloadSettings();
  EXPECT_EQ(LoadColumnPresets(), std::vector{kShort});
  ASSERT_TRUE(SaveColumnPresets({}));
  EXPECT_TRUE(LoadColumnPresets().empty()) << "no presets, no file";
}

TEST_F(ColumnPresetsTest, OneBadPresetMakesTheWholeFileCountForNothing) {
  const QByteArray good = R"({"name": "A", "vec": [{"mtype": 0, "width": 20, "visible": true, "guid": ""}]})";
  const struct {
    QByteArray file;
    std::optional<size_t> presets;
  } kCases[] = {
      {File("[" + good + "]"), 1},
      {File("[" + good + "]") + QByteArray("\0garbage", 8), 1},
      {File("[" + good + R"(, {"name": "B", "vec": [{"mtype": 0, "width": "20", "visible": 1, "guid": ""}]}])"),
       std::nullopt},
      {File("[" + good + R"(, {"name": "B"}])"), std::nullopt},
      {File("[" + good + "] []"), std::nullopt},
      {File(good), std::nullopt},
      {QByteArray(16, '\0') + "[" + good + "]", std::nullopt},
      {File(R"([{"name": "", "vec": [{"mtype": 0, "width": 20, "visible": 1, "guid": ""}]},
                {"name": "N", "vec": [{"mtype": 0, "width": -1, "visible": 1, "guid": ""}]}])"),
       0},
  };
  for (const auto& [file, presets] : kCases) {
    const auto read = ReadColumnPresets(file);
    EXPECT_EQ(read ? std::optional(read->size()) : std::nullopt, presets) << file.toStdString();
  }
  EXPECT_EQ(ReadColumnPresets(kCases[0].file)->front().columns.front().visible, 1) << "true reads as 1";
}

TEST_F(ColumnPresetsTest, APresetGivesALayoutOnlyWhenItStartsWithTheRowNumberAndTheName) {
  const std::optional<ColumnLayout> layout = LayoutOfPreset(kShort);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->order[2], 5u);
  EXPECT_EQ(layout->order[3], 0u) << "a user column whose type is unknown is left out";
  EXPECT_FALSE(layout->visible[2]);
  EXPECT_EQ(layout->width[1], 120);

  const auto refused = [](std::vector<int32_t> ids) {
    ColumnPreset preset{.name = "x"};
    for (const int32_t id : ids) preset.columns.push_back({.column = id, .width = 50, .visible = 1});
    return !LayoutOfPreset(preset);
  };
  EXPECT_TRUE(refused({1, 0, 5}));
  EXPECT_TRUE(refused({0, 1, 5, 5}));
  EXPECT_TRUE(refused({0}));
  EXPECT_FALSE(refused({0, 1, 60, 5})) << "a column of a later version is left out";

  ColumnLayout built = BuiltInColumnLayout();
  built.width[3] = 2000;
  const ColumnPreset saved = PresetOfLayout("  Wide  ", built);
  EXPECT_EQ(saved.name, "Wide");
  EXPECT_EQ(saved.columns.size(), size_t{kBuiltInColumns});
  EXPECT_EQ(saved.columns[3].width, 512);
  EXPECT_EQ(LayoutOfPreset(saved)->order, built.order);
}

}  // namespace
}  // namespace skylarq

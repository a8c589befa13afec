/*
 * Checks how the level page turns typed levels, dropped lines and mode choices into writes of a
 * level range. The fake port stores what is written and hands it back on the next read, so each
 * test sees the page and the camera agree or differ. Levels have four entries: red, green, blue
 * and grey, in that order, while the channel list starts with blue.
 */
#include "pages/level_page.h"

#include <gtest/gtest.h>

#include <vector>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

class FakeLevels final : public LevelPort {
 public:
  bool IsOpen() const override { return true; }
  bool HasModes() const override { return modes; }
  bool IsMono() override { return mono; }
  std::optional<bool> Grey() override { return mono; }
  std::optional<LevelRange> Read() override { return range; }
  std::optional<LevelMode> Mode() override { return mode; }
  void Write(LevelMode written, const LevelRange& values) override {
    writes.push_back(written);
    // Only these two modes carry levels to keep; for the others the range stays as it was.
    if (written == LevelMode::Manual || written == LevelMode::Off) range = values;
    // A camera without modes never changes its mode, whatever is written.
    if (modes) mode = written;
  }
  // Four different values let a test tell which entry the page shows.
  void Auto() override { range.low = {10, 20, 30, 40}; }

  bool modes = true;
  bool mono = false;
  LevelRange range;
  LevelMode mode = LevelMode::Manual;
  std::vector<LevelMode> writes;
};

TEST(LevelPage, EachColourEditsTheEntryThePipelineAppliesToIt) {
  FakeLevels camera;
  LevelPage page(camera);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.ChannelItems(), (std::vector<std::string>{"Blue", "Green", "Red", "RGB"}));
  page.SelectChannel(0);
  page.EnterLevel(true, "40");
  page.SelectChannel(2);
  page.EnterLevel(false, "200");
  // Item 0, Blue, edits entry 2, and item 2, Red, edits entry 0. Using the item number as the
  // index would swap the two colours.
  EXPECT_EQ(camera.range.low, (Levels{0, 0, 40, 0}));
  EXPECT_EQ(camera.range.high, (Levels{200, 255, 255, 255}));
  page.SelectChannel(0);
  EXPECT_EQ(page.Shown(), (std::pair{40u, 255u}));
}

TEST(LevelPage, TypedLevelsAreLimitedAndKeptInOrder) {
  FakeLevels camera;
  camera.range.high = {100, 100, 100, 255};
  LevelPage page(camera);
  page.OnEvent(kOpened);
  page.SelectChannel(1);
  page.EnterLevel(true, "300");
  // 300 is first limited to 255. That lies above the high level of 100, so the two change places:
  // low 100, high 255.
  EXPECT_EQ(camera.range.low[1], 100);
  EXPECT_EQ(camera.range.high[1], 255);
  page.EnterLevel(true, "x1");
  // Text that is not a number writes nothing, so the count stays at the one write for "300".
  EXPECT_EQ(camera.writes.size(), 1u);

  page.SelectChannel(3);  // RGB: the three colours together
  // The lows are 0, 100, 0 and the highs 100, 255, 100; the shown pair spans them, from the lowest
  // low to the highest high.
  EXPECT_EQ(page.Shown(), (std::pair{0u, 255u}));
  page.EnterLevel(true, "7");
  EXPECT_EQ(camera.range.low, (Levels{7, 7, 7, 0}));
  // Editing one end writes the shown pair to all three colours, so the highs of 100 become 255.
  // The grey entry is left alone.
  EXPECT_EQ(camera.range.high, (Levels{255, 255, 255, 255}));
}

TEST(LevelPage, ALineDroppedOnTheOtherWidensByOne) {
  FakeLevels camera;
  camera.range.high = {255, 90, 255, 255};
  LevelPage page(camera);
  page.OnEvent(kOpened);
  page.SelectChannel(1);
  page.DropLine(true, 90);
  // Both lines would stand at 90, so each moves away by one and they can still be grabbed
  // separately.
  EXPECT_EQ(camera.range.low[1], 89);
  EXPECT_EQ(camera.range.high[1], 91);
  camera.range.high[1] = 0;
  camera.range.low[1] = 0;
  page.DropLine(true, 0);
  // The low line cannot go below 0, so only the high one moves. The range was changed without an
  // event, so the page must read it from the camera: the earlier high of 91 would have stayed.
  EXPECT_EQ(camera.range.low[1], 0);
  EXPECT_EQ(camera.range.high[1], 1);
}

TEST(LevelPage, DisableSendsTheFullRangeButKeepsTheOneStored) {
  FakeLevels camera;
  camera.range.low = {5, 6, 7, 8};
  LevelPage page(camera);
  page.OnEvent(kOpened);
  page.SelectMode(LevelModeItem::Disable);
  EXPECT_EQ(camera.mode, LevelMode::Off);
  EXPECT_EQ(camera.range, LevelRange{});
  EXPECT_FALSE(page.LevelsEnabled());
  page.SelectMode(LevelModeItem::Manual);
  // The page kept its own copy of the range, because the camera now holds the full one.
  EXPECT_EQ(camera.range.low, (Levels{5, 6, 7, 8}));
  page.SelectMode(LevelModeItem::Once);
  // In this mode the levels stay locked until the camera reports its new range.
  EXPECT_FALSE(page.LevelsEnabled());
  page.OnEvent(kLevelRangeChanged);
  EXPECT_TRUE(page.LevelsEnabled());
}

TEST(LevelPage, AMonoCameraShowsOnlyGreyAndACameraWithoutModesSetsOnceAtOnce) {
  FakeLevels camera;
  camera.mono = true;
  camera.modes = false;
  LevelPage page(camera);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.ChannelItems(), std::vector<std::string>{"Gray"});
  EXPECT_EQ(page.ModeItems().size(), 3u);
  EXPECT_TRUE(page.ChannelSuitsImage());
  page.SelectMode(LevelModeItem::Once);
  EXPECT_EQ(page.Range().low, (Levels{10, 20, 30, 40}));
  // A mono camera shows the grey entry, the fourth, which Auto set to 40.
  EXPECT_EQ(page.Shown().first, 40u);
  // Without modes the result is there at once, so no event is needed to unlock the levels.
  EXPECT_TRUE(page.LevelsEnabled());
}

}  // namespace
}  // namespace orvex::pages

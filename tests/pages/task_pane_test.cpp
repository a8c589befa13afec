/*
 * Checks the geometry of a pane of stacked pages, each a header with a body below it when
 * expanded. The constructor takes the header height, and every expected offset is a sum of header
 * and page heights less the scroll position. Clicks, resizing and absent pages change the total
 * height, which decides whether the pane scrolls and how far.
 */
#include "pages/task_pane.h"

#include <gtest/gtest.h>

namespace orvex::pages {
namespace {

TEST(TaskPane, ExpandingPastTheClientShowsTheScrollBarAndCollapsingHidesIt) {
  TaskPane pane(20);
  pane.Append("Camera", "IDD_CAMERA", 100, false);
  pane.Append("Exposure", "IDD_EXPOSURE", 200, false);
  pane.Append("Flip", "IDD_FLIP", 50, true);
  // The first page opens although it was appended with false.
  EXPECT_TRUE(pane.Items()[0].expanded);
  EXPECT_FALSE(pane.Resize(300));  // 120 + 20 + 70 fits
  EXPECT_EQ(pane.Position(), 0);
  // Exposure's header spans 120 to 140. Opening it makes the total 120 + 220 + 70 = 410, so the
  // bottom position in a client of 300 is 110.
  ASSERT_EQ(pane.ClickHeader(125), 1u);
  EXPECT_TRUE(pane.ScrollBarShown());
  EXPECT_TRUE(pane.Scroll(static_cast<int>(ScrollCode::Bottom), 0));
  EXPECT_EQ(pane.Position(), pane.Total() - 300);
  EXPECT_FALSE(pane.Scroll(static_cast<int>(ScrollCode::PageDown), 0));
  const auto places = pane.Layout();
  EXPECT_EQ(places[1].pageTop, 140 - pane.Position());
  EXPECT_FALSE(pane.ClickHeader(-1000));
  // The header now stands at 120 - 110 = 10. Collapsing it brings the total back to 210, which
  // fits, so the position must return to 0.
  ASSERT_EQ(pane.ClickHeader(places[1].headerTop), 1u);
  EXPECT_FALSE(pane.ScrollBarShown());
  EXPECT_EQ(pane.Position(), 0);
  EXPECT_FALSE(pane.Scroll(static_cast<int>(ScrollCode::PageUp), 0));
}

TEST(TaskPane, AbsentPagesLeaveTheListAndKeepTheirRememberedState) {
  TaskPane pane(20);
  pane.Append("Camera", "IDD_CAMERA", 100, false);
  pane.Append("Cooling", "IDD_COOL", 80, true);
  pane.Append("Flip", "IDD_FLIP", 50, false);
  EXPECT_FALSE(pane.SetPresent("IDD_NONE", false));
  EXPECT_TRUE(pane.SetPresent("IDD_COOL", false));
  EXPECT_FALSE(pane.SetPresent("IDD_COOL", false));
  EXPECT_EQ(pane.Total(), 120 + 20);
  EXPECT_EQ(pane.Layout().size(), 2u);
  // Neither the first page nor the absent one is listed.
  EXPECT_EQ(pane.Remembered(), (std::vector<std::pair<std::string, bool>>{{"IDD_FLIP", false}}));
}

TEST(TaskPane, TheWheelScrollsByHeaders) {
  TaskPane pane(10);
  pane.Append("Camera", "IDD_CAMERA", 500, false);
  pane.Resize(100);
  EXPECT_TRUE(pane.Scroll(0, -3));
  EXPECT_EQ(pane.Position(), 30);
  EXPECT_TRUE(pane.Scroll(0, 1));
  EXPECT_EQ(pane.Position(), 20);
  EXPECT_TRUE(pane.Scroll(static_cast<int>(ScrollCode::ThumbTrack), 0, 77));
  EXPECT_EQ(pane.Position(), 77);
  EXPECT_FALSE(pane.Scroll(4, 0));  // the final thumb position changes nothing
}

}  // namespace
}  // namespace orvex::pages

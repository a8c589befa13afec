/*
 * Checks the integer geometry behind the preview: finding the handle of a rectangle under the
 * pointer, moving, resizing and mirroring it within the image, and working out scroll bars and
 * scroll positions. The functions take their whole state as arguments, and those that drag a
 * rectangle change it in place and report the outcome. Each table row is therefore a complete case
 * that can be followed by hand.
 */
#include "pages/preview_geometry.h"

#include <gtest/gtest.h>

namespace orvex::pages {
namespace {

TEST(PreviewGeometry, FindsTheHandleUnderThePointerAtTheZoomOfThePreview) {
  // 100..300 x 50..150 in the image, shown at half size from (10, 20): 60..160 x 45..95 in the window.
  const OverlayRect rect{100, 50, 300, 150};
  // The zoom is 50 / 100 with the image origin at (10, 20), so the left edge is 100 * 50 / 100 +
  // 10 = 60.
  const PreviewScale scale{50, 100, 10, 20};
  const struct {
    int x, y, handle;
  } cases[] = {
      {60, 45, kTopLeft},      {63, 48, kTopLeft},       {64, 48, kInside},     {57, 42, kTopLeft},
      {56, 45, kOutside},      {110, 45, kTopMiddle},    {160, 45, kTopRight},  {160, 70, kRightMiddle},
      {160, 95, kBottomRight}, {110, 95, kBottomMiddle}, {60, 95, kBottomLeft}, {60, 70, kLeftMiddle},
      {100, 80, kInside},      {170, 80, kOutside},
  };
  // The reach of 3 is measured in window pixels and includes its end: (63, 48) still takes the
  // corner at (60, 45), while (64, 48) is inside and (56, 45) outside.
  for (const auto& [x, y, handle] : cases) EXPECT_EQ(HitTest(rect, scale, 3, x, y), handle) << x << ", " << y;
}

TEST(PreviewGeometry, MovesARectangleNoFurtherThanTheImageEdge) {
  OverlayRect rect{10, 10, 60, 40};
  EXPECT_TRUE(ClampMove(-30, 5, rect, 100, 50));
  // The left edge has room for 10 of the 30 pixels, and the size stays 50 x 30. The axes are
  // limited separately, so y still moves by 5.
  EXPECT_EQ(rect, (OverlayRect{0, 15, 50, 45}));
  EXPECT_TRUE(ClampMove(100, 100, rect, 100, 50));
  EXPECT_EQ(rect, (OverlayRect{50, 20, 100, 50}));
  // The rectangle already touches the right and bottom edges, so nothing moves and the result is
  // false.
  EXPECT_FALSE(ClampMove(5, 5, rect, 100, 50));
}

TEST(PreviewGeometry, ResizingPastTheOppositeCornerGoesOnFromThatCorner) {
  const struct {
    int handle;
    double dx, dy;
    OverlayRect expected;
    // The handle that the drag must go on with, since the one first pressed may now be on the
    // other side.
    int continued;
  } cases[] = {
      {kTopLeft, 70, 50, {60, 40, 80, 50}, kBottomRight},    {kTopLeft, 5, 5, {15, 15, 60, 40}, kTopLeft},
      {kTopMiddle, 99, 40, {10, 40, 60, 50}, kBottomMiddle}, {kRightMiddle, -60, 0, {0, 10, 10, 40}, kLeftMiddle},
      {kBottomLeft, 60, 0, {60, 10, 70, 40}, kBottomRight},  {kBottomRight, 100, 100, {10, 10, 100, 50}, kBottomRight},
  };
  for (const auto& [handle, dx, dy, expected, continued] : cases) {
    OverlayRect rect{10, 10, 60, 40};
    // In the first case the left edge goes to 10 + 70 = 80, past the right edge at 60, and the top
    // to 60, limited to 50. The edges are put in order as 60..80 and 40..50, and the pointer now
    // holds the bottom right. A middle handle ignores the other axis, such as the 99 in the third
    // case.
    EXPECT_EQ(ResizeRect(dx, dy, handle, rect, 100, 50), continued) << handle;
    EXPECT_EQ(rect, expected) << handle;
  }
}

TEST(PreviewGeometry, MirrorsRectanglesBothWays) {
  const OverlayRect rect{10, 5, 30, 15};
  // Left and right change roles: 100 - 30 = 70 and 100 - 10 = 90, so left stays below right.
  EXPECT_EQ(FlipRect(rect, true, false, 100, 50), (OverlayRect{70, 5, 90, 15}));
  EXPECT_EQ(FlipRect(rect, false, true, 100, 50), (OverlayRect{10, 35, 30, 45}));
  EXPECT_EQ(FlipRect(FlipRect(rect, true, true, 100, 50), true, true, 100, 50), rect);
}

TEST(PreviewGeometry, ShowsTheScrollBarsThatTheImageNeeds) {
  const struct {
    int width, height;
    bool horizontal, vertical;
  } cases[] = {{800, 600, false, false}, {801, 600, true, true},  {801, 580, true, false},
               {790, 601, true, true},   {780, 601, false, true}, {2000, 2000, true, true}};
  for (const auto& [width, height, horizontal, vertical] : cases) {
    // One bar can call for the other. A width of 801 needs the horizontal bar, which leaves 600 -
    // 17 = 583 rows, so a height of 600 then needs the vertical one while 580 does not.
    const ScrollBars bars = NeededScrollBars(width, height, 800, 600, 17, 17);
    EXPECT_EQ(bars.horizontal, horizontal) << width << " x " << height;
    EXPECT_EQ(bars.vertical, vertical) << width << " x " << height;
    // The width returned is what remains for the image beside a vertical bar.
    EXPECT_EQ(bars.width, 800 - (vertical ? 17 : 0));
  }
}

TEST(PreviewGeometry, ScrollsWithinTheRange) {
  // A range of 0..999 with a page of 300: the last position is 700.
  const struct {
    // The low 16 bits hold the command and the high 16 bits the tracked position, as in 5 | 250 <<
    // 16, where the shift binds first.
    int position, code, delta;
    bool relative;
    int expected;
  } cases[] = {{100, 0, 0, false, 90},
               {5, 0, 0, false, 0},
               {100, 1, 0, false, 110},
               {100, 3, 0, false, 400},
               {600, 3, 0, false, 700},
               {100, 2, 0, false, 0},
               {100, 5 | 250 << 16, 0, false, 250},
               {100, 6, 0, false, 0},
               {100, 7, 0, false, 700},
               {100, 4, 0, false, 100},
               {100, 0, -40, true, 60},
               {100, 0, 900, true, 700}};
  for (const auto& [position, code, delta, relative, expected] : cases)
    EXPECT_EQ(ScrollPosition(position, 300, 999, code, delta, relative), expected) << position << " " << code;
}

}  // namespace
}  // namespace orvex::pages

#include <gtest/gtest.h>

#include "viewer/view/rectangle_overlay.h"

namespace skylarq {
namespace {

TEST(RectangleOverlay, ItsLabelStaysInTheVisiblePicture) {
  const QSize label(60, 16);
  const QRect picture(0, 0, 400, 300);
  struct Case {
    const char* what;
    QRect box;
    QRect bounds;
    QRect expected;
    int row = 0;
  };
  const Case cases[] = {
      {"room above: over the top left corner", {100, 100, 50, 50}, picture, {100, 77, 60, 16}},
      {"at the top: inside, below the edge", {100, 0, 50, 50}, picture, {107, 7, 60, 16}},
      {"at the right: ends where the rectangle does", {370, 100, 30, 50}, picture, {340, 77, 60, 16}},
      {"at the top right: inside, clear of the corner", {360, 0, 40, 50}, picture, {333, 7, 60, 16}},
      {"reaching past the visible left edge", {-50, 100, 80, 50}, picture, {0, 77, 60, 16}},
      {"scrolled so that the top is out of sight", {100, -80, 50, 200}, {0, 0, 400, 300}, {107, 0, 60, 16}},
      {"a picture smaller than the view", {150, 0, 50, 20}, {0, 0, 200, 100}, {133, 7, 60, 16}},
      {"second row: one label higher", {100, 100, 50, 50}, picture, {100, 61, 60, 16}, 1},
      {"second row at the top: one label lower, inside", {100, 0, 50, 50}, picture, {107, 23, 60, 16}, 1},
  };
  for (const Case& one : cases) {
    const QRect placed = RectangleOverlay::PlaceLabel(label, one.box, one.bounds, one.row);
    EXPECT_EQ(placed, one.expected) << one.what;
    EXPECT_TRUE(one.bounds.contains(placed)) << one.what;
  }
}

}  // namespace
}  // namespace skylarq

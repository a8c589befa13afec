/*
 * Checks the page on which a region of the frame is drawn, dragged and moved with the arrow keys.
 * Layout must come first, because it sets the scale and offset that turn control positions into
 * frame positions. Moves and drags then read the region from the port and write the new one back.
 * The region's right and bottom are its last pixels, so a frame 400 wide ends at 399.
 */
#include "pages/roi_page.h"

#include <gtest/gtest.h>

namespace orvex::pages {
namespace {

class FakeRoi final : public RoiPort {
 public:
  std::optional<std::pair<int, int>> FrameSize() override { return std::pair{width, height}; }
  std::optional<RoiRect> Region() override { return region; }
  void SetRegion(const RoiRect& to) override {
    region = to;
    ++writes;
  }
  bool FlippedHorizontally() override { return flipH; }
  bool FlippedVertically() override { return flipV; }
  void MarkRegion(bool on) override { marked = on; }

  int width = 400, height = 200;
  RoiRect region{100, 50, 199, 99};
  bool flipH = false, flipV = false, marked = false;
  int writes = 0;
};

TEST(RoiPage, FitsTheFrameIntoTheControlCentred) {
  FakeRoi camera;
  RoiPage page(camera);
  page.Layout(500, 300);
  // The control has room for a larger picture, but the scale stops at 1, leaving (500 - 400) / 2 =
  // 50 on each side.
  EXPECT_EQ(page.Scale(), 1.0);
  EXPECT_EQ(page.Display(), (RoiRect{50, 50, 450, 250}));
  page.Layout(200, 200);
  EXPECT_EQ(page.Scale(), 0.5);
  EXPECT_EQ(page.Display(), (RoiRect{0, 50, 200, 150}));
  // At half size the frame begins 50 rows down, so top is 50 / 2 + 50 = 75. Right is 199 / 2 =
  // 99.5, cut to 99.
  EXPECT_EQ(page.Shown(), (RoiRect{50, 75, 99, 99}));
}

TEST(RoiPage, ArrowsMoveTheRegionAgainstAFlippedImageAndKeepItsSizeAtTheEdge) {
  FakeRoi camera;
  RoiPage page(camera);
  page.Layout(400, 200);
  camera.flipH = true;
  const RoiRect before = page.Shown();
  ASSERT_TRUE(page.MoveBy(1, 0));
  // In a mirrored image the picture runs the other way, so a step to the right on screen lowers
  // the frame position by one.
  EXPECT_EQ(camera.region, (RoiRect{99, 50, 198, 99}));
  EXPECT_EQ(page.Shown().left, before.left + 1) << "drawn one to the right";
  camera.flipH = false;
  camera.region = {0, 0, 49, 49};
  ASSERT_TRUE(page.MoveBy(-5, -5));
  // The region already touches the edge, so it keeps both place and size, and the call still
  // reports true.
  EXPECT_EQ(camera.region, (RoiRect{0, 0, 49, 49}));
  camera.region = {350, 150, 399, 199};
  ASSERT_TRUE(page.MoveBy(3, 3));
  EXPECT_EQ(camera.region, (RoiRect{350, 150, 399, 199}));
}

TEST(RoiPage, DragsEdgesMovesAndDrawsWithinTheFrame) {
  const struct {
    const char* drag;
    int fromX, fromY, toX, toY;
    RoiRect expected;
  } cases[] = {
      {"the right edge beyond the frame", 199, 70, 600, 70, {100, 50, 399, 99}},
      {"the top edge up", 150, 50, 150, 20, {100, 20, 199, 99}},
      {"the inside into the corner", 150, 70, -100, -100, {0, 0, 99, 49}},
      {"a new rectangle", 10, 10, 30, 40, {10, 10, 30, 40}},
      {"a click in the frame", 10, 10, 10, 10, {100, 50, 199, 99}},
  };
  for (const auto& c : cases) {
    FakeRoi camera;
    RoiPage page(camera);
    // A control of the frame's own size gives scale 1 and no offset, so the positions in the table
    // are frame positions.
    page.Layout(400, 200);
    // The last argument is how near an edge the press must be to take hold of it; further in it
    // moves the region, and outside it starts a new one.
    page.Press(c.fromX, c.fromY, 2);
    page.DragTo(c.toX, c.toY);
    // The move into the corner keeps the size of 100 x 50, while an edge dragged too far stops at
    // the last pixel. A press and release at the same point draws nothing, so the old region
    // stays.
    EXPECT_EQ(camera.region, c.expected) << c.drag;
  }
}

TEST(RoiPage, ANewRectangleIsMirroredOnAFlippedAxis) {
  FakeRoi camera;
  camera.flipV = true;
  RoiPage page(camera);
  page.Layout(400, 200);
  page.Press(10, 10, 2);
  ASSERT_TRUE(page.DragTo(30, 40));
  // Drawn from 10 to 40 on screen, it becomes 200 - 40 = 160 to 200 - 10 = 190 in the frame; x is
  // not flipped and stays.
  EXPECT_EQ(camera.region, (RoiRect{10, 160, 30, 190}));
}

}  // namespace
}  // namespace orvex::pages

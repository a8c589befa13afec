// The viewer's own dark field: averaged over the frames asked for, and taken from the frames once enabled.

#include <gtest/gtest.h>

#include "viewer/camera/dark_field.h"

namespace skylarq::camera {
namespace {

kavrel::Frame Flat(int width, int height, uint8_t level) {
  ImageDib image = ImageDib::Create(width, height, {24});
  for (int y = 0; y < height; ++y) std::fill_n(image.Row(y), width * 3, level);
  return {.image = Share(std::move(image))};
}

TEST(DarkField, AveragesTheFramesAndSubtractsWithoutGoingBelowBlack) {
  DarkField dark;
  dark.Enable(true);
  EXPECT_FALSE(dark.IsEnabled());  // nothing to enable yet
  dark.Capture(3);
  for (const uint8_t level : {10, 11, 13}) {
    kavrel::Frame frame = Flat(8, 4, level);
    dark.Process(frame);
    EXPECT_EQ(frame.image->Row(0)[0], level);  // a capture leaves the frames as they are
  }
  EXPECT_EQ(dark.GetProgress().asked, 0);
  ASSERT_TRUE(dark.Has());
  EXPECT_EQ(dark.Dark()->Row(3)[23], 11);  // (10 + 11 + 13) / 3, rounded
  dark.Enable(true);
  for (const auto& [level, expected] : {std::pair{40, 29}, {5, 0}}) {
    kavrel::Frame frame = Flat(8, 4, static_cast<uint8_t>(level));
    dark.Process(frame);
    EXPECT_EQ(frame.image->Row(2)[5], expected) << level;
  }
  // A frame of another size is left alone, and a file of another size is refused.
  kavrel::Frame other = Flat(4, 4, 40);
  dark.Process(other);
  EXPECT_EQ(other.image->Row(0)[0], 40);
  EXPECT_EQ(dark.Import(Flat(4, 4, 1).image, {8, 4}), ORVEX_E_INVALIDARG);
  EXPECT_EQ(dark.Dark()->Row(0)[0], 11);
  EXPECT_EQ(dark.Import(Flat(8, 4, 1).image, {8, 4}), ORVEX_S_OK);
}

TEST(DarkField, StartsOverWhenTheFrameSizeChangesDuringACapture) {
  DarkField dark;
  dark.Capture(2);
  kavrel::Frame big = Flat(8, 4, 100);
  dark.Process(big);
  EXPECT_EQ(dark.GetProgress().done, 1);
  kavrel::Frame small = Flat(4, 2, 10);
  dark.Process(small);
  EXPECT_EQ(dark.GetProgress().done, 1);
  dark.Process(small);
  ASSERT_TRUE(dark.Has());
  EXPECT_EQ(dark.Dark()->Size(), QSize(4, 2));
  EXPECT_EQ(dark.Dark()->Row(0)[0], 10);
}

}  // namespace
}  // namespace skylarq::camera

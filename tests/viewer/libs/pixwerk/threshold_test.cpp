// Thresholds by level and by colour range.

#include <opencv2/imgproc.hpp>

#include "tests/viewer/libs/pixwerk/images.h"
#include "viewer/libs/pixwerk/threshold.h"

namespace skylarq::pixwerk {
namespace {

TEST(Threshold, OtsuMatchesTheLibraryAndTheMaskLiesAboveIt) {
  // A fixed seed repeats the same image on each run, so a failure can be reproduced.
  std::mt19937 random(3);
  std::normal_distribution<double> dark(60, 12);
  std::normal_distribution<double> bright(180, 15);
  // The left 80 columns are dark and the other 120 bright. A normal distribution has no bounds, so
  // samples are clamped before they become bytes.
  const ImageDib image = MakeImage(200, 150, 8, 1, [&](int x, int, int) {
    return std::clamp(static_cast<int>(std::lround(x < 80 ? dark(random) : bright(random))), 0, 255);
  });
  cv::Mat expectedMask;
  // With the Otsu flag the library ignores the 0 passed as threshold and returns the level it
  // found.
  const auto expected = static_cast<int>(cv::threshold(MatView(image), expectedMask, 0, 255, cv::THRESH_OTSU));
  const std::vector<uint64_t> counts = CountLevels(image, QRect(0, 0, 200, 150), Channel::Luminance);
  const int level = OtsuLevel(counts);
  EXPECT_EQ(level, expected);
  // The library marks samples strictly above its level, while this range includes both ends, hence
  // the + 1.
  const ImageDib mask = ThresholdMask(image, GreyRange{.low = level + 1, .high = 255});
  ASSERT_TRUE(IsGrey8Dib(mask));
  // The infinity norm is the largest difference at a single pixel, so 0 means the masks are
  // identical.
  EXPECT_EQ(cv::norm(MatView(mask), expectedMask, cv::NORM_INF), 0);
}

TEST(Threshold, TriangleMatchesTheLibraryOnEitherTail) {
  std::mt19937 random(5);
  std::exponential_distribution<double> tail(0.05);
  const auto level = [&](bool bright) {
    // Distances average 20 and are capped at 200, which keeps levels within 20..220 or 50..250 and
    // puts the peak at one end with a long tail towards the other.
    const int distance = std::min(static_cast<int>(tail(random)), 200);
    return bright ? 250 - distance : 20 + distance;
  };
  for (const bool brightGround : {false, true}) {
    const ImageDib image = MakeImage(160, 120, 8, 1, [&](int, int, int) { return level(brightGround); });
    cv::Mat mask;
    const auto expected = static_cast<int>(cv::threshold(MatView(image), mask, 0, 255, cv::THRESH_TRIANGLE));
    EXPECT_EQ(TriangleLevel(CountLevels(image, QRect(0, 0, 160, 120), Channel::Luminance)), expected) << brightGround;
  }
}

TEST(Threshold, OtsuWorksAtTheImagesDepth) {
  // Two populations a few 12-bit levels apart, which eight bits would merge.
  const ImageDib image =
      MakeImage(100, 10, 12, 1, [](int x, int, int) { return x < 50 ? 1000 + x % 3 : 1010 + x % 3; });
  const std::vector<uint64_t> counts = CountLevels(image, QRect(0, 0, 100, 10), Channel::Luminance);
  ASSERT_EQ(counts.size(), 4096U);
  const int level = OtsuLevel(counts);
  // Levels 1003..1009 are empty, so a threshold anywhere from 1002 to 1009 splits the populations
  // alike. The level itself belongs to the lower class, which rules out 1010.
  EXPECT_GE(level, 1002);
  EXPECT_LT(level, 1010);
}

TEST(Threshold, EveryColourHasItsOwnLuminanceAndLevelsCountEachChannel) {
  // Every 24-bit colour once, in rows of an odd width, so that the ends of the rows take the slow way too.
  constexpr int kColours = 1 << 24;
  constexpr int kWidth = 16 * 1024 + 7;
  std::vector<uint8_t> pixels(3 * static_cast<size_t>(kColours));
  // The index is the colour: its low byte is blue, the next green, the top one red, matching the
  // shifts in the comparison below.
  for (int i = 0; i < kColours; ++i) {
    pixels[3 * i] = static_cast<uint8_t>(i);
    pixels[3 * i + 1] = static_cast<uint8_t>(i >> 8);
    pixels[3 * i + 2] = static_cast<uint8_t>(i >> 16);
  }
  std::vector<uint8_t> levels(kColours);
  // The row width does not divide 2^24, so the last row is cut to the 9223 pixels left; a full one
  // would run past both buffers.
  for (int start = 0; start < kColours; start += kWidth)
    LuminanceRow(pixels.data() + 3 * start, std::min(kWidth, kColours - start), levels.data() + start);
  // Mismatches are counted and checked once, since an expectation per colour could print millions
  // of failures.
  int wrong = 0;
  for (int i = 0; i < kColours; ++i) wrong += levels[i] != Luminance(i >> 16, (i >> 8) & 255, i & 255);
  EXPECT_EQ(wrong, 0);

  std::mt19937 random(9);
  std::uniform_int_distribution<int> sample(0, 255);
  const ImageDib image = MakeImage(53, 21, 8, 3, [&](int, int, int) { return sample(random); });
  // The rectangle covers columns 3..43 and rows 2..18, clear of each image edge, so a count that
  // ignores its offset or size fails. QRect's right and bottom are inclusive, hence <= in the
  // loops.
  const QRect rect(3, 2, 41, 17);
  for (const Channel channel : {Channel::Red, Channel::Green, Channel::Blue, Channel::Luminance}) {
    std::vector<uint64_t> expected(256);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) ++expected[ChannelSample(image.Row(y) + 3 * x, 3, channel)];
    EXPECT_EQ(CountLevels(image, rect, channel), expected) << static_cast<int>(channel);
  }
}

TEST(Threshold, ColourRangesPickOnePatchOfAChart) {
  // Six patches in a row, blue first: red, yellow, green, cyan, blue, magenta.
  constexpr std::array<std::array<int, 3>, 6> kPatches{
      {{30, 30, 220}, {30, 220, 220}, {30, 220, 30}, {220, 220, 30}, {220, 30, 30}, {220, 30, 220}}};
  ImageDib chart = MakeImage(60, 10, 8, 3, [&](int x, int, int c) { return kPatches[x / 10][c]; });
  // A mask keeps the picture's resolution, which its file would otherwise lose.
  chart.SetDensity({11811, 11811});
  const auto patches = [](const ImageDib& mask) {
    // Each patch is 10 by 10, so 100 means wholly inside the mask and 0 wholly outside.
    std::vector<int> inside(6);
    for (int patch = 0; patch < 6; ++patch)
      inside[patch] = cv::countNonZero(MatView(mask)(cv::Rect(patch * 10, 0, 10, 10)));
    return inside;
  };
  // The low hue is above the high one, so the range wraps through 0, where red lies. Hue is not in
  // degrees here: 240..15 would then also take in blue at 240 and magenta at 300.
  const ColourRange redHue{.space = ColourSpace::Hsv, .low = {240, 100, 100}, .high = {15, 255, 255}};
  EXPECT_EQ(patches(ThresholdMask(chart, redHue)), (std::vector<int>{100, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ThresholdMask(chart, redHue).Density(), chart.Density());
  // Limits are in red, green, blue order, unlike the stored pixels. Yellow fails on green and
  // magenta on blue, both 220 against a limit of 50.
  const ColourRange redRgb{.space = ColourSpace::Rgb, .low = {200, 0, 0}, .high = {255, 50, 50}};
  EXPECT_EQ(patches(ThresholdMask(chart, redRgb)), (std::vector<int>{100, 0, 0, 0, 0, 0}));
  const GreyRange greenLevels{.channel = Channel::Green, .low = 200, .high = 255};
  EXPECT_EQ(patches(ThresholdMask(chart, greenLevels)), (std::vector<int>{0, 100, 100, 100, 0, 0}));
  EXPECT_EQ(ThresholdMask(chart, greenLevels).Density(), chart.Density());

  // The same chart at 12 bits is judged by its top eight bits, cut: a value range that ends at the red patch's
  // brightness still holds it.
  const ImageDib deep = MakeImage(60, 10, 12, 3, [&](int x, int, int c) { return kPatches[x / 10][c] * 16 + 15; });
  // Red's brightest sample is 220 * 16 + 15 = 3535. Cutting the low four bits gives 220, the limit
  // itself; rounding 220.9 would give 221 and lose the patch.
  const ColourRange upToRed{.space = ColourSpace::Hsv, .low = {240, 100, 100}, .high = {15, 255, 220}};
  EXPECT_EQ(patches(ThresholdMask(deep, upToRed)), (std::vector<int>{100, 0, 0, 0, 0, 0}));

  const ImageDib kept = KeepMasked(chart, ThresholdMask(chart, redHue));
  // The matrix is addressed by row, then column: column 5 is in the red patch and keeps its
  // colour, column 15 is in the yellow one and turns black.
  EXPECT_EQ(MatView(kept).at<cv::Vec3b>(5, 5), cv::Vec3b(30, 30, 220));
  EXPECT_EQ(MatView(kept).at<cv::Vec3b>(5, 15), cv::Vec3b(0, 0, 0));
}

}  // namespace
}  // namespace skylarq::pixwerk

// Calibration tables, hot pixels and sharpening.

#include "sdk/kernels/calibration.h"
#include "sdk/kernels/hot_pixels.h"
#include "sdk/kernels/sharpen.h"
#include "tests/sdk/kernels/test_image.h"

namespace orvex {
namespace {

using Sums = TestImage<uint32_t>;

constexpr ColourSites kRggb(BayerOrder::Rggb, ChannelOrder::Bgr);

TEST(Calibration, TablesCompareEachPixelWithItsColour) {
  const Sums sums(4, 2, 1, {100, 40, 300, 40, 40, 7, 40, 0});
  Sums gains(4, 2);
  ASSERT_TRUE(FfcCompute(sums.Read(), kRggb, 12, gains.View()));
  EXPECT_EQ(gains.Samples(), (Samples{8192, 4096, 2730, 4096, 4096, 2048, 4096, 14336}));
  ASSERT_TRUE(FfcCompute(sums.Read(), std::nullopt, 16, gains.View()));
  EXPECT_EQ(gains.Pixel(0, 0)[0], 567 * 4096 / 800);
  EXPECT_EQ(gains.Pixel(3, 1)[0], 65535) << "a full-scale sample times this must fit in 32 bits";

  TestImage<int32_t> offsets(4, 2);
  ASSERT_TRUE(FpncCompute(sums.Read(), kRggb, 2, offsets.View()));
  EXPECT_EQ(offsets.Samples(), (Samples{-50, 0, 50, 0, 0, 1, 0, -1}));

  Image8 dark(4, 2);
  DfcCompute(sums.Read(), 4, dark.View());
  EXPECT_EQ(dark.Samples(), (Samples{25, 10, 75, 10, 10, 1, 10, 0}));
}

TEST(Calibration, MakesNoTableWhenAColourHadNoLight) {
  const Sums noRed(2, 2, 1, {0, 5, 5, 5});
  Sums gains(2, 2);
  TestImage<int32_t> offsets(2, 2);
  EXPECT_FALSE(FfcCompute(noRed.Read(), kRggb, 8, gains.View()));
  EXPECT_FALSE(FpncCompute(noRed.Read(), kRggb, 1, offsets.View()));
  EXPECT_TRUE(gains.Matches(Sums(2, 2)));
}

TEST(Calibration, CorrectsOneChannelAndSaturates) {
  Image16 frame(2, 1, 3, {100, 10, 10, 4000, 500, 4093});
  Sums sums(2, 1, 1, 1);
  Accumulate(frame.Read(), sums.View(), 1);
  EXPECT_EQ(sums.Samples(), (Samples{11, 501}));

  ApplyFfcGain(frame.View(), Sums(2, 1, 1, 6144).Read(), 12, Simd::On, 0);
  SubtractDark(frame.View(), Image16(2, 1, 1, 12).Read(), Simd::On, 1);
  ApplyFpnc(frame.View(), TestImage<int32_t>(2, 1, 1, {11, -5}).Read(), 12, Simd::On, 2);
  EXPECT_EQ(frame.Samples(), (Samples{150, 0, 0, 4095, 488, 4095}));
}

TEST(HotPixels, AreThoseThatStandOutByTheirColoursWeight) {
  Image8 dark(12, 12, 1, 3);
  dark.View().At(5, 4) = 40;   // Green: 23 against a threshold of about 17.
  dark.View().At(7, 7) = 100;  // Blue: only 11.
  dark.View().At(1, 6) = 255;  // Too near the edge.
  EXPECT_EQ(DetectDarkDefects(dark.Read(), kRggb, 8), (std::vector<HotPixel>{{5, 4}}));
  EXPECT_EQ(DetectDarkDefects(dark.Read(), std::nullopt, 8), (std::vector<HotPixel>{{5, 4}, {7, 7}}));

  const Image16 lit(40, 40, 1, 1000);
  EXPECT_EQ(DetectDarkDefects(lit.Read(), std::nullopt, 10), std::nullopt);
  EXPECT_EQ(DetectDarkDefects(lit.Read(), std::nullopt, 14), std::vector<HotPixel>());
}

TEST(HotPixels, TakeTheMeanOfTheirOwnColourOrAreSkipped) {
  const auto original = Image8(7, 7).Fill([](int x, int y, int) { return x == 3 && y == 3 ? 255 : x * x + y; });
  const HotPixel list[] = {{3, 3}, {0, 3}, {6, 6}, {900, 2}};
  for (const auto& [mosaic, mean] : {std::pair{true, (4 + 28 + 10 + 14) / 4}, {false, (7 + 19 + 11 + 13) / 4}}) {
    Image8 frame = original;
    Image8 expected = original;
    expected.View().At(3, 3) = static_cast<uint8_t>(mean);
    ApplyDefectList(frame.View(), list, mosaic);
    EXPECT_TRUE(frame.Matches(expected));
  }
}

TEST(DynamicDefect, ReplacesOutliersByTheMedian) {
  struct Case {
    int x, y, value, darkPercent, brightPercent, result;
  };
  // The background is 60 + x + 2 y.
  const Case cases[] = {
      {4, 4, 200, 0, 50, 72},   {4, 4, 156, 0, 50, 156},  // The largest neighbour, 78, is not below half of 156.
      {4, 4, 200, 100, 0, 200}, {4, 4, 32, 50, 0, 72},   {4, 4, 33, 50, 0, 33},
      {4, 4, 0, 0, 50, 0},      {1, 1, 200, 0, 50, 67},  // Three neighbours: 65, 67 and 69.
      {0, 4, 200, 0, 50, 200},                           // The outermost pixels stay.
  };
  WorkerPool pool;
  for (const auto& [x, y, value, darkPercent, brightPercent, result] : cases) {
    auto image = Image8(9, 9).Fill([](int column, int row, int) { return 60 + column + 2 * row; });
    image.View().At(x, y) = static_cast<uint8_t>(value);
    DynamicDefect(image.View(), darkPercent, brightPercent, pool, Simd::Off);
    EXPECT_EQ(image.Pixel(x, y)[0], result) << value << " at " << x << ", " << y;
  }
}

TEST(DynamicDefect, LaterPixelsSeeRepairedOnes) {
  Image8 image(11, 9, 1, 10);
  image.View().At(4, 4) = 250;
  image.View().At(6, 4) = 100;  // An outlier only once its brighter neighbour is gone.
  WorkerPool pool;
  DynamicDefect(image.View(), 0, 50, pool, Simd::Off);
  EXPECT_TRUE(image.Matches(Image8(11, 9, 1, 10)));
}

TEST(UnsharpMask, PushesSamplesAwayFromTheirBlur) {
  // Blurred by 1/4, 1/2, 1/4, and at the ends by 2/3, 1/3, this is 107, 135, 185, 224, 243.
  const Samples line{100, 120, 200, 220, 255};
  const std::pair<UsmParams, Samples> cases[] = {
      {{100, 1, 0}, {93, 105, 215, 216, 255}},
      {{100, 1, 7}, {100, 105, 215, 220, 255}},
      {{1, 1, 0}, {99, 119, 200, 219, 255}},  // The push is rounded down, not toward zero.
      {{0, 1, 0}, line},
  };
  WorkerPool pool;
  for (const auto& [params, expected] : cases) {
    for (Image8 image : {Image8(5, 1, 1, line), Image8(1, 5, 1, line)}) {
      UnsharpMask(image.View(), params, 8, pool, Simd::Off);
      EXPECT_EQ(image.Samples(), expected) << params.strength << ", " << params.threshold;
    }
  }
}

TEST(UnsharpMask, LeavesAnEvenImageAsItIsAtEveryRadius) {
  WorkerPool pool(2);
  for (int radius = 1; radius <= kMaxUsmRadius; ++radius) {
    Image16 image(13, 9, 3, 65535 - 7);
    UnsharpMask(image.View(), {kMaxUsmStrength, radius, 0}, 16, pool, Simd::On);
    EXPECT_TRUE(image.Matches(Image16(13, 9, 3, 65535 - 7))) << radius;
  }
  const BlurKernel kernel = MakeBlurKernel(4);
  EXPECT_NEAR(kernel[3] / kernel[4], 0.84113, 1e-5) << "a sigma of 1.7";
}

}  // namespace
}  // namespace orvex

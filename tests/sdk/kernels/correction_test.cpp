// Calibration tables, hot pixels and sharpening.

#include <cmath>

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

/// The unsharp mask as the arithmetic states it, in whole-image passes: each sample blurred along its row, then down
/// its column, each time in double precision over the taps that fall inside the image and rounded; then pushed away
/// from its blur. A fourth channel keeps its value.
template <Sample T>
TestImage<T> PlainUnsharpMask(const TestImage<T>& image, const UsmParams& params, int bitDepth) {
  const ImageView<const T> in = image.Read();
  const BlurKernel kernel = MakeBlurKernel(params.radius);
  const auto blur = [&](const auto& sampleAt, int at, int length) {
    double sum = 0;
    double total = 0;
    for (int i = std::max(at - params.radius, 0); i <= std::min(at + params.radius, length - 1); ++i) {
      const double weight = kernel[i - at + params.radius];
      sum += sampleAt(i) * weight;
      total += weight;
    }
    return static_cast<T>(std::lround(sum / total));
  };
  TestImage<T> along(in.width, in.height, in.channels);
  TestImage<T> out = image;
  const int amount = std::min(params.strength, kMaxUsmStrength) * 128 / 100;
  const int limit = (1 << bitDepth) - 1;
  for (int channel = 0; channel < std::min(in.channels, 3); ++channel) {
    for (int y = 0; y < in.height; ++y) {
      for (int x = 0; x < in.width; ++x) {
        along.View().At(x, y, channel) = blur([&](int i) { return in.At(i, y, channel); }, x, in.width);
      }
    }
    for (int y = 0; y < in.height; ++y) {
      for (int x = 0; x < in.width; ++x) {
        const int blurred = blur([&](int i) { return along.Read().At(x, i, channel); }, y, in.height);
        const int own = in.At(x, y, channel);
        const int difference = own - blurred;
        const int push = std::abs(difference) > params.threshold ? (difference * amount) >> 7 : 0;
        out.View().At(x, y, channel) = static_cast<T>(std::clamp(own + push, 0, limit));
      }
    }
  }
  return out;
}

TEST(UnsharpMask, EveryFormGivesTheBytesOfThePlainArithmetic) {
  struct Case {
    int width;
    int height;
    int channels;
    int bits;  ///< 8 for bytes.
    UsmParams params;
  };
  // Radii up to 3 have weights that are whole multiples of a power of two; the vector forms sum those as integers.
  // Narrow images put every sample near an edge, and images narrower than the blur reach both edges at once.
  constexpr Case kCases[] = {
      {67, 23, 3, 8, {100, 2, 0}},  {131, 9, 4, 8, {500, 1, 0}},  {40, 31, 1, 8, {130, 3, 6}},
      {3, 19, 3, 8, {250, 2, 0}},   {96, 5, 3, 8, {1, 3, 0}},     {70, 12, 3, 8, {100, 4, 2}},
      {53, 25, 3, 16, {100, 2, 0}}, {45, 14, 4, 12, {500, 3, 1}}, {2, 7, 1, 16, {320, 1, 0}},
      {77, 16, 3, 16, {37, 10, 0}}, {33, 40, 3, 10, {260, 5, 9}}, {200, 3, 3, 8, {100, kMaxUsmRadius, 0}},
  };
  WorkerPool one(1);
  WorkerPool three(3);
  const auto check = [&]<Sample T>(const Case& c, T) {
    TestRandom random(static_cast<uint32_t>(c.width * 131 + c.height));
    const int limit = (1 << c.bits) - 1;
    // Noise gives differences of every size; runs of black and white give the largest ones, and ties.
    const auto start = TestImage<T>(c.width, c.height, c.channels).Fill([&](int x, int y, int) {
      const int noise = random.Next();
      return (x / 5 + y / 3) % 3 == 0 ? (noise & 1) * limit : noise & limit;
    });
    const TestImage<T> expected = PlainUnsharpMask(start, c.params, c.bits);
    for (const auto& [simd, pool] :
         {std::pair{Simd::Off, &one}, {Simd::Bits128, &three}, {Simd::Bits256, &one}, {Simd::On, &three}}) {
      TestImage<T> image = start;
      UnsharpMask(image.View(), c.params, c.bits, *pool, simd);
      EXPECT_TRUE(image.Matches(expected))
          << c.width << " x " << c.height << " x " << c.channels << " at " << c.bits << " bits, radius "
          << c.params.radius << ", " << VectorBits(simd) << "-bit vectors";
    }
  };
  for (const Case& c : kCases) {
    if (c.bits == 8) {
      check(c, uint8_t{});
    } else {
      check(c, uint16_t{});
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

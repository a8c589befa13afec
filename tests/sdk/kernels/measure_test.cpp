// The kernels that only look: histograms, balance and clarity.

#include <numeric>

#include "sdk/kernels/balance.h"
#include "sdk/kernels/clarity.h"
#include "sdk/kernels/histogram.h"
#include "tests/sdk/kernels/test_image.h"

namespace orvex {
namespace {

using Gains = std::array<int32_t, 3>;

// At 12 bits the bin is the sample shifted right by 4: 0x100 goes to 0x10 and 0x200 to 0x20.
// 0xFFFF would give 0xFFF and is held at 255, as is the luma it dominates.
TEST(Histogram, CountsTheTopEightBitsAndClampsWhatIsTooLarge) {
  constexpr uint32_t kPixels = 1500;
  constexpr int kBgr[] = {0x100, 0x200, 0xFFFF};
  const auto image = Image16(kPixels, 1, 3).Fill([&](int, int, int channel) { return kBgr[channel]; });
  HistogramCounts expected;
  expected.blue[0x10] = expected.green[0x20] = expected.red[255] = expected.luma[255] = kPixels;
  HistogramCounts counts;
  CountHistogram(image.Read(), ChannelOrder::Bgr, 12, false, counts, Simd::On);
  EXPECT_EQ(counts, expected);

  HistogramCounts grey;
  // With grey set, only the luma is counted, straight from the first channel: 0x100 falls in bin
  // 0x10 and the colour counts stay 0.
  CountHistogram(image.Read(), ChannelOrder::Bgr, 12, true, grey, Simd::On);
  counts += grey;
  expected.luma[0x10] = kPixels;
  EXPECT_EQ(counts, expected);

  std::vector<uint32_t> deep(4096);
  // Both channels add to one table. The samples of 0xFFFF lie past its 4096 bins and land in the
  // last.
  for (int channel = 1; channel < 3; ++channel) CountSamples(image.Read(), channel, deep);
  EXPECT_EQ(deep[0x200], kPixels);
  EXPECT_EQ(deep.back(), kPixels);
}

/// Counts a crop, whose rows have pixels on either side, in one pass and channel by channel.
template <typename Image>
void ExpectOnePassCountsAsOneByOne(const Image& image, size_t bins) {
  // The crop leaves a pixel on each side, so a counter that runs past a row picks up samples that
  // do not belong.
  const auto part = image.Read().Crop(1, 1, 11, 3);
  constexpr std::array kChannels{2, 1, 0};
  // Starting from 1 shows that the counters add to what is there and do not overwrite it.
  std::vector<uint32_t> expected(3 * bins, 1);
  for (size_t run = 0; run < kChannels.size(); ++run) {
    CountSamples(part, kChannels[run], std::span(expected).subspan(run * bins, bins));
  }
  std::vector<uint32_t> counts(3 * bins, 1);
  CountColourSamples(part, kChannels, counts);
  EXPECT_EQ(counts, expected);
  // No sample may be dropped: with 256 bins the total is 3 * (256 + 33) = 867.
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), size_t{0}), 3 * (bins + 11 * 3));
}

TEST(Histogram, CountsThreeChannelsInOnePassAsOneByOne) {
  // Every 8-bit value, and deep samples beyond the last of 64 bins.
  ExpectOnePassCountsAsOneByOne(
      Image8(13, 5, 3).Fill([](int x, int y, int channel) { return x * 19 + y * 53 + channel; }), 256);
  // The values reach 79, so those from 64 up belong in bin 63.
  ExpectOnePassCountsAsOneByOne(
      Image16(13, 5, 3).Fill([](int x, int y, int channel) { return (x * 7 + y * 13 + channel) % 80; }), 64);
}

TEST(Histogram, CountsEachByteOfRunsAndOfEveryValue) {
  // Runs of one value, which the counter spreads over tables of its own, and rows that end part-way through a run.
  const auto runs = Image8(23, 4, 3).Fill([](int x, int y, int channel) { return (x / 5 + y) * 40 + channel; });
  // The sums run past 255 and wrap, which spreads the values over the byte range with no two
  // neighbours alike.
  const auto every = Image8(23, 4, 3).Fill([](int x, int y, int channel) { return x * 11 + y * 89 + channel * 3; });
  for (const auto* image : {&runs, &every}) {
    // The crop cuts the runs of five into 4, 5, 5, 5 and 2 pixels.
    const auto part = image->Read().Crop(1, 1, 21, 3);
    std::vector<uint32_t> expected(3 * 256, 2);
    for (int y = 0; y < part.height; ++y) {
      for (int x = 0; x < part.width; ++x) {
        // Counted by hand, so that a mistake common to both counters cannot hide. The first third
        // holds channel 2.
        for (int third = 0; third < 3; ++third) ++expected[third * 256 + part.At(x, y, 2 - third)];
      }
    }
    std::vector<uint32_t> counts(3 * 256, 2);
    CountColourSamples(part, {2, 1, 0}, counts);
    EXPECT_EQ(counts, expected);

    std::vector<uint32_t> green(256, 2);
    CountSamples(part, 1, green);
    EXPECT_TRUE(std::ranges::equal(green, std::span(expected).subspan(256, 256)));
  }
}

TEST(Histogram, CountsOneValueOverMorePixelsThanATallyHolds) {
  // Rows of one value, and one row, longer than the counter's own tables count before they are added up.
  constexpr std::array<std::pair<int, int>, 2> kSizes{{{600, 700}, {300'007, 1}}};
  for (const auto& [width, height] : kSizes) {
    const auto image = Image8(width, height, 3).Fill([](int, int, int channel) { return 7 + channel; });
    const auto pixels = static_cast<uint32_t>(width * height);
    std::vector<uint32_t> counts(3 * 256);
    CountColourSamples(image.Read(), {2, 1, 0}, counts);
    std::vector<uint32_t> expected(3 * 256);
    // Channel 2 holds 9 and fills the first third, so the bins are 9, 256 + 8 and 512 + 7.
    expected[9] = expected[256 + 8] = expected[512 + 7] = pixels;
    EXPECT_EQ(counts, expected) << width << " x " << height;

    std::vector<uint32_t> grey(256);
    CountSamples(image.Read(), 0, grey);
    EXPECT_EQ(grey[7], pixels);
  }
}

TEST(Balance, SumsEachColourOfARectangle) {
  const auto raw = Image8(6, 6).Fill([](int x, int y, int) { return 10 * y + x; });
  const ColourSites sites(BayerOrder::Rggb, ChannelOrder::Bgr);
  // The crop holds 21, 22, 23 above 31, 32, 33. From(1, 2) starts on a green site, so red gets 22,
  // green 21, 23 and 32, and blue 31 and 33. Sums run red, green, blue even for a Bgr image.
  const ColorSums bySite = SumSites(raw.Read().Crop(1, 2, 3, 2), sites.From(1, 2));
  EXPECT_EQ(bySite.sum, (std::array<double, 3>{22, 21 + 23 + 32, 31 + 33}));
  EXPECT_EQ(bySite.count, (std::array<uint32_t, 3>{1, 3, 2}));

  const ColorSums byChannel = SumChannels(Image8(2, 1, 4, {1, 2, 3, 99, 10, 20, 30, 99}).Read(), ChannelOrder::Bgr);
  EXPECT_EQ(byChannel.sum, (std::array<double, 3>{33, 22, 11}));
  // The means 16.5, 11 and 5.5 are cut, not rounded.
  EXPECT_EQ(MeasuredBlackLevels(byChannel), (std::array<int16_t, 3>{16, 11, 5}));
  EXPECT_EQ(MeasuredBlackLevels(SumChannels(Image8(3, 3, 1, 7).Read(), ChannelOrder::Bgr)),
            (std::array<int16_t, 3>{7, 7, 7}));
  // Too large a mean stops at 32767, and a negative one or an empty count gives 0.
  EXPECT_EQ(MeasuredBlackLevels({{60000, -5, 9}, {1, 1, 0}}), (std::array<int16_t, 3>{32767, 0, 0}));
}

TEST(Balance, GainsEqualiseTheMeansOrFallBackToUnity) {
  constexpr Gains kUnity{256, 256, 256};
  struct Case {
    ColorSums sums;
    Gains user;
    Gains gains;
  };
  // Gains bring red and blue to the green mean: 256 * 100 / 50 = 512 and 256 * 100 / 200 = 128.
  // The user's gains scale the means first, so in the second case all three are 100 and nothing is
  // left to correct. A zero mean, a zero count or a gain too large for 32 bits resets all three.
  const Case cases[] = {
      {{{50, 200, 200}, {1, 2, 1}}, kUnity, {512, 256, 128}}, {{{50, 100, 200}, {1, 1, 1}}, {512, 256, 128}, kUnity},
      {{{0, 100, 200}, {1, 1, 1}}, kUnity, kUnity},           {{{50, 100, 200}, {1, 0, 1}}, kUnity, kUnity},
      {{{1e-6, 1e6, 200}, {1, 1, 1}}, kUnity, kUnity},
  };
  for (const auto& [sums, user, gains] : cases) EXPECT_EQ(MeasuredWbGains(sums, user), gains);

  // The largest gain becomes 128 and the others keep their ratio, cut to whole numbers: 256 * 128
  // / 300 = 109.
  EXPECT_EQ(NormalizeWbGains({300, 256, 200}), (Gains{128, 109, 85}));
  EXPECT_EQ(NormalizeWbGains({2'000'000'000, 256, -4}), (Gains{128, 0, 0}));
  EXPECT_EQ(NormalizeWbGains({0, 0, 0}), (Gains{128, 128, 128}));
}

TEST(Clarity, IsTheVarianceOfTheBrightnessInEachLayout) {
  // A black row above a bright one: the variance is the square of half the brightness.
  const uint8_t grey[] = {0, 0, 9, 9, 255, 255, 9, 9};
  const uint8_t rgb24[] = {0, 0, 0, 0, 0, 0, 9, 9, 255, 255, 255, 255, 255, 255, 9, 9};
  // With the usual luma weights the bright pixel is 0.114 * 1000 + 0.587 * 2000 + 0.299 * 3000 =
  // 2185, twice 1092.5. The fourth sample must not count.
  const uint16_t rgb64[] = {0, 0, 0, 9, 0, 0, 0, 9, 1000, 2000, 3000, 0, 1000, 2000, 3000, 0};
  const uint16_t rgb48[] = {0, 0, 0, 0, 0, 0, 1000, 2000, 3000, 1000, 2000, 3000};
  EXPECT_EQ(CalcClarityFactor(grey, 8, 2, 2, 0, 0, 2, 2), 127.5 * 127.5);
  EXPECT_EQ(CalcClarityFactor(rgb24, 24, 2, 2, 0, 0, 2, 2), 127.0 * 127.0);
  EXPECT_EQ(CalcClarityFactor(rgb64, 64, 2, 2, 0, 0, 2, 2), 1092.5 * 1092.5);
  EXPECT_EQ(CalcClarityFactor(rgb48, 36, 2, 2, 0, 0, 2, 2), 1092.5 * 1092.5);
}

TEST(Clarity, MeasuresTheMiddleFifthAndRefusesWhatDoesNotFit) {
  // A fifth of 12 x 10 is 2 x 2, centred at column 5, row 4. Its upper row is 100 and its lower
  // 200, so each pixel is 50 from the mean.
  std::vector<uint8_t> image(12 * 10, 200);
  image[4 * 12 + 5] = image[4 * 12 + 6] = 100;
  EXPECT_EQ(CalcClarityFactor(image.data(), 8, 12, 10), 2500);

  // 9 / 5 leaves a window only one pixel wide.
  EXPECT_EQ(CalcClarityFactor(image.data(), 8, 9, 10), kClarityRefused);
  EXPECT_EQ(CalcClarityFactor(image.data(), 12, 12, 10), kClarityRefused);
  EXPECT_EQ(CalcClarityFactor(nullptr, 8, 12, 10), kClarityRefused);
  EXPECT_EQ(CalcClarityFactor(image.data(), 8, 12, 10, 0, 9, 2, 2), kClarityRefused);
  // In 32 bits, 0xFFFFFFFF + 4 wraps to 3, so a check on that sum alone would accept the
  // rectangle.
  EXPECT_EQ(CalcClarityFactor(image.data(), 8, 12, 10, 0xFFFFFFFF, 0, 4, 2), kClarityRefused);
}

}  // namespace
}  // namespace orvex

#include "sdk/kernels/demosaic.h"

#include "common/crc.h"
#include "sdk/kernels/debayer.h"
#include "tests/sdk/kernels/test_image.h"

namespace orvex {
namespace {

using enum DemosaicMethod;

constexpr DemosaicMethod kMethods[] = {Bilinear, Vng, Ppg, Ahd};
constexpr ColourSites kRggb(BayerOrder::Rggb, ChannelOrder::Rgb);

template <Sample T>
TestImage<T> Demosaiced(DemosaicMethod method, const TestImage<T>& raw, ColourSites sites = kRggb, int bitDepth = 8) {
  TestImage<T> out(raw.Read().width, raw.Read().height, 3);
  WorkerPool pool;
  Demosaic<T>(method, {raw.Read(), sites, bitDepth}, out.View(), pool, Simd::Off);
  return out;
}

TEST(ColourSites, FollowTheOrderAndTheWindow) {
  // Top left, top right, bottom left, bottom right, with red as channel 2.
  const Samples cells[] = {{1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  for (int code = 0; code < 4; ++code) {
    const ColourSites sites(static_cast<BayerOrder>(code), ChannelOrder::Bgr);
    EXPECT_EQ((Samples{sites.At(0, 0), sites.At(1, 0), sites.At(0, 1), sites.At(1, 1)}), cells[code]);
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_EQ(sites.From(2 + corner % 2, 4 + corner / 2).At(0, 0), cells[code][corner]);
    }
  }
}

TEST(Demosaic, GivesBackAnEvenColourInEveryOrder) {
  constexpr std::array kRgb{200, 120, 40};
  for (const DemosaicMethod method : kMethods) {
    for (int variant = 0; variant < 8; ++variant) {
      const ColourSites sites(static_cast<BayerOrder>(variant / 2), static_cast<ChannelOrder>(variant % 2));
      const auto color = InChannelOrder(kRgb, sites.Order());
      const auto raw = Image8(11, 8).Fill([&](int x, int y, int) { return color[sites.At(x, y)]; });
      const auto expected = Image8(11, 8, 3).Fill([&](int, int, int channel) { return color[channel]; });
      EXPECT_TRUE(Demosaiced(method, raw, sites).Matches(expected)) << static_cast<int>(method) << ", " << variant;
    }
  }
}

TEST(Demosaic, LeavesATinyFrameAloneAndAveragesWhatLiesInsideAtTheBorder) {
  const auto ramp = [](int x, int y, int) { return 10 * x + 41 * y; };
  for (const DemosaicMethod method : kMethods) {
    EXPECT_TRUE(Demosaiced(method, Image8(3, 9).Fill(ramp)).Matches(Image8(3, 9, 3)));
    const Image8 out = Demosaiced(method, Image8(4, 4).Fill(ramp));
    EXPECT_EQ(out.Pixel(0, 0), (Samples{0, (10 + 41) / 2, 51}));
    EXPECT_EQ(out.Pixel(3, 1), (Samples{(20 + 102) / 2, (30 + 61 + 112) / 3, 71}));
  }
}

TEST(Demosaic, BilinearSpreadsOneGreenSample) {
  Image8 raw(10, 10, 1, 0);
  raw.View().At(5, 4) = 200;
  Image8 expected(10, 10, 3, 0);
  for (const auto& [x, y] : {std::pair{4, 4}, {6, 4}, {5, 3}, {5, 5}}) expected.View().At(x, y, 1) = 50;
  expected.View().At(5, 4, 1) = expected.View().At(6, 5, 1) = 100;
  EXPECT_TRUE(Demosaiced(Bilinear, raw).Matches(expected));
}

TEST(Demosaic, TheDirectedMethodsInterpolateAlongAnEdge) {
  const auto vertical = Image8(16, 16).Fill([](int x, int, int) { return x < 8 ? 0 : 200; });
  const auto horizontal = Image8(16, 16).Fill([](int, int y, int) { return y < 8 ? 0 : 200; });
  for (const Image8& raw : {vertical, horizontal}) {
    EXPECT_EQ(Demosaiced(Bilinear, raw).Pixel(8, 8), (Samples{200, 150, 100}));
    EXPECT_EQ(Demosaiced(Ppg, raw).Pixel(8, 8)[1], 200);
    EXPECT_EQ(Demosaiced(Ahd, raw).Pixel(8, 8), (Samples{200, 200, 200}));
    EXPECT_EQ(Demosaiced(Ahd, raw).Pixel(7, 7), (Samples{0, 0, 0}));
  }
}

TEST(Demosaic, TheGradientMethodsFollowTheirRulesAroundOneBrightSample) {
  struct Case {
    DemosaicMethod method;
    int x, y;  ///< The bright sample.
    int atX, atY;
    Samples expected;
  };
  const Case cases[] = {
      // The blue sample up and to the left raises the N, E, W and S gradients to 50 and the NW and SE ones to 100, so
      // only the last two drop out. Of the six left, N and W estimate blue as 50: 100 / 6 = 16 (bilinear gives 25).
      {Vng, 3, 3, 4, 4, {0, 0, 16}},
      // All four directions of the red site are equally steep, so the green comes from above: (0 + 0 + 100 - 0) / 4.
      // Blue sees equal diagonals and takes the second; its neighbours' greens are 0, and so not around 25: blue is
      // (2 * 25 - 0 - 0) / 4 + (0 + 0) / 2.
      {Ppg, 4, 4, 4, 4, {100, 25, 12}},
      // The green site beside it has green 0, which is not strictly between its neighbours' greens 25 and 0. So red
      // is (2 * 0 - 25 - 0) / 4 + (100 + 0) / 2 = -6 + 50, the division truncating toward zero.
      {Ppg, 4, 4, 5, 4, {44, 0, 0}},
  };
  for (const auto& [method, x, y, atX, atY, expected] : cases) {
    Image8 raw(10, 10, 1, 0);
    raw.View().At(x, y) = 100;
    EXPECT_EQ(Demosaiced(method, raw).Pixel(atX, atY), expected) << static_cast<int>(method) << " at " << atX;
  }
}

TEST(Demosaic, AhdTakesTheCandidateThatRunsAlongStripes) {
  // Stripes two pixels wide: along them each colour is constant, so that candidate is exact, while the other one
  // blurs across them (its first green is 127 + 127 - 0 - 0 = 254, not 255). Near the edges the border fill, which
  // averages across the stripes, has its say.
  constexpr int kSide = 24;
  constexpr int kMargin = 4;
  const auto stripe = [](int position) { return (position / 2) % 2 == 0 ? 0 : 255; };
  for (const bool vertical : {true, false}) {
    const auto raw = Image8(kSide, kSide).Fill([&](int x, int y, int) { return stripe(vertical ? x : y); });
    const Image8 out = Demosaiced(Ahd, raw);
    for (int y = kMargin; y < kSide - kMargin; ++y) {
      for (int x = kMargin; x < kSide - kMargin; ++x) {
        const int value = stripe(vertical ? x : y);
        ASSERT_EQ(out.Pixel(x, y), (Samples{value, value, value})) << x << ", " << y << (vertical ? " across" : "");
      }
    }
  }
}

template <Sample T>
uint32_t ChecksumOfNoise(DemosaicMethod method, BayerOrder bayer, int bitDepth) {
  TestRandom random;
  const auto raw = TestImage<T>(41, 23).Fill([&](int, int, int) { return random.Next() & MaxSample(bitDepth); });
  const Samples samples = Demosaiced(method, raw, {bayer, ChannelOrder::Bgr}, bitDepth).Samples();
  const std::vector<T> packed(samples.begin(), samples.end());
  return Crc32({reinterpret_cast<const uint8_t*>(packed.data()), packed.size() * sizeof(T)});
}

// Noise takes every branch and rounding of a method. The sums come from a separate, pixel-by-pixel implementation
// that shared no code with the kernels.
TEST(Demosaic, KeepsItsExactArithmetic) {
  constexpr std::array<uint32_t, 4> kChecksums[] = {{0xAF60833F, 0x543E8275, 0x5D753763, 0xD0F1E49E},
                                                    {0x10BE3C43, 0x87BC4D4F, 0x07BB538F, 0xFBCF1AFD},
                                                    {0x2D954C55, 0xA1E95504, 0x26805D84, 0x092787A1},
                                                    {0xED4E23B3, 0x22653B32, 0x9BD4BF62, 0x290EBF00}};
  for (const DemosaicMethod method : kMethods) {
    const std::array actual{ChecksumOfNoise<uint8_t>(method, BayerOrder::Gbrg, 8),
                            ChecksumOfNoise<uint8_t>(method, BayerOrder::Rggb, 8),
                            ChecksumOfNoise<uint16_t>(method, BayerOrder::Bggr, 12),
                            ChecksumOfNoise<uint16_t>(method, BayerOrder::Grbg, 16)};
    EXPECT_EQ(actual, kChecksums[static_cast<int>(method)]) << static_cast<int>(method);
  }
}

TEST(Demosaic, NeedsNoMoreScratchForATallerFrame) {
  WorkerPool pool;
  const auto capacityAfter = [&](int height) {
    Image8 out(64, height, 3);
    Demosaic<uint8_t>(Ahd, {Image8(64, height).Read(), kRggb, 8}, out.View(), pool, Simd::On);
    return pool.ScratchOf(0).Capacity();
  };
  const size_t forShort = capacityAfter(8);
  EXPECT_EQ(capacityAfter(300), forShort);
}

TEST(DeBayer, WritesEachOutputFormatTopDownInPaddedRows) {
  constexpr int kWidth = 5;
  constexpr int kHeight = 4;
  constexpr uint8_t kOld = 0xEE;
  struct Case {
    const char* fourCc;
    int bitDepth;
    int bitCount;
    size_t pitch;
    Samples firstPixel;  ///< Its bytes.
  };
  // The first sample is 0xABC, its right and lower neighbours 0x456 and the diagonal one 0x123, cut to 8 bits or not.
  const Case cases[] = {
      {"RGGB", 8, 24, 16, {0x12, 0x45, 0xAB}},
      {"BGGR", 8, 32, 20, {0xAB, 0x45, 0x12, kOld}},
      {"RGGB", 12, 24, 16, {0x12, 0x45, 0xAB}},
      {"RGGB", 12, 32, 20, {0x12, 0x45, 0xAB, kOld}},
      {"RGGB", 12, 48, 32, {0x23, 0x01, 0x56, 0x04, 0xBC, 0x0A}},
      {"????", 12, 64, 40, {0x56, 0x04, 0xBC, 0x0A, 0x56, 0x04, kOld, kOld}},
      {"MONO", 8, 32, 20, {0xAB, 0xAB, 0xAB, 0}},
      {"MONO", 12, 32, 20, {0xAB, 0xAB, 0xAB, 0}},
      {"YYYY", 16, 24, 16, {0x0A, 0x0A, 0x0A}},
      {"YYYY", 12, 64, 40, {0xBC, 0x0A, 0xBC, 0x0A, 0xBC, 0x0A, 0, 0}},
  };
  constexpr int kByChannel[] = {0xABC, 0x456, 0x123};
  std::vector<uint16_t> deep;
  std::vector<uint8_t> shallow;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    deep.push_back(static_cast<uint16_t>(kByChannel[kRggb.At(i % kWidth, i / kWidth)]));
    shallow.push_back(static_cast<uint8_t>(deep.back() >> 4));
  }
  for (const auto& [fourCc, bitDepth, bitCount, pitch, firstPixel] : cases) {
    SCOPED_TRACE(testing::Message() << fourCc << " " << bitDepth << " to " << bitCount);
    std::vector<uint8_t> out(pitch * kHeight, kOld);
    const void* input = bitDepth > 8 ? static_cast<const void*>(deep.data()) : shallow.data();
    ASSERT_TRUE(DeBayer(FourCc(fourCc), kWidth, kHeight, input, out.data(), bitDepth, bitCount, Simd::On));
    EXPECT_EQ(Samples(out.begin(), out.begin() + bitCount / 8), firstPixel);
    EXPECT_EQ(out[2 * pitch], firstPixel[0]) << "the third row starts like the first";
  }
}

TEST(DeBayer, WritesNothingForWhatItCannotConvert) {
  const std::vector<uint16_t> input(64, 7);
  const std::vector<uint8_t> untouched(64 * 8, 0xEE);
  for (const auto& [side, bitDepth, bitCount] :
       {std::array{8, 8, 48}, {8, 7, 24}, {8, 17, 48}, {8, 12, 16}, {3, 12, 24}, {-8, 8, 24}}) {
    auto out = untouched;
    EXPECT_FALSE(DeBayer(FourCc("RGGB"), side, side, input.data(), out.data(), bitDepth, bitCount, Simd::On));
    EXPECT_EQ(out, untouched);
  }
  EXPECT_FALSE(DeBayer(FourCc("RGGB"), 8, 8, input.data(), nullptr, 8, 24, Simd::On));
}

TEST(DeBayer, ReadsYuy2WithTheLumaFirst) {
  const uint8_t blackThenWhite[] = {16, 128, 235, 128};
  std::vector<uint8_t> out(6);
  ASSERT_TRUE(DeBayer(FourCc("YUY2"), 2, 1, blackThenWhite, out.data(), 0, 0, Simd::On));
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 254, 254, 254}));
}

}  // namespace
}  // namespace orvex

// What happens to a frame before it is a picture: unpacking, cropping, binning and video conversion.

#include <cstring>
#include <numeric>

#include "sdk/base/geometry.h"
#include "sdk/kernels/binning.h"
#include "sdk/kernels/unpack.h"
#include "sdk/kernels/yuv.h"
#include "tests/sdk/kernels/test_image.h"

namespace orvex {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Counting(size_t count) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

TEST(Unpack, ExpandsEveryGroupAndCarriesTheTrailerAlong) {
  constexpr int kWidth = 12;
  constexpr int kHeight = 7;
  struct Case {
    PixelFormat format;
    void (*unpack)(uint8_t*, size_t, int, int);
    Bytes group;
    std::vector<uint16_t> samples;
  };
  // At 10 and 14 bits a group read as one big-endian number holds its first sample in the lowest
  // bits and its fourth in the highest, so a leading 0xFF gives 0x3FC or 0x3FC0. At 12 bits the
  // middle byte is shared: its low nibble tops the first sample, 0x412, and its high nibble ends
  // the second, 0x563.
  const Case cases[] = {
      {PixelFormat::Raw10Pack, UnpackRaw10Pack, {0xFF, 0x00, 0x30, 0x08, 0x01}, {1, 2, 3, 0x3FC}},
      {PixelFormat::Raw14Pack, UnpackRaw14Pack, {0xFF, 0, 0, 0x30, 0, 0x80, 0x01}, {1, 2, 3, 0x3FC0}},
      {PixelFormat::Raw12Pack,
       [](uint8_t* data, size_t trailer, int width, int height) {
         UnpackRaw12Pack(data, trailer, width, height, Simd::Off);
       },
       {0x12, 0x34, 0x56},
       {0x412, 0x563}},
  };
  const Bytes trailer = Counting(68);
  for (const auto& [format, unpack, group, samples] : cases) {
    Bytes frame;
    std::vector<uint16_t> expected;
    while (expected.size() < kWidth * kHeight) {
      frame.insert(frame.end(), group.begin(), group.end());
      expected.insert(expected.end(), samples.begin(), samples.end());
    }
    frame.resize(CalcFrameSize(format, kWidth, kHeight));
    frame.insert(frame.end(), trailer.begin(), trailer.end());
    // Unpacking works in place, so the buffer needs two bytes for each of the 84 samples plus the
    // 68 of the trailer. The trailer starts right behind the packed samples and has to move before
    // the wider ones overwrite it.
    frame.resize(2 * expected.size() + trailer.size());

    unpack(frame.data(), trailer.size(), kWidth, kHeight);
    std::vector<uint16_t> actual(expected.size());
    std::memcpy(actual.data(), frame.data(), 2 * actual.size());
    EXPECT_EQ(actual, expected) << PixelFormatName(format);
    EXPECT_EQ(Bytes(frame.end() - std::ssize(trailer), frame.end()), trailer) << PixelFormatName(format);
  }
}

TEST(CopyRect, CropsInPlaceOrRefuses) {
  const Bytes original = Counting(4 * 3 * 2 + 2);
  Bytes frame = original;
  // Each rectangle leaves the 4 x 3 picture: 3 + 2 columns exceed 4, 2 + 2 rows exceed 3, and the
  // last starts left of it. A refusal must leave the frame untouched.
  for (const auto& [width, height, left, top] : {std::array{2, 2, 3, 0}, {2, 2, 0, 2}, {2, 2, -1, 0}}) {
    EXPECT_FALSE(CopyRect(frame.data(), 4, 3, width, height, left, top, 2, 2));
  }
  ASSERT_EQ(frame, original);
  EXPECT_TRUE(CopyRect(frame.data(), 4, 3, 2, 2, 1, 1, 2, 2));
  // At two bytes a pixel, (1, 1) starts at byte 8 + 2 = 10 and the row below at 18. The two
  // trailing bytes, 24 and 25, close up behind the crop.
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 10), (Bytes{10, 11, 12, 13, 18, 19, 20, 21, 24, 25}));
}

TEST(SoftBin, TakesBlocksOrLikeSitesAndLeavesTheRest) {
  // Sample (x, y) is 11 y + x, so the average of a block is the sample at its centre.
  struct Case {
    int factor;
    bool colour;
    Bytes result;
  };
  // Binned sides round down to even numbers: 11 / 2 gives 4 columns, not 5. Mono averages touching
  // samples, (0 + 1 + 11 + 12) / 4 = 6, while colour takes every second one to stay on like sites,
  // (0 + 2 + 22 + 24) / 4 = 12. At colour factor 5 the 9 rows leave one, which rounds to none, so
  // the frame stays as it was.
  const Case cases[] = {
      {2, false, {6, 8, 10, 12, 28, 30, 32, 34, 50, 52, 54, 56, 72, 74, 76, 78}},
      {2, true, {12, 13, 16, 17, 23, 24, 27, 28, 56, 57, 60, 61, 67, 68, 71, 72}},
      {3, false, {12, 15, 45, 48}},
      {3, true, {24, 25, 35, 36}},
      {5, true, {}},
      {1, false, {}},
      {9, false, {}},
  };
  for (const auto& [factor, colour, result] : cases) {
    Bytes frame = Counting(11 * 9);
    Bytes expected = frame;
    std::ranges::copy(result, expected.begin());
    SoftBin(frame.data(), 11, 9, factor, BinMethod::Average, PixelFormat::Raw8, colour, Simd::Off);
    EXPECT_EQ(frame, expected) << factor << (colour ? " colour" : " mono");
  }
}

TEST(SoftBin, CombinesByMethodAtEveryFactor) {
  constexpr int kValue = 1500;
  for (int factor = 2; factor <= kMaxBinFactor; ++factor) {
    const int sum = kValue * factor * factor;
    // At factor 4 the sum is 24000: the saturating method stops at the 14-bit limit, and the plain
    // one keeps it, as it wraps only past 65535. A value other than the three named methods falls
    // back to the average.
    const std::pair<BinMethod, int> cases[] = {{BinMethod::SaturatingSum, std::min(sum, 16383)},
                                               {BinMethod::PlainSum, sum % 65536},
                                               {BinMethod::Average, kValue},
                                               {static_cast<BinMethod>(0xC0), kValue}};
    for (const auto& [method, expected] : cases) {
      std::vector<uint16_t> frame(16 * 16, kValue);
      SoftBin(frame.data(), 16, 16, factor, method, PixelFormat::Raw14Pack, true, Simd::Off);
      const int last = BinnedLength(16, factor) * BinnedLength(16, factor) - 1;
      EXPECT_EQ(frame[last], expected) << factor << ", method " << static_cast<int>(method);
      EXPECT_EQ(frame[last + 1], kValue);
    }
  }
}

TEST(SoftBin, BinsRgbByChannelAndSkipsVideo) {
  Bytes frame = Counting(4 * 4 * 3);
  SoftBin(frame.data(), 4, 4, 2, BinMethod::PlainSum, PixelFormat::Uyvy, true, Simd::On);
  ASSERT_EQ(frame, Counting(frame.size()));
  SoftBin(frame.data(), 4, 4, 2, BinMethod::SaturatingSum, PixelFormat::Rgb888, true, Simd::On);
  // Channels add up apart: 0 + 3 + 12 + 15 = 30 for the first. The thirteenth byte lies past the 2
  // x 2 result and keeps its 12.
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 13),
            (Bytes{30, 34, 38, 54, 58, 62, 126, 130, 134, 150, 154, 158, 12}));
}

TEST(Yuv, GivesBackTheStandardColoursInEveryLayout) {
  struct Case {
    uint8_t y, u, v;
    Samples rgb;
  };
  // BT.601's pure colours, a little off because each term is truncated on its own: red is trunc(65 * 1.164) +
  // trunc(112 * 1.596) = 75 + 178. Red takes 1.596 of V, and blue 2.018 of U.
  const Case cases[] = {{81, 90, 240, {253, 0, 0}},
                        {145, 54, 34, {0, 254, 1}},
                        {41, 240, 110, {1, 0, 255}},
                        {235, 128, 128, {254, 254, 254}}};
  for (const auto& [y, u, v, rgb] : cases) {
    // Four bytes serve two pixels that share U and V. The second pixel's luma is 0, so a layout
    // that takes the wrong one comes out too dark.
    const std::pair<YuvLayout, Bytes> groups[] = {{kVuyy, {v, u, 0, y}}, {kUyvy, {u, y, v, 0}}, {kYuyv, {y, u, 0, v}}};
    for (const auto& [layout, group] : groups) {
      Image8 out(2, 1, 4);
      YuvToRgb(group.data(), layout, out.View(), ChannelOrder::Bgr);
      for (int color = 0; color < 3; ++color) EXPECT_EQ(out.Pixel(0, 0)[2 - color], rgb[color]) << +y;
      EXPECT_EQ(out.Pixel(0, 0)[3], Image8::kMark);
    }
  }
}

TEST(Yuv, RunsGroupsOnAcrossRowsOfOddWidth) {
  // The one group covers rows 0 and 1, its pair running on across the row break. The third pixel
  // has no partner and stays marked, and there are no bytes for a second group.
  const Bytes groups{128, 16, 128, 235};
  Image8 out(1, 3, 3);
  YuvToRgb(groups.data(), kUyvy, out.View(), ChannelOrder::Rgb);
  EXPECT_EQ(out.Samples(), (Samples{0, 0, 0, 254, 254, 254, Image8::kMark, Image8::kMark, Image8::kMark}));
}

}  // namespace
}  // namespace orvex

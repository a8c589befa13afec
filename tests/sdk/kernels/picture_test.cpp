// The stages that act on a picture: sample arithmetic, tables, colour, orientation and pseudo colour.

#include "sdk/kernels/color.h"
#include "sdk/kernels/lookup.h"
#include "sdk/kernels/orientation.h"
#include "sdk/kernels/pseudo_color.h"
#include "sdk/kernels/samples.h"
#include "sdk/kernels/vignetting.h"
#include "tests/sdk/kernels/test_image.h"

namespace orvex {
namespace {

using enum ChannelOrder;

TEST(SampleArithmetic, StaysWithinTheSample) {
  const auto after = [](auto kernel) {
    Image16 frame(2, 1, 1, {0x0ABC, 0x0010});
    kernel(frame.View());
    return frame.Samples();
  };
  // 0x10 - 0x20 stops at zero instead of wrapping round to 0xFFF0.
  EXPECT_EQ(after([](auto frame) { SubtractLevel(frame, 0x20, Simd::Off); }), (Samples{0x0A9C, 0}));
  EXPECT_EQ(after([](auto frame) { Negative(frame, 12, Simd::Off); }), (Samples{0x0543, 0x0FEF}));
  // A left shift drops the bits that leave the sample, 0xABC00 becoming 0xBC00, and does not
  // saturate. A negative count shifts right.
  EXPECT_EQ(after([](auto frame) { ShiftBits16(frame, 8, Simd::Off); }), (Samples{0xBC00, 0x1000}));
  EXPECT_EQ(after([](auto frame) { ShiftBits16(frame, -4, Simd::Off); }), (Samples{0x00AB, 1}));
  // A count of 40 exceeds the width of an int, where a plain C++ shift is undefined, so the kernel
  // has to treat it apart and give zeros.
  EXPECT_EQ(after([](auto frame) { ShiftBits16(frame, 40, Simd::Off); }), (Samples{0, 0}));
}

TEST(SampleArithmetic, CopiesBetweenThreeAndFourChannels) {
  Image8 four(2, 1, 4, 9);
  CopyImage(Image8(2, 1, 3, {1, 2, 3, 4, 5, 6}).Read(), four.View());
  EXPECT_EQ(four.Samples(), (Samples{1, 2, 3, 9, 4, 5, 6, 9}));
}

TEST(Tables, AreChosenBySiteOrChannelAndClampTheirIndex) {
  const std::vector<uint16_t> entries[] = {{10, 11, 12}, {20, 21, 22}, {30, 31, 32}};
  const ChannelTables<uint16_t> tables{entries[0], entries[1], entries[2]};

  // The tens digit of a result tells the table and the units digit the entry. Bgr puts red's table
  // last, so the red site (0, 0) reads 30 from `tables[2]`, and blue at (1, 1) reads 10 from
  // `tables[0]`. 60000 is past the three entries and takes the last, 32.
  Image16 raw(3, 2, 1, {0, 1, 60000, 2, 0, 1});
  ApplySiteTables<uint16_t>(raw.Read(), raw.View(), {BayerOrder::Rggb, Bgr}, tables, Simd::Off);
  EXPECT_EQ(raw.Samples(), (Samples{30, 21, 32, 22, 10, 21}));

  const auto after = [](auto kernel) {
    Image16 pixel(1, 1, 4, {1, 0, 500, 7});
    kernel(pixel.View());
    return pixel.Samples();
  };
  EXPECT_EQ(after([&](auto image) { ApplyTable(image, tables[0], Simd::Off); }), (Samples{11, 10, 12, 7}));
  EXPECT_EQ(after([&](auto image) { ApplyChannelTables(image, tables, Simd::Off); }), (Samples{11, 20, 32, 7}));
  // Only the first sample is looked up: its 1 gives 21 for all three colours. The fourth channel
  // keeps its 7 in each of these calls.
  EXPECT_EQ(after([&](auto image) { ApplyGreyTable(image, tables[1], Simd::Off); }), (Samples{21, 21, 21, 7}));
}

TEST(ColorMatrix, RoundsDownClampsAndNeverOverflows) {
  struct Case {
    ColorCoef matrix;
    int bitDepth;
    Samples rgb;
    Samples result;
  };
  // Coefficients count in units of 1/16384. The first matrix has rows that add up to 16382, so 255
  // gives 254.97 and rounds down. In the third, 40000 * 65535 passes 2^31, so the product does not
  // fit a signed 32-bit integer; it clamps to 65535, the negative sum to 0, and 65535 / 16384
  // leaves 3.
  const Case cases[] = {
      {{4898, 9617, 1867, 4898, 9617, 1867, 4898, 9617, 1867}, 8, {255, 255, 255}, {254, 254, 254}},
      {{0, 16384, 0, 0, 0, 8192, 16384, 0, 0}, 12, {100, 200, 301}, {200, 150, 100}},
      {{40000, -9542, -1853, -5000, 20000, 0, 1, 0, 16384}, 16, {65535, 0, 0}, {65535, 0, 3}},
  };
  for (auto [matrix, bitDepth, rgb, result] : cases) {
    for (const ChannelOrder order : {Rgb, Bgr}) {
      Image16 pixel(1, 1, 3, rgb);
      ApplyColorMatrix(pixel.View(), matrix, order, bitDepth, Simd::Off);
      EXPECT_EQ(pixel.Samples(), result);
      // Reversed, the samples are the same colour in Bgr order, and the matrix still counts from
      // red. The loop copies each case, so this may change it.
      std::ranges::reverse(rgb);
      std::ranges::reverse(result);
    }
  }
}

TEST(Grey, IsTheTruncatedLuma) {
  // Truncation can cost white one step: 1023 gives 1022 and 65535 gives 65534, while the other
  // depths keep their maximum.
  for (const auto& [bitDepth, white] : {std::pair{8, 255}, {10, 1022}, {12, 4095}, {14, 16383}, {16, 65534}}) {
    const int limit = static_cast<int>(MaxSample(bitDepth));
    EXPECT_EQ(Luma(limit, limit, limit), white);
  }
  // Red is the last sample: 0.299 * 3000 + 0.587 * 2000 + 0.114 * 1000 = 2185, and the factor 0.5
  // makes 1092.5, cut to 1092. Read as Rgb it would come to 907.
  Image16 pixel(1, 1, 3, {1000, 2000, 3000});
  ConvertToGrey(pixel.Read(), pixel.View(), Bgr, 12, 0.5, Simd::Off);
  EXPECT_EQ(pixel.Samples(), (Samples{1092, 1092, 1092}));
}

TEST(Vignetting, GainsFollowTheFourthPowerOutToTheCorner) {
  // The corner lies 707.1 pixels from the centre, so the table holds radii 0 to 707. The gain
  // stays 1 for the first quarter of that, up to about 176.8. The last entry equals 1 /
  // cos(0.75)^4, where 0.75 is what remains after the 0.25, and a negative strength gives the
  // reciprocal.
  const VignetTable table = BuildVignetTable(1000, 1000, 1.0, 0.25);
  ASSERT_EQ(table.gains.size(), 708U);
  EXPECT_EQ(table.gains[176], 1.0);
  EXPECT_GT(table.gains[177], 1.0);
  EXPECT_NEAR(table.gains[707], 3.48895, 1e-5);
  EXPECT_NEAR(BuildVignetTable(1000, 1000, -1.0, 0.25).gains[707], 1 / 3.48895, 1e-5);
}

TEST(Vignetting, ScalesBrightnessAndKeepsColour) {
  const VignetTable table{2, 1, {1.0, 2.0}};  // The centre is pixel 1.
  // Pixel 0 has gain 2, yet its channels are not doubled: each rises by the same 62, which keeps
  // the differences between them. White comes back as 254 even at gain 1.
  Image8 color(2, 1, 3, {20, 40, 60, 255, 255, 255});
  Vignet(color.View(), 0, table, Bgr, 8, false, Simd::Off);
  EXPECT_EQ(color.Samples(), (Samples{82, 102, 122, 254, 254, 254}));

  Image8 grey(2, 1, 1, 100);
  Vignet(grey.View(), 1, table, Bgr, 8, false, Simd::Off);  // Not a row of the table's frame.
  Vignet(grey.View(), 0, table, Bgr, 8, false, Simd::Off);
  EXPECT_EQ(grey.Samples(), (Samples{200, 100}));
}

TEST(Vignetting, CentresOnTheSameRowOfThePictureWhicheverWayItsRowsRun) {
  // The gain grows by one a row away from the centre, so a column of tens shows each row's distance from it.
  const struct {
    int height;
    bool bottomUp;
    Samples inMemory;
  } kCases[] = {
      {4, false, {30, 20, 10, 20}},
      {4, true, {20, 10, 20, 30}},  // The same picture, its bottom row first.
      {5, false, {30, 20, 10, 20, 30}},
      {5, true, {30, 20, 10, 20, 30}},
  };
  for (const auto& [height, bottomUp, inMemory] : kCases) {
    SCOPED_TRACE(testing::Message() << height << (bottomUp ? " bottom-up" : " top-down"));
    const VignetTable table{1, height, {1, 2, 3, 4}};
    Image8 column(1, height, 1, 10);
    // In two bands, as the workers share a frame.
    Vignet(column.View().Rows(0, 1), 0, table, Bgr, 8, bottomUp, Simd::Off);
    // The second argument is the band's first row within the whole frame; with 0 here the
    // distances would start over.
    Vignet(column.View().Rows(1, height - 1), 1, table, Bgr, 8, bottomUp, Simd::Off);
    EXPECT_EQ(column.Samples(), inMemory);
  }
}

TEST(Orientation, MovesWholePixels) {
  for (const auto& [w, h, channels] : {std::array{1, 1, 3}, {2, 3, 1}, {5, 4, 4}, {131, 67, 3}, {700, 2, 3}}) {
    SCOPED_TRACE(w);
    const int right = w - 1;
    const int bottom = h - 1;
    const auto value = [](int x, int y, int channel) { return 257 * x + 5 * y + channel; };
    const auto original = Image16(w, h, channels).Fill(value);
    // Takes the image by value, so each kernel starts from an untouched copy. `sourceOf` maps a
    // target pixel back to the one it should hold. `Matches` compares the gaps between rows too,
    // so a write past a row's end fails.
    const auto check = [&](Image16 image, auto kernel, auto sourceOf) {
      Image16 expected = image;
      expected.Fill(
          [&](int x, int y, int channel) { return value(sourceOf(x, y).first, sourceOf(x, y).second, channel); });
      kernel(image.View());
      return image.Matches(expected);
    };
    EXPECT_TRUE(check(
        original, [](auto image) { MirrorLeftRight(image, Simd::Off); },
        [&](int x, int y) {
          return std::pair{right - x, y};
        }));
    EXPECT_TRUE(check(
        original, [](auto image) { FlipTopBottom(image); },
        [&](int x, int y) {
          return std::pair{x, bottom - y};
        }));
    EXPECT_TRUE(check(
        original, [](auto image) { Rotate180(image, Simd::On); },
        [&](int x, int y) {
          return std::pair{right - x, bottom - y};
        }));
    // A quarter turn swaps width and height. With row 0 on top, Rotate90 brings the top right
    // corner to the top left, which is counterclockwise, and Rotate270 brings the bottom left
    // corner there.
    const Image16 turned(h, w, channels);
    EXPECT_TRUE(check(
        turned, [&](auto out) { Rotate90(original.Read(), out); },
        [&](int x, int y) {
          return std::pair{right - y, x};
        }));
    EXPECT_TRUE(check(
        turned, [&](auto out) { Rotate270(original.Read(), out); },
        [&](int x, int y) {
          return std::pair{y, bottom - x};
        }));
  }
}

// The planes run red, green, blue, and `at` throws if a table is too short for the value.
template <Sample T>
Samples EntryOf(const Palette<T>& palette, size_t value) {
  return {palette[0].at(value), palette[1].at(value), palette[2].at(value)};
}

TEST(PseudoColor, BuiltInMapsPassThroughTheirControlPoints) {
  struct Case {
    int number;
    std::string_view name;
    size_t value;
    Samples rgb;
  };
  const Case cases[] = {
      {1, "Spot", 0, {63, 67, 77}},        {1, "Spot", 2, {64, 64, 64}},      {1, "Spot", 254, {255, 0, 0}},
      {3, "Summer", 0, {0, 127, 102}},     {5, "Winter", 255, {0, 255, 127}}, {7, "Jet", 0, {0, 0, 127}},
      {9, "Deepgreen", 128, {0, 128, 64}}, {14, "Hot", 120, {255, 45, 0}},    {19, "Viridis", 0, {68, 1, 84}},
      {23, "Turbo", 0, {48, 18, 59}},      {26, "Blue", 77, {0, 0, 77}},
  };
  for (const auto& [number, name, value, rgb] : cases) {
    EXPECT_EQ(ColorMapName(number), name);
    EXPECT_EQ(EntryOf(BuildColorMapLut<uint8_t>(number, 8).value(), value), rgb) << name;
  }
  // The 16-bit map is not the 8-bit one stretched: 68 * 257 would be 17476.
  EXPECT_EQ(EntryOf(BuildColorMapLut<uint16_t>(19, 16).value(), 0), (Samples{17498, 319, 21588}));
  EXPECT_EQ(BuildColorMapLut<uint16_t>(21, 12).value()[2].size(), 4096U);
  EXPECT_FALSE(BuildColorMapLut<uint8_t>(0, 8));
  EXPECT_FALSE(BuildColorMapLut<uint8_t>(kColorMapCount + 1, 8));
}

TEST(PseudoColor, ShowsBrightnessThroughTheGradient) {
  const auto redToBlue = MakePseudoGradient<uint8_t>(0x800000FF, 0x80FF0000, 8);
  EXPECT_EQ(EntryOf(MakePseudoGradient<uint16_t>(0x0000FF, 0xFF8000, 10), 1023), (Samples{0, 514, 1023}));

  // Red 200 has a luma of 59.8, cut to 59. Entry 59 is red 255 - 59 and blue 59, stored blue
  // first, and the fourth channel stays 9.
  Image8 color(1, 1, 4, {0, 0, 200, 9});
  PseudoColor(color.View(), redToBlue, Bgr, false, Simd::Off);
  EXPECT_EQ(color.Samples(), (Samples{59, 0, 255 - 59, 9}));
  Image8 grey(1, 1, 3, 10);
  PseudoColor(grey.View(), redToBlue, Rgb, true, Simd::Off);
  EXPECT_EQ(grey.Samples(), (Samples{245, 0, 10}));
}

}  // namespace
}  // namespace orvex

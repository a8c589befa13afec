/*
 * Checks the composing of coloured pictures on small images whose results can be worked out by
 * hand. Layers go through Compose() onto a canvas of 8 or 12 bits, and the expected pixels, in the
 * order blue, green, red, follow from tint, levels, offset and saturation. The helpers around it
 * are checked on their own: level tables, luminance histogram, automatic levels, tinting of
 * samples and palettes, and the test for usable formats. Several tests compose onto one canvas
 * repeatedly, so they also rely on Compose() replacing what was there.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/viewer/compose/composite_pictures.h"
#include "viewer/compose/composite/composite.h"

namespace skylarq {
namespace {

// A dye holds red in its low byte, then green, then blue, the reverse of the order of the bytes in
// a pixel.
constexpr DyeColour kRed = 0x0000FF;

ImageDib Colour24(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
  ImageDib image = ImageDib::Create(width, height, ImageFormat{24});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The offset is taken from the start of the row, so it holds whatever the distance between
      // rows is.
      uint8_t* pixel = image.Row(y) + x * 3;
      pixel[0] = blue, pixel[1] = green, pixel[2] = red;
    }
  }
  return image;
}

TEST(LevelTable, HoldsTheFormulasValues) {
  struct Case {
    Levels levels;
    int value;
    int expected;
  };
  const Case cases[] = {
      {{50, 50, 50}, 0, 0},      {{50, 50, 50}, 137, 137},  {{50, 50, 50}, 255, 255},  // neutral is the identity
      {{100, 50, 50}, 0, 128},   {{100, 50, 50}, 200, 255}, {{0, 50, 50}, 100, 0},    {{50, 100, 50}, 96, 0},
      {{50, 100, 50}, 127, 125}, {{50, 100, 50}, 159, 255}, {{50, 50, 0}, 128, 8},    {{50, 50, 100}, 1, 146},
  };
  // At brightness 100 the value 0 rises to 128, and 200 would become 328, which is held at 255.
  for (const Case& c : cases) {
    EXPECT_EQ(LevelTable(c.levels, 8)[c.value], c.expected)
        << c.levels.brightness << "/" << c.levels.contrast << "/" << c.levels.gamma << " at " << c.value;
  }
  const std::vector<uint16_t> deep = LevelTable({100, 50, 50}, 12);
  ASSERT_EQ(deep.size(), 4096u);
  EXPECT_EQ(deep[0], 2055);  // 128 of 255 scaled to 12 bits
  EXPECT_EQ(deep[4095], 4095);
}

TEST(Compose, TintsAddsAndSaturates) {
  ImageDib canvas = CreateCompositeCanvas(2, 1, 8);
  const SharedImage grey = Share(Colour24(2, 1, 200, 200, 200));
  const SharedImage bright = Share(Colour24(2, 1, 100, 150, 250));

  Compose(canvas, std::vector<CompositeLayer>{{.image = bright}}, {});
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{100, 150, 250})) << "white adds the image unchanged";

  // The 150 and 100 of the composition before must be gone: only red has a share here, 255 * 200 /
  // 255 = 200.
  Compose(canvas, std::vector<CompositeLayer>{{.image = grey, .colour = kRed}}, {});
  EXPECT_EQ(Pixel(canvas, 1, 0), (std::array{0, 0, 200})) << "pure red adds only to red";

  // The half grey layer gives 128 * 200 / 255 = 100 and the white one 200; the sum of 300 must
  // stop at 255 and not wrap to 44.
  Compose(canvas, std::vector<CompositeLayer>{{.image = grey, .colour = 0x808080}, {.image = grey}}, {});
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{255, 255, 255})) << "100 + 200 saturates";
  Compose(canvas, std::vector<CompositeLayer>{{.image = grey, .colour = 0x808080}}, {});
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{100, 100, 100})) << "128 * 200 / 255, truncated";

  Compose(canvas, {}, {});
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{0, 0, 0})) << "no channel is black";
}

TEST(Compose, LevelsApplyPerChannelAndGloballyUnlessIgnored) {
  ImageDib canvas = CreateCompositeCanvas(1, 1, 8);
  const std::vector<CompositeLayer> layers{{.image = Share(Colour24(1, 1, 0, 100, 200)), .levels = {100, 50, 50}}};
  Compose(canvas, layers, {});
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{128, 228, 255}));
  // The global levels work on the channel's result after it was limited: red goes 200 to 328, held
  // at 255, then down by 128 to 127. Without the limit in between it would be 200.
  Compose(canvas, layers, {.levels = {0, 50, 50}});
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{0, 100, 127}));
  // Ignoring the levels drops the channel's as well as the global ones, which leaves the samples
  // of the image.
  Compose(canvas, layers, {.levels = {0, 50, 50}, .ignoreLevels = true});
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{0, 100, 200}));
}

TEST(Compose, OffsetsMoveRightAndUpThePicture) {
  const SharedImage grey = Share(NumberedGrey(6, 5));
  ImageDib canvas = CreateCompositeCanvas(6, 5, 8);
  Compose(canvas, std::vector<CompositeLayer>{{.image = grey, .offset = {2, 1}}}, {});
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Row 0 is the top: moving the picture up brings source row y + 1 to row y.
      const bool reached = x >= 2 && y + 1 < 5;
      // With the offset (2, 1) the canvas pixel (2, 0) shows the source pixel (0, 1); what the
      // moved picture does not cover is black.
      const int expected = reached ? grey->Row(y + 1)[x - 2] : 0;
      EXPECT_EQ(Pixel(canvas, x, y)[1], expected) << x << "," << y;
    }
  }
  // The global offset adds to the channel's.
  Compose(canvas, std::vector<CompositeLayer>{{.image = grey, .offset = {1, 0}}}, {.offset = {1, 1}});
  // Channel (1, 0) and global (1, 1) make (2, 1), the same move as above.
  EXPECT_EQ(Pixel(canvas, 2, 0)[0], grey->Row(1)[0]);

  // An offset of the whole size or more leaves nothing in the picture, also the largest ones a preset file can hold.
  constexpr int kMost = std::numeric_limits<int>::max();
  constexpr int kLeast = std::numeric_limits<int>::min();
  // In the last four pairs the sum of both offsets lies outside the range of int, so adding them
  // as int would overflow.
  const std::pair<QPoint, QPoint> beyond[] = {{{6, 0}, {}},         {{-6, 0}, {}},         {{0, 5}, {}},
                                              {{0, -5}, {}},        {{kMost, 0}, {1, 0}},  {{kLeast, 0}, {-1, 0}},
                                              {{0, kMost}, {0, 1}}, {{0, kLeast}, {0, -1}}};
  for (const auto& [offset, global] : beyond) {
    Compose(canvas, std::vector<CompositeLayer>{{.image = grey, .offset = offset}}, {.offset = global});
    // The whole buffer is compared, so remains of the composition before would show too.
    EXPECT_TRUE(std::all_of(canvas.Bytes().begin(), canvas.Bytes().end(), [](uint8_t b) { return b == 0; }))
        << offset.x() << "," << offset.y();
  }
}

TEST(Compose, DeepCanvasTakesOnlyItsOwnDepth) {
  ImageDib canvas = CreateCompositeCanvas(1, 1, 12);
  ImageDib deep = ImageDib::Create(1, 1, ImageFormat{36});
  uint16_t* samples = deep.Row<uint16_t>(0);
  samples[0] = 1000, samples[1] = 3000, samples[2] = 4095;
  const SharedImage shared = Share(std::move(deep));
  const SharedImage other = Share(ImageDib::Create(1, 1, ImageFormat{48}));
  // Red gets 4095 from both 36 bit layers and must stop at 4095, although a 16 bit sample could
  // hold the sum 8190. The 48 bit layer must not disturb the result.
  Compose(canvas, std::vector<CompositeLayer>{{.image = shared}, {.image = shared, .colour = kRed}, {.image = other}},
          {});
  const uint16_t* result = canvas.Row<uint16_t>(0);
  EXPECT_EQ(result[0], 1000);
  EXPECT_EQ(result[1], 3000);
  EXPECT_EQ(result[2], 4095) << "saturates at 12 bits";
  // Depths have to agree in both directions: 16 bit samples do not fit 12 bits, nor 12 bit samples
  // a canvas of 8.
  EXPECT_FALSE(FitsCanvas(canvas, *other));
  EXPECT_FALSE(FitsCanvas(CreateCompositeCanvas(1, 1, 8), *shared));
}

TEST(Compose, GreyAndColourMixInto24Bits) {
  ImageDib canvas = CreateCompositeCanvas(1, 1, 8);
  ImageDib grey = ImageDib::Create(1, 1, ImageFormat{8});
  grey.Row(0)[0] = 90;
  Compose(canvas,
          std::vector<CompositeLayer>{{.image = Share(std::move(grey)), .colour = 0x00FF00},
                                      {.image = Share(Colour24(1, 1, 10, 20, 30))}},
          {});
  // Green is 90 from the grey image plus 20 from the coloured one; blue and red come from the
  // coloured one alone.
  EXPECT_EQ(Pixel(canvas, 0, 0), (std::array{10, 110, 30}));
}

TEST(Compose, LargeImagesMatchAcrossBands) {
  // Bands of rows run on several threads; every row must come out as if composed alone.
  const SharedImage grey = Share(NumberedGrey(7, 100));
  ImageDib canvas = CreateCompositeCanvas(7, 100, 8);
  // Moving down by three makes the first rows of a band read source rows that belong to the band
  // before it.
  Compose(canvas, std::vector<CompositeLayer>{{.image = grey, .offset = {0, -3}}}, {});
  for (int y = 0; y < 100; ++y) EXPECT_EQ(Pixel(canvas, 4, y)[2], y < 3 ? 0 : grey->Row(y - 3)[4]) << y;
}

TEST(LumaHistogram, BinsAsTheWeightsGive) {
  std::array<uint32_t, 256> counts{};
  ImageDib image = Colour24(2, 1, 200, 200, 200);
  // The second pixel starts three bytes into the row.
  std::fill_n(image.Row(0) + 3, 3, uint8_t{128});
  ASSERT_TRUE(ComputeLumaHistogram(image, counts));
  EXPECT_EQ(counts[200], 1u);
  // The weighted sum of 128 in all three samples falls just below 128 and is cut down to bin 127,
  // while 200 keeps its bin.
  EXPECT_EQ(counts[127], 1u);

  ImageDib deep = ImageDib::Create(1, 1, ImageFormat{36});
  std::fill_n(deep.Row<uint16_t>(0), 3, uint16_t{4095});
  // Deep samples are brought to the same 256 bins: 4095 of 12 bits lands in the last one.
  ASSERT_TRUE(ComputeLumaHistogram(deep, counts));
  EXPECT_EQ(counts[255], 1u);
  EXPECT_FALSE(ComputeLumaHistogram(ImageDib::Create(1, 1, ImageFormat{32}), counts));
}

TEST(AutoLevels, StretchesTheSpreadAndLeavesAUniformImage) {
  EXPECT_EQ(ComputeAutoLevels(Colour24(10, 10, 77, 77, 77)), (Levels{50, 50, 50}));
  ImageDib image = Colour24(10, 10, 50, 50, 50);
  // The last of ten rows is a tenth of the pixels, well above the one percent that is passed over
  // at an end. The values expected are 28 * 50 / 128 + 50 = 60 for brightness and 77 * 50 / 96 +
  // 50 = 90 for contrast.
  for (int x = 0; x < 10; ++x) std::fill_n(image.Row(9) + x * 3, 3, uint8_t{150});
  // Bins 49 and 149 hold the darkest and brightest percent.
  EXPECT_EQ(ComputeAutoLevels(image), (Levels{std::clamp((255 - 49 - 149) / 2 * 50 / 128 + 50, 0, 100),
                                              std::clamp((49 - 149 + 255) / 2 * 50 / 96 + 50, 0, 100), 50}));

  // A bright picture darkens: the halved -195 is -97, and -97 * 50 / 128 + 50 = 12.1 truncates to 12, not to the 13
  // that dividing -4850 by 128 toward zero first would give.
  ImageDib bright = Colour24(10, 10, 200, 200, 200);
  for (int x = 0; x < 10; ++x) std::fill_n(bright.Row(9) + x * 3, 3, uint8_t{250});
  // The contrast would be 102 * 50 / 96 + 50 = 103 and is held at 100.
  EXPECT_EQ(ComputeAutoLevels(bright), (Levels{12, 100, 50}));
}

TEST(TintImage, ScalesBySamplesAndLeavesWhiteAlone) {
  ImageDib image = Colour24(1, 1, 200, 100, 50);
  TintImage(image, kWhiteDye);
  EXPECT_EQ(Pixel(image, 0, 0), (std::array{200, 100, 50}));
  TintImage(image, kRed);
  EXPECT_EQ(Pixel(image, 0, 0), (std::array{0, 0, 50}));

  ImageDib deep = ImageDib::Create(1, 1, ImageFormat{36});
  // 5000 is more than 12 bits hold, so the full green share shows that the result is limited to
  // 4095.
  std::fill_n(deep.Row<uint16_t>(0), 3, uint16_t{5000});
  TintImage(deep, 0x80FF00);
  EXPECT_EQ(deep.Row<uint16_t>(0)[0], 2509);  // 5000 * 128 / 255
  EXPECT_EQ(deep.Row<uint16_t>(0)[1], 4095);
  EXPECT_EQ(deep.Row<uint16_t>(0)[2], 0);
}

TEST(TintPalette, MakesGreyARampToTheDye) {
  ImageDib grey = ImageDib::Create(1, 1, ImageFormat{8});
  // Entry 100 becomes red 100 * 128 / 255 = 50, green 100 and blue 0.
  TintPalette(grey, 0x00FF80);
  EXPECT_EQ(grey.Palette()[255], qRgb(128, 255, 0));
  EXPECT_EQ(grey.Palette()[100], qRgb(50, 100, 0));
  EXPECT_EQ(grey.Palette()[0], qRgb(0, 0, 0));
}

TEST(IsGreyOrRgbImage, TakesGreyColourAndDeepColour) {
  ImageDib tinted = ImageDib::Create(1, 1, ImageFormat{8});
  std::vector<QRgb> palette(tinted.Palette().begin(), tinted.Palette().end());
  // One entry with unequal parts is enough for the image to count as no longer grey.
  palette[7] = qRgb(7, 8, 7);
  tinted.SetPalette(palette);
  EXPECT_FALSE(IsGreyOrRgbImage(tinted));
  EXPECT_TRUE(IsGreyOrRgbImage(ImageDib::Create(1, 1, ImageFormat{8})));
  EXPECT_TRUE(IsGreyOrRgbImage(ImageDib::Create(1, 1, ImageFormat{24})));
  EXPECT_TRUE(IsGreyOrRgbImage(ImageDib::Create(1, 1, ImageFormat{42})));
  EXPECT_FALSE(IsGreyOrRgbImage(ImageDib::Create(1, 1, ImageFormat{32})));
  EXPECT_FALSE(IsGreyOrRgbImage(ImageDib()));
}

}  // namespace
}  // namespace skylarq

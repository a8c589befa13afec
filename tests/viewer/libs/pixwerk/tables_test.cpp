// Adjustments through tables: brightness, levels, curves, automatic correction, balance, invert and grey.

#include "viewer/libs/pixwerk/tables.h"
#include "tests/viewer/libs/pixwerk/images.h"

namespace skylarq::pixwerk {
namespace {

TEST(Tables, NeutralAdjustmentsChangeNoByte) {
  const Curve linear;
  const Curve smooth{.points = {{0, 0}, {0.5, 0.5}, {1, 1}}, .kind = CurveKind::Smooth};
  // Three points fix at most a parabola, so the fit has to lower the requested degree 5 and still
  // return the diagonal.
  const Curve fit{.points = {{0, 0}, {0.3, 0.3}, {1, 1}}, .kind = CurveKind::Fit, .degree = 5};
  for (const auto& [bits, channels] : {std::pair{8, 1}, std::pair{8, 3}, std::pair{12, 3}, std::pair{16, 1}}) {
    const ImageDib image = NoiseImage(64, 48, bits, channels);
    const std::pair<const char*, Tables> cases[] = {
        {"brightness", BrightnessContrastTables(bits, {})},
        {"levels", LevelsTables(bits, {})},
        {"linear curve", CurveTables(bits, {linear, linear, linear})},
        {"smooth curve", CurveTables(bits, {smooth, smooth, smooth})},
        {"fitted curve", CurveTables(bits, {fit, fit, fit})},
    };
    for (const auto& [name, tables] : cases)
      EXPECT_TRUE(SameSamples(ApplyTables(image, tables), image)) << name << " at " << bits << " bits";
  }
}

TEST(Tables, CurvesFollowTheirPoints) {
  const auto at = [](const Curve& curve, int level) { return CurveTables(8, {curve, curve, curve})[0][level]; };
  // The middle point sits at 64/255 so that it falls exactly on a table entry.
  const Curve smooth{.points = {{0, 0}, {64 / 255.0, 128 / 255.0}, {1, 1}}, .kind = CurveKind::Smooth};
  EXPECT_EQ(at(smooth, 64), 128);
  // A monotone cubic neither overshoots nor turns back between rising points.
  const auto outputs = SampleCurve(smooth, 256);
  EXPECT_TRUE(std::ranges::is_sorted(outputs));
  // Flat, steep, then flat again is the shape on which an ordinary cubic dips below 0 ahead of the
  // rise. Level 50 is an input of about 0.196, inside the first flat part.
  const Curve step{.points = {{0, 0}, {0.4, 0}, {0.6, 1}, {1, 1}}, .kind = CurveKind::Smooth};
  for (const double output : SampleCurve(step, 256)) EXPECT_GE(output, 0.0);
  EXPECT_EQ(at(step, 50), 0);

  // The points come in falling order of input, so the curve has to order them itself. The line is
  // 1 - x: level 51 is 0.2, and 0.8 * 255 = 204.
  const Curve linear{.points = {{1, 0}, {0, 1}}};
  EXPECT_EQ(at(linear, 0), 255);
  EXPECT_EQ(at(linear, 51), 204);
  // Points on a line fit to that line at any degree the points allow.
  const Curve fit{.points = {{0, 0.2}, {0.5, 0.4}, {1, 0.6}}, .kind = CurveKind::Fit, .degree = 5};
  // The line is 0.2 + 0.4x, so the ends give 0.6 * 255 = 153 and 0.2 * 255 = 51.
  EXPECT_EQ(at(fit, 255), 153);
  EXPECT_EQ(at(fit, 0), 51);
  // Points at one input leave no span to divide by, so they must count as one. 0.5 * 255 is 127.5,
  // rounded up to 128.
  const Curve many{.points = std::vector<CurvePoint>(40, {0.5, 0.5})};
  EXPECT_EQ(at(many, 0), 128);  // one point holds its output everywhere
}

TEST(Tables, AutoCorrectionStretchesTheClippedRange) {
  const ImageDib ramp = MakeImage(151, 2, 8, 1, [](int x, int, int) { return 50 + x; });
  // The ramp runs from 50 to 200, so level 110 maps to 60 / 150 * 255 = 102.
  const Tables tables = AutoClipTables(ramp, {.darkPercent = 0, .brightPercent = 0});
  EXPECT_EQ(tables[0][50], 0);
  EXPECT_EQ(tables[0][110], 102);
  EXPECT_EQ(tables[0][200], 255);

  // Per channel each colour reaches both ends; linked, the narrower colour keeps its place in the wider range.
  const ImageDib colour = MakeImage(101, 1, 8, 3, [](int x, int, int c) { return c == 0 ? 100 + x / 2 : x + 100; });
  // Tables go red, green, blue while pixels are stored blue first, so blue, which spans 100..150,
  // is read from own[2].
  const Tables own = AutoClipTables(colour, {.darkPercent = 0, .brightPercent = 0, .linked = false});
  EXPECT_EQ(own[2][150], 255);
  EXPECT_EQ(own[0][200], 255);
  const Tables linked = AutoClipTables(colour, {.darkPercent = 0, .brightPercent = 0, .linked = true});
  // Blue's top of 150 is halfway through the shared range 100..200, which gives 127.5, rounded to
  // 128.
  EXPECT_EQ(linked[2][150], 128);
  // Clipping 10 % at each end of a 0..99 ramp leaves 10..89 to stretch.
  const ImageDib hundred = MakeImage(100, 1, 8, 1, [](int x, int, int) { return x; });
  const Tables clipped = AutoClipTables(hundred, {.darkPercent = 10, .brightPercent = 10});
  EXPECT_EQ(clipped[0][10], 0);
  EXPECT_EQ(clipped[0][89], 255);
}

TEST(Tables, BalanceMakesTheSampleNeutral) {
  const ImageDib image = MakeImage(20, 10, 12, 3, [](int, int, int c) { return std::array{1000, 1500, 2000}[c]; });
  const ImageDib balanced = ApplyTables(image, BalanceTables(image, QRect(2, 2, 5, 5)));
  // Row 0 lies outside the sampled rectangle, so this also shows that the correction reaches the
  // whole image.
  const auto* pixel = balanced.Row<uint16_t>(0);
  EXPECT_EQ(pixel[0], 1500);
  EXPECT_EQ(pixel[1], 1500);
  EXPECT_EQ(pixel[2], 1500);
}

TEST(Tables, InvertAndGreyKeepTheDepth) {
  const ImageDib deep = MakeImage(2, 1, 12, 1, [](int x, int, int) { return x == 0 ? 0 : 5000; });
  const ImageDib inverted = ApplyTables(deep, InvertTables(12));
  EXPECT_EQ(inverted.Row<uint16_t>(0)[0], 4095);
  EXPECT_EQ(inverted.Row<uint16_t>(0)[1], 0);  // above the depth counts as its largest value

  struct Case {
    std::array<int, 3> bgr;
    int grey;
  };
  // Colours are given blue first. The weights are 0.299, 0.587 and 0.114 for red, green and blue:
  // pure green gives 149.7, rounded to 150.
  const Case cases[] = {{{0, 0, 255}, 76}, {{0, 255, 0}, 150}, {{255, 0, 0}, 29}, {{128, 128, 128}, 128}};
  for (const auto& [bgr, expected] : cases) {
    const ImageDib colour = MakeImage(1, 1, 8, 3, [&](int, int, int c) { return bgr[c]; });
    const ImageDib grey = ToGrey(colour);
    ASSERT_TRUE(IsGrey8Dib(grey));
    EXPECT_EQ(grey.Row(0)[0], expected);
  }
  const ImageDib deepColour = MakeImage(3, 1, 16, 3, [](int, int, int c) { return c == 2 ? 65535 : 0; });
  const ImageDib deepGrey = ToGrey(deepColour);
  EXPECT_EQ(deepGrey.Form(), ImageForm::DeepGrey);
  EXPECT_EQ(deepGrey.SampleBits(), 16);
  EXPECT_EQ(deepGrey.Row<uint16_t>(0)[0], 19595);
}

TEST(Tables, PalettesBecomeColourAndRawIsRefused) {
  // No pixel is written, so the test counts on a new image holding index 0, the palette's only
  // entry. Inverting must act on the colour, not the index: red turns to cyan.
  ImageDib indexed = ImageDib::Create(4, 1, {8});
  const QRgb red = qRgb(255, 0, 0);
  indexed.SetPalette(std::span(&red, 1));
  const ImageDib result = ApplyTables(indexed, InvertTables(8));
  ASSERT_EQ(result.Form(), ImageForm::Colour);
  EXPECT_EQ(result.Row(0)[0], 255);
  EXPECT_EQ(result.Row(0)[2], 0);
  // A refusal is reported as a null image, which callers have to check for.
  EXPECT_TRUE(ApplyTables(ImageDib::Create(4, 4, {8, BayerCode::Rggb}), InvertTables(8)).IsNull());
  EXPECT_TRUE(ApplyTables(NoiseImage(4, 4, 12, 1), InvertTables(8)).IsNull());  // a table short of the depth
}

}  // namespace
}  // namespace skylarq::pixwerk

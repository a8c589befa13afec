/*
 * Checks the colour, tone, histogram, white balance and frame rate arithmetic against fixed
 * numbers, so a change of rounding or clamping shows as a failure. The bitmap test balances one
 * image in place, so its calls depend on their order. The frame rate tests move a VirtualClock by
 * hand, and no real time passes.
 */
#include <gmock/gmock.h>

#include "sdk/pipeline/awb_once.h"
#include "sdk/pipeline/color_temperature.h"
#include "sdk/pipeline/engine/color_tables.h"
#include "sdk/pipeline/engine/histograms.h"
#include "sdk/pipeline/engine/tone_curves.h"
#include "sdk/pipeline/frame_rate.h"
#include "tests/sdk/pipeline/rig.h"

namespace orvex {
namespace {

using std::chrono::milliseconds;
using testing::ElementsAre;

TEST(ColorTemperature, ConvertsBothWays) {
  const std::pair<TempTint, WbGains> kGains[] = {{{6503, 1000}, {256, 256, 256}},
                                                 {{3000, 1000}, {256, 532, 1737}},
                                                 {{9000, 1000}, {392, 332, 256}},
                                                 {{6503, 999}, {256, 255, 256}}};
  for (const auto& [light, gains] : kGains) EXPECT_EQ(TempTintToGain(light), gains) << light.temperature;
  EXPECT_EQ(TempTintToGain({1000, 100}), TempTintToGain({2000, 200}));

  // The gains of {3000, 1000} come back as {2999, 996}: the way back is close, not exact.
  EXPECT_EQ(GainToTempTint({256, 532, 1737}), (TempTint{2999, 996}));
  EXPECT_EQ(GainToTempTint({300, 300, 300}), TempTint{});
  EXPECT_EQ(GainToTempTint({1, 256, 256}), (TempTint{2003, 65006}));
  EXPECT_FALSE(GainToTempTint({0, 256, 256}).InRange());
}

TEST(ToneTables, FollowTheirFormulas) {
  // Contrast 255 doubles the distance from 128: 128 + (100 - 128) * 2 = 72. Brightness 51 is a
  // fifth of 255: 100 / (1 - 0.2) = 125. Gamma 20 is an exponent of 0.2: 255 * (1 / 255)^0.2 = 84.
  const struct {
    ToneSettings tone;
    std::array<int, 4> at0At1At100At255;
  } kCases[] = {{{}, {0, 1, 100, 255}},
                {{.contrast = -255}, {128, 128, 128, 128}},
                {{.contrast = 255}, {0, 0, 72, 255}},
                {{.brightness = -255}, {0, 0, 0, 0}},
                {{.brightness = 255}, {0, 255, 255, 255}},
                {{.brightness = 51}, {0, 1, 125, 255}},
                {{.gamma = 20}, {0, 84, 211, 255}}};
  for (const auto& [tone, expected] : kCases) {
    const ToneTable table = CalcLut(8, tone);
    EXPECT_EQ((std::array<int, 4>{table[0], table[1], table[100], table[255]}), expected);
  }

  const ToneTable narrow = BuiltinCurve(8);
  const ToneTable wide = BuiltinCurve(16);
  // 65535 / 255 = 257, so point p of the 8-bit curve lies at 257 * p of the 16-bit one.
  for (size_t point = 0; point < 256; ++point) EXPECT_EQ(wide[257 * point], 257 * narrow[point]);
  EXPECT_EQ(wide[257 * 128], 49858);
  EXPECT_EQ(BuiltinCurve(12)[1000], wide[16000] >> 4);
  for (const ToneTable& curve : {wide, ComputeCurve(8), ComputeCurve(12), ComputeCurve(16)}) {
    EXPECT_TRUE(std::ranges::is_sorted(curve));
    EXPECT_EQ(curve.back(), curve.size() - 1);
  }
  EXPECT_EQ(ComputeCurve(8)[0], 1);
}

TEST(ColorTables, HueAndSaturationGiveTheKnownCoefficients) {
  EngineSettings settings;
  // The coefficients count 16384 as one. At saturation 0 each row holds the grey weights: 0.299 *
  // 16384 = 4898.8, cut to 4898.
  settings.saturation = 128;
  EXPECT_THAT(CombinedColorCoef(settings), ElementsAre(16384, 0, 0, 0, 16384, 0, 0, 0, 16384));
  settings.saturation = 0;
  EXPECT_THAT(CombinedColorCoef(settings), ElementsAre(4898, 9617, 1867, 4898, 9617, 1867, 4898, 9617, 1867));
  settings.saturation = 255;
  EXPECT_THAT(std::span(CombinedColorCoef(settings).data(), 3), ElementsAre(27779, -9542, -1853));
  // The first row is divided by its sum of 2; a sum of 1.005 is close enough to one to stay, and 0
  // cannot divide.
  EXPECT_EQ(NormalizeColorMatrix({2, 0, 0, 0, 1.005, 0, 1, -1, 0}), (Matrix3{1, 0, 0, 0, 1.005, 0, 1, -1, 0}));
}

TEST(LevelRange, LeavesSixThousandthsOfThePixelsOutside) {
  Histograms histograms{};
  EXPECT_EQ(CalcLevelRangeAuto(histograms), (std::pair<uint8_t, uint8_t>(0, 255)));
  // Counts, not fractions: 500 of 100000 pixels lie at each extreme, and are given up.
  for (auto& bins : histograms) {
    bins[3] = bins[252] = 500;
    bins[40] = bins[200] = 49500;
  }
  // Only one histogram now starts at 30, yet that is the result: the lowest start wins.
  std::swap(histograms[2][40], histograms[2][30]);
  EXPECT_EQ(CalcLevelRangeAuto(histograms), (std::pair<uint8_t, uint8_t>(30, 200)));
}

TEST(BitmapBalance, MakesTheAreaGreyAndBearsStraySamples) {
  // Bottom-up, so the area is the second row in memory.
  std::vector<uint16_t> image{60000, 60000, 60000, 10, 20, 40, 500, 1000, 2000, 500, 1000, 2000};
  EXPECT_EQ(AwbOnceBitmap(image.data(), {2, 2}, {0, 2, 2, 4}, 12), S_FALSE);
  // Clipped to the upper row, the area averages 500, 1000 and 2000, which gives factors of 4, 2
  // and 1. They apply to the whole image: 10, 20, 40 becomes 40, 40, 40, and 60000 stops at the
  // 12-bit limit.
  EXPECT_EQ(AwbOnceBitmap(image.data(), {2, 2}, {-5, 0, 9, 1}, 12), S_OK);
  EXPECT_THAT(image, ElementsAre(4095, 4095, 4095, 40, 40, 40, 2000, 2000, 2000, 2000, 2000, 2000));
  EXPECT_EQ(AwbOnceBitmap(image.data(), {2, 2}, {0, 0, 2, 1}, 12), S_FALSE);
}

TEST(FrameRate, LimitsToTheTargetEvenWhenTheClockWraps) {
  // The second start lies 700 ms before a 32-bit millisecond count wraps, which happens by frame
  // 23 of 60.
  for (const milliseconds start : {milliseconds(5000), milliseconds((int64_t{1} << 32) - 700)}) {
    VirtualClock clock(start);
    CFrameRate rate(clock);
    rate.SetFrameRate(10);
    std::vector<int> passed;
    for (int frame = 1; frame <= 60; ++frame, clock.Advance(milliseconds(33))) {
      if (rate.Pass()) passed.push_back(frame);
    }
    EXPECT_THAT(passed, ElementsAre(1, 5, 8, 12, 15, 19, 22, 26, 29, 33, 36, 40, 43, 47, 50, 54, 57));
    EXPECT_TRUE(rate.Check(true));
  }
}

TEST(FrameRate, ReportsAWindowOfASecondAndAHalf) {
  VirtualClock clock;
  CFrameRate rate(clock);
  const auto window = [&] { return std::array{rate.Stats().frames, rate.Stats().milliseconds, rate.Stats().total}; };
  const auto stream = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame, clock.Advance(milliseconds(100))) rate.Pass();
  };
  EXPECT_THAT(window(), ElementsAre(0, 1, 0));
  stream(5);
  EXPECT_THAT(window(), ElementsAre(5, 500, 5));
  stream(400);
  // The 16 frames span 1500 ms, and the 100 ms since the last one make it 1600.
  EXPECT_THAT(window(), ElementsAre(16, 1600, 405));
}

}  // namespace
}  // namespace orvex

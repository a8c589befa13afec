/*
 * Exposes synthetic scenes on a small simulated sensor and checks the 12-bit samples by number, by
 * position or by how much detail they hold. Both `Photograph` overloads end in one exposure by a
 * new `Sensor`, so no picture depends on an earlier one. Tests mostly compare two pictures that
 * differ in a single setting; the last one checks byte layouts without a sensor.
 */
#include "sim/sensor/sensor.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "sim/sensor/encoding.h"

namespace orvex::sim {
namespace {

using testing::ElementsAre;

constexpr int kSide = 200;

std::vector<uint16_t> Photograph(Stage stage, double seconds = 0) {
  Sensor sensor({kSide, kSide});
  const auto samples = sensor.Expose(std::make_shared<const Stage>(std::move(stage)),
                                     {.mode = {kSide, kSide}, .window = {0, 0, kSide, kSide}, .seconds = seconds});
  return {samples.begin(), samples.end()};
}

std::vector<uint16_t> Photograph(Scene scene, Flaws flaws, double seconds = 0) {
  return Photograph(Stage{std::move(scene), flaws}, seconds);
}

/// How much neighbouring samples differ: what a blur takes away.
int64_t Detail(const std::vector<uint16_t>& samples) {
  // Adds up the steps between neighbours in memory: 1, 4, 2 gives 3 + 2 = 5. The step from the end
  // of a row to the start of the next counts too.
  int64_t detail = 0;
  for (size_t i = 1; i < samples.size(); ++i) detail += std::abs(samples[i] - samples[i - 1]);
  return detail;
}

Flaws Only(bool Flaws::*flaw) {
  Flaws flaws = kFlawless;
  flaws.*flaw = true;
  return flaws;
}

TEST(Sensor, EachFlawGivesACorrectionSomethingToCorrect) {
  const Scene flat = FlatScene(Grey(0.25F));
  const auto clean = Photograph(flat, kFlawless);
  // A quarter of full scale is 0.25 * 4095 = 1023.75, which rounds to 1024.
  EXPECT_THAT(clean, testing::Each(1024));

  const auto hot = Photograph(flat, Only(&Flaws::hotPixels));
  EXPECT_EQ(std::ranges::count_if(hot, [](int sample) { return sample > 1800; }), 12);

  const auto shaded = Photograph(flat, Only(&Flaws::vignetting));
  EXPECT_NEAR(shaded[kSide * kSide / 2 + kSide / 2], 1024, 1);
  EXPECT_NEAR(shaded.front(), 0.86 * 1024, 5);

  const auto [darkest, brightest] = std::ranges::minmax(Photograph(flat, Only(&Flaws::noise)));
  EXPECT_NEAR(darkest, 1024 - 30, 8);
  EXPECT_NEAR(brightest, 1024 + 30, 8);

  EXPECT_NE(Photograph(ChartScene(), Only(&Flaws::drift), 7), Photograph(ChartScene(), Only(&Flaws::drift), 0));
}

TEST(Sensor, TheStageMovesTheSceneAndTheFocusBlursWhatLiesOffIt) {
  // The chart's red and green halves meet in the middle column; moving the stage 20 pixels brings green closer.
  const auto still = Photograph(ChartScene(), kFlawless);
  // Column 70 now shows what stood at 90, still left of the middle at 100. Column 90 shows what
  // stood at 110, across the middle, so it must differ.
  const auto moved = Photograph(Stage{ChartScene(), kFlawless, {.stageX = 20}});
  const int row = kSide - 10;  // near the top: rows come bottom first
  const auto at = [&](const std::vector<uint16_t>& samples, int column) { return samples[row * kSide + column]; };
  EXPECT_EQ(at(moved, kSide / 2 - 30), at(still, kSide / 2 - 10));
  EXPECT_NE(at(moved, kSide / 2 - 10), at(still, kSide / 2 - 10));

  // With height 0 everywhere, `focus` alone is the distance from focus. Its sign does not matter,
  // only its size: -2 blurs more than 1.
  const Relief level = [](const Spot&) { return 0.0F; };
  const int64_t sharp = Detail(Photograph(Stage{SlideScene(), kFlawless, {.focus = 0}, level}));
  EXPECT_EQ(sharp, Detail(Photograph(SlideScene(), kFlawless))) << "in focus, a relief changes nothing";
  const int64_t soft = Detail(Photograph(Stage{SlideScene(), kFlawless, {.focus = 1}, level}));
  const int64_t softer = Detail(Photograph(Stage{SlideScene(), kFlawless, {.focus = -2}, level}));
  EXPECT_LT(soft, sharp * 3 / 4);
  EXPECT_LT(softer, soft);

  // The slide is tilted: stepping the focus across it moves the sharp band from one side to the other.
  const auto left = Photograph(Stage{SlideScene(), kFlawless, {.focus = -0.8F}, SlideRelief()});
  const auto right = Photograph(Stage{SlideScene(), kFlawless, {.focus = 0.8F}, SlideRelief()});
  // Copies a strip 40 columns wide, so that `Detail` sees nothing outside it. Each strip is
  // compared with the same strip of the other picture, which cancels what the slide itself shows
  // there.
  const auto band = [](const std::vector<uint16_t>& samples, int from) {
    std::vector<uint16_t> part;
    for (int y = 0; y < kSide; ++y)
      part.insert(part.end(), &samples[y * kSide + from], &samples[y * kSide + from + 40]);
    return Detail(part);
  };
  EXPECT_GT(band(left, 0), band(right, 0));
  EXPECT_GT(band(right, kSide - 40), band(left, kSide - 40));
}

TEST(Scene, APictureCoversTheSensorUprightAndUndistorted) {
  // Three times as wide as the sensor's shape: only the middle third shows, white above sRGB mid-grey.
  std::vector<uint8_t> pixels(12 * 4 * 3, 0);
  // Fills columns 3 to 8, one more on each side than the visible 4 to 7, which keeps the black
  // surround away from the edges of the view.
  for (int row = 0; row < 4; ++row) std::fill_n(&pixels[(row * 12 + 3) * 3], 6 * 3, row < 2 ? 255 : 128);
  const auto samples = Photograph(PictureScene(12, 4, pixels), kFlawless);
  // Rows come bottom first, so the first sample is the lower grey, 128 / 255 made linear, and the
  // last is the upper white.
  EXPECT_NEAR(samples.front(), 0.2159 * 4095, 1);
  EXPECT_EQ(samples.back(), 4095);
  EXPECT_THROW(PictureScene(12, 5, pixels), std::invalid_argument);
}

TEST(Scene, TheSlideIsBrightAndTheSkyIsDarkAndBothHaveDetail) {
  auto slide = Photograph(SlideScene(), Flaws());
  auto sky = Photograph(StarScene(), Flaws());
  std::ranges::sort(slide);
  std::ranges::sort(sky);
  // Once sorted, an index is a rank: 20,000 of 40,000 is the median and 400 the darkest hundredth.
  // In the sky, at least 50 samples must exceed 200.
  EXPECT_GT(slide[slide.size() / 2], 1000);
  EXPECT_LT(slide[slide.size() / 100], 500);
  EXPECT_LT(sky[sky.size() / 2], 100);
  EXPECT_GT(sky[sky.size() - 50], 200);
}

TEST(Encoding, LaysSamplesOutAsOnTheWire) {
  const std::array<uint16_t, 2> samples{0xABC, 0x123};
  Bytes frame;
  Encode(samples, 12, Encoding::Byte, frame);
  EXPECT_THAT(frame, ElementsAre(0xAB, 0x12));
  Encode(samples, 12, Encoding::Word, frame);
  EXPECT_THAT(frame, ElementsAre(0xBC, 0x0A, 0x23, 0x01));
  // Two samples share three bytes, low bits first: 0x123 above 0xABC is 0x123ABC, stored as BC 3A
  // 12. Zeros then fill the block up to 16 bytes.
  Encode(samples, 12, Encoding::Packed12, frame);
  EXPECT_EQ(frame, (Bytes{0xBC, 0x3A, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace orvex::sim

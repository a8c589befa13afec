/*
 * Checks the arithmetic that turns histogram levels into plot pixels and back, the hit test for
 * the two level lines, and the exchange that passes histograms from a receiver to a drawer. The
 * plot is 255 pixels wide, so one level is one pixel and x is simply 10 + level.
 */
#include "pages/histogram_plot.h"

#include <gtest/gtest.h>

namespace orvex::pages {
namespace {

constexpr PlotArea kPlot{10, 5, 265, 105};  // 255 wide, 100 high

TEST(HistogramPlot, MapsLevelsToThePlotAndBack) {
  const struct { int level, x; } cases[] = {{0, 10}, {1, 11}, {128, 138}, {255, 265}};
  for (const auto& [level, x] : cases) {
    EXPECT_EQ(LevelX(kPlot, level), x) << level;
    EXPECT_EQ(LevelAt(kPlot, x), level) << x;
  }
  // Positions outside the plot are limited to the end levels, so a drag may leave the frame.
  EXPECT_EQ(LevelAt(kPlot, -50), 0);
  EXPECT_EQ(LevelAt(kPlot, 400), 255);
}

TEST(HistogramPlot, DrawsCurvesToTheirLargestBinAndLinesInsideThePlot) {
  std::array<float, 256> bins{};
  // With all bins zero there is no largest bin to scale by, so no curve is returned.
  EXPECT_TRUE(CurvePoints(kPlot, bins).empty());
  bins[0] = 50;
  bins[255] = 100;
  const auto points = CurvePoints(kPlot, bins);
  ASSERT_EQ(points.size(), 256u);
  // Heights scale to the largest bin, 100: y = 105 - 1 - 50 * 100 / 100 = 54. An empty bin lies at
  // 104 and the largest at 4.
  EXPECT_EQ(points[0], (std::pair{10, 54}));
  EXPECT_EQ(points[1], (std::pair{11, 104}));
  EXPECT_EQ(points[255], (std::pair{265, 4}));

  // An empty range of one channel is shown one wider on each side; the ends stay inside the frame.
  EXPECT_EQ(LevelLines(kPlot, 0, 255, true), (std::pair{11, 263}));
  EXPECT_EQ(LevelLines(kPlot, 100, 100, true), (std::pair{109, 111}));
  // With the flag set, reversed levels come back in rising order; without it they keep the order
  // given.
  EXPECT_EQ(LevelLines(kPlot, 200, 100, true), (std::pair{110, 210}));
  EXPECT_EQ(LevelLines(kPlot, 200, 100, false), (std::pair{210, 110}));
}

TEST(HistogramPlot, FindsTheLineUnderThePointer) {
  const struct {
    int x, y, hit;
  } cases[] = {{58, 50, 1}, {61, 50, 1}, {62, 50, 0}, {208, 50, 2}, {211, 50, 2}, {60, 4, 0}, {60, 105, 0}};
  // The lines stand at x 60 and 210. With a tolerance of 2 a hit runs from 2 pixels left to 1
  // pixel right, so 58 hits and 62 misses. The top row 5 belongs to the plot, the bottom 105 does
  // not.
  for (const auto& [x, y, hit] : cases) EXPECT_EQ(HitLevelLine(kPlot, 50, 200, 2, x, y), hit) << x << ", " << y;
}

TEST(HistogramPlot, HandsTheNewestHistogramsOverWithoutWaiting) {
  HistogramExchange exchange;
  std::array<float, 256> grey{};
  grey[3] = 1;
  EXPECT_EQ(exchange.Receive(grey.data(), nullptr, nullptr, nullptr), 0);
  grey[3] = 2;
  EXPECT_EQ(exchange.Receive(grey.data(), nullptr, nullptr, nullptr), 1);
  grey[3] = 3;
  // Slot 0 has not been taken, so the third histogram replaces the second in slot 1, and the value
  // 2 is never shown.
  EXPECT_EQ(exchange.Receive(grey.data(), nullptr, nullptr, nullptr), 1);  // the first still waits
  Histograms shown{};
  exchange.Take(0, shown);
  EXPECT_EQ(shown[0][3], 1);
  exchange.Take(1, shown);
  EXPECT_EQ(shown[0][3], 3);
  // Both slots have been taken, so filling starts again at slot 0.
  EXPECT_EQ(exchange.Receive(grey.data(), nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace orvex::pages

/*
 * Pins down how zoom factors, held as fractions, are read from text, printed as percentages, and
 * chosen to fit an extent.
 */
#include "viewer/base/zoom.h"

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

TEST(Zoom, IsReadAndWrittenAsAPercentage) {
  EXPECT_EQ(ParseZoomText(" 33.3 % "), (Zoom{333, 1000}));
  // A decimal comma is accepted, and the fraction comes back reduced: 12.5% is 125/1000, so 1/8.
  EXPECT_EQ(ParseZoomText("12,5"), (Zoom{1, 8}));
  for (const char* text : {"", "abc", "-5", "0", "0.01", "5%%", "1e3"}) EXPECT_FALSE(ParseZoomText(text)) << text;
  EXPECT_EQ(ZoomText({1, 2}), "50%");
  EXPECT_EQ(ZoomText({1, 3}), "33.3%");
  // Half-way percentages round to the even digit, also where the factor itself is not exact.
  EXPECT_EQ(ZoomText({49, 400}), "12.2%");
  EXPECT_EQ(ZoomText({23, 80}), "28.8%");
  EXPECT_EQ(ZoomText({49, 80}), "61.2%");
}

TEST(Zoom, FitsAtTheLargestRoundStep) {
  // At 2500 in 100 the exact factor is 1/25, below either floor, so the smallest permitted step is
  // returned although it does not fit.
  const std::tuple<int, bool, Zoom> extentIn100[] = {
      {100, false, {1, 1}},  {101, false, {9, 10}},  {300, false, {1, 3}},
      {700, false, {1, 10}}, {2500, false, {1, 10}}, {2500, true, {1, 20}},
  };
  for (const auto& [extent, allowTwentieth, zoom] : extentIn100)
    EXPECT_EQ(FitZoomRatio(extent, 100, allowTwentieth), zoom) << extent;
  // The height decides: 1100/2000 is 0.55, which drops to 1/2.
  EXPECT_EQ(ComputeFitZoom({100, 2000}, {1000, 1100}), (Zoom{1, 2}));
  EXPECT_EQ(ComputeFitZoom({100, 2000}, {10, 10}), (Zoom{1, 1}));
}

}  // namespace
}  // namespace skylarq

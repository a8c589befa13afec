/*
 * Checks the numbers behind the axes without drawing: the step chosen for a picture's size, the
 * labels and minor ticks along a side, the tilt of the panels and the lookup of a character.
 */
#include <gtest/gtest.h>

#include <QSize>
#include <algorithm>
#include <vector>

#include "viewer/compose/surface/surface_axes.h"

namespace skylarq {
namespace {

TEST(SurfaceAxes, NumbersEverySecondLeadingDigitStep) {
  struct Case {
    QSize image;
    int step;
    std::vector<int> xLabels;
  };
  // The steps match a tenth of the width cut to its leading digit, at least 1: 2592 gives 259,
  // then 200.
  const Case cases[] = {{{2592, 1944}, 200, {400, 800, 1200, 1600, 2000, 2400}},
                        {{640, 480}, 60, {120, 240, 360, 480, 600}},
                        {{64, 48}, 6, {12, 24, 36, 48, 60}},
                        {{8, 6}, 1, {2, 4, 6}}};
  for (const Case& c : cases) {
    const int step = AxisMajorStep(c.image.width(), c.image.height());
    EXPECT_EQ(step, c.step) << c.image.width();
    const AxisTicks ticks = PanelTicks(c.image.width(), step);
    EXPECT_EQ(ticks.labels, c.xLabels) << c.image.width();
    EXPECT_FALSE(ticks.minor.empty() && step >= 10) << c.image.width();
  }
  // The shorter side uses the same step; its next label, 2000, would lie past 1944.
  const AxisTicks z = PanelTicks(1944, 200);
  EXPECT_EQ(z.labels, (std::vector<int>{400, 800, 1200, 1600}));
  EXPECT_EQ(z.minor.front(), 20);
  EXPECT_EQ(std::ranges::count(z.minor, 100), 0) << "a half step has its own tick";
  EXPECT_FLOAT_EQ(PanelTilt(-44), 42.75f);
  EXPECT_FLOAT_EQ(PanelTilt(-90), 60);
  EXPECT_EQ(FindAxisGlyph('?'), nullptr);
}

}  // namespace
}  // namespace skylarq

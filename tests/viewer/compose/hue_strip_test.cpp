/*
 * Checks the hue strip in both directions, from position to colour and from colour to nearest
 * position, with red in the lowest byte.
 */
#include <gtest/gtest.h>

#include "viewer/compose/dyes/hue_strip.h"

namespace skylarq {
namespace {

TEST(HueStrip, RunsRoundTheCircleFromRed) {
  const auto strip = HueStripColours();
  EXPECT_EQ(strip[0], 0x0000FFu);
  EXPECT_EQ(strip[120], 0x00FF00u);
  EXPECT_EQ(strip[240], 0xFF0000u);
  EXPECT_EQ(strip[60], 0x00FFFFu);
}

TEST(HueStrip, FindsTheNearestStep) {
  // White is as far from yellow as from cyan and magenta; the first, 60, is expected.
  const std::pair<DyeColour, int> cases[] = {
      {0x0000FF, 0}, {0x00FF00, 120}, {0xFF0000, 240}, {0x0300FF, 359}, {0xFFFFFF, 60}};
  for (const auto& [colour, position] : cases) EXPECT_EQ(NearestHuePosition(colour), position) << std::hex << colour;
}

}  // namespace
}  // namespace skylarq

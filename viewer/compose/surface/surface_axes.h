#pragma once

#include <QImage>
#include <vector>

namespace skylarq {

/// The spacing of the numbered ticks of the axes: a tenth of the longer side, cut to its leading digit, at least 1.
int AxisMajorStep(int width, int height);

/// The ticks of an axis panel of `length` pixels: long at every step, middling at every half step, short at every
/// tenth; and the numbers written at every second step. Steps are at least one pixel, so a small picture's axis ends.
struct AxisTicks {
  std::vector<int> major, half, minor, labels;
};
AxisTicks PanelTicks(int length, int step);

/// How far the X and Z panels lean towards the viewer, in degrees, for a tilt of the relief.
constexpr float PanelTilt(float tilt) { return 26.25f - tilt * 0.375f; }

/// Where the glyphs of the axis labels sit and how far each moves the pen, in pixels of the 48-pixel label font.
struct GlyphMetrics {
  char glyph;
  int width, height, bearingX, bearingY, advance;  ///< advance in 1/64 pixel
};
inline constexpr GlyphMetrics kAxisGlyphs[] = {
    {'0', 15, 33, 1, 32, 1152}, {'1', 5, 32, 6, 32, 1152},  {'2', 14, 32, 1, 32, 1152}, {'3', 13, 33, 2, 32, 1152},
    {'4', 15, 32, 1, 32, 1152}, {'5', 13, 33, 2, 32, 1152}, {'6', 14, 33, 2, 32, 1152}, {'7', 14, 33, 2, 32, 1152},
    {'8', 15, 33, 1, 32, 1152}, {'9', 14, 32, 2, 32, 1152}, {'X', 17, 32, 0, 32, 1088}, {'Y', 15, 32, 0, 32, 960},
    {'Z', 14, 32, 0, 32, 896}};
/// Null for a character that has no glyph, which then takes no room.
const GlyphMetrics* FindAxisGlyph(char glyph);

/// The texture of a glyph: its ink in white on black, spread over the box the table gives it, so that the whole
/// character shows in the place the table puts it, whatever the widths of the font at hand.
QImage AxisGlyphImage(const GlyphMetrics& metrics);

}  // namespace skylarq

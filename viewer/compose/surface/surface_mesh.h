#pragma once

#include <QVector3D>
#include <vector>

#include "viewer/base/image.h"

namespace skylarq {

enum class SurfaceMode { Lines = 0, Quads = 1, Triangles = 2 };

/// The luminance of a pixel, rounded: the height of its vertex.
int SurfaceLuminance(int blue, int green, int red);

/// What the view needs of the picture once: its extreme samples and the highest luminance on a grid of ten.
struct SurfaceStats {
  int minByte = 0;
  int maxByte = 0;
  int maxLuminance = 0;
};
SurfaceStats ComputeSurfaceStats(const ImageDib& image);

/// How the relief is sampled, drawn, shaded and looked at.
struct SurfaceSettings {
  int rowStep = 10;
  int colStep = 10;
  SurfaceMode mode = SurfaceMode::Quads;
  bool trueColour = true;
  bool fill = true;
  bool lighting = false;
  bool showAxes = false;
  float ambient = 1.0f;
  float diffuse = 0.8f;
  float specular = 1.0f;
  float shininess = 1.0f;
  float heightDivisor = 2.0f;
  float scale = 0.1f;
  float turn = 10;   ///< degrees about the vertical axis
  float tilt = -44;  ///< degrees about the horizontal axis
  int zoomLevel = 0;
  QPoint pan;  ///< of the right-button drags, in widget pixels
  QVector3D lightPos;
  QVector3D eyePos;

  /// The settings a picture starts with, and that Reset gives back.
  static SurfaceSettings Defaults(const ImageDib& image, const SurfaceStats& stats);
};

inline constexpr float kLeastTurn = -90, kMostTurn = 90, kLeastTilt = -90, kMostTilt = -10;
inline constexpr float kMostScale = 2.0f;

/// One notch of the wheel: the new scale and zoom level. A wheel that did not turn changes nothing.
void ZoomByWheel(SurfaceSettings& settings, int delta, int widgetWidth);

struct SurfaceVertex {
  int x, y, z;  ///< column, luminance, minus the row counted from the bottom of the picture
  QVector3D colour;
};

/// What is drawn: in line mode one strip per sampled row, otherwise one list of quadrilaterals or triangles.
struct SurfaceMesh {
  SurfaceMode mode = SurfaceMode::Quads;
  std::vector<std::vector<SurfaceVertex>> strips;
};

/// The relief of a 24-bit picture, coloured and shaded by the settings.
SurfaceMesh BuildSurfaceMesh(const ImageDib& image, const SurfaceSettings& settings);

/// The height scale: over the range of the samples, or the whole 8-bit range for a uniform picture, which then lies
/// flat instead of dividing by nothing.
float SurfaceHeightScale(const SurfaceStats& stats, const SurfaceSettings& settings);

/// The shading factor of a vertex at `position` with the unit normal `normal` and the colour `colour` (0..1).
QVector3D ShadeVertex(const SurfaceSettings& settings, QVector3D position, QVector3D normal, QVector3D colour);
/// The colour a vertex is given: the pixel's, shaded, or one of five levels of its brightest component.
QVector3D VertexColour(int red, int green, int blue, QVector3D factor, bool trueColour);

}  // namespace skylarq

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

}  // namespace skylarq

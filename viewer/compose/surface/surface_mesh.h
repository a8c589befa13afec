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

/// Takes the relief as it is worked out: each strip begins, its vertices follow, and it ends.
class SurfaceSink {
 public:
  virtual ~SurfaceSink() = default;
  virtual void BeginStrip() = 0;
  virtual void Add(const SurfaceVertex& vertex) = 0;
  virtual void EndStrip() = 0;
};

/// The relief of a 24-bit picture, coloured and shaded by the settings, handed on vertex by vertex and kept nowhere:
/// a large picture sampled at every pixel has tens of millions of them.
void EmitSurface(const ImageDib& image, const SurfaceSettings& settings, SurfaceSink& sink);
/// The same relief, held.
SurfaceMesh BuildSurfaceMesh(const ImageDib& image, const SurfaceSettings& settings);

/// The height scale: over the range of the samples, or the whole 8-bit range for a uniform picture, which then lies
/// flat instead of dividing by nothing.
float SurfaceHeightScale(const SurfaceStats& stats, const SurfaceSettings& settings);

/// The shading factor of a vertex at `position` with the unit normal `normal` and the colour `colour` (0..1).
QVector3D ShadeVertex(const SurfaceSettings& settings, QVector3D position, QVector3D normal, QVector3D colour);
/// The colour a vertex is given: the pixel's, shaded, or one of five levels of its brightest component.
QVector3D VertexColour(int red, int green, int blue, QVector3D factor, bool trueColour);

}  // namespace skylarq

#pragma once

#include <memory>

#include "viewer/calibration/measure_kinds.h"

namespace skylarq {

class ImageCanvas;
class Shell;
class Overlay;
class ToolDefaults;

/// The tool for a shape given by a list of points: polygons and curves clicked or drawn free-hand, points on one line,
/// the three-point rectangle, the ellipses of three and five points, and the two-contour ratios.
std::unique_ptr<Overlay> MakePolygonTool(ImageCanvas& canvas, MeaType type, const char* text,
                                         const ToolDefaults& defaults, Shell& shell);

}  // namespace skylarq

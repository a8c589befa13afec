#pragma once

namespace skylarq {

class Shell;
class ToolDefaults;

/// Offers a tool for each shape given by a list of points: polygons and curves clicked or drawn free-hand, points on
/// one line, the three-point rectangle, the ellipses of three and five points, and the two-contour ratios.
void RegisterPolygonTools(Shell& shell, const ToolDefaults& defaults);

}  // namespace skylarq

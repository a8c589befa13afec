#pragma once

#include <cstdint>

namespace skylarq {

/// The kind of shape that a measurement record stores, and that selects the label values it offers and the shape it
/// hands to image operations. The numbers are stored in files and blocks: never renumber them.
enum class MobjKind : int32_t {
  None = -1,  ///< not a shape that can be described
  Point = 0,
  Angle = 1,
  Line = 2,  ///< straight, vertical, horizontal and three-point lines
  Rect = 3,
  Ellipse = 5,
  Polygon = 6,
  Text = 7,
  Parallel = 8,
  Vertical = 9,  ///< four-point and three-point perpendiculars alike
  Circle = 10,
  Arc = 11,
  Annulus = 12,
  TwoCircle = 13,
  Parallel4 = 14,
  ScaleBar = 15,
  Curve = 16,     ///< drawn free-hand
  Polyline = 17,  ///< an open line through clicked points
  Arrow = 18,
  LineMulti = 19,
  ProfileDegree = 20,
  CircleHollowness = 21,
  PolyHollowness = 22,
  FlatnessRatio = 23,
  ParallelAny = 25,
  FreePolygon = 26,
  Parallel3 = 27,
  VerticalAny = 28,
  Ncr = 29,
  FreeNcr = 30,
};

/// What the user chose to measure: it picks the tool, the name in lists and the defaults. The numbers are stored.
enum class MeaType : int32_t {
  None = 0,
  Select = 1,  ///< not a measurement: the selection tool
  Point = 2,
  Angle3 = 3,
  Angle4 = 4,
  Line = 5,
  Rect2 = 6,
  Ellipse2P = 7,
  Poly = 8,
  Text = 9,
  Parallel2 = 10,
  Vertical4 = 11,
  Arc = 12,
  Circle1 = 13,
  Circle2 = 14,
  Circle3 = 15,
  Annulus = 16,
  Annulus3 = 17,
  Vertical3 = 18,
  VLine = 19,
  HLine = 20,
  TwoCircle3 = 21,
  TwoCircle1 = 22,
  Parallel4 = 23,
  Curve1 = 24,
  Curve2 = 25,
  Arrow = 26,
  Line3P = 27,
  VLine3P = 28,
  HLine3P = 29,
  LineMulti = 30,
  Ellipse5P = 31,
  Ellipse3P = 32,
  Rect3 = 33,
  Poly2 = 34,
  ProfileDegree = 35,
  CircleHollowness = 36,
  PolyHollowness = 37,
  FlatnessRatio = 38,
  ParallelAny = 39,
  Parallel3 = 40,
  VerticalAny = 41,
  Ncr1 = 42,
  Ncr2 = 43,
  MeaObj = 44,  ///< a measurement type of the user's own
  ScaleBar = 45,
};

}  // namespace skylarq

// Shapes given by lists of points: their values, label, drawing and record. Editing with the mouse is in
// poly_editing.cpp, the property pane in poly_properties.cpp.

#include "viewer/measure/model/poly.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/poly_parts.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using K = MobjKind;
using poly_detail::IsOneOf;

// What sets one kind apart from another. `twoContours` decides whether `points2` is used and
// stored, `freehand` whether points are written in the compact form.
struct KindRow {
  MobjKind kind;
  MeaType type;
  const char* prefix;  ///< of the built-in defaults
  bool twoContours;
  bool freehand;
};

// The polygon must stay first, because RowOf falls back to the first row. Both ratio kinds share
// one prefix and therefore the same defaults.
constexpr KindRow kKinds[] = {
    {K::Polygon, MeaType::Poly, "POLY", false, false},
    {K::Rect, MeaType::Rect3, "RECTANGLE", false, false},
    {K::Ellipse, MeaType::Ellipse5P, "ELLIPSE", false, false},
    {K::Curve, MeaType::Curve1, "CURVE1", false, true},
    {K::Polyline, MeaType::Curve2, "CURVE2", false, false},
    {K::LineMulti, MeaType::LineMulti, "LINEMULTI", false, false},
    {K::PolyHollowness, MeaType::PolyHollowness, "POLYHOLLOWNESS", true, false},
    {K::FreePolygon, MeaType::Poly2, "POLY2", false, true},
    {K::Ncr, MeaType::Ncr1, "NCR", true, false},
    {K::FreeNcr, MeaType::Ncr2, "NCR", true, true},
};

/// Unlisted kinds behave as polygons.
const KindRow& RowOf(MobjKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row;
  }
  return kKinds[0];
}

struct TypeShape {
  MeaType type;
  MobjKind kind;
  uint32_t options;
};

// The way back from a measurement type to a kind. It has one row more than kKinds because the
// ellipse has two types, told apart by an option.
constexpr TypeShape kTypeShapes[] = {
    {MeaType::Poly, K::Polygon, 0},
    {MeaType::Curve1, K::Curve, 0},
    {MeaType::Curve2, K::Polyline, 0},
    {MeaType::LineMulti, K::LineMulti, 0},
    {MeaType::Ellipse5P, K::Ellipse, 0},
    {MeaType::Ellipse3P, K::Ellipse, kPolyThreePointEllipse},
    {MeaType::Rect3, K::Rect, 0},
    {MeaType::Poly2, K::FreePolygon, 0},
    {MeaType::PolyHollowness, K::PolyHollowness, 0},
    {MeaType::Ncr1, K::Ncr, 0},
    {MeaType::Ncr2, K::FreeNcr, 0},
};

// Needs at least one point, since an empty list would divide by zero; Center tests for that first.
// (0,0), (10,0) and (2,9) give (4,3).
QPointF MeanOf(const std::vector<QPoint>& points) {
  QPointF sum;
  for (const QPoint& point : points) sum += point;
  return sum / static_cast<double>(points.size());
}

/// The fewest points that a stored list of each kind can have; a shorter one is damaged.
bool IsStorableCount(MobjKind kind, size_t count, size_t count2) {
  // `count` is the outer list and `count2` the inner one, which matters just for kinds with two
  // contours.
  switch (kind) {
    case K::Rect: return count == 3;
    // Blocks before the options were kept cannot tell a three-point ellipse, so both counts are taken either way.
    case K::Ellipse: return count == 5 || count == 3;
    case K::Polygon:
    case K::FreePolygon: return count >= 3;
    case K::PolyHollowness:
    case K::Ncr:
    case K::FreeNcr: return count >= 3 && count2 >= 3;
    default: return count >= 2;
  }
}

// Reads a count and then that many points: four bytes each when compact, eight otherwise. On false
// the list may be partly filled, so the caller must drop the object.
bool ReadPoints(orvex::ByteReader& in, std::vector<QPoint>& list, bool compact) {
  const int32_t count = in.Le<int32_t>();
  if (!in.Ok() || count < 0 || count > kMaxPolyPoints) return false;
  // Each point takes at least four bytes, so a count that the record cannot hold is refused before it is allocated.
  if (static_cast<size_t>(count) * (compact ? 4 : 8) > in.Remaining()) return false;
  list.resize(static_cast<size_t>(count));
  for (QPoint& point : list) {
    if (compact) {
      // x is read into a variable first because C++ does not fix the order in which arguments are
      // evaluated; two reads inside the call could swap the coordinates.
      const int16_t x = in.Le<int16_t>();
      point = QPoint(x, in.Le<int16_t>());
    } else {
      const int32_t x = in.Le<int32_t>();
      point = QPoint(x, in.Le<int32_t>());
    }
  }
  return in.Ok();
}

std::vector<QPointF> ToViewPoints(const ViewState& view, const std::vector<QPoint>& points) {
  std::vector<QPointF> out;
  out.reserve(points.size());
  for (const QPoint& point : points) out.push_back(ToView(view, point));
  return out;
}

}  // namespace

// Sums the trapezoids under each side, with the remainder operator joining the last point to the
// first. For (0,0), (4,0), (4,3), (0,3) the sum is 24 and the area 12. The absolute value makes
// the drawing direction irrelevant, and an empty list gives 0.
double PolygonArea(std::span<const QPoint> points) {
  double sum = 0;
  for (size_t index = 0; index < points.size(); ++index) {
    const QPoint& p = points[index];
    const QPoint& q = points[(index + 1) % points.size()];
    // Converted to double before the arithmetic, so large coordinates cannot overflow an int.
    sum += (static_cast<double>(p.x()) - q.x()) * (static_cast<double>(q.y()) + p.y());
  }
  return std::abs(sum) / 2;
}

// (0,0), (3,0), (3,4) measure 7 open and 12 closed, the closing side adding 5. The early return
// also keeps back() and front() away from an empty list.
double PolylineLength(std::span<const QPoint> points, bool closed) {
  if (points.size() < 2) return 0;
  double length = 0;
  for (size_t index = 0; index + 1 < points.size(); ++index) length += PointDistance(points[index], points[index + 1]);
  if (closed) length += PointDistance(points.back(), points.front());
  return length;
}

PolyMobj::PolyMobj(MobjKind kind, QPoint first, uint32_t options)
    : Mobj(kind, Box::Of(first, first)), options(options) {
  const KindRow& row = RowOf(kind);
  ApplyBuiltInDefaults(*this, row.prefix);
  // `this->options` is needed here because the parameter of the same name hides the member. The
  // flags are added to the options passed in, so a three-point ellipse stays one.
  if (IsOneOf(kind, {K::Rect, K::Ellipse}) && BuiltInDefault(row.prefix, DefaultProperty::CrossMarker, 0)) {
    this->options |= kPolyCross;
  }
  if (IsOneOf(kind, {K::Polygon, K::Curve, K::Polyline}) &&
      BuiltInDefault(row.prefix, DefaultProperty::ConnectionPoints, 0)) {
    this->options |= kPolyConnectionPoints;
  }
}

// Types that are not drawn from a list of points have no row and give nullopt, which ForType turns
// into a null pointer.
std::optional<std::pair<MobjKind, uint32_t>> PolyMobj::ShapeOf(MeaType type) {
  for (const TypeShape& shape : kTypeShapes) {
    if (shape.type == type) return std::pair{shape.kind, shape.options};
  }
  return std::nullopt;
}

std::unique_ptr<PolyMobj> PolyMobj::ForType(MeaType type, QPoint first) {
  const auto shape = ShapeOf(type);
  if (!shape) return nullptr;
  return std::make_unique<PolyMobj>(shape->first, first, shape->second);
}

bool PolyMobj::HasTwoContours() const { return RowOf(kind).twoContours; }
bool PolyMobj::IsFreehand() const { return RowOf(kind).freehand; }
bool PolyMobj::IsClosed() const { return IsOneOf(kind, {K::Polygon, K::PolyHollowness, K::Ncr, K::FreeNcr}); }

// 0 means that the number of points is open.
int PolyMobj::FixedPointCount() const {
  if (kind == K::Rect) return 3;
  if (kind == K::Ellipse) return (options & kPolyThreePointEllipse) ? 3 : 5;
  return 0;
}

MeaType PolyMobj::GetMeaType() const {
  // The ellipse is settled before the table is asked, since its row there knows just the
  // five-point type.
  if (kind == K::Ellipse) return (options & kPolyThreePointEllipse) ? MeaType::Ellipse3P : MeaType::Ellipse5P;
  return RowOf(kind).type;
}

// The fit goes together with the points: IsMeasurement and Area judge an ellipse by its fit, so an
// old one would keep reporting values.
void PolyMobj::ResetValues() {
  Mobj::ResetValues();
  points.clear();
  points2.clear();
  onSecondContour = false;
  fit.reset();
}

void PolyMobj::DescribeShape(ShapeDesc& shape) const {
  Mobj::DescribeShape(shape);
  shape.code = kind;
  shape.points = points;
  if (HasTwoContours()) shape.second = points2;
}

// Returns true when the box changed, in which case it has already called LayerChanged. Moving a
// point inside the bounds leaves the box alone and gives false.
bool PolyMobj::UpdateBounds() {
  if (points.empty() && points2.empty()) return false;
  // The search starts from a real point, not from the origin, which would otherwise be drawn into
  // the bounds.
  const QPoint start = points.empty() ? points2.front() : points.front();
  Box bounds{start.x(), start.y(), start.x(), start.y()};
  for (const auto* list : {&points, &points2}) {
    for (const QPoint& p : *list) {
      bounds = {std::min(bounds.x1, p.x()), std::min(bounds.y1, p.y()), std::max(bounds.x2, p.x()),
                std::max(bounds.y2, p.y())};
    }
  }
  if (bounds == box) return false;
  box = bounds;
  LayerChanged();
  return true;
}

// The fit is derived from the points and is not stored, so it has to be computed again after they
// change and after a record is read.
void PolyMobj::Refit() {
  if (kind != K::Ellipse) return;
  const size_t n = points.size();
  if ((options & kPolyThreePointEllipse) && n > 2) {
    fit = EllipseFromThreePoints(points[0], points[1], points[2]);
  } else if (!(options & kPolyThreePointEllipse) && n > 4) {
    fit = EllipseFromFivePoints(points[0], points[1], points[2], points[3], points[4]);
  }
}

void PolyMobj::AfterPointsChanged(bool valuesKept) {
  // LayerChanged runs once either way: inside UpdateBounds when the box changed, here when it did
  // not.
  if (!UpdateBounds()) LayerChanged();
  // Done before the notification, so that whoever reads values in response sees the new ellipse.
  Refit();
  NotifyChanged(valuesKept, true);
}

// The record.

void PolyMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  Mobj::WriteRecord(out, offset);
  // Decides the width of the stored points; RecordSize makes the same choice and the two must
  // agree.
  const bool compact = IsFreehand();
  out.Le<int32_t>(static_cast<int32_t>(points.size()));
  StorePoints(out, points, offset, compact);
  if (HasTwoContours()) {
    out.Le<int32_t>(static_cast<int32_t>(points2.size()));
    StorePoints(out, points2, offset, compact);
  }
  out.Le<uint32_t>(options);
  // Four extra bytes that end a rectangle's record. ReadRecord skips them without comparing, and
  // RecordSize counts them.
  if (kind == K::Rect) out.Append(orvex::AsBytes(std::string_view("POLY")));
}

bool PolyMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  // Version 5 and older kept free-hand points at full width; the inner list of the free-hand ratio always was compact.
  const bool compactOuter = IsFreehand() && version > 5;
  if (!ReadPoints(in, points, compactOuter)) return false;
  // The inner list has its own rule for the width, independent of the version.
  if (HasTwoContours() && !ReadPoints(in, points2, kind == K::FreeNcr)) return false;
  // Records up to version 13 hold no options, so nothing may be read for them here.
  options = version > 13 ? in.Le<uint32_t>() : 0;
  if (kind == K::Rect) in.Skip(4);
  // A list too short for its kind would be indexed past its end by the values and the drawing.
  if (!in.Ok() || !IsStorableCount(kind, points.size(), points2.size())) return false;
  Refit();
  return true;
}

// Beyond the base and the points there are 4 bytes for the count and 4 for the options, and 4 more
// for either a second count or a rectangle's ending. A polygon of four points adds 32 + 8 = 40
// bytes, a free-hand one 16 + 8 = 24.
uint32_t PolyMobj::RecordSize() const {
  const uint32_t perPoint = IsFreehand() ? 4 : 8;
  uint32_t size = Mobj::RecordSize() + perPoint * static_cast<uint32_t>(points.size());
  if (HasTwoContours()) return size + 12 + perPoint * static_cast<uint32_t>(points2.size());
  return size + (kind == K::Rect ? 12 : 8);
}

// Values.

bool PolyMobj::IsMeasurement() const {
  const size_t n = points.size();
  switch (kind) {
    // An ellipse counts as measured once it has been fitted; its number of points is not asked.
    case K::Ellipse: return fit.has_value();
    case K::Polygon:
    case K::FreePolygon: return n > 2;
    case K::PolyHollowness:
    case K::Ncr:
    case K::FreeNcr: return n >= 3 && points2.size() >= 3;
    case K::Rect: return n >= 3;
    default: return n >= 2;
  }
}

bool PolyMobj::HasLabelBox() const { return true; }

std::optional<double> PolyMobj::Area() const {
  // Points are in image pixels, so lengths are divided by the scale once and areas twice: at 10
  // pixels per unit, 5000 square pixels are 50 square units.
  const double s = UnitScale();
  const size_t n = points.size();
  // For kinds with two contours this is the area of the outer one; AreaPair gives both.
  if (IsOneOf(kind, {K::Polygon, K::PolyHollowness, K::FreePolygon, K::Ncr, K::FreeNcr}) && n > 2) {
    return PolygonArea(points) / (s * s);
  }
  if (kind == K::Rect && n >= 3)
    return PointDistance(points[0], points[1]) * PointDistance(points[1], points[2]) / (s * s);
  if (kind == K::Ellipse && fit) return std::numbers::pi * fit->major * fit->minor / (s * s);
  return std::nullopt;
}

// Outer area first, inner second. The comparison of two such objects in pair_measures.cpp takes
// its ratios from this pair.
std::optional<std::pair<double, double>> PolyMobj::AreaPair() const {
  if (!HasTwoContours() || points.size() <= 2 || points2.size() <= 2) return std::nullopt;
  const double s2 = UnitScale() * UnitScale();
  return std::pair{PolygonArea(points) / s2, PolygonArea(points2) / s2};
}

std::optional<double> PolyMobj::Length() const {
  const double s = UnitScale();
  const size_t n = points.size();
  if (kind == K::Rect) {
    if (n < 3) return std::nullopt;
    return 2 * (PointDistance(points[0], points[1]) + PointDistance(points[1], points[2])) / s;
  }
  if (kind == K::Ellipse) {
    if (!fit) return std::nullopt;
    return EllipsePerimeter(fit->major, fit->minor) / s;
  }
  // The polygon is the one kind whose closing side is counted here; the others are measured from
  // first to last point.
  return PolylineLength(points, kind == K::Polygon) / s;
}

std::optional<double> PolyMobj::Angle() const {
  const size_t n = points.size();
  if (IsOneOf(kind, {K::Rect, K::LineMulti}) && n >= 2) return LineInclination(points[0], points[1]);
  // While the shape is being drawn this is the angle at the last but one point, between the two
  // newest sides. A finished polygon or polyline has no single angle.
  if (IsOneOf(kind, {K::Polygon, K::Polyline}) && n > 2 && Creating()) {
    return VertexAngle(points[n - 3], points[n - 2], points[n - 1]);
  }
  // Moves a negative angle up by half a turn, which describes the same axis: -30 degrees becomes
  // 150.
  if (kind == K::Ellipse && fit) return fit->angle < 0 ? fit->angle + std::numbers::pi : fit->angle;
  return std::nullopt;
}

std::optional<QPointF> PolyMobj::Center() const {
  const double s = UnitScale();
  if (points.empty()) return std::nullopt;
  switch (kind) {
    case K::Polygon:
    case K::Polyline:
    case K::LineMulti:
    case K::FreePolygon: return MeanOf(points) / s;
    case K::Rect:
      if (points.size() <= 2) return std::nullopt;
      // The middle of the diagonal: (0,0), (10,0), (10,4) give (5,2). The sum becomes floating
      // point before the division, so half pixels are kept.
      return QPointF(points[0] + points[2]) / (2 * s);
    // Before the fit exists, the mean of the points placed so far stands in for the centre.
    case K::Ellipse: return (fit ? fit->centre : MeanOf(points)) / s;
    default: return std::nullopt;
  }
}

std::optional<std::pair<double, double>> PolyMobj::RadiusPair() const {
  if (kind != K::Ellipse || !fit) return std::nullopt;
  const double s = UnitScale();
  return std::pair{fit->major / s, fit->minor / s};
}

std::optional<double> PolyMobj::Width() const {
  if (kind != K::Rect || points.size() < 2) return std::nullopt;
  return PointDistance(points[0], points[1]) / UnitScale();
}

std::optional<double> PolyMobj::Height() const {
  if (kind != K::Rect || points.size() < 3) return std::nullopt;
  return PointDistance(points[1], points[2]) / UnitScale();
}

std::optional<double> PolyMobj::Eccentricity() const {
  if (kind != K::Ellipse || !fit) return std::nullopt;
  // Squares the ratio of the axes and turns it over if it exceeds 1, so it does not matter which
  // axis is longer. Axes of 5 and 3 give 0.36 and an eccentricity of 0.8.
  double r = std::pow(fit->major / fit->minor, 2);
  if (r > 1) r = 1 / r;
  return std::sqrt(1 - r);
}

uint32_t PolyMobj::SegmentCount() const {
  const auto n = static_cast<uint32_t>(points.size());
  if (n < 2) return 0;
  // An open line has one segment fewer than points; a polygon has as many, because its closing
  // side counts.
  if (IsOneOf(kind, {K::Polyline, K::LineMulti})) return n - 1;
  if (kind == K::Polygon) return n;
  return 0;
}

std::optional<double> PolyMobj::SegmentValue(uint32_t index) const {
  const size_t n = points.size();
  const double s = UnitScale();
  // kCurrentSegment asks for the segment between the two newest points, whatever its index.
  if (index == kCurrentSegment) {
    if (n < 2 || !IsOneOf(kind, {K::Polygon, K::Polyline, K::LineMulti})) return std::nullopt;
    return PointDistance(points[n - 2], points[n - 1]) / s;
  }
  // The test of `n` must come before `n - 2`, which is unsigned and would wrap to a huge number
  // for short lists.
  if (IsOneOf(kind, {K::Polyline, K::LineMulti}) && n >= 2 && index <= n - 2) {
    return PointDistance(points[index], points[index + 1]) / s;
  }
  if (kind == K::Polygon) {
    if (n == 2) return PointDistance(points[0], points[1]) / s;
    if (n >= 3 && index <= n - 2) return PointDistance(points[index], points[index + 1]) / s;
    // The last index is the closing side, from the last point back to the first.
    if (n >= 3 && index == n - 1) return PointDistance(points[n - 1], points[0]) / s;
  }
  return std::nullopt;
}

uint32_t PolyMobj::SegmentCount2() const {
  const auto n = static_cast<uint32_t>(points.size());
  // These are the corners: the two ends of an open line have no angle, so five points give three.
  if (kind == K::Polyline) return n > 2 ? n - 2 : 0;
  if (kind == K::Polygon) return n >= 3 ? n : 0;
  return 0;
}

std::optional<double> PolyMobj::SegmentValue2(uint32_t index) const {
  const size_t n = points.size();
  if (n <= 2) return std::nullopt;
  if (kind == K::Polyline && index < n - 2) return VertexAngle(points[index], points[index + 1], points[index + 2]);
  if (kind == K::Polygon && index < n) {
    // `n` is added before subtracting 1 so that index 0 does not wrap below zero. With four
    // points, corner 0 lies between points 3 and 1.
    return VertexAngle(points[(index + n - 1) % n], points[index], points[(index + 1) % n]);
  }
  return std::nullopt;
}

// The label.

LabelAnchorMode PolyMobj::LabelAnchor(QPointF& anchor) const {
  if (points.empty()) return LabelAnchorMode::None;
  anchor = ZoomPoint(QPointF(points.front() + labelOffset), View().zoom);
  return LabelAnchorMode::BottomLeft;
}

QString PolyMobj::BuildLabelText() const {
  QString text;
  const MeasureDisplay& display = Display();
  const bool calibrated = IsCalibrated();
  const bool several = LabelHasValues(labelMix, luaKeys);
  const auto shows = [this](LabelValueId id) { return (labelMix & LabelBit(id)) != 0; };
  const auto line = [&](bool shown, const QString& value, const char* key, const QString& suffix = {}) {
    // Values that come out empty leave no line, so the format functions can signal a missing value
    // with an empty string.
    if (shown && !value.isEmpty()) AppendLabelLine(text, value + suffix, key, several);
  };
  const QString unit = UnitSuffix(display, calibrated);
  // The three length choices share one line, so picking several of them does not repeat the
  // number.
  const bool anyLength =
      shows(LabelValueId::Length) || shows(LabelValueId::Perimeter) || shows(LabelValueId::TotalLength);
  switch (kind) {
    case K::Rect:
    case K::Ellipse:
    case K::Polygon:
    case K::FreePolygon:
      line(shows(LabelValueId::Area), FormatArea(*this), "ids_sheet4", UnitSuffix(display, calibrated, true));
      line(anyLength, FormatPerimeter(*this), kind == K::FreePolygon ? "ids_sheet5" : "ids_perimeter", unit);
      if (kind == K::Rect && shows(LabelValueId::WidthHeight)) {
        line(true, FormatWidth(*this), "ids_width", unit);
        line(true, FormatHeight(*this), "ids_height", unit);
      }
      if (kind == K::Ellipse) {
        line(shows(LabelValueId::Axes), FormatDiameter(*this), "ids_labelaxis", unit);
        line(shows(LabelValueId::Eccentricity), FormatEccentricity(*this), "ids_ecce");
      }
      line(shows(LabelValueId::MeanIntensity), FormatMeanIntensity(*this), "ids_meanintensity");
      break;
    case K::Curve:
    case K::Polyline:
    case K::LineMulti: {
      line(anyLength, FormatPerimeter(*this), "ids_ttllength", unit);
      const auto mean = SegmentMean();
      // The text is computed before `line` looks at its first argument, so `mean` must be tested a
      // second time before it is dereferenced.
      line(shows(LabelValueId::AverageLength) && mean && std::isfinite(*mean),
           mean ? FormatNumber(*mean, display.decimals) : QString(), "ids_avglength", unit);
      break;
    }
    case K::PolyHollowness:
      line(shows(LabelValueId::Hollowness), FormatHollowness(*this), "ids_hollowness",
           display.showUnit ? QStringLiteral("%") : QString());
      break;
    case K::Ncr:
    case K::FreeNcr: line(shows(LabelValueId::Ncr), FormatNcr(*this), "ids_ncr"); break;
    default: break;
  }
  // The lines common to all objects follow those of the shape.
  return text + Mobj::BuildLabelText();
}

// Only the polygon, the three-point rectangle and a fitted ellipse enclose pixels; the free-hand polygon asks for
// statistics rows but has no region, so it gets none.
std::optional<Region> PolyMobj::StatisticsRegion() const {
  const size_t n = points.size();
  if (kind == K::Polygon && n > 2) return PolygonRegion(points);
  if (kind == K::Rect && n >= 3) {
    const QPoint p3 = FourthCorner();
    return RotatedRectRegion({QPointF(points[0]), QPointF(points[1]), QPointF(points[2]), QPointF(p3)},
                             LineInclination(points[0], points[1]));
  }
  // Built from the fit alone, so the region matches the ellipse as drawn and not the points it
  // came from.
  if (kind == K::Ellipse && fit) return FociEllipseRegion(fit->centre, fit->focus1, fit->focus2, fit->major);
  return std::nullopt;
}

// Drawing.

void PolyMobj::Draw(QPainter& painter, DrawOptions drawOptions) const {
  if (points.empty()) return;
  const ViewState& view = View();
  const double zoom = view.zoom.Factor();
  const QColor colour = FromColorRef(pen.colour);
  const std::vector<QPointF> shown = ToViewPoints(view, points);
  const QBrush fill = brushOn && !HasTwoContours() ? QBrush(FromColorRef(brush.colour)) : QBrush(Qt::NoBrush);
  // Save and restore enclose the shape because the ellipse moves and turns the coordinate system;
  // the label after them must be placed in the plain one.
  painter.save();
  painter.setPen(MakePen(pen, ZoomedPenWidth()));
  painter.setBrush(Qt::NoBrush);
  // Takes the brush off again afterwards, so that what is drawn next is not filled by accident.
  const auto closed = [&](const std::vector<QPointF>& list, const QBrush& brush) {
    painter.setBrush(brush);
    painter.drawPolygon(list.data(), static_cast<int>(list.size()), Qt::OddEvenFill);
    painter.setBrush(Qt::NoBrush);
  };
  const auto markers = [&] { DrawPointMarkers(painter, shown, view.handleHalf, colour); };
  switch (kind) {
    case K::Rect:
      if (shown.size() >= 3) {
        // Completes the parallelogram from three corners: (0,0), (4,0), (4,3) give (0,3).
        const QPointF fourth = shown[0] + shown[2] - shown[1];
        closed({shown[0], shown[1], shown[2], fourth}, fill);
        if (options & kPolyCross) {
          // The two strokes of the cross join the midpoints of opposite sides, so they turn with
          // the rectangle.
          painter.drawLine((shown[0] + fourth) / 2, (shown[1] + shown[2]) / 2);
          painter.drawLine((shown[2] + fourth) / 2, (shown[0] + shown[1]) / 2);
        }
      } else if (shown.size() == 2) {
        painter.drawLine(shown[0], shown[1]);
      }
      break;
    case K::Ellipse:
      // Must come before the translation below, because the markers are already in view
      // coordinates.
      markers();
      if (fit) {
        // The fit is in image pixels, so its half axes are scaled by the zoom; the centre goes
        // through ToView instead.
        const double a = fit->major * zoom, b = fit->minor * zoom;
        painter.translate(ToView(view, fit->centre));
        painter.rotate(ToDegrees(fit->angle));
        painter.setBrush(fill);
        painter.drawEllipse(QPointF(), a, b);
        if (options & kPolyCross) {
          painter.drawLine(QPointF(-a, 0), QPointF(a, 0));
          painter.drawLine(QPointF(0, -b), QPointF(0, b));
        }
      }
      break;
    case K::Polygon:
    case K::FreePolygon:
      closed(shown, fill);
      if (kind == K::Polygon && (options & kPolyConnectionPoints)) markers();
      break;
    case K::PolyHollowness:
    case K::Ncr:
    case K::FreeNcr:
      closed(shown, Qt::NoBrush);
      if (!points2.empty()) closed(ToViewPoints(view, points2), Qt::NoBrush);
      break;
    default:
      painter.drawPolyline(shown.data(), static_cast<int>(shown.size()));
      if (kind == K::LineMulti || (options & kPolyConnectionPoints)) markers();
      break;
  }
  painter.restore();
  DrawLabel(painter, drawOptions);
}

// Writes the length beside each segment, for the two kinds of open line made of straight pieces
// and just when the label asks for it.
void PolyMobj::DrawExtra(QPainter& painter, DrawOptions /*options*/) const {
  if (IsOneOf(kind, {K::Polyline, K::LineMulti}) && points.size() > 1 && IsMeasurement() &&
      (labelMix & LabelBit(LabelValueId::SegmentLengths))) {
    DrawSegmentTexts(painter);
  }
}

void PolyMobj::DrawSegmentTexts(QPainter& painter) const {
  const ViewState& view = View();
  const MeasureDisplay& display = Display();
  const QString unit = UnitSuffix(display, IsCalibrated());
  const double s = UnitScale();
  // Four pixels at 96 dpi, as the handles are scaled.
  const double gap = 4 * view.handleHalf / 3;
  painter.save();
  painter.setFont(display.labelFont);
  painter.setPen(FromColorRef(labelColour));
  const QFontMetricsF metrics(display.labelFont);
  for (size_t j = 1; j < points.size(); ++j) {
    // Position 1 puts the text at the start of the segment, other settings at its middle, where
    // the gap below then moves it off the line.
    const QPoint at = labelPos == 1 ? points[j - 1] : WholeShare(points[j - 1] + points[j], 2);
    QPointF anchor = ToView(view, QPointF(at + labelOffset));
    if (labelPos != 1) anchor.rx() += gap;
    // Measured between the image points and divided by the scale, so the number does not depend on
    // the zoom.
    const QString text = FormatNumber(PointDistance(points[j - 1], points[j]) / s, display.decimals) + unit;
    const QRectF rect = AlignLabelRect(metrics.boundingRect(text).size(), anchor, LabelAnchorMode::LeftCentre);
    painter.drawText(rect, kLabelTextFlags, text);
  }
  painter.restore();
}

}  // namespace skylarq

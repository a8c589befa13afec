// Relations between straight lines: their values, labels and tags, drawing and record. Editing with the mouse is in
// line2_editing.cpp, the property pane in line2_properties.cpp.

#include "viewer/measure/model/line2.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/line2_parts.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using L = Line2Kind;
using line2_detail::Number;
using line2_detail::ParallelThrough;

// The row number is the numeric value of Line2Kind, and the same number is written to the record.
// Rows must therefore keep the order of the enum, and moving one would change the meaning of
// stored objects.
struct KindRow {
  MeaType type;
  MobjKind kind;
  const char* family;     ///< of the pen and the label values
  const char* auxFamily;  ///< of the auxiliary pen; null for none
  int points;             ///< of a complete object; 0 for a list
};

// By kind number.
constexpr KindRow kKinds[] = {
    {MeaType::Parallel2, MobjKind::Parallel, "PARALLEL", "PARALLEL", 4},
    {MeaType::Vertical4, MobjKind::Vertical, "VERTICAL", "VERTICAL", 4},
    {MeaType::Vertical3, MobjKind::Vertical, "VERTICAL", "VERTICAL", 4},
    {MeaType::Parallel4, MobjKind::Parallel4, "PARALLEL4", "PARALLEL4", 8},
    {MeaType::ProfileDegree, MobjKind::ProfileDegree, "PROFILEDEGREE", "PARALLEL", 4},
    {MeaType::FlatnessRatio, MobjKind::FlatnessRatio, "FLATNESSRATIO", "PARALLEL", 4},
    {MeaType::ParallelAny, MobjKind::ParallelAny, "PARALLELANY", "PARALLELANY", 0},
    {MeaType::Parallel3, MobjKind::Parallel3, "PARALLEL3", nullptr, 3},
    {MeaType::VerticalAny, MobjKind::VerticalAny, "VERTICALANY", "VERTICALANY", 0},
};

// Does not check the range; ReadRecord tests the stored number before it becomes a lineType.
const KindRow& RowOf(Line2Kind kind) { return kKinds[static_cast<size_t>(kind)]; }

/// The length of p-q in the current unit, from the calibrated coordinates (not from whole ones).
double Length(QPoint p, QPoint q, double s) { return PointDistance(QPointF(p) / s, QPointF(q) / s); }

}  // namespace

// Starts with two points on the same spot, so the first line, or the base of a list, exists from
// the beginning. The base class gets a provisional kind, which is replaced at the end once
// lineType can be looked up in the table.
Line2Mobj::Line2Mobj(Line2Kind lineType, QPoint at) : Mobj(MobjKind::Parallel, Box::Of(at, at)), lineType(lineType) {
  const KindRow& row = RowOf(lineType);
  ApplyBuiltInDefaults(*this, row.family);
  if (IsList()) {
    pointList = {at, at};
  } else {
    pointCount = 2;
    points[0] = points[1] = at;
  }
  // Parallel3 has no auxiliary family and keeps the auxiliary settings it was initialised with.
  if (row.auxFamily) {
    auxOn = BuiltInDefault(row.auxFamily, DefaultProperty::AuxiliaryLines, 1) != 0;
    auxPen.width = BuiltInDefault(row.auxFamily, DefaultProperty::AuxiliaryWidth, 0);
    auxPen.colour = static_cast<uint32_t>(BuiltInDefault(row.auxFamily, DefaultProperty::AuxiliaryColour, 0));
    auxPen.style = static_cast<uint32_t>(BuiltInDefault(row.auxFamily, DefaultProperty::AuxiliaryStyle, 2));
  }
  if (lineType == L::ParallelAny && BuiltInDefault("PARALLELANY", DefaultProperty::Cumulative, 0)) {
    lineFlags |= kLine2Cumulative;
  }
  kind = GetKind();
}

// Reverse lookup: the index of the matching row is itself the kind. Types outside the table give
// nullopt.
std::optional<Line2Kind> Line2Mobj::KindOf(MeaType type) {
  for (size_t index = 0; index < std::size(kKinds); ++index) {
    if (kKinds[index].type == type) return static_cast<Line2Kind>(index);
  }
  return std::nullopt;
}

MobjKind Line2Mobj::GetKind() const { return RowOf(lineType).kind; }
MeaType Line2Mobj::GetMeaType() const { return RowOf(lineType).type; }
int Line2Mobj::Needed() const { return RowOf(lineType).points; }

// Tells whether there are enough points to measure, which can be fewer than Needed(): Vertical4
// already counts with its first line, Vertical3 with three of its four points. A list needs its
// two base points and one more.
bool Line2Mobj::IsMeasurement() const {
  switch (lineType) {
    case L::Parallel2:
    case L::ProfileDegree:
    case L::FlatnessRatio: return pointCount >= 4;
    case L::Parallel4: return pointCount >= 8;
    case L::Vertical3: return pointCount >= 3;
    case L::Vertical4: return pointCount >= 2;
    case L::Parallel3: return pointCount == 3;
    case L::ParallelAny:
    case L::VerticalAny: return pointList.size() >= 3;
  }
  return false;
}

// Decides between two ways of labelling: these kinds get a label box placed by LabelAnchor, and
// for them Tags() returns nothing.
bool Line2Mobj::HasLabelBox() const { return lineType == L::ProfileDegree || lineType == L::FlatnessRatio || IsList(); }

// The count is clamped to the array, so a value out of range cannot make the copy run past points.
std::vector<QPoint> Line2Mobj::AllPoints() const {
  if (IsList()) return pointList;
  return {points.begin(), points.begin() + std::clamp(pointCount, 0, kMaxPoints)};
}

// For Vertical3 the fourth point is left out; it is the end of the perpendicular on the base line.
std::vector<QPoint> Line2Mobj::DefiningPoints() const {
  std::vector<QPoint> all = AllPoints();
  if (lineType == L::Vertical3 && all.size() > 3) all.resize(3);
  return all;
}

// Values.

std::optional<double> Line2Mobj::Length() const {
  // The scale divides pixel coordinates, so results are in the current unit.
  const double s = UnitScale();
  switch (lineType) {
    case L::Parallel2:
    case L::Vertical4:
    case L::ProfileDegree:
    case L::FlatnessRatio:
      if (pointCount >= 2) return skylarq::Length(points[0], points[1], s);
      break;
    case L::Vertical3:
      // While only three points are counted, points[3] may already hold the end on the base. If it
      // still equals points[2] there is no perpendicular yet, and so no length. Segments() and
      // Draw() use the same test.
      if (pointCount >= 3 && !(pointCount == 3 && points[3] == points[2])) {
        return skylarq::Length(points[2], points[3], s);
      }
      break;
    case L::VerticalAny: return skylarq::Length(pointList[0], pointList[1], s);
    default: break;
  }
  return std::nullopt;
}

std::optional<double> Line2Mobj::Length2() const {
  const bool pair = lineType == L::Parallel2 || lineType == L::Vertical4 || lineType == L::ProfileDegree ||
                    lineType == L::FlatnessRatio;
  // The second line counts only when both of its ends are set, hence exactly four points.
  if (!pair || pointCount != 4) return std::nullopt;
  const double s = UnitScale();
  return skylarq::Length(points[2], points[3], s);
}

// Joins the midpoints of facing ends. The lines (0,0)-(10,0) and (0,4)-(10,4) give (0,2)-(10,2).
// If the second line was drawn the other way round, pairing by index would give (5,2) twice, so
// the ends are then paired crosswise. Reads four points from first on, which is 0 or 4 for the two
// bands.
std::pair<QPointF, QPointF> Line2Mobj::CentreLine(int first) const {
  const QPoint p0 = points[first], p1 = points[first + 1], p2 = points[first + 2], p3 = points[first + 3];
  if (SideProduct(p0, p2, p1, p3) >= 0) return {QPointF(p0 + p2) / 2, QPointF(p1 + p3) / 2};
  return {QPointF(p0 + p3) / 2, QPointF(p1 + p2) / 2};
}

// What is measured depends on the kind: the gap between two lines or two centre lines, one point
// to a line, the last point of a list to its base, or the sum of all perpendiculars.
std::optional<double> Line2Mobj::Distance() const {
  const double s = UnitScale();
  switch (lineType) {
    case L::Parallel2:
      // A line whose ends coincide has no direction, so there is no gap to measure.
      if (pointCount != 4 || points[0] == points[1] || points[2] == points[3]) return std::nullopt;
      return LineGapDistance(points[0], points[1], points[2], points[3]) / s;
    case L::Parallel4: {
      if (pointCount != 8) return std::nullopt;
      // On doubled coordinates, so that the ends of the centre lines stay whole.
      const auto [a, b] = CentreLine(0);
      const auto [c, d] = CentreLine(4);
      if (a == b || c == d) return std::nullopt;
      // The gap of doubled coordinates is twice too large, which the final division by 2 takes
      // back.
      return LineGapDistance(2 * a, 2 * b, 2 * c, 2 * d) / s / 2;
    }
    case L::Parallel3:
      if (pointCount != 3) return std::nullopt;
      return DistanceToLine(points[2], points[0], points[1]) / s;
    case L::ParallelAny:
      if (pointList.size() < 3) return std::nullopt;
      return DistanceToLine(pointList.back(), pointList[0], pointList[1]) / s;
    case L::VerticalAny: {
      if (pointList.size() < 4) return std::nullopt;
      double total = 0;
      // The dereference holds because the index stays below SegmentCount(), the only limit
      // SegmentValue tests.
      for (uint32_t index = 0; index < SegmentCount(); ++index) total += *SegmentValue(index);
      return total;
    }
    default: return std::nullopt;
  }
}

// Lists need two measured points, so four in all. The other kinds average their two lengths, 10
// and 14 giving 12, and have no mean if either is missing.
std::optional<double> Line2Mobj::SegmentMean() const {
  if (IsList()) return pointList.size() >= 4 ? Mobj::SegmentMean() : std::nullopt;
  const auto first = Length(), second = Length2();
  return first && second ? std::optional((*first + *second) / 2) : std::nullopt;
}

// The first two points are the base, so five points make three segments. The size test comes
// before the subtraction, which would wrap round for a shorter list.
uint32_t Line2Mobj::SegmentCount() const {
  return IsList() && pointList.size() >= 3 ? static_cast<uint32_t>(pointList.size() - 2) : 0;
}

// Segment 0 belongs to pointList[2]. With the base on y = 0, further points at y = 3 and y = 8 and
// a scale of 1, ParallelAny gives 3 and 5, each measured from the parallel before it; with the
// cumulative flag it gives 3 and 8, both from the base.
std::optional<double> Line2Mobj::SegmentValue(uint32_t index) const {
  if (index >= SegmentCount()) return std::nullopt;
  const double s = UnitScale();
  const QPoint q0 = pointList[0], q1 = pointList[1], point = pointList[index + 2];
  if (lineType == L::VerticalAny || index == 0 || (lineFlags & kLine2Cumulative)) {
    return DistanceToLine(point, q0, q1) / s;
  }
  const auto [a, b] = ParallelThrough(q0, q1, pointList[index + 1]);
  return DistanceToLine(point, a, b) / s;
}

// For a list this is the inclination of the base, whose two points the constructor and ReadRecord
// both provide.
std::optional<double> Line2Mobj::Angle() const {
  if (lineType == L::ProfileDegree || lineType == L::FlatnessRatio) return std::nullopt;
  if (IsList()) return LineInclination(pointList[0], pointList[1]);
  if (pointCount < 2) return std::nullopt;
  return LineInclination(points[0], points[1]);
}

std::optional<double> Line2Mobj::Angle2() const {
  if ((lineType != L::Vertical4 && lineType != L::Vertical3) || pointCount != 4) return std::nullopt;
  return LineInclination(points[2], points[3]);
}

// The perpendicular of Vertical3 runs from points[3] on the base to points[2], so the end is
// stored before the start.
std::optional<QPointF> Line2Mobj::EndPoint() const {
  if (lineType != L::Vertical3 || pointCount != 4) return std::nullopt;
  return QPointF(points[2]) / UnitScale();
}

std::optional<QPointF> Line2Mobj::StartPoint() const {
  if (lineType != L::Vertical3 || pointCount != 4) return std::nullopt;
  return QPointF(points[3]) / UnitScale();
}

std::vector<QPointF> Line2Mobj::CalibratedPoints() const {
  const double s = UnitScale();
  std::vector<QPointF> calibrated;
  if (lineType == L::Parallel2 || lineType == L::Vertical4 || lineType == L::Vertical3) {
    for (const QPoint point : AllPoints()) calibrated.push_back(QPointF(point) / s);
  } else if (lineType == L::Parallel4 && pointCount == 8) {
    for (const int first : {0, 4}) {
      const auto [a, b] = CentreLine(first);
      calibrated.push_back(a / s);
      calibrated.push_back(b / s);
    }
  }
  return calibrated;
}

std::optional<QPointF> Line2Mobj::Crossing() const {
  if (lineType != L::Vertical4 || pointCount != 4) return std::nullopt;
  // The foot of points[2] on the first line is also the crossing as long as the second line stands
  // at right angles to the first. It is left unrounded.
  return FootOfPerpendicular(points[0], points[1], points[2], Rounding::None);
}

std::optional<double> Line2Mobj::ProfileDegree() const {
  const auto first = Length();
  const auto second = Length2();
  if (lineType != L::ProfileDegree || !first || !second) return std::nullopt;
  return ProfileDegreeOf(*first, *second);
}

// First length over second, so 12 and 4 give 3; the unit cancels out.
std::optional<double> Line2Mobj::FlatnessRatio() const {
  const auto first = Length();
  const auto second = Length2();
  if (lineType != L::FlatnessRatio || !first || !second) return std::nullopt;
  return *first / *second;
}

// An unfinished object of a fixed kind keeps the description that the base class filled in.
void Line2Mobj::DescribeShape(ShapeDesc& shape) const {
  Mobj::DescribeShape(shape);
  if (IsList()) {
    shape.points = pointList;
    return;
  }
  const bool four = lineType == L::Parallel2 || lineType == L::Vertical4 || lineType == L::Vertical3 ||
                    lineType == L::ProfileDegree || lineType == L::FlatnessRatio;
  if ((four && pointCount == 4) || (lineType == L::Parallel4 && pointCount == 8)) {
    shape.code = GetKind();
    shape.points = AllPoints();
  }
}

// Labels and tags.

QString Line2Mobj::BuildLabelText() const {
  QString text;
  const MeasureDisplay& display = Display();
  const bool several = LabelHasValues(labelMix, luaKeys);
  const QString unit = UnitSuffix(display, IsCalibrated());
  // The suffix is added only to a value that exists, so a missing measurement leaves no lone unit
  // in the label.
  const auto line = [&](LabelValueId id, const QString& value, const char* key, const QString& suffix) {
    if ((labelMix & LabelBit(id)) && !value.isEmpty()) AppendLabelLine(text, value + suffix, key, several);
  };
  if (lineType == L::ProfileDegree) {
    line(LabelValueId::ProfileDegree, Number(ProfileDegree(), display.decimals), "ids_pdegree",
         display.showUnit ? "%" : "");
  } else if (lineType == L::FlatnessRatio) {
    line(LabelValueId::FlatnessRatio, Number(FlatnessRatio(), display.decimals), "ids_fratio", {});
  } else if (IsList()) {
    line(LabelValueId::Length, FormatPerimeter(*this), "ids_sheet5", unit);
    line(LabelValueId::TotalDistance, FormatDistance(*this), "ids_ttldistance", unit);
    // With a single segment the average would only repeat the total.
    if (pointList.size() >= 4) {
      line(LabelValueId::AverageDistance, Number(SegmentMean(), display.decimals), "ids_avgdistance", unit);
    }
  }
  return text + Mobj::BuildLabelText();
}

// labelOffset is in image pixels and is added before zooming, so the label keeps its place
// relative to the object at every zoom.
LabelAnchorMode Line2Mobj::LabelAnchor(QPointF& anchor) const {
  if (!HasLabelBox()) return LabelAnchorMode::None;
  const QPoint at = FirstPoint() + labelOffset;
  anchor = QPointF(ZoomInt(at.x(), View().zoom), ZoomInt(at.y(), View().zoom));
  return LabelAnchorMode::BottomLeft;
}

QString Line2Mobj::TagText(std::optional<double> value, bool withName) const {
  QString text;
  if (value && std::isfinite(*value))
    text = FormatNumber(*value, Display().decimals) + UnitSuffix(Display(), IsCalibrated());
  const QString shown = DisplayName();
  if (withName && (labelMix & LabelBit(LabelValueId::Name)) && !shown.isEmpty()) {
    text = text.isEmpty() ? shown : shown + "=" + text;
  }
  return text;
}

QRectF Line2Mobj::PlaceTag(const Tag& tag) const {
  if (tag.text.isEmpty()) return {};
  const QFontMetricsF metrics(Display().labelFont);
  // The very large rectangle leaves the text room to take its natural size, which is then aligned
  // at the anchor in view coordinates.
  const QSizeF size = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), kLabelTextFlags, tag.text).size();
  return AlignLabelRect(size, ToView(View(), tag.imageAnchor), tag.mode);
}

void Line2Mobj::DrawTag(QPainter& painter, const Tag& tag, DrawOptions options) const {
  // The rectangle is stored before the test for empty text, so a tag that has lost its text also
  // loses its old area.
  const QRectF placed = PlaceTag(tag);
  *tag.rect = placed.toAlignedRect();
  if (tag.text.isEmpty()) return;
  painter.setFont(Display().labelFont);
  painter.setPen(FromColorRef(labelColour));
  painter.drawText(placed, kLabelTextFlags, tag.text);
  // The dotted frame shows the selection on screen and is left out when rendering. Pen width 0
  // stays one pixel wide under any transformation.
  if (IsSelected() && !options.render) {
    painter.setPen(QPen(Qt::blue, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(placed);
  }
}

// Builds the tags afresh from the current points for both DrawExtra and LayoutLabel, so the two
// agree on text and place. Each tag points to a rectangle inside this object and must not outlive
// it.
std::vector<Line2Mobj::Tag> Line2Mobj::Tags() const {
  if (HasLabelBox() || !IsMeasurement() || !HasOwnLabel()) return {};
  const QPointF offset(labelOffset);
  if (lineType == L::Parallel2 || lineType == L::Parallel4 || lineType == L::Parallel3) {
    std::optional<std::pair<QPointF, QPointF>> dimension = DimensionLine();
    // DimensionLine() does not cover Parallel3, so its tag sits halfway between the third point
    // and its foot on the line.
    if (lineType == L::Parallel3) {
      dimension = std::pair{QPointF(points[2]), FootOfPerpendicular(points[0], points[1], points[2])};
    }
    if (!dimension) return {};
    const bool shows = (labelMix & LabelBit(LabelValueId::Distance)) != 0;
    return {{TagText(shows ? Distance() : std::nullopt, true), (dimension->first + dimension->second) / 2 + offset,
             LabelAnchorMode::LeftCentre, &labelRect_}};
  }
  const bool shows = (labelMix & LabelBit(LabelValueId::Length)) != 0;
  if (lineType == L::Vertical3) {
    return {{TagText(shows ? Length() : std::nullopt, true), QPointF(points[2] + points[3]) / 2 + offset,
             LabelAnchorMode::LeftCentre, &labelRect_}};
  }
  // Each line has its own tag: the first carries the name and moves with labelOffset, the second
  // moves with offset2. Before the second line is complete Length2() is empty, so that tag has no
  // text and an empty rectangle.
  if (lineType == L::Vertical4) {
    return {{TagText(shows ? Length() : std::nullopt, true), QPointF(points[0]) + offset, LabelAnchorMode::BottomLeft,
             &labelRect_},
            {TagText(shows ? Length2() : std::nullopt, false), QPointF(points[2] + offset2),
             LabelAnchorMode::BottomLeft, &label2Rect_}};
  }
  return {};
}

void Line2Mobj::DrawExtra(QPainter& painter, DrawOptions options) const {
  for (const Tag& tag : Tags()) DrawTag(painter, tag, options);
}

// Tag rectangles are written after the base layout, so for kinds with tags they are the ones that
// remain.
void Line2Mobj::LayoutLabel(const QFontMetricsF& metrics) {
  Mobj::LayoutLabel(metrics);
  for (const Tag& tag : Tags()) *tag.rect = PlaceTag(tag).toAlignedRect();
}

// Drawing.

std::optional<std::pair<QPointF, QPointF>> Line2Mobj::DimensionLine() const {
  // Distance() also rules out lines without direction, so dx and dy below are not both zero.
  if ((lineType != L::Parallel2 && lineType != L::Parallel4) || !Distance()) return std::nullopt;
  QPointF a = points[0], b = points[1];
  QPointF c = points[2], d = points[3];
  QPointF start = (a + b) / 2;
  if (lineType == L::Parallel4) {
    std::tie(a, b) = CentreLine(0);
    std::tie(c, d) = CentreLine(4);
    start = QPointF(points[0] + points[1] + points[2] + points[3]) / 4;
  }
  // offset2 slides the start along the first line. Only its component on the longer axis is used
  // and the other coordinate is computed, which keeps the divisor away from zero. For a line
  // (0,0)-(10,5) and offset2 (2,9), the start moves from (5,2.5) to x = 7 and y = 7 * 5 / 10 =
  // 3.5.
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  if (std::abs(dx) < kFloatEpsilon) {
    start.setY(start.y() + offset2.y());
  } else if (std::abs(dy) < kFloatEpsilon) {
    start.setX(start.x() + offset2.x());
  } else if (std::abs(dx) > std::abs(dy)) {
    start.setX(start.x() + offset2.x());
    start.setY(a.y() + (start.x() - a.x()) * dy / dx);
  } else {
    start.setY(start.y() + offset2.y());
    start.setX(a.x() + (start.y() - a.y()) * dx / dy);
  }
  return std::pair{start, FootOfPerpendicular(c, d, start)};
}

// The lines drawn with the main pen. A list gives its base first, then one parallel or one
// perpendicular for each further point.
std::vector<std::pair<QPointF, QPointF>> Line2Mobj::Segments() const {
  std::vector<std::pair<QPointF, QPointF>> segments;
  if (IsList()) {
    const QPointF q0 = pointList[0], q1 = pointList[1];
    segments.push_back({q0, q1});
    for (size_t index = 2; index < pointList.size(); ++index) {
      if (lineType == L::ParallelAny) {
        segments.push_back(ParallelThrough(q0, q1, pointList[index]));
      } else {
        segments.push_back({pointList[index], FootOfPerpendicular(q0, q1, pointList[index])});
      }
    }
    return segments;
  }
  if (pointCount < 2) return segments;
  if (lineType == L::Parallel3) {
    segments.push_back({points[0], points[1]});
    if (pointCount == 3) segments.push_back(ParallelThrough(points[0], points[1], points[2]));
    return segments;
  }
  int n = pointCount;
  const bool pair = lineType == L::Parallel2 || lineType == L::Vertical4 || lineType == L::ProfileDegree ||
                    lineType == L::FlatnessRatio;
  // A third point without its partner draws nothing yet.
  if (pair && n == 3) n = 2;
  // Once points[3] differs from points[2] the perpendicular is drawn, although only three points
  // are counted.
  if (lineType == L::Vertical3 && n == 3) n = points[3] == points[2] ? 2 : 4;
  for (int first = 0; first + 1 < n; first += 2) segments.push_back({points[first], points[first + 1]});
  return segments;
}

void Line2Mobj::Draw(QPainter& painter, DrawOptions options) const {
  if (IsList() ? pointList.size() < 2 : pointCount < 2) return;
  const ViewState& view = View();
  const auto line = [&](QPointF a, QPointF b) { painter.drawLine(ToView(view, a), ToView(view, b)); };
  const QPen main = MakePen(pen, ZoomedPenWidth());
  painter.setBrush(Qt::NoBrush);
  painter.setPen(main);
  for (const auto& [a, b] : Segments()) line(a, b);

  // Auxiliary lines scale with the zoom but never get thinner than one pixel: width 3 at factor
  // 0.25 would be 0.75 and is drawn as 1.
  const double auxWidth = auxPen.width <= 0 ? 1.0 : std::max(1.0, auxPen.width * view.zoom.Factor());
  const QPen aux = MakePen(auxPen, auxWidth);
  // Bridges the gap from the nearer end of a line to a point on its extension; a point within the
  // line needs nothing.
  const auto extend = [&](QPointF a, QPointF b, QPointF x) {
    if (OutsideSegment(a, b, x)) line(NearerEnd(a, b, x), x);
  };
  painter.setPen(aux);
  if (lineType == L::Parallel4 && auxOn && pointCount >= 4) {
    const auto [a, b] = CentreLine(0);
    line(a, b);
    if (pointCount == 8) {
      const auto [c, d] = CentreLine(4);
      line(c, d);
    }
  }
  if (auxOn && lineType == L::Vertical4 && pointCount == 4) {
    // Crossing() has a value here, since the condition above repeats its own.
    const QPointF x = *Crossing();
    extend(points[0], points[1], x);
    extend(points[2], points[3], x);
  }
  if (auxOn && lineType == L::Vertical3 && pointCount >= 3 && !(pointCount == 3 && points[3] == points[2])) {
    extend(points[0], points[1], points[3]);
    // A parallel to the base through the point, as long as the base; an axis-parallel base is halved in whole pixels.
    const QPointF p0 = points[0], p1 = points[1], p2 = points[2];
    // Integer halves: a base 7 pixels high gives 3 on each side, so the parallel is 6 long. A
    // slanted base uses exact halves.
    const int halfX = (points[1].x() - points[0].x()) / 2;
    const int halfY = (points[1].y() - points[0].y()) / 2;
    const bool upright = std::abs(p1.x() - p0.x()) < kFloatEpsilon;
    const bool level = std::abs(p0.y() - p1.y()) < kFloatEpsilon;
    const QPointF half = upright ? QPointF(0, halfY) : level ? QPointF(halfX, 0) : (p1 - p0) / 2;
    line(p2, p2 + half);
    line(p2, p2 - half);
  }
  if (auxOn) {
    if (const auto dimension = DimensionLine()) {
      const auto [start, foot] = *dimension;
      line(start, foot);
      // Four parallels measure between the centre lines of their bands.
      const bool two = lineType == L::Parallel2;
      const auto [a, b] = two ? std::pair<QPointF, QPointF>(points[0], points[1]) : CentreLine(0);
      const auto [c, d] = two ? std::pair<QPointF, QPointF>(points[2], points[3]) : CentreLine(4);
      extend(c, d, foot);
      // Without an offset the start is the middle of the first line, which needs no extension.
      if (!offset2.isNull()) extend(a, b, start);
    }
  }
  // Here the line from the point to its foot is the measurement itself, so it uses the main pen
  // and does not depend on auxOn. Only the extension of the base is dotted.
  if (lineType == L::Parallel3 && pointCount == 3) {
    const QPointF foot = FootOfPerpendicular(points[0], points[1], points[2]);
    painter.setPen(main);
    line(points[2], foot);
    if (OutsideSegment(points[0], points[1], foot)) {
      painter.setPen(MakeDotPen(pen, ZoomedPenWidth()));
      line(NearerEnd(points[0], points[1], foot), foot);
    }
  }
  const bool segmentLabels = (labelMix & LabelBit(LabelValueId::SegmentDistances)) != 0;
  if (IsList() && (auxOn || segmentLabels)) {
    const QPointF q0 = pointList[0], q1 = pointList[1];
    for (size_t index = 2; index < pointList.size(); ++index) {
      const auto value = SegmentValue(static_cast<uint32_t>(index - 2));
      if (!value) continue;
      // Must follow the same choice as SegmentValue, or the line drawn would not match the number
      // beside it.
      const bool fromBase = lineType == L::VerticalAny || index == 2 || (lineFlags & kLine2Cumulative);
      const auto [a, b] = fromBase ? std::pair{q0, q1} : ParallelThrough(q0, q1, pointList[index - 1]);
      const QPointF at = pointList[index];
      const QPointF foot = FootOfPerpendicular(a, b, at);
      if (auxOn) {
        painter.setPen(aux);
        // For VerticalAny this perpendicular was already drawn from Segments().
        if (lineType == L::ParallelAny) line(at, foot);
        extend(a, b, foot);
      }
      if (segmentLabels && HasOwnLabel()) {
        const QPointF anchor = (lineType == L::ParallelAny ? (at + foot) / 2 : at) + QPointF(labelOffset);
        // DrawTag always writes a rectangle, but segment labels keep none, so it goes to a local
        // one.
        QRect ignored;
        DrawTag(painter, {TagText(value, false), anchor, LabelAnchorMode::LeftCentre, &ignored}, options);
      }
    }
  }
  DrawLabel(painter, options);
}

// The record.

void Line2Mobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  // The order of fields must match ReadRecord, and their total size RecordSize(). All eight points
  // are written whatever the count, so the fixed part has a constant length.
  Mobj::WriteRecord(out, offset);
  out.Le<int32_t>(static_cast<int32_t>(lineType)).Le<int32_t>(pointCount);
  StorePoints(out, points, offset, false);
  out.Le<int32_t>(auxOn ? 1 : 0);
  out.Le<uint32_t>(auxPen.style).Le<int32_t>(auxPen.width).Le<int32_t>(auxPen.widthY).Le<uint32_t>(auxPen.colour);
  out.Le<int32_t>(offset2.x()).Le<int32_t>(offset2.y());
  if (IsList()) {
    out.Le<uint32_t>(static_cast<uint32_t>(pointList.size()));
    StorePoints(out, pointList, offset, false);
  }
  out.Le<int32_t>(lineFlags);
}

// Fields that came with later versions are read only from those versions on. Since fields are
// assigned while reading, a false result can leave the object partly changed.
bool Line2Mobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  const auto point = [&in] {
    // x is read in a statement of its own because the order in which function arguments are
    // evaluated is not fixed.
    const int32_t x = in.Le<int32_t>();
    return QPoint(x, in.Le<int32_t>());
  };
  const int32_t stored = in.Le<int32_t>();
  // Must pass before lineType is set, as IsList() and Needed() below depend on it and the table is
  // indexed with it.
  if (!in.Ok() || stored < 0 || stored >= static_cast<int32_t>(std::size(kKinds))) return false;
  lineType = static_cast<Line2Kind>(stored);
  pointCount = in.Le<int32_t>();
  // The count picks points out of a fixed array; a list kind keeps all of its points in the list.
  if (IsList() ? pointCount != 0 : (pointCount < 2 || pointCount > Needed())) return false;
  points = {};
  for (int index = 0; index < 4; ++index) points[index] = point();
  if (version >= 2) {
    for (int index = 4; index < 8; ++index) points[index] = point();
    auxOn = in.Le<int32_t>() != 0;
    // Values in braces are evaluated from left to right, so the four reads keep the order of the
    // record.
    auxPen = {in.Le<uint32_t>(), in.Le<int32_t>(), in.Le<int32_t>(), in.Le<uint32_t>()};
    if (auxPen.style >= kPenStyleCount) auxPen.style = 0;
  }
  pointList.clear();
  offset2 = {};
  lineFlags = 0;
  if (version >= 4) {
    offset2 = point();
    if (IsList()) {
      const uint32_t count = in.Le<uint32_t>();
      // Each point takes 8 bytes, so 24 remaining bytes allow at most 3. This stops a damaged
      // count before the loop starts.
      if (!in.Ok() || count > in.Remaining() / 8) return false;
      for (uint32_t index = 0; index < count; ++index) pointList.push_back(point());
    }
  }
  // A list without its base has nothing to measure from.
  if (IsList() && pointList.size() < 2) return false;
  if (version >= 18) lineFlags = in.Le<int32_t>();
  // kind has to follow the lineType just read.
  kind = GetKind();
  return in.Ok();
}

// The 104 bytes are 4 + 4 for kind and count, 64 for eight points, 4 for auxOn, 16 for the pen, 8
// for offset2 and 4 for the flags. A list adds its count and 8 bytes a point, so three points add
// 28.
uint32_t Line2Mobj::RecordSize() const {
  const uint32_t list = IsList() ? 4 + 8 * static_cast<uint32_t>(pointList.size()) : 0;
  return Mobj::RecordSize() + 104 + list;
}

}  // namespace skylarq

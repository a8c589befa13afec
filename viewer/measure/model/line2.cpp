#include "viewer/measure/model/line2.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using L = Line2Kind;
constexpr double kEpsilon = 1.1920928955078125e-7;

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

const KindRow& RowOf(Line2Kind kind) { return kKinds[static_cast<size_t>(kind)]; }

double Length(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

/// The length of p-q in the current unit, from the calibrated coordinates (not from whole ones).
double Length(QPoint p, QPoint q, double s) { return Length(QPointF(p) / s, QPointF(q) / s); }

/// The copy of the base a-b centred on p.
std::pair<QPointF, QPointF> ParallelThrough(QPointF a, QPointF b, QPointF p) {
  const QPointF shift = p - (a + b) / 2;
  return {a + shift, b + shift};
}

/// Puts p on the line through q in the direction of r0-r1, or across it, by the orthogonal projection.
QPoint ProjectOnto(QPoint p, QPoint q, QPoint r0, QPoint r1, bool perpendicular) {
  QPoint direction = r1 - r0;
  if (perpendicular) direction = {-direction.y(), direction.x()};
  if (direction.x() == 0) return {q.x(), p.y()};
  if (direction.y() == 0) return {p.x(), q.y()};
  return FootOfPerpendicular(q, q + direction, p, Rounding::Half).toPoint();
}

}  // namespace

Line2Mobj::Line2Mobj(Line2Kind lineType, QPoint at) : Mobj(MobjKind::Parallel, Box::Of(at, at)), lineType(lineType) {
  const KindRow& row = RowOf(lineType);
  ApplyBuiltInDefaults(*this, row.family);
  if (IsList()) {
    pointList = {at, at};
  } else {
    pointCount = 2;
    points[0] = points[1] = at;
  }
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

std::optional<Line2Kind> Line2Mobj::KindOf(MeaType type) {
  for (size_t index = 0; index < std::size(kKinds); ++index) {
    if (kKinds[index].type == type) return static_cast<Line2Kind>(index);
  }
  return std::nullopt;
}

MobjKind Line2Mobj::GetKind() const { return RowOf(lineType).kind; }
MeaType Line2Mobj::GetMeaType() const { return RowOf(lineType).type; }
int Line2Mobj::Needed() const { return RowOf(lineType).points; }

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

bool Line2Mobj::HasLabelBox() const { return lineType == L::ProfileDegree || lineType == L::FlatnessRatio || IsList(); }

std::vector<QPoint> Line2Mobj::AllPoints() const {
  if (IsList()) return pointList;
  return {points.begin(), points.begin() + std::clamp(pointCount, 0, kMaxPoints)};
}

std::vector<QPoint> Line2Mobj::DefiningPoints() const {
  std::vector<QPoint> all = AllPoints();
  if (lineType == L::Vertical3 && all.size() > 3) all.resize(3);
  return all;
}

void Line2Mobj::Changed(int keyFlags) {
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

// Constraints.

void Line2Mobj::SlideFoot(QPoint foot) {
  // The perpendicular keeps its length: the point moves with its foot.
  const QPoint before = points[3];
  points[3] = foot;
  points[2] += foot - before;
}

void Line2Mobj::UpdateFoot() {
  if (lineType != L::Vertical3 || pointCount != 4) return;
  points[3] = FootOfPerpendicular(points[0], points[1], points[2], Rounding::Truncate).toPoint();
}

void Line2Mobj::ConstrainFourthPoint() {
  if (pointCount != 4) return;
  if (lineType == L::Parallel2) points[3] = ProjectOnto(points[3], points[2], points[0], points[1], false);
  if (lineType == L::Vertical4) points[3] = ProjectOnto(points[3], points[2], points[0], points[1], true);
}

void Line2Mobj::Project(int i, bool perpendicular) {
  const int j = i ^ 1;
  const int reference = i < 2 ? 2 : 0;
  points[i] = ProjectOnto(points[i], points[j], points[reference], points[reference + 1], perpendicular);
}

void Line2Mobj::KeepParallel4(int i) {
  const int reference = i < 2 ? 2 : 0;
  points[i] = ProjectOnto(points[i], points[i ^ 1], points[reference], points[reference + 1], false);
}

void Line2Mobj::RotateAllParallel4(int i) {
  const int first = i & ~1;
  const QPoint a = points[first], b = points[first + 1];
  for (int segment = 0; segment < 4; ++segment) {
    if (segment * 2 == first) continue;
    const int moved = segment * 2 + (i & 1);
    points[moved] = ProjectOnto(points[moved], points[moved ^ 1], a, b, false);
  }
}

// Values.

std::optional<double> Line2Mobj::Length() const {
  const double s = UnitScale();
  switch (lineType) {
    case L::Parallel2:
    case L::Vertical4:
    case L::ProfileDegree:
    case L::FlatnessRatio:
      if (pointCount >= 2) return skylarq::Length(points[0], points[1], s);
      break;
    case L::Vertical3:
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
  if (!pair || pointCount != 4) return std::nullopt;
  const double s = UnitScale();
  return skylarq::Length(points[2], points[3], s);
}

std::pair<QPointF, QPointF> Line2Mobj::CentreLine(int first) const {
  const QPoint p0 = points[first], p1 = points[first + 1], p2 = points[first + 2], p3 = points[first + 3];
  if (SideProduct(p0, p2, p1, p3) >= 0) return {QPointF(p0 + p2) / 2, QPointF(p1 + p3) / 2};
  return {QPointF(p0 + p3) / 2, QPointF(p1 + p2) / 2};
}

std::optional<double> Line2Mobj::Distance() const {
  const double s = UnitScale();
  switch (lineType) {
    case L::Parallel2:
      if (pointCount != 4 || points[0] == points[1] || points[2] == points[3]) return std::nullopt;
      return LineGapDistance(points[0], points[1], points[2], points[3]) / s;
    case L::Parallel4: {
      if (pointCount != 8) return std::nullopt;
      // On doubled coordinates, so that the ends of the centre lines stay whole.
      const auto [a, b] = CentreLine(0);
      const auto [c, d] = CentreLine(4);
      if (a == b || c == d) return std::nullopt;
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
      for (uint32_t index = 0; index < SegmentCount(); ++index) total += *SegmentValue(index);
      return total;
    }
    default: return std::nullopt;
  }
}

std::optional<double> Line2Mobj::SegmentMean() const {
  if (IsList()) return pointList.size() >= 4 ? Mobj::SegmentMean() : std::nullopt;
  const auto first = Length(), second = Length2();
  return first && second ? std::optional((*first + *second) / 2) : std::nullopt;
}

uint32_t Line2Mobj::SegmentCount() const {
  return IsList() && pointList.size() >= 3 ? static_cast<uint32_t>(pointList.size() - 2) : 0;
}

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
  return FootOfPerpendicular(points[0], points[1], points[2], Rounding::None);
}

std::optional<double> Line2Mobj::ProfileDegree() const {
  const auto first = Length();
  const auto second = Length2();
  if (lineType != L::ProfileDegree || !first || !second) return std::nullopt;
  const auto [shorter, longer] = std::minmax(*first, *second);
  return 100 * (longer - shorter) / longer;
}

std::optional<double> Line2Mobj::FlatnessRatio() const {
  const auto first = Length();
  const auto second = Length2();
  if (lineType != L::FlatnessRatio || !first || !second) return std::nullopt;
  return *first / *second;
}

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

namespace {

QString Number(std::optional<double> value, int decimals) {
  return value && std::isfinite(*value) ? FormatNumber(*value, decimals) : QString();
}

}  // namespace

QString Line2Mobj::BuildLabelText() const {
  QString text;
  const MeasureDisplay& display = Display();
  const bool several = LabelHasValues(labelMix, luaKeys);
  const QString unit = UnitSuffix(display, IsCalibrated());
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
    if (pointList.size() >= 4) {
      line(LabelValueId::AverageDistance, Number(SegmentMean(), display.decimals), "ids_avgdistance", unit);
    }
  }
  return text + Mobj::BuildLabelText();
}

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

void Line2Mobj::DrawTag(QPainter& painter, const QString& text, QPointF imageAnchor, LabelAnchorMode mode, QRect& rect,
                        DrawOptions options) const {
  rect = {};
  if (text.isEmpty()) return;
  const QFont& font = Display().labelFont;
  const QFontMetricsF metrics(font);
  const QSizeF size = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), kLabelTextFlags, text).size();
  const QRectF placed = AlignLabelRect(size, ToView(View(), imageAnchor), mode);
  rect = placed.toAlignedRect();
  painter.setFont(font);
  painter.setPen(ColourOf(labelColour));
  painter.drawText(placed, kLabelTextFlags, text);
  if (IsSelected() && !options.render) {
    painter.setPen(QPen(Qt::blue, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(placed);
  }
}

void Line2Mobj::DrawExtra(QPainter& painter, DrawOptions options) const {
  if (HasLabelBox() || !IsMeasurement() || !HasOwnLabel()) return;
  const QPointF offset(labelOffset);
  if (lineType == L::Parallel2 || lineType == L::Parallel4 || lineType == L::Parallel3) {
    std::optional<std::pair<QPointF, QPointF>> dimension = DimensionLine();
    if (lineType == L::Parallel3) {
      dimension = std::pair{QPointF(points[2]), FootOfPerpendicular(points[0], points[1], points[2])};
    }
    if (!dimension) return;
    const bool shows = (labelMix & LabelBit(LabelValueId::Distance)) != 0;
    const QString text = TagText(shows ? Distance() : std::nullopt, true);
    DrawTag(painter, text, (dimension->first + dimension->second) / 2 + offset, LabelAnchorMode::LeftCentre, labelRect_,
            options);
    return;
  }
  const bool shows = (labelMix & LabelBit(LabelValueId::Length)) != 0;
  if (lineType == L::Vertical3) {
    DrawTag(painter, TagText(shows ? Length() : std::nullopt, true), QPointF(points[2] + points[3]) / 2 + offset,
            LabelAnchorMode::LeftCentre, labelRect_, options);
  } else if (lineType == L::Vertical4) {
    DrawTag(painter, TagText(shows ? Length() : std::nullopt, true), QPointF(points[0]) + offset,
            LabelAnchorMode::BottomLeft, labelRect_, options);
    DrawTag(painter, TagText(shows ? Length2() : std::nullopt, false), QPointF(points[2] + offset2),
            LabelAnchorMode::BottomLeft, label2Rect_, options);
  }
}

// Drawing.

std::optional<std::pair<QPointF, QPointF>> Line2Mobj::DimensionLine() const {
  if ((lineType != L::Parallel2 && lineType != L::Parallel4) || !Distance()) return std::nullopt;
  QPointF a = points[0], b = points[1];
  QPointF c = points[2], d = points[3];
  QPointF start = (a + b) / 2;
  if (lineType == L::Parallel4) {
    std::tie(a, b) = CentreLine(0);
    std::tie(c, d) = CentreLine(4);
    start = QPointF(points[0] + points[1] + points[2] + points[3]) / 4;
  }
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  if (std::abs(dx) < kEpsilon) {
    start.setY(start.y() + offset2.y());
  } else if (std::abs(dy) < kEpsilon) {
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
  if (pair && n == 3) n = 2;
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

  const double auxWidth = auxPen.width <= 0 ? 1.0 : std::max(1.0, auxPen.width * view.zoom.Factor());
  const QPen aux = MakePen(auxPen, auxWidth);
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
    const QPointF x = *Crossing();
    extend(points[0], points[1], x);
    extend(points[2], points[3], x);
  }
  if (auxOn && lineType == L::Vertical3 && pointCount >= 3 && !(pointCount == 3 && points[3] == points[2])) {
    extend(points[0], points[1], points[3]);
    // A parallel to the base through the point, as long as the base; an axis-parallel base is halved in whole pixels.
    const QPointF p0 = points[0], p1 = points[1], p2 = points[2];
    const int halfX = (points[1].x() - points[0].x()) / 2;
    const int halfY = (points[1].y() - points[0].y()) / 2;
    const bool upright = std::abs(p1.x() - p0.x()) < kEpsilon;
    const bool level = std::abs(p0.y() - p1.y()) < kEpsilon;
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
      if (!offset2.isNull()) extend(a, b, start);
    }
  }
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
      const bool fromBase = lineType == L::VerticalAny || index == 2 || (lineFlags & kLine2Cumulative);
      const auto [a, b] = fromBase ? std::pair{q0, q1} : ParallelThrough(q0, q1, pointList[index - 1]);
      const QPointF at = pointList[index];
      const QPointF foot = FootOfPerpendicular(a, b, at);
      if (auxOn) {
        painter.setPen(aux);
        if (lineType == L::ParallelAny) line(at, foot);
        extend(a, b, foot);
      }
      if (segmentLabels && HasOwnLabel()) {
        const QPointF anchor = (lineType == L::ParallelAny ? (at + foot) / 2 : at) + QPointF(labelOffset);
        QRect ignored;
        DrawTag(painter, TagText(value, false), anchor, LabelAnchorMode::LeftCentre, ignored, options);
      }
    }
  }
  DrawLabel(painter, options);
}

// Hit tests.

bool Line2Mobj::HitTest(QPointF point) const {
  const auto hits = [&](const std::pair<QPointF, QPointF>& segment) {
    return HitSegmentD(*this, segment.first, segment.second, point);
  };
  if (IsList()) {
    const auto segments = Segments();
    return std::ranges::any_of(segments, hits);
  }
  if (lineType == L::Parallel3) {
    if (pointCount < 2) return false;
    if (hits({points[0], points[1]})) return true;
    if (pointCount < 3) return false;
    return hits(ParallelThrough(points[0], points[1], points[2])) ||
           hits({points[2], FootOfPerpendicular(points[0], points[1], points[2])});
  }
  return HitTestPart(point) >= 0;
}

int Line2Mobj::HitTestPart(QPointF point) const {
  const auto hits = [&](QPointF a, QPointF b) { return HitSegmentD(*this, a, b, point); };
  if (IsList()) return hits(pointList[0], pointList[1]) ? 0 : -1;
  if (lineType == L::Parallel4) {
    for (int segment = 0; 2 * segment + 1 < pointCount; ++segment) {
      if (hits(points[2 * segment], points[2 * segment + 1])) return segment;
    }
    if (auxOn && pointCount >= 4) {
      const auto [a, b] = CentreLine(0);
      if (hits(a, b)) return 10;
    }
    if (auxOn && pointCount == 8) {
      const auto [c, d] = CentreLine(4);
      if (hits(c, d)) return 11;
    }
    return -1;
  }
  if (lineType == L::Parallel3 || pointCount < 3) return -1;
  if (hits(points[0], points[1])) return 0;
  if (pointCount == 4 && hits(points[2], points[3])) return lineType == L::Vertical3 ? 0 : 1;
  return -1;
}

bool Line2Mobj::HitTestLabel(QPoint viewPoint, int* part) const {
  const auto answer = [part](int which) {
    if (part) *part = which;
    return true;
  };
  if ((lineType == L::Parallel2 || lineType == L::Parallel4) && (labelMix & LabelBit(LabelValueId::Distance))) {
    const ViewState& view = View();
    const QPointF image = QPointF(viewPoint - view.scroll) / view.zoom.Factor();
    if (const auto dimension = DimensionLine();
        dimension && HitSegmentD(*this, dimension->first, dimension->second, image)) {
      return answer(1);
    }
  }
  if (!label2Rect_.isEmpty() && label2Rect_.contains(viewPoint)) return answer(1);
  if (!labelRect_.isEmpty() && labelRect_.contains(viewPoint)) return answer(0);
  return false;
}

void Line2Mobj::MoveLabel(QPoint viewOffset, int label) {
  if (label == 0) return Mobj::MoveLabel(viewOffset, label);
  if (label == 1 && (lineType == L::Parallel2 || lineType == L::Parallel4 || lineType == L::Vertical4)) {
    // The tag stays inside the picture, as the label does; before it was drawn there is nothing to keep in.
    const double factor = View().zoom.Factor();
    const QPoint step = label2Rect_.isEmpty() ? QPoint(static_cast<int>(std::lround(viewOffset.x() / factor)),
                                                       static_cast<int>(std::lround(viewOffset.y() / factor)))
                                              : LabelStepInImage(viewOffset, label2Rect_);
    if (step.isNull()) return;
    offset2 += step;
    label2Rect_.translate(static_cast<int>(std::lround(step.x() * factor)),
                          static_cast<int>(std::lround(step.y() * factor)));
    LayerChanged();
    return;
  }
  if (label < 0 && (lineType == L::Parallel2 || lineType == L::Parallel4)) {
    const QPoint d = points[1] - points[0];
    const bool steep = d.x() == 0 || (d.y() != 0 && std::abs(d.y()) >= std::abs(d.x()));
    if (steep) {
      offset2.setX(0);
    } else {
      offset2.setY(0);
    }
  }
}

bool Line2Mobj::IsInRect(const Box& rect) const {
  if (IsList() || lineType == L::Parallel4 || lineType == L::Parallel3) return PointsInBox(AllPoints(), rect);
  std::vector<QPoint> tested{points[0], points[1]};
  if (pointCount == 4) {
    tested.push_back(points[2]);
    if (lineType == L::Vertical4) tested.push_back(points[3]);
  }
  return PointsInBox(tested, rect);
}

// Editing.

int Line2Mobj::HandleCount() const { return IsList() ? static_cast<int>(pointList.size()) : pointCount; }

std::optional<QPointF> Line2Mobj::HandlePos(int handle) const {
  if (handle < 1 || handle > HandleCount()) return std::nullopt;
  return QPointF(IsList() ? pointList[handle - 1] : points[handle - 1]);
}

bool Line2Mobj::ClampOffset(QPoint& offset) const {
  std::vector<QPoint> considered = AllPoints();
  if (IsFixed() && lineType != L::Parallel4 && lineType != L::Parallel3) {
    const int count = pointCount == 3 ? 2 : (lineType == L::Vertical3 && pointCount == 4 ? 3 : pointCount);
    considered.resize(std::min<size_t>(considered.size(), count));
  }
  return ClampPointsOffset(offset, considered, View().imageRect);
}

void Line2Mobj::BeginHandleDrag(int /*handle*/, int /*keyFlags*/) {
  // Kept whatever the keys: Ctrl may be pressed only once the drag is under way.
  if (IsFixed()) saved_ = points;
}

void Line2Mobj::MoveHandle(int handle, QPoint imagePoint, int keyFlags) {
  if (handle < 1 || handle > HandleCount()) return;
  const QPoint at = ClampToBox(imagePoint, View().imageRect);
  const bool ctrl = (keyFlags & kKeyCtrl) != 0;
  const int index = handle - 1;
  if (IsList()) {
    const QPoint moved = index < 2 ? LevelOrUpright(at, pointList[1 - index], keyFlags, KeyOrder::CtrlFirst) : at;
    if (pointList[index] == moved) return;
    pointList[index] = moved;
    return Changed(keyFlags);
  }
  if (points[index] == at) return;
  if (lineType == L::Parallel4) {
    if (ctrl) {
      points = saved_;
      points[index] = at;
      RotateAllParallel4(index);
    } else {
      points[index] = at;
      KeepParallel4(index);
    }
  } else if (lineType == L::Vertical3) {
    if (index < 3) {
      points[index] = at;
      UpdateFoot();
    } else {
      SlideFoot(FootOfPerpendicular(points[0], points[1], at, Rounding::Half).toPoint());
    }
  } else {
    points[index] = at;
    int constrained = index;
    if (ctrl) {
      constrained = index ^ 2;
      points[constrained] = saved_[constrained];
    }
    if (lineType == L::Parallel2) Project(constrained, false);
    if (lineType == L::Vertical4) Project(constrained, true);
  }
  Changed(keyFlags);
}

void Line2Mobj::TrackPoint(QPoint at, int keyFlags) {
  if (IsList()) {
    if (pointList.size() == 2) at = LevelOrUpright(at, pointList[0], keyFlags, KeyOrder::CtrlFirst);
    if (pointList.back() == at && !(keyFlags & kKeyPolygonPoint)) return;
    pointList.back() = at;
    return Changed(keyFlags);
  }
  const int n = pointCount;
  if (n == 2) at = LevelOrUpright(at, points[0], keyFlags, KeyOrder::CtrlFirst);
  const int tracked = (lineType == L::Vertical3 || lineType == L::Parallel3) && n == 3 ? 2 : n - 1;
  if (n < 2 || tracked > 7) return;
  if (points[tracked] == at && !(keyFlags & kKeyPolygonPoint)) return;
  points[tracked] = at;
  if (lineType == L::Parallel4) {
    if (n == 4 || n == 6 || n == 8) KeepParallel4(n - 1);
  } else if (lineType == L::Vertical3 && n == 3) {
    points[3] = FootOfPerpendicular(points[0], points[1], points[2], Rounding::Truncate).toPoint();
  } else if (n == 4) {
    ConstrainFourthPoint();
  }
  Changed(keyFlags);
}

bool Line2Mobj::AddPoint(QPoint at, int keyFlags) {
  const auto placed = [this](bool complete) {
    LayerChanged();
    NotifyChanged(false, true);
    return complete;
  };
  if (IsList()) {
    if (pointList.size() == 2) pointList[1] = LevelOrUpright(at, pointList[0], keyFlags, KeyOrder::CtrlFirst);
    pointList.push_back(at);
    return placed(false);
  }
  const int n = pointCount;
  if (n == 2) at = LevelOrUpright(at, points[0], keyFlags, KeyOrder::CtrlFirst);
  if (lineType == L::Parallel4) {
    if (n >= 8) return true;
    points[n - 1] = points[n] = at;
    pointCount = n + 1;
    if (pointCount == 4 || pointCount == 5) KeepParallel4(3);
    if (pointCount == 6 || pointCount == 7) KeepParallel4(5);
    if (pointCount == 8) KeepParallel4(7);
    return placed(false);
  }
  if (n == 2) {
    points[1] = points[2] = at;
    pointCount = 3;
    if (lineType == L::Vertical3) {
      points[3] = FootOfPerpendicular(points[0], points[1], at, Rounding::Truncate).toPoint();
    }
    return placed(false);
  }
  if (n == 3) {
    points[2] = at;
    if (lineType == L::Parallel3) return placed(true);
    points[3] = at;
    pointCount = 4;
    if (lineType == L::Vertical3) {
      UpdateFoot();
      return placed(true);
    }
    return placed(false);
  }
  if (n == 4) {
    points[3] = at;
    ConstrainFourthPoint();
    return placed(true);
  }
  return true;
}

bool Line2Mobj::EndList() {
  if (!IsList() || pointList.size() < 2) return false;
  pointList.pop_back();
  if (pointList.size() < 3) return false;
  LayerChanged();
  NotifyChanged(false, true);
  return true;
}

void Line2Mobj::Move(QPoint offset, int keyFlags) {
  if (offset.isNull() || !ClampOffset(offset)) return;
  if (IsList()) {
    for (QPoint& point : pointList) point += offset;
  } else {
    for (int index = 0; index < std::min(pointCount, kMaxPoints); ++index) points[index] += offset;
    UpdateFoot();
  }
  Changed(keyFlags);
}

void Line2Mobj::MovePart(int part, QPoint offset, int keyFlags) {
  if (offset.isNull()) return;
  if (IsList()) {
    if (part != 0) return;
    pointList[0] += offset;
    pointList[1] += offset;
    return Changed(keyFlags);
  }
  int first = 0, count = 2;
  if (lineType == L::Parallel4) {
    if (part >= 0 && part <= 3) {
      first = 2 * part;
    } else if (part == 10 || part == 11) {
      first = part == 10 ? 0 : 4;
      count = 4;
    } else {
      return;
    }
  } else if (part != 0) {
    if (pointCount != 4) return;
    first = 2;
  }
  if (first + count > pointCount) return;
  if (!ClampPartOffset(offset, AllPoints(), std::span(points.data() + first, count), View().imageRect)) return;
  for (int index = first; index < first + count; ++index) points[index] += offset;
  UpdateFoot();
  Changed(keyFlags);
}

void Line2Mobj::Offset(int dx, int dy) {
  Mobj::Offset(dx, dy);
  for (QPoint& point : points) point -= QPoint(dx, dy);
  for (QPoint& point : pointList) point -= QPoint(dx, dy);
}

// The record.

void Line2Mobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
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

bool Line2Mobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  const auto point = [&in] {
    const int32_t x = in.Le<int32_t>();
    return QPoint(x, in.Le<int32_t>());
  };
  const int32_t stored = in.Le<int32_t>();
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
      if (!in.Ok() || count > in.Remaining() / 8) return false;
      for (uint32_t index = 0; index < count; ++index) pointList.push_back(point());
    }
  }
  // A list without its base has nothing to measure from.
  if (IsList() && pointList.size() < 2) return false;
  if (version >= 18) lineFlags = in.Le<int32_t>();
  kind = GetKind();
  return in.Ok();
}

uint32_t Line2Mobj::RecordSize() const {
  const uint32_t list = IsList() ? 4 + 8 * static_cast<uint32_t>(pointList.size()) : 0;
  return Mobj::RecordSize() + 104 + list;
}

// The property pane.

void Line2Mobj::AddResultItems(ResultItems& items, bool /*useCache*/) const {
  if (items.Wants(ResultItems::kProperties)) {
    AddNameItems(items);
    AddPenItems(items);
    if (lineType != L::ProfileDegree && lineType != L::FlatnessRatio && lineType != L::Parallel3) {
      items.AddValue(ResultItemId::AuxiliaryLines, auxOn ? 1 : 0);
      items.AddRange(ResultItemId::AuxiliaryWidth, auxPen.width, 0, 8);
      items.AddValue(ResultItemId::AuxiliaryColour, static_cast<int32_t>(auxPen.colour));
      items.AddRange(ResultItemId::AuxiliaryStyle, static_cast<int32_t>(auxPen.style), 0, kPenStyleCount - 1);
    }
    if (lineType == L::ParallelAny) items.AddValue(ResultItemId::Cumulative, (lineFlags & kLine2Cumulative) ? 1 : 0);
  }
  if (items.Wants(ResultItems::kValues)) {
    const int decimals = Display().decimals;
    switch (lineType) {
      case L::Vertical4:
        AddValueRow(items, "ids_sheet5", FormatPerimeter(*this), 0);
        if (pointCount == 4) AddValueRow(items, "ids_foot", FormatPointValue(*Crossing() / UnitScale(), decimals), 13);
        break;
      case L::Parallel3: AddValueRow(items, "ids_sheet9", FormatDistance(*this), 10); break;
      case L::VerticalAny:
        AddValueRow(items, "ids_sheet5", FormatPerimeter(*this), 0);
        AddValueRow(items, "ids_ttldistance", FormatDistance(*this), 10);
        break;
      case L::ParallelAny: AddValueRow(items, "ids_ttldistance", FormatDistance(*this), 10); break;
      case L::Parallel4: break;
      default: AddValueRow(items, "ids_sheet5", FormatPerimeter(*this), 0); break;
    }
    if (lineType == L::FlatnessRatio) AddValueRow(items, "ids_fratio", Number(FlatnessRatio(), decimals), 27);
    if (lineType == L::ProfileDegree) AddValueRow(items, "ids_pdegree", Number(ProfileDegree(), decimals), 25);
    if (lineType == L::Parallel2 || lineType == L::Parallel4) {
      AddValueRow(items, "ids_sheet9", FormatDistance(*this), 10);
    }
    if (IsList()) {
      AddValueRow(items, "ids_avgdistance", Number(SegmentMean(), decimals), 17);
      AddValueRow(items, "ids_starddev", Number(SegmentStdDev(), decimals), 22);
      ValueRows(items, *this).Object("ids_segdistance", kSegmentListRow);
    }
    if (lineType != L::ProfileDegree && lineType != L::FlatnessRatio) {
      ValueRows(items, *this).Angles();
      const auto slope = [decimals](QPoint a, QPoint b) -> QString {
        if (a.x() == b.x()) return {};
        if (a.y() == b.y()) return FormatNumber(0, decimals);
        return FormatNumber(-double(a.y() - b.y()) / (a.x() - b.x()), decimals);
      };
      if ((lineType == L::Vertical4 || lineType == L::Vertical3) && pointCount == 4) {
        const QString first = points[0].x() == points[1].x() ? QStringLiteral("NA") : slope(points[0], points[1]);
        const QString second = points[2].x() == points[3].x() ? Tr("ids_na") : slope(points[2], points[3]);
        items.AddNameValue(Tr("ids_slope"), first + ", " + second, 3);
      } else if (IsList() || pointCount >= 2) {
        const QPoint a = IsList() ? pointList[0] : points[0], b = IsList() ? pointList[1] : points[1];
        AddValueRow(items, "ids_slope", slope(a, b), 3);
      }
    }
  }
  if (items.Wants(ResultItems::kPoints)) {
    if (IsList()) {
      items.AddPointList(pointList);
    } else {
      for (int index = 0; index < pointCount; ++index) {
        const bool foot = lineType == L::Vertical3 && index == 3;
        const QString caption =
            foot ? Tr("ids_foot")
                 : QStringLiteral("%1.%2").arg(Tr(index % 2 ? "ids_sheet8" : "ids_sheet7")).arg(index / 2 + 1);
        items.AddPointRow(caption, points[index]);
      }
    }
  }
}

bool Line2Mobj::ApplyPointEdit(int index, QPoint point) {
  if (IsList()) {
    return index >= 0 && index < static_cast<int>(pointList.size()) && SetTypedPoint(*this, pointList[index], point);
  }
  // Typed points of a half-made object would have nothing to keep their constraint against.
  const bool complete = lineType == L::Parallel3 ? pointCount == 3 : pointCount == Needed();
  if (index < 0 || index >= pointCount || !complete) return false;
  if (points[index] == point) return true;
  if (lineType == L::Vertical3 && index == 3) {
    // The typed coordinate is taken, and the other one found on the base.
    const QPoint typed =
        point.x() != points[3].x() ? QPoint(point.x(), points[3].y()) : QPoint(points[3].x(), point.y());
    SlideFoot(ProjectOntoLine(points[0], points[1], typed));
  } else if (lineType == L::Parallel2 || lineType == L::Vertical4 || lineType == L::Parallel4) {
    // The typed coordinate is taken and the other one follows the constraint line through the segment's partner.
    const int reference = index < 2 ? 2 : 0;
    const bool across = lineType == L::Vertical4;
    QPoint direction = points[reference + 1] - points[reference];
    if (across) direction = {-direction.y(), direction.x()};
    QPoint& edited = points[index];
    QPoint& partner = points[index ^ 1];
    const auto edit = [&](bool alongX, int value) {
      if (direction.y() == 0) {
        // A level constraint line: y is shared with the partner.
        if (alongX) {
          edited.setX(value);
        } else {
          edited.setY(value);
          partner.setY(value);
        }
      } else if (direction.x() == 0) {
        if (alongX) {
          edited.setX(value);
          partner.setX(value);
        } else {
          edited.setY(value);
        }
      } else {
        const double l = double(direction.y()) / direction.x();
        const double m = partner.y() - partner.x() * l;
        edited = alongX ? QPoint(value, static_cast<int>(RoundAs(value * l + m, Rounding::Half)))
                        : QPoint(static_cast<int>(RoundAs((value - m) / l, Rounding::Half)), value);
      }
    };
    const QPoint before = edited;
    if (point.x() != before.x()) edit(true, point.x());
    if (point.y() != before.y()) edit(false, point.y());
  } else {
    points[index] = point;
    UpdateFoot();
  }
  LayerChanged();
  NotifyChanged(false, true);
  return true;
}

bool Line2Mobj::ApplyPropertyEdit(const ResultItem& item) {
  switch (item.id) {
    case ResultItemId::AuxiliaryLines: return SetProperty(auxOn, item.value1 != 0);
    case ResultItemId::AuxiliaryWidth: return SetProperty(auxPen.width, std::clamp(item.value1, 0, kMaxPenWidth));
    case ResultItemId::AuxiliaryColour: return SetProperty(auxPen.colour, static_cast<uint32_t>(item.value1));
    case ResultItemId::AuxiliaryStyle:
      return SetProperty(auxPen.style, static_cast<uint32_t>(std::clamp<int32_t>(item.value1, 0, kPenStyleCount - 1)));
    case ResultItemId::Cumulative: {
      if (lineType != L::ParallelAny) return false;
      const int32_t flags = item.value1 ? (lineFlags | kLine2Cumulative) : (lineFlags & ~kLine2Cumulative);
      if (flags == lineFlags) return true;
      SetProperty(lineFlags, flags);
      // The segments measure from elsewhere now.
      NotifyChanged(false, true);
      return true;
    }
    default: return Mobj::ApplyPropertyEdit(item);
  }
}

}  // namespace skylarq

#include "viewer/measure/model/circle.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using K = CircleKind;
constexpr double kPi = std::numbers::pi;

struct KindRow {
  MobjKind kind;
  MeaType type;
  const char* family;
  int points;  ///< placed when complete
};

// By kind number.
constexpr KindRow kKinds[] = {
    {MobjKind::Circle, MeaType::Circle1, "CIRCLE", 2},
    {MobjKind::Circle, MeaType::Circle2, "CIRCLE", 2},
    {MobjKind::Circle, MeaType::Circle3, "CIRCLE", 3},
    {MobjKind::Arc, MeaType::Arc, "ARC", 3},
    {MobjKind::Annulus, MeaType::Annulus, "ANNULUS", 3},
    {MobjKind::TwoCircle, MeaType::TwoCircle1, "TWOCIRCLE", 4},
    {MobjKind::TwoCircle, MeaType::TwoCircle3, "TWOCIRCLE", 6},
    {MobjKind::CircleHollowness, MeaType::CircleHollowness, "CIRCLEHOLLOWNESS", 6},
    {MobjKind::Annulus, MeaType::Annulus3, "ANNULUS", 4},
};

const KindRow& RowOf(CircleKind kind) { return kKinds[static_cast<size_t>(kind)]; }

CircleShape ByCentre(QPoint centre, QPoint on) { return {QPointF(centre), PointDistance(centre, on)}; }

std::optional<CircleShape> Through(const std::array<QPoint, 3>& points) {
  return CircleFrom3Points(points[0], points[1], points[2]);
}

QPoint Aligned(QPoint at, QPoint reference, int keyFlags) {
  return LevelOrUpright(at, reference, keyFlags, KeyOrder::ShiftFirst);
}

}  // namespace

CircleMobj::CircleMobj(CircleKind circleKind, QPoint at)
    : Mobj(MobjKind::Circle, Box::Of(at, at)), circleKind(circleKind) {
  points1[0] = points1[1] = at;
  if (circleKind != K::CenterRadius && circleKind != K::Diameter) pointCount = 2;
  const char* family = RowOf(circleKind).family;
  ApplyBuiltInDefaults(*this, family);
  if (IsCircleKind()) {
    labelPos = static_cast<uint8_t>(BuiltInDefault(family, DefaultProperty::LabelPosition, 0));
    if (BuiltInDefault(family, DefaultProperty::Diameter, 0)) circleFlags |= kCircleShowDiameter;
    if (BuiltInDefault(family, DefaultProperty::Centre, 0)) circleFlags |= kCircleShowCentre;
  }
  if (circleKind == K::Arc || circleKind == K::Hollowness) brushOn = false;
}

std::optional<CircleKind> CircleMobj::KindOf(MeaType type) {
  for (size_t index = 0; index < std::size(kKinds); ++index) {
    if (kKinds[index].type == type) return static_cast<CircleKind>(index);
  }
  return std::nullopt;
}

MobjKind CircleMobj::GetKind() const { return RowOf(circleKind).kind; }
MeaType CircleMobj::GetMeaType() const { return RowOf(circleKind).type; }

bool CircleMobj::IsCircleKind() const {
  return circleKind == K::CenterRadius || circleKind == K::Diameter || circleKind == K::ThreePoint;
}

bool CircleMobj::IsPair() const {
  return circleKind == K::TwoCircle2 || circleKind == K::TwoCircle3 || circleKind == K::Hollowness;
}

bool CircleMobj::IsMeasurement() const {
  switch (circleKind) {
    case K::ThreePoint:
    case K::TwoCircle3:
    case K::Hollowness:
    case K::Annulus3: return pointCount >= 3;
    case K::Annulus2: return pointCount >= 2;
    case K::TwoCircle2: return pointCount >= 4;
    default: return true;
  }
}

QPoint& CircleMobj::PointAt(int index) {
  if (circleKind == K::TwoCircle2) return index < 2 ? points1[index] : points2[index - 2];
  return index < 3 ? points1[index] : points2[index - 3];
}

void CircleMobj::Changed(int keyFlags) {
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

// The figures.

std::optional<CircleShape> CircleMobj::MainCircle() const {
  switch (circleKind) {
    case K::CenterRadius: return ByCentre(points1[0], points1[1]);
    case K::Diameter:
      return CircleShape{QPointF(points1[0] + points1[1]) / 2, PointDistance(points1[0], points1[1]) / 2};
    case K::ThreePoint:
    case K::Arc:
      if (pointCount != 3) return std::nullopt;
      return Through(points1);
    default: return std::nullopt;
  }
}

std::optional<CircleShape> CircleMobj::FirstCircle() const {
  if (circleKind == K::TwoCircle2) {
    if (pointCount > 1) return ByCentre(points1[0], points1[1]);
  } else if (circleKind == K::TwoCircle3 || circleKind == K::Hollowness) {
    if (pointCount > 2) return Through(points1);
  }
  return std::nullopt;
}

std::optional<CircleShape> CircleMobj::SecondCircle() const {
  if (circleKind == K::TwoCircle2) {
    if (pointCount > 3) return ByCentre(points2[0], points2[1]);
  } else if (circleKind == K::TwoCircle3 || circleKind == K::Hollowness) {
    if (pointCount > 5) return Through(points2);
  }
  return std::nullopt;
}

std::optional<std::pair<CircleShape, CircleShape>> CircleMobj::BothCircles() const {
  if (!IsPair() || (circleKind != K::TwoCircle2 && pointCount != 6)) return std::nullopt;
  const auto first = FirstCircle();
  const auto second = SecondCircle();
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

std::optional<CircleMobj::Annulus> CircleMobj::AnnulusShape() const {
  if (circleKind == K::Annulus2) {
    Annulus ring{.centre = QPointF(points1[0])};
    if (pointCount > 1) ring.inner = PointDistance(points1[0], points1[1]);
    if (pointCount == 3) ring.outer = PointDistance(points1[0], points1[2]);
    return ring;
  }
  if (circleKind == K::Annulus3 && pointCount > 2) {
    const auto circle = Through(points1);
    if (!circle) return std::nullopt;
    Annulus ring{.centre = circle->centre, .inner = circle->radius};
    if (pointCount > 3) ring.outer = PointDistance(circle->centre, points2[0]);
    return ring;
  }
  return std::nullopt;
}

std::optional<CircleMobj::ArcShape> CircleMobj::ArcOf() const {
  if (circleKind != K::Arc) return std::nullopt;
  const auto circle = MainCircle();
  if (!circle) return std::nullopt;
  const auto angle = [&](QPoint p) { return std::atan2(p.y() - circle->centre.y(), p.x() - circle->centre.x()); };
  const double a0 = angle(points1[0]), a1 = angle(points1[1]), a2 = angle(points1[2]);
  const bool between = a1 > std::min(a0, a2) && a1 < std::max(a0, a2);
  const bool firstSmaller = a0 < a2;
  // Between the ends the arc runs from the smaller angle up; otherwise from the larger one round through pi.
  const bool startAtFirst = between == firstSmaller;
  ArcShape arc{.circle = *circle};
  arc.start = startAtFirst ? points1[0] : points1[2];
  arc.end = startAtFirst ? points1[2] : points1[0];
  arc.startAngle = startAtFirst ? a0 : a2;
  arc.endAngle = startAtFirst ? a2 : a0;
  arc.sweep = arc.endAngle >= arc.startAngle ? arc.endAngle - arc.startAngle : 2 * kPi - arc.startAngle + arc.endAngle;
  return arc;
}

// Values.

std::optional<QPointF> CircleMobj::Center() const {
  const double s = UnitScale();
  if (IsCircleKind() || circleKind == K::Arc) {
    const auto circle = MainCircle();
    return circle ? std::optional(circle->centre / s) : std::nullopt;
  }
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    return ring ? std::optional(ring->centre / s) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::pair<QPointF, QPointF>> CircleMobj::CenterPair() const {
  const auto both = BothCircles();
  if (!both) return std::nullopt;
  return std::pair{both->first.centre / UnitScale(), both->second.centre / UnitScale()};
}

std::optional<double> CircleMobj::Radius() const {
  const double s = UnitScale();
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    return ring && ring->inner ? std::optional(*ring->inner / s) : std::nullopt;
  }
  const auto circle = IsPair() ? FirstCircle() : MainCircle();
  return circle ? std::optional(circle->radius / s) : std::nullopt;
}

std::optional<std::pair<double, double>> CircleMobj::RadiusPair() const {
  const double s = UnitScale();
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (!ring || !ring->inner || !ring->outer) return std::nullopt;
    return std::pair{*ring->inner / s, *ring->outer / s};
  }
  const auto both = BothCircles();
  if (!both) return std::nullopt;
  return std::pair{both->first.radius / s, both->second.radius / s};
}

std::optional<double> CircleMobj::Length() const {
  const double s = UnitScale();
  if (const auto arc = ArcOf()) return arc->circle.radius * arc->sweep / s;
  if (circleKind == K::Arc) return std::nullopt;
  const auto radius = Radius();
  return radius ? std::optional(2 * kPi * *radius) : std::nullopt;
}

std::optional<double> CircleMobj::Length2() const {
  const double s = UnitScale();
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    return ring && ring->outer ? std::optional(2 * kPi * *ring->outer / s) : std::nullopt;
  }
  const auto second = IsPair() ? SecondCircle() : std::nullopt;
  return second ? std::optional(2 * kPi * second->radius / s) : std::nullopt;
}

std::optional<double> CircleMobj::Area() const {
  const double s2 = UnitScale() * UnitScale();
  if (circleKind == K::Arc) return std::nullopt;
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (!ring || !ring->inner) return std::nullopt;
    const double r1 = *ring->inner;
    if (brushOn && ring->outer) return kPi * std::abs(r1 * r1 - *ring->outer * *ring->outer) / s2;
    return kPi * r1 * r1 / s2;
  }
  const auto circle = IsPair() ? FirstCircle() : MainCircle();
  return circle ? std::optional(kPi * circle->radius * circle->radius / s2) : std::nullopt;
}

std::optional<std::pair<double, double>> CircleMobj::AreaPair() const {
  if (IsAnnulus() && brushOn) return std::nullopt;
  if (!IsAnnulus() && !IsPair()) return std::nullopt;
  const auto radii = RadiusPair();
  if (!radii) return std::nullopt;
  return std::pair{kPi * radii->first * radii->first, kPi * radii->second * radii->second};
}

std::optional<double> CircleMobj::Angle() const {
  if (const auto arc = ArcOf()) return arc->sweep;
  if (circleKind == K::TwoCircle2 && pointCount >= 4) {
    return points1[0].y() == points2[0].y() ? 0.0 : LineInclination(points1[0], points2[0]);
  }
  if (circleKind == K::TwoCircle3) {
    const auto both = BothCircles();
    if (both) return LineInclination(both->first.centre, both->second.centre);
  }
  return std::nullopt;
}

std::optional<QPointF> CircleMobj::EndPoint() const {
  if (const auto arc = ArcOf()) return QPointF(arc->start) / UnitScale();
  if (circleKind != K::TwoCircle2 && circleKind != K::TwoCircle3) return std::nullopt;
  const auto centres = CenterPair();
  return centres ? std::optional(centres->first) : std::nullopt;
}

std::optional<QPointF> CircleMobj::StartPoint() const {
  if (const auto arc = ArcOf()) return QPointF(arc->end) / UnitScale();
  if (circleKind != K::TwoCircle2 && circleKind != K::TwoCircle3) return std::nullopt;
  const auto centres = CenterPair();
  return centres ? std::optional(centres->second) : std::nullopt;
}

std::optional<double> CircleMobj::Distance() const {
  if (circleKind != K::TwoCircle2 && circleKind != K::TwoCircle3) return std::nullopt;
  const auto both = BothCircles();
  if (!both) return std::nullopt;
  return PointDistance(both->first.centre, both->second.centre) / UnitScale();
}

void CircleMobj::DescribeShape(ShapeDesc& shape) const {
  Mobj::DescribeShape(shape);
  const auto whole = [](QPointF p) { return QPoint(static_cast<int>(p.x()), static_cast<int>(p.y())); };
  if (IsCircleKind()) {
    if (const auto circle = MainCircle()) {
      shape.code = MobjKind::Circle;
      shape.centre = circle->centre;
      shape.radius = circle->radius;
    }
  } else if (circleKind == K::Arc) {
    if (pointCount == 3) {
      shape.code = MobjKind::Arc;
      shape.points.assign(points1.begin(), points1.end());
    }
  } else if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (ring && ring->inner && ring->outer) {
      shape.code = MobjKind::Annulus;
      shape.points = {whole(ring->centre)};
      shape.centre = ring->centre;
      shape.radius = *ring->outer;
    }
  } else if (const auto both = BothCircles()) {
    shape.code = GetKind();
    shape.points = {whole(both->first.centre), whole(both->second.centre)};
    shape.radius = both->second.radius;
  }
}

// Labels.

QString CircleMobj::BuildLabelText() const {
  QString text;
  const MeasureDisplay& display = Display();
  const bool calibrated = IsCalibrated();
  const bool several = LabelHasValues(labelMix, luaKeys);
  const QString unit = UnitSuffix(display, calibrated);
  const auto line = [&](LabelValueId id, const QString& value, const char* key, const QString& suffix) {
    if ((labelMix & LabelBit(id)) && !value.isEmpty()) AppendLabelLine(text, value + suffix, key, several);
  };
  if (IsCircleKind() || IsAnnulus()) {
    if (!IsAnnulus() || Radius()) {
      line(LabelValueId::Area, FormatArea(*this), "ids_sheet4", UnitSuffix(display, calibrated, true));
      line(LabelValueId::Perimeter, FormatPerimeter(*this), "ids_perimeter", unit);
      line(LabelValueId::Diameter, FormatDiameter(*this), "ids_sheet3", unit);
      line(LabelValueId::Radius, FormatRadius(*this), "ids_radius", unit);
    }
  } else if (circleKind == K::Arc) {
    line(LabelValueId::Length, FormatPerimeter(*this), "ids_sheet5", unit);
    line(LabelValueId::Diameter, FormatDiameter(*this), "ids_sheet3", unit);
    line(LabelValueId::Radius, FormatRadius(*this), "ids_radius", unit);
    line(LabelValueId::Angle, FormatAngle(*this), "ids_angle", AngleSuffix(display));
  } else if (circleKind == K::Hollowness) {
    line(LabelValueId::Hollowness, FormatHollowness(*this), "ids_hollowness", display.showUnit ? "%" : "");
  } else {
    line(LabelValueId::Distance, FormatDistance(*this), "ids_sheet9", unit);
  }
  // Only discs and rings enclose pixels, so the other kinds find no statistics and show no line.
  if (circleKind != K::Arc) line(LabelValueId::MeanIntensity, FormatMeanIntensity(*this), "ids_meanintensity", {});
  return text + Mobj::BuildLabelText();
}

// The pixels of a disc, or of an annulus between its two radii once both exist; the shape description of an annulus
// keeps only the second radius, so the ring is taken from the points.
std::optional<Region> CircleMobj::StatisticsRegion() const {
  if (IsCircleKind()) {
    const auto circle = MainCircle();
    return circle ? std::optional(RingRegion(circle->centre, 0, circle->radius)) : std::nullopt;
  }
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (!ring || !ring->inner || !ring->outer) return std::nullopt;
    return RingRegion(ring->centre, std::min(*ring->inner, *ring->outer), std::max(*ring->inner, *ring->outer));
  }
  return std::nullopt;
}

LabelAnchorMode CircleMobj::LabelAnchor(QPointF& anchor) const {
  const Zoom zoom = View().zoom;
  const auto rounded = [&](QPoint q) {
    const QPoint at = q + labelOffset;
    anchor = QPointF(ZoomInt(at.x(), zoom), ZoomInt(at.y(), zoom));
  };
  const auto cut = [&](QPointF q) {
    const QPointF at = ZoomPoint(q + QPointF(labelOffset), zoom);
    anchor = QPointF(std::trunc(at.x()), std::trunc(at.y()));
  };
  anchor = {};
  switch (circleKind) {
    case K::CenterRadius:
    case K::Arc:
    case K::Hollowness: rounded(points1[0]); return LabelAnchorMode::BottomLeft;
    case K::Diameter:
      rounded(labelPos == 1 ? points1[0] : WholeShare(points1[0] + points1[1], 2));
      return LabelAnchorMode::BottomLeft;
    case K::ThreePoint:
      if (labelPos == 1) {
        rounded(points1[0]);
      } else if (const auto circle = MainCircle()) {
        cut(circle->centre);
      } else {
        rounded(WholeShare(points1[0] + points1[1] + points1[2], 3));
      }
      return LabelAnchorMode::BottomLeft;
    case K::Annulus2: rounded(points1[0]); return LabelAnchorMode::TopLeft;
    case K::Annulus3:
      if (const auto circle = pointCount >= 3 ? Through(points1) : std::nullopt) cut(circle->centre);
      return LabelAnchorMode::TopLeft;
    case K::TwoCircle2:
    case K::TwoCircle3: {
      const auto first = FirstCircle();
      const auto second = SecondCircle();
      if (first && second) {
        const QPointF middle = (first->centre + second->centre) / 2;
        rounded(QPoint(static_cast<int>(middle.x()), static_cast<int>(middle.y())));
      }
      return LabelAnchorMode::LeftCentre;
    }
  }
  return LabelAnchorMode::None;
}

// Drawing.

void CircleMobj::Draw(QPainter& painter, DrawOptions options) const {
  const ViewState& view = View();
  const double zoom = view.zoom.Factor();
  const QPen outline = MakePen(pen, ZoomedPenWidth());
  const QBrush fill = brushOn ? QBrush(ColourOf(brush.colour)) : QBrush(Qt::NoBrush);
  painter.setPen(outline);
  painter.setBrush(fill);
  const auto circle = [&](const CircleShape& shape, const QBrush& brush) {
    painter.setBrush(brush);
    painter.drawEllipse(ToView(view, shape.centre), shape.radius * zoom, shape.radius * zoom);
  };
  const auto polyline = [&](std::span<const QPoint> points) {
    for (size_t index = 1; index < points.size(); ++index) {
      painter.drawLine(ToView(view, points[index - 1]), ToView(view, points[index]));
    }
  };
  const auto line = [&](QPointF a, QPointF b) { painter.drawLine(ToView(view, a), ToView(view, b)); };
  const auto placed = [&](const std::array<QPoint, 3>& points, int count) {
    return std::span(points.data(), static_cast<size_t>(std::clamp(count, 0, 3)));
  };

  if (IsCircleKind()) {
    const auto shape = MainCircle();
    if (!shape) {
      polyline(placed(points1, pointCount));
    } else {
      circle(*shape, fill);
      if (circleFlags & kCircleShowDiameter) {
        const QPointF c = shape->centre;
        if (circleKind == K::CenterRadius) line(2 * c - QPointF(points1[1]), points1[1]);
        if (circleKind == K::Diameter) line(points1[0], points1[1]);
        if (circleKind == K::ThreePoint) line(2 * c - QPointF(points1[2]), points1[2]);
      }
      if (circleFlags & kCircleShowCentre) {
        const double arm = view.handleHalf + pen.width * zoom;
        const QPointF c = ToView(view, shape->centre);
        painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm + 1, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm + 1));
      }
    }
  } else if (circleKind == K::Arc) {
    if (const auto arc = ArcOf()) {
      const double r = arc->circle.radius * zoom;
      const QPointF c = ToView(view, arc->circle.centre);
      // Image angles run clockwise on the screen, the painter's the other way.
      painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r),
                      static_cast<int>(std::lround(-arc->startAngle * 180 / kPi * 16)),
                      static_cast<int>(std::lround(-arc->sweep * 180 / kPi * 16)));
    } else {
      polyline(placed(points1, pointCount));
    }
  } else if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (ring && brushOn && ring->inner && ring->outer) {
      QPainterPath path;
      path.setFillRule(Qt::OddEvenFill);
      const QPointF c = ToView(view, ring->centre);
      for (const double r : {*ring->inner, *ring->outer}) path.addEllipse(c, r * zoom, r * zoom);
      painter.fillPath(path, fill);
    }
    if (ring) {
      for (const auto& r : {ring->inner, ring->outer}) {
        if (r) circle({ring->centre, *r}, Qt::NoBrush);
      }
    } else if (circleKind == K::Annulus3 && pointCount == 2) {
      polyline(placed(points1, 2));
    }
  } else if (circleKind == K::TwoCircle2) {
    if (const auto first = FirstCircle()) circle(*first, fill);
    if (const auto second = SecondCircle()) circle(*second, fill);
    if (pointCount > 3 && points2[0] != points1[0]) line(points1[0], points2[0]);
  } else {
    const auto first = FirstCircle();
    const auto second = SecondCircle();
    if (first) {
      circle(*first, fill);
    } else {
      polyline(placed(points1, pointCount));
    }
    if (second) {
      circle(*second, fill);
    } else {
      polyline(placed(points2, pointCount - 3));
    }
    if (circleKind == K::TwoCircle3 && first && second) line(first->centre, second->centre);
  }
  DrawLabel(painter, options);
}

// Handles.

int CircleMobj::HandleCount() const {
  switch (circleKind) {
    case K::CenterRadius: return 2;
    case K::Diameter: return 3;
    case K::ThreePoint: return MainCircle() ? 4 : pointCount;
    case K::TwoCircle2: return std::min(pointCount, 4);
    case K::TwoCircle3:
    case K::Hollowness:
      return (FirstCircle() ? 4 : std::min(pointCount, 3)) + (SecondCircle() ? 4 : std::max(pointCount - 3, 0));
    case K::Annulus3: return pointCount + (pointCount > 2 && Through(points1) ? 1 : 0);
    default: return pointCount;
  }
}

std::optional<QPointF> CircleMobj::HandlePos(int handle) const {
  if (handle < 1 || handle > HandleCount()) return std::nullopt;
  const int index = handle - 1;
  switch (circleKind) {
    case K::Diameter:
      if (handle == 3) return MainCircle()->centre;
      break;
    case K::ThreePoint:
      if (handle == 4) return MainCircle()->centre;
      break;
    case K::TwoCircle2: return QPointF(index < 2 ? points1[index] : points2[index - 2]);
    case K::TwoCircle3:
    case K::Hollowness: {
      const auto first = FirstCircle();
      const int secondFrom = first ? 4 : 3;  // the handle before the second triple
      if (first && handle == 4) return first->centre;
      if (index < 3) return QPointF(points1[index]);
      if (handle - secondFrom <= 3) return QPointF(points2[handle - secondFrom - 1]);
      if (const auto second = SecondCircle()) return second->centre;
      return std::nullopt;
    }
    case K::Annulus3:
      if (handle == 4 && pointCount >= 4) return QPointF(points2[0]);
      if (handle >= 4) return Through(points1)->centre;
      break;
    default: break;
  }
  return QPointF(points1[std::min(index, 2)]);
}

namespace {

bool IsCentreHandle(CircleKind kind, int handle, bool firstExists, bool secondExists) {
  switch (kind) {
    case K::CenterRadius:
    case K::Annulus2: return handle == 1;
    case K::Diameter: return handle == 3;
    case K::ThreePoint: return handle == 4;
    case K::TwoCircle2: return handle == 1 || handle == 3;
    case K::TwoCircle3:
    case K::Hollowness:
      return handle == 8 || (firstExists && handle == 4) || (!firstExists && secondExists && handle == 7);
    case K::Annulus3: return handle == 5;
    case K::Arc: return false;
  }
  return false;
}

}  // namespace

Qt::CursorShape CircleMobj::HandleCursor(int handle) const {
  const bool centre = IsCentreHandle(circleKind, handle, FirstCircle().has_value(), SecondCircle().has_value());
  return centre ? Qt::OpenHandCursor : Qt::SizeAllCursor;
}

// Hit tests.

double CircleMobj::Tolerance() const {
  const ViewState& view = View();
  const int halfPen = pen.width / 2;
  return std::max(4 * view.handleHalf / 3.0 / view.zoom.Factor(), static_cast<double>(halfPen));
}

bool CircleMobj::HitCircle(const CircleShape& circle, QPointF point) const {
  const double d = PointDistance(point, circle.centre);
  if (brushOn) return d <= circle.radius;
  return std::abs(d - circle.radius) < Tolerance();
}

bool CircleMobj::HitPolyline(std::span<const QPoint> points, QPointF point) const {
  for (size_t index = 1; index < points.size(); ++index) {
    if (HitSegment(*this, points[index - 1], points[index], point)) return true;
  }
  return false;
}

bool CircleMobj::HitTest(QPointF point) const {
  const Box image = View().imageRect.Normalised();
  if (point.x() < image.x1 || point.x() > image.x2 || point.y() < image.y1 || point.y() > image.y2) return false;
  const auto firstPlaced = std::span(points1.data(), static_cast<size_t>(std::clamp(pointCount, 0, 3)));
  switch (circleKind) {
    case K::Arc: {
      const auto arc = ArcOf();
      if (!arc) return HitPolyline(firstPlaced, point);
      const double d = PointDistance(point, arc->circle.centre);
      if (std::abs(d - arc->circle.radius) >= Tolerance()) return false;
      const double theta = std::atan2(point.y() - arc->circle.centre.y(), point.x() - arc->circle.centre.x());
      if (arc->startAngle < arc->endAngle) return theta >= arc->startAngle && theta <= arc->endAngle;
      return theta >= arc->startAngle || theta <= arc->endAngle;
    }
    case K::CenterRadius:
    case K::Diameter:
    case K::ThreePoint: {
      const auto circle = MainCircle();
      return circle ? HitCircle(*circle, point) : HitPolyline(firstPlaced, point);
    }
    case K::Annulus2:
    case K::Annulus3: {
      const auto ring = AnnulusShape();
      if (!ring || !ring->inner) return false;
      const double d = PointDistance(point, ring->centre);
      const double r1 = *ring->inner;
      if (!ring->outer) return std::abs(d - r1) < Tolerance();
      const double r2 = *ring->outer;
      if (brushOn) return d >= std::min(r1, r2) && d <= std::max(r1, r2);
      return std::abs(d - r2) < Tolerance() || std::abs(d - r1) < Tolerance();
    }
    default: {
      const int part = HitTestPart(point);
      if (part >= 0) return true;
      const auto first = FirstCircle();
      const auto second = SecondCircle();
      if (!first || !second) return false;
      if (circleKind == K::TwoCircle2) return HitSegment(*this, points1[0], points2[0], point);
      return HitSegmentD(*this, first->centre, second->centre, point);
    }
  }
}

int CircleMobj::HitTestPart(QPointF point) const {
  if (!IsPair()) return -1;
  const auto hit = [&](const std::optional<CircleShape>& circle, const std::array<QPoint, 3>& points, int count) {
    if (circle) return HitCircle(*circle, point);
    if (circleKind == K::TwoCircle2) return false;
    return HitPolyline(std::span(points.data(), static_cast<size_t>(std::clamp(count, 0, 3))), point);
  };
  if (hit(FirstCircle(), points1, pointCount)) return 0;
  if (hit(SecondCircle(), points2, pointCount - 3)) return 1;
  return -1;
}

std::vector<QPoint> CircleMobj::DefiningPoints() const {
  std::vector<QPoint> points;
  const auto take = [&](const std::array<QPoint, 3>& from, int count) {
    points.insert(points.end(), from.begin(), from.begin() + std::clamp(count, 0, 3));
  };
  switch (circleKind) {
    case K::CenterRadius:
    case K::Diameter: take(points1, 2); break;
    case K::TwoCircle2:
      take(points1, std::min(pointCount, 2));
      take(points2, pointCount - 2);
      break;
    case K::TwoCircle3:
    case K::Hollowness:
      take(points1, pointCount);
      take(points2, pointCount - 3);
      break;
    case K::Annulus3:
      take(points1, pointCount);
      if (pointCount >= 4) take(points2, 1);
      break;
    default: take(points1, pointCount); break;
  }
  return points;
}

bool CircleMobj::IsInRect(const Box& rect) const {
  if (circleKind == K::TwoCircle2 && pointCount < 2) return true;
  if ((circleKind == K::TwoCircle3 || circleKind == K::Hollowness) && pointCount < 3) return true;
  return PointsInBox(DefiningPoints(), rect);
}

// Creation.

void CircleMobj::TrackPoint(QPoint at, int keyFlags) {
  QPoint* moved = nullptr;
  const int n = pointCount;
  if (circleKind == K::CenterRadius || circleKind == K::Diameter) {
    // Ctrl before Shift here, unlike the other kinds.
    at = LevelOrUpright(at, points1[0], keyFlags, KeyOrder::CtrlFirst);
    moved = &points1[1];
  } else if (circleKind == K::TwoCircle2) {
    if (n == 2) {
      at = Aligned(at, points1[0], keyFlags);
      moved = &points1[1];
    } else if (n == 3) {
      moved = &points2[0];
    } else if (n == 4) {
      at = Aligned(at, points2[0], keyFlags);
      moved = &points2[1];
    }
  } else if (n == 2) {
    at = Aligned(at, points1[0], keyFlags);
    moved = &points1[1];
  } else if (n == 3) {
    at = SnapThirdPoint(at, points1[0], points1[1], keyFlags, circleKind == K::Annulus2);
    moved = &points1[2];
  } else if (n == 4) {
    moved = &points2[0];
  } else if (n == 5) {
    at = Aligned(at, points2[0], keyFlags);
    moved = &points2[1];
  } else if (n == 6) {
    at = SnapThirdPoint(at, points2[0], points2[1], keyFlags, false);
    moved = &points2[2];
  }
  if (!moved || (*moved == at && !(keyFlags & kKeyPolygonPoint))) return;
  *moved = at;
  Changed(keyFlags);
}

bool CircleMobj::AddPoint(QPoint at, int keyFlags) {
  const int n = pointCount;
  const auto place = [&](QPoint& fixed, QPoint* next) {
    fixed = at;
    if (next) *next = at;
    ++pointCount;
    LayerChanged();
    NotifyChanged(false, true);
    return next == nullptr;
  };
  switch (circleKind) {
    case K::CenterRadius:
    case K::Diameter: return true;
    case K::TwoCircle2:
      if (n == 2) {
        at = Aligned(at, points1[0], keyFlags);
        return place(points1[1], &points2[0]);
      }
      if (n == 3) return place(points2[0], &points2[1]);
      if (n == 4) {
        at = Aligned(at, points2[0], keyFlags);
        points2[1] = at;
        Changed(0);
      }
      return true;
    case K::ThreePoint:
    case K::Arc:
    case K::Annulus2:
    case K::Annulus3:
      if (n == 2) {
        at = Aligned(at, points1[0], keyFlags);
        return place(points1[1], &points1[2]);
      }
      if (n == 3) {
        at = SnapThirdPoint(at, points1[0], points1[1], keyFlags, circleKind == K::Annulus2);
        if (circleKind == K::Annulus3) return place(points1[2], &points2[0]);
        points1[2] = at;
        Changed(0);
      }
      return true;
    case K::TwoCircle3:
    case K::Hollowness:
      if (n == 2) {
        at = Aligned(at, points1[0], keyFlags);
        return place(points1[1], &points1[2]);
      }
      if (n == 3) {
        at = SnapThirdPoint(at, points1[0], points1[1], keyFlags, false);
        return place(points1[2], &points2[0]);
      }
      if (n == 4) return place(points2[0], &points2[1]);
      if (n == 5) {
        at = Aligned(at, points2[0], keyFlags);
        return place(points2[1], &points2[2]);
      }
      if (n == 6) {
        at = SnapThirdPoint(at, points2[0], points2[1], keyFlags, false);
        points2[2] = at;
        Changed(0);
      }
      return true;
  }
  return true;
}

// Moves.

bool CircleMobj::ClampOffset(QPoint& offset) const {
  return ClampPointsOffset(offset, DefiningPoints(), View().imageRect);
}

void CircleMobj::Move(QPoint offset, int keyFlags) {
  if (offset.isNull() || !ClampOffset(offset)) return;
  const auto shift = [&](std::array<QPoint, 3>& points, int count) {
    for (int index = 0; index < std::clamp(count, 0, 3); ++index) points[index] += offset;
  };
  switch (circleKind) {
    case K::CenterRadius:
    case K::Diameter: shift(points1, 2); break;
    case K::TwoCircle2:
      shift(points1, 2);
      shift(points2, 2);
      break;
    case K::TwoCircle3:
    case K::Hollowness:
      shift(points1, 3);
      shift(points2, 3);
      break;
    case K::Annulus3:
      shift(points1, pointCount);
      if (pointCount > 3) shift(points2, 1);
      break;
    default: shift(points1, pointCount); break;
  }
  Changed(keyFlags);
}

void CircleMobj::MoveCircle(bool second, QPoint offset, int keyFlags) {
  if (offset.isNull() || !ClampOffset(offset)) return;
  std::array<QPoint, 3>& points = second ? points2 : points1;
  for (int index = 0; index < (circleKind == K::TwoCircle2 ? 2 : 3); ++index) points[index] += offset;
  Changed(keyFlags);
}

void CircleMobj::MovePart(int part, QPoint offset, int keyFlags) {
  if (!IsPair() || offset.isNull() || (part != 0 && part != 1)) return;
  const int per = circleKind == K::TwoCircle2 ? 2 : 3;
  std::array<QPoint, 3>& points = part == 0 ? points1 : points2;
  const int count = std::clamp(part == 0 ? pointCount : pointCount - per, 0, per);
  if (!ClampPartOffset(offset, DefiningPoints(), std::span(points.data(), static_cast<size_t>(count)),
                       View().imageRect)) {
    return;
  }
  for (int index = 0; index < count; ++index) points[index] += offset;
  Changed(keyFlags);
}

void CircleMobj::MoveHandle(int handle, QPoint imagePoint, int keyFlags) {
  const bool firstExists = FirstCircle().has_value();
  if (IsCentreHandle(circleKind, handle, firstExists, SecondCircle().has_value())) {
    const auto position = HandlePos(handle);
    if (!position) return;
    const QPointF delta = QPointF(imagePoint) - *position;
    const QPoint offset(static_cast<int>(RoundAs(delta.x(), Rounding::Half)),
                        static_cast<int>(RoundAs(delta.y(), Rounding::Half)));
    if (circleKind == K::TwoCircle2) return MoveCircle(handle == 3, offset, keyFlags);
    if (IsPair()) return MoveCircle(!(firstExists && handle == 4), offset, keyFlags);
    return Move(offset, keyFlags);
  }
  QPoint* moved = nullptr;
  if (handle >= 1 && handle <= 3 && !(circleKind == K::TwoCircle2 && handle == 3)) moved = &points1[handle - 1];
  if (circleKind == K::TwoCircle2 && handle == 4) moved = &points2[1];
  if (IsPair() && circleKind != K::TwoCircle2) {
    const int from = firstExists ? 5 : 4;
    if (handle >= from && handle < from + 3) moved = &points2[handle - from];
  }
  if (circleKind == K::Annulus3 && handle == 4) moved = &points2[0];
  if (!moved || handle > HandleCount()) return;
  const QPoint at = ClampToBox(imagePoint, View().imageRect);
  if (at == *moved) return;
  *moved = at;
  Changed(keyFlags);
}

void CircleMobj::Offset(int dx, int dy) {
  Mobj::Offset(dx, dy);
  for (QPoint& point : points1) point -= QPoint(dx, dy);
  for (QPoint& point : points2) point -= QPoint(dx, dy);
}

// The record.

void CircleMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  Mobj::WriteRecord(out, offset);
  out.Le<int32_t>(static_cast<int32_t>(circleKind));
  StorePoints(out, points1, offset, false);
  out.Le<int32_t>(pointCount);
  StorePoints(out, points2, offset, false);
  out.Le<int32_t>(extraLabelOffset1.x()).Le<int32_t>(extraLabelOffset1.y());
  out.Le<int32_t>(extraLabelOffset2.x()).Le<int32_t>(extraLabelOffset2.y());
  out.Le<int32_t>(circleFlags);
}

bool CircleMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  const auto point = [&in] {
    const int32_t x = in.Le<int32_t>();
    return QPoint(x, in.Le<int32_t>());
  };
  const int32_t stored = in.Le<int32_t>();
  for (QPoint& p : points1) p = point();
  pointCount = in.Le<int32_t>();
  if (!in.Ok() || stored < 0 || stored >= static_cast<int32_t>(std::size(kKinds))) return false;
  circleKind = static_cast<CircleKind>(stored);
  // The count picks points out of the fixed triples: one that the kind cannot have would reach beyond them.
  const bool countsPoints = circleKind != K::CenterRadius && circleKind != K::Diameter;
  if (countsPoints && (pointCount < 2 || pointCount > RowOf(circleKind).points)) return false;
  points2 = {};
  extraLabelOffset1 = extraLabelOffset2 = {};
  circleFlags = 0;
  if (version >= 2) {
    for (QPoint& p : points2) p = point();
  }
  if (version >= 4) {
    extraLabelOffset1 = point();
    extraLabelOffset2 = point();
  }
  if (version >= 13) circleFlags = in.Le<int32_t>();
  kind = MobjKind::Circle;
  return in.Ok();
}

uint32_t CircleMobj::RecordSize() const { return Mobj::RecordSize() + 76; }

// The property pane.

void CircleMobj::AddResultItems(ResultItems& items, bool useCache) const {
  if (items.Wants(ResultItems::kProperties)) {
    AddNameItems(items);
    if (IsCircleKind()) items.AddValue(ResultItemId::LabelPosition, labelPos);
    AddPenItems(items);
    if (circleKind != K::Arc && circleKind != K::Hollowness) {
      items.AddValue(ResultItemId::FillOn, brushOn ? 1 : 0);
      items.AddValue(ResultItemId::FillColour, static_cast<int32_t>(brush.colour));
    }
    if (IsCircleKind()) {
      items.AddValue(ResultItemId::CircleDiameter, (circleFlags & kCircleShowDiameter) ? 1 : 0);
      items.AddValue(ResultItemId::CircleCentre, (circleFlags & kCircleShowCentre) ? 1 : 0);
    }
  }
  if (items.Wants(ResultItems::kValues)) {
    if (circleKind != K::Arc && circleKind != K::Hollowness) AddStatisticsRow(items, useCache);
    const int decimals = Display().decimals;
    const auto number = [decimals](std::optional<double> value) {
      return value && std::isfinite(*value) ? FormatNumber(*value, decimals) : QString();
    };
    const auto numbered = [&](const char* key, int circle, const QString& value, int id) {
      items.AddNameValue(QStringLiteral("%1.%2").arg(Tr(key)).arg(circle), value.isEmpty() ? Tr("ids_na") : value, id);
    };
    if (IsCircleKind() || IsAnnulus() || circleKind == K::Arc) {
      AddValueRow(items, "ids_center", FormatCenter(*this), 6);
      AddValueRow(items, "ids_sheet3", FormatDiameter(*this), 8);
      AddValueRow(items, "ids_radius", FormatRadius(*this), 7);
      AddValueRow(items, circleKind == K::Arc ? "ids_arclength" : "ids_perimeter", FormatPerimeter(*this), 0);
      if (circleKind == K::Arc) {
        ValueRows(items, *this).Angles();
      } else {
        AddValueRow(items, "ids_sheet4", FormatArea(*this), 1);
      }
    } else {
      const double s = UnitScale();
      const auto first = FirstCircle();
      const auto second = SecondCircle();
      const auto radius = [&](const std::optional<CircleShape>& c, double factor) {
        return c ? std::optional(c->radius * factor / s) : std::nullopt;
      };
      const auto area = [&](const std::optional<CircleShape>& c) {
        return c ? std::optional(kPi * c->radius * c->radius / (s * s)) : std::nullopt;
      };
      if (circleKind == K::Hollowness) {
        numbered("ids_sheet3", 1, number(radius(first, 2)), 8);
        numbered("ids_sheet3", 2, number(radius(second, 2)), 8);
        numbered("ids_radius", 1, number(radius(first, 1)), 7);
        numbered("ids_radius", 2, number(radius(second, 1)), 7);
        numbered("ids_sheet4", 1, number(area(first)), 1);
        numbered("ids_sheet4", 2, number(area(second)), 1);
        AddValueRow(items, "ids_hollowness", FormatHollowness(*this), 18);
      } else {
        const auto centre = [&](const std::optional<CircleShape>& c) {
          return c ? FormatPointValue(c->centre / s, decimals) : QString();
        };
        const bool both = first && second;
        numbered("ids_center", 1, centre(first), 6);
        numbered("ids_center", 2, centre(second), 6);
        numbered("ids_sheet3", 1, number(radius(first, 2)), 8);
        numbered("ids_sheet3", 2, number(radius(second, 2)), 8);
        if (both) AddValueRow(items, "ids_avg", number((first->radius + second->radius) / s), 20);
        numbered("ids_radius", 1, number(radius(first, 1)), 7);
        numbered("ids_radius", 2, number(radius(second, 1)), 7);
        if (both) AddValueRow(items, "ids_avg", number((first->radius + second->radius) / (2 * s)), 21);
        numbered("ids_perimeter", 1, number(Length()), 0);
        numbered("ids_perimeter", 2, number(Length2()), 0);
        if (both) AddValueRow(items, "ids_avg", number(kPi * (first->radius + second->radius) / s), 17);
        numbered("ids_sheet4", 1, number(area(first)), 1);
        numbered("ids_sheet4", 2, number(area(second)), 1);
        if (both) {
          const double squares = first->radius * first->radius + second->radius * second->radius;
          AddValueRow(items, "ids_avg", number(kPi * squares / (2 * s * s)), 19);
        }
        AddValueRow(items, "ids_sheet9", FormatDistance(*this), 10);
        const auto both3 = BothCircles();
        const bool sloped = circleKind == K::TwoCircle3 ? both3.has_value() : pointCount == 4;
        if (sloped) {
          const QPointF a = circleKind == K::TwoCircle3 ? both3->first.centre : QPointF(points1[0]);
          const QPointF b = circleKind == K::TwoCircle3 ? both3->second.centre : QPointF(points2[0]);
          const QString slope = a.y() == b.y()   ? FormatNumber(0, decimals)
                                : a.x() == b.x() ? QString()
                                                 : FormatNumber(-(a.y() - b.y()) / (a.x() - b.x()), decimals);
          AddValueRow(items, "ids_slope", slope, 3);
        } else if (circleKind == K::TwoCircle3) {
          AddValueRow(items, "ids_slope", {}, 3);
        }
        // Two three-point circles keep their rows while a centre cannot be found, empty.
        if (sloped || circleKind == K::TwoCircle3) ValueRows(items, *this).Angles();
      }
    }
  }
  if (items.Wants(ResultItems::kPoints)) {
    const std::vector<QPoint> points = DefiningPoints();
    for (size_t index = 0; index < points.size(); ++index) {
      QString caption = Tr("ids_pointname", static_cast<int>(index + 1));
      if (circleKind == K::CenterRadius) caption = Tr(index == 0 ? "ids_center" : "ids_point");
      if (circleKind == K::Annulus2)
        caption = index == 0 ? Tr("ids_center") : Tr("ids_pointname", static_cast<int>(index));
      items.AddPointRow(caption, points[index]);
    }
  }
}

bool CircleMobj::ApplyPointEdit(int index, QPoint point) {
  const int limit = circleKind == K::CenterRadius || circleKind == K::Diameter ? 2 : pointCount;
  if (index < 0 || index >= limit) return false;
  return SetTypedPoint(*this, PointAt(index), point);
}

bool CircleMobj::ApplyPropertyEdit(const ResultItem& item) {
  const auto flag = [&](int32_t bit) {
    return SetProperty(circleFlags, item.value1 ? (circleFlags | bit) : (circleFlags & ~bit));
  };
  switch (item.id) {
    case ResultItemId::CircleDiameter: return IsCircleKind() && flag(kCircleShowDiameter);
    case ResultItemId::CircleCentre: return IsCircleKind() && flag(kCircleShowCentre);
    case ResultItemId::LabelPosition: return IsCircleKind() && Mobj::ApplyPropertyEdit(item);
    case ResultItemId::FillOn:
    case ResultItemId::FillColour: {
      if (circleKind == K::Arc || circleKind == K::Hollowness) return false;
      const bool filled = brushOn;
      Mobj::ApplyPropertyEdit(item);
      // The fill decides whether an annulus measures its ring.
      if (IsAnnulus() && filled != brushOn) NotifyChanged(false, true);
      return true;
    }
    default: return Mobj::ApplyPropertyEdit(item);
  }
}

}  // namespace skylarq

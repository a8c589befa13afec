// Circles, arcs, annuli and pairs of circles: their figures, values, label, drawing and record. Editing with the mouse
// is in circle_editing.cpp, the property pane in circle_properties.cpp.

#include "viewer/measure/model/circle.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/circle_parts.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using K = CircleKind;
using circle_detail::kPi;
using circle_detail::Through;

// One row per CircleKind. A row's position is the kind's number, which records store too, so a
// changed order would give stored objects another kind. `points` is also the largest count that
// ReadRecord accepts for kinds that use the count.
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

// There is no range check here: a kind that came from a record has to pass IsKnownKind first.
const KindRow& RowOf(CircleKind kind) { return kKinds[static_cast<size_t>(kind)]; }

CircleShape ByCentre(QPoint centre, QPoint on) { return {QPointF(centre), PointDistance(centre, on)}; }

}  // namespace

// Kinds other than CenterRadius and Diameter set the count to 2, for the press and the point
// dragged from it. Those two read their two points without consulting the count.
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
  // This has to follow ApplyBuiltInDefaults, which sets `brushOn` from the type's own default.
  if (circleKind == K::Arc || circleKind == K::Hollowness) brushOn = false;
}

std::optional<CircleKind> CircleMobj::KindOf(MeaType type) {
  // The reverse of RowOf: each type occurs once in the table, so the first match is the kind.
  for (size_t index = 0; index < std::size(kKinds); ++index) {
    if (kKinds[index].type == type) return static_cast<CircleKind>(index);
  }
  return std::nullopt;
}

// A record may hold a number that the table lacks. Such an object passes for a circle here, has no
// measurement type, and is not drawn.
MobjKind CircleMobj::GetKind() const { return IsKnownKind() ? RowOf(circleKind).kind : MobjKind::Circle; }
MeaType CircleMobj::GetMeaType() const { return IsKnownKind() ? RowOf(circleKind).type : MeaType::None; }

bool CircleMobj::IsKnownKind() const {
  // A negative number becomes a huge size_t, so a single comparison rejects numbers on both sides
  // of the table.
  const auto index = static_cast<size_t>(circleKind);
  return index < std::size(kKinds);
}

bool CircleMobj::IsCircleKind() const {
  return circleKind == K::CenterRadius || circleKind == K::Diameter || circleKind == K::ThreePoint;
}

bool CircleMobj::IsPair() const {
  return circleKind == K::TwoCircle2 || circleKind == K::TwoCircle3 || circleKind == K::Hollowness;
}

bool CircleMobj::IsMeasurement() const {
  // True does not mean that all points are placed. An Annulus2 counts from its first radius at 2
  // points, and the pairs through three points count from their first circle at 3 of 6. Values
  // that need the rest, such as RadiusPair, stay empty until then.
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

// The figures.

std::optional<CircleShape> CircleMobj::MainCircle() const {
  switch (circleKind) {
    case K::CenterRadius: return ByCentre(points1[0], points1[1]);
    case K::Diameter:
      // The halving is done in floating point, so (0, 0) and (5, 0) give the centre (2.5, 0) and
      // the radius 2.5 without losing the half pixel.
      return CircleShape{QPointF(points1[0] + points1[1]) / 2, PointDistance(points1[0], points1[1]) / 2};
    case K::ThreePoint:
    case K::Arc:
      if (pointCount != 3) return std::nullopt;
      // Through may find no circle even with three points placed, so callers have to expect an
      // empty result for a complete object as well.
      return Through(points1);
    default: return std::nullopt;
  }
}

std::optional<CircleShape> CircleMobj::FirstCircle() const {
  // The first circle appears as soon as its own points exist, at 2 for TwoCircle2 and at 3 for the
  // other pairs. The second needs 4 or 6, as `pointCount` runs on across both arrays.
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
  // `inner` and `outer` follow the order of placing, not the size: the second radius may be the
  // smaller one. Code that needs them sorted has to do that itself, as StatisticsRegion does.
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
    // The fourth point lies in the second array and sets the second radius by its distance from
    // the centre of the first circle.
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
  // The middle point decides which of the two arcs between the ends is meant. Angles of 0.5, 1 and
  // 2 have it between them: the arc starts at 0.5 and sweeps 1.5. Ends at 3 and -3 with the middle
  // at 3.1 do not: the arc starts at 3, passes pi and sweeps 2 pi - 6, about 0.28. `start` and
  // `end` thus need not follow the order of placing.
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

std::vector<QPoint> CircleMobj::DefiningPoints() const {
  std::vector<QPoint> points;
  // The clamp lets callers pass the running count as it is: with 2 points placed, `pointCount - 3`
  // is -1 and takes nothing from the second array.
  const auto take = [&](const std::array<QPoint, 3>& from, int count) {
    points.insert(points.end(), from.begin(), from.begin() + std::clamp(count, 0, 3));
  };
  switch (circleKind) {
    case K::CenterRadius:
    case K::Diameter: take(points1, 2); break;
    case K::TwoCircle2:
      // This kind uses two places of each array, so the third place of the first one must not be
      // taken even when the count is 4.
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
    case K::ThreePoint:
    case K::Arc:
    case K::Annulus2: take(points1, pointCount); break;
  }
  return points;
}

// Values.

std::optional<QPointF> CircleMobj::Center() const {
  // A pair has no single centre and returns empty here; CenterPair serves it.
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
  // For a pair this is the radius of the first circle, for an annulus the one placed first. Length
  // and Area build on the same choice, and Length2 covers the second circle.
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
  // A quarter arc of radius 10 at a scale of 1 has the length 10 * pi / 2, about 15.7.
  if (const auto arc = ArcOf()) return arc->circle.radius * arc->sweep / s;
  if (circleKind == K::Arc) return std::nullopt;
  const auto radius = Radius();
  // Radius() has already been divided by the unit scale, so the scale must not be applied again.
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
  // Areas shrink with the square of the scale: at 2 pixels per unit, 4 square pixels make one
  // square unit.
  const double s2 = UnitScale() * UnitScale();
  if (circleKind == K::Arc) return std::nullopt;
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (!ring || !ring->inner) return std::nullopt;
    const double r1 = *ring->inner;
    // The fill decides what is measured. With radii 3 and 5, a filled annulus gives the ring, 16
    // pi, while an unfilled one gives the first disc, 9 pi, and AreaPair adds 9 pi and 25 pi.
    // abs() covers a second radius that is the smaller one.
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
  // No scale appears here because RadiusPair returns calibrated radii.
  return std::pair{kPi * radii->first * radii->first, kPi * radii->second * radii->second};
}

std::optional<double> CircleMobj::Angle() const {
  // For an arc this is its sweep, for two circles the inclination of the line between their
  // centres. A level line between the centres of a TwoCircle2 gives 0 directly, without
  // LineInclination.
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
  // The arc's `start` is reported as the end point and its `end` as the start point, in
  // StartPoint. For two circles the first centre plays the end and the second the start.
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
  // The cast cuts towards zero, so a centre at 12.7 becomes 12 in `points`. For an annulus
  // `centre` keeps the exact position beside it.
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
    // Of the pair's two radii the description holds the second; the centres are listed in order of
    // placing.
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
  // A line appears if its bit is chosen and its value is not empty, and the calls below set the
  // order of the lines.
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
  } else if (IsPair()) {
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
    // A disc is a ring whose inner radius is 0, so both shapes share one region type.
    return circle ? std::optional(RingRegion(circle->centre, 0, circle->radius)) : std::nullopt;
  }
  if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (!ring || !ring->inner || !ring->outer) return std::nullopt;
    // The radii come in the order of placing, so 40 and 25 have to be turned into a ring from 25
    // to 40.
    return RingRegion(ring->centre, std::min(*ring->inner, *ring->outer), std::max(*ring->inner, *ring->outer));
  }
  return std::nullopt;
}

LabelAnchorMode CircleMobj::LabelAnchor(QPointF& anchor) const {
  const Zoom zoom = View().zoom;
  // `rounded` takes a whole image point and zooms it with ZoomInt; `cut` zooms an exact position
  // and drops the fraction, for centres that fall between pixels.
  const auto rounded = [&](QPoint q) {
    const QPoint at = q + labelOffset;
    anchor = QPointF(ZoomInt(at.x(), zoom), ZoomInt(at.y(), zoom));
  };
  const auto cut = [&](QPointF q) {
    const QPointF at = ZoomPoint(q + QPointF(labelOffset), zoom);
    anchor = QPointF(std::trunc(at.x()), std::trunc(at.y()));
  };
  // The anchor is cleared first because some kinds below return a mode without setting it while
  // their circles are missing.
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
        // Without a circle through the three points the label goes to their mean, so it still has
        // a place near them.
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
  if (!IsKnownKind()) return;
  const ViewState& view = View();
  const double zoom = view.zoom.Factor();
  const QPen outline = MakePen(pen, ZoomedPenWidth());
  const QBrush fill = brushOn ? QBrush(FromColorRef(brush.colour)) : QBrush(Qt::NoBrush);
  painter.setPen(outline);
  painter.setBrush(fill);
  // Shapes are in image pixels, so the radius is multiplied by the zoom here. The parameter
  // `brush` hides the member of that name, and the painter's brush is set on each call because the
  // previous figure may have used another.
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
      // Until three points define a circle, the points placed so far are joined by lines, so the
      // object stays visible during placing.
      polyline(placed(points1, pointCount));
    } else {
      circle(*shape, fill);
      if (circleFlags & kCircleShowDiameter) {
        const QPointF c = shape->centre;
        // 2 * c - p is the point opposite p: with the centre (50, 50) and p = (80, 50) the
        // diameter runs from (20, 50). The kind given by its diameter already has both ends.
        if (circleKind == K::CenterRadius) line(2 * c - QPointF(points1[1]), points1[1]);
        if (circleKind == K::Diameter) line(points1[0], points1[1]);
        if (circleKind == K::ThreePoint) line(2 * c - QPointF(points1[2]), points1[2]);
      }
      if (circleFlags & kCircleShowCentre) {
        // The cross grows with the pen so that it stands out from it: `handleHalf` 3 and a pen of
        // width 1 at zoom 1 give arms of 4.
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
      DrawArcDegrees(painter, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), ToDegrees(-arc->startAngle),
                     ToDegrees(-arc->sweep));
    } else {
      polyline(placed(points1, pointCount));
    }
  } else if (IsAnnulus()) {
    const auto ring = AnnulusShape();
    if (ring && brushOn && ring->inner && ring->outer) {
      QPainterPath path;
      // Under the odd-even rule the area inside both circles stays empty, whichever radius is
      // larger. The ring is filled first and the outlines are drawn over it without a brush, which
      // would otherwise fill the hole.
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
    // The centres are joined once both circles exist; a line of no length is left out when they
    // coincide.
    if (pointCount > 3 && points2[0] != points1[0]) line(points1[0], points2[0]);
  } else {
    // The remaining kinds are TwoCircle3 and Hollowness. Each triple is shown as lines until it
    // yields a circle, and while the first is unfinished the second one's count is 0 or less,
    // which draws nothing. The line between the centres belongs to TwoCircle3.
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

// The record.

void CircleMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  // All kinds write the same layout, with both arrays in full whatever the count. The number of a
  // kind that is not in the table is written back unchanged. The order has to match ReadRecord.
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
  // The count and kind are used right below, so a record that ended early has to be refused before
  // that.
  if (!in.Ok()) return false;
  circleKind = static_cast<CircleKind>(stored);
  // The count picks points out of the fixed triples: one that the kind cannot have would reach beyond them. A kind
  // that this program does not know uses no point.
  const bool countsPoints = IsKnownKind() && circleKind != K::CenterRadius && circleKind != K::Diameter;
  // For a TwoCircle3 the counts 2 to 6 pass, while 1 or 7 refuses the record.
  if (countsPoints && (pointCount < 2 || pointCount > RowOf(circleKind).points)) return false;
  // Older records end sooner, so what they lack is cleared first: the second array comes with
  // version 2, the label offsets with 4 and the flags with 13.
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

// 4 bytes for the kind, 24 for each of the two arrays, 4 for the count, 16 for the two label
// offsets and 4 for the flags make 76.
uint32_t CircleMobj::RecordSize() const { return Mobj::RecordSize() + 76; }

}  // namespace skylarq

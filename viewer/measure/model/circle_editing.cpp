// How a circle is edited with the mouse: its handles, hit tests, creation and moves.

#include <algorithm>
#include <cmath>

#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/circle_parts.h"

namespace skylarq {

namespace {

using K = CircleKind;
using circle_detail::Through;

// Only the Ctrl/Shift precedence is fixed here. The two-point kinds skip this helper and pass
// KeyOrder::CtrlFirst themselves.
QPoint Aligned(QPoint at, QPoint reference, int keyFlags) {
  return LevelOrUpright(at, reference, keyFlags, KeyOrder::ShiftFirst);
}

}  // namespace

// Runs after the new coordinates are stored, since it reports a change that has already happened.
// The key flags reach the notification only through KeepsValues, so callers that pass 0 finish a
// figure regardless of the keys held.
void CircleMobj::Changed(int keyFlags) {
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

// Handles.

int CircleMobj::HandleCount() const {
  switch (circleKind) {
    case K::CenterRadius: return 2;
    case K::Diameter: return 3;
    // Three points on one line give no circle, so the fourth handle, the centre, exists only when
    // MainCircle has a value. HandlePos relies on this when it dereferences the circle for handle
    // 4.
    case K::ThreePoint: return MainCircle() ? 4 : pointCount;
    case K::TwoCircle2: return std::min(pointCount, 4);
    case K::TwoCircle3:
    case K::Hollowness:
      // Each circle has up to three point handles and gains a centre handle once it exists. With
      // five points placed and a valid first circle this gives 4 + 2 = 6; with six placed and the
      // first three in line it gives 3 + 4 = 7.
      return (FirstCircle() ? 4 : std::min(pointCount, 3)) + (SecondCircle() ? 4 : std::max(pointCount - 3, 0));
    case K::Annulus3: return pointCount + (pointCount > 2 && Through(points1) ? 1 : 0);
    case K::Arc:
    case K::Annulus2: return pointCount;
  }
  // Reached by a kind read from a record that is none of the nine. Zero handles makes HandlePos
  // refuse every number.
  return 0;
}

// Handles count from 1, points from 0. The range check against HandleCount comes first because the
// branches below index arrays and dereference circles on the strength of it.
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
      // The numbers of the second triple shift with the first centre. If the first circle exists,
      // handle 6 is points2[1] (6 - 4 - 1); if not, handle 5 is (5 - 3 - 1).
      const int secondFrom = first ? 4 : 3;  // the handle before the second triple
      if (first && handle == 4) return first->centre;
      if (index < 3) return QPointF(points1[index]);
      if (handle - secondFrom <= 3) return QPointF(points2[handle - secondFrom - 1]);
      if (const auto second = SecondCircle()) return second->centre;
      return std::nullopt;
    }
    case K::Annulus3:
      if (handle == 4 && pointCount >= 4) return QPointF(points2[0]);
      // Handle 4 gets here only with three points placed, and handle 5 only with four. HandleCount
      // grants that extra handle only when Through succeeds, so the dereference holds.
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
      // The second centre is handle 8 when both circles exist and 7 when only the second does.
      // Handle 7 is otherwise the last point of the second triple, so both existence flags are
      // needed.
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
  // The handle part is divided by the zoom, so the reach stays constant on screen, and half the
  // pen width is the lower limit. With handleHalf 3, zoom 2 and a pen of 6, the values are 2 and
  // 3, so 3 image pixels apply.
  return std::max(4 * view.handleHalf / 3.0 / view.zoom.Factor(), static_cast<double>(halfPen));
}

bool CircleMobj::HitCircle(const CircleShape& circle, QPointF point) const {
  const double d = PointDistance(point, circle.centre);
  // A filled circle is hit anywhere on its disc, an unfilled one only near its outline.
  if (brushOn) return d <= circle.radius;
  return std::abs(d - circle.radius) < Tolerance();
}

// Stands in for the circle while it cannot be formed. With fewer than two points there is no
// segment, and the result is false.
bool CircleMobj::HitPolyline(std::span<const QPoint> points, QPointF point) const {
  for (size_t index = 1; index < points.size(); ++index) {
    if (HitSegment(*this, points[index - 1], points[index], point)) return true;
  }
  return false;
}

bool CircleMobj::HitTest(QPointF point) const {
  if (!View().imageRect.Contains(point)) return false;
  // pointCount runs on to 6 for the pairs, so it is clamped to the length of points1.
  const auto firstPlaced = std::span(points1.data(), static_cast<size_t>(std::clamp(pointCount, 0, 3)));
  switch (circleKind) {
    case K::Arc: {
      const auto arc = ArcOf();
      if (!arc) return HitPolyline(firstPlaced, point);
      const double d = PointDistance(point, arc->circle.centre);
      if (std::abs(d - arc->circle.radius) >= Tolerance()) return false;
      const double theta = std::atan2(point.y() - arc->circle.centre.y(), point.x() - arc->circle.centre.x());
      // When the start angle is below the end angle, the arc is one plain interval. Otherwise it
      // crosses the ±pi seam of atan2 and either side will do: from 3.0 to -3.0, an angle of 3.1
      // is on the arc and 0 is not.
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
      // The second radius may be the smaller one, as nothing orders the points, so the filled ring
      // is taken between the minimum and the maximum.
      if (brushOn) return d >= std::min(r1, r2) && d <= std::max(r1, r2);
      return std::abs(d - r2) < Tolerance() || std::abs(d - r1) < Tolerance();
    }
    default: {
      const int part = HitTestPart(point);
      if (part >= 0) return true;
      const auto first = FirstCircle();
      const auto second = SecondCircle();
      if (!first || !second) return false;
      // Beyond the circles themselves, the line joining the two centres also counts as a hit. It
      // belongs to neither part, so HitTestPart returns -1 there.
      if (circleKind == K::TwoCircle2) return HitSegment(*this, points1[0], points2[0], point);
      return HitSegmentD(*this, first->centre, second->centre, point);
    }
  }
}

// Returns 0 for the first circle, 1 for the second and -1 for neither or for a kind that is no
// pair. Where the circles overlap, the first wins.
int CircleMobj::HitTestPart(QPointF point) const {
  if (!IsPair()) return -1;
  const auto hit = [&](const std::optional<CircleShape>& circle, const std::array<QPoint, 3>& points, int count) {
    if (circle) return HitCircle(*circle, point);
    if (circleKind == K::TwoCircle2) return false;
    return HitPolyline(std::span(points.data(), static_cast<size_t>(std::clamp(count, 0, 3))), point);
  };
  if (hit(FirstCircle(), points1, pointCount)) return 0;
  // The difference is negative while the first triple is being placed; the clamp in the lambda
  // turns that into an empty span.
  if (hit(SecondCircle(), points2, pointCount - 3)) return 1;
  return -1;
}

bool CircleMobj::IsInRect(const Box& rect) const {
  if (!IsKnownKind()) return false;
  // A pair whose first circle is not yet fully placed counts as inside any rectangle, without a
  // look at its points.
  if (circleKind == K::TwoCircle2 && pointCount < 2) return true;
  if ((circleKind == K::TwoCircle3 || circleKind == K::Hollowness) && pointCount < 3) return true;
  return PointsInBox(DefiningPoints(), rect);
}

// Creation.

void CircleMobj::TrackPoint(QPoint at, int keyFlags) {
  QPoint* moved = nullptr;
  // The count includes the point under the pointer, so n names the slot to move: 2 is points1[1],
  // and 4 is points2[0] for triples but points2[1] for two circles by centre.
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
      // The first point of a second circle has no reference point, so it follows the pointer
      // without alignment.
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
  // An unmoved point causes no notification, except that kKeyPolygonPoint forces one.
  if (!moved || (*moved == at && !(keyFlags & kKeyPolygonPoint))) return;
  *moved = at;
  Changed(keyFlags);
}

bool CircleMobj::AddPoint(QPoint at, int keyFlags) {
  const int n = pointCount;
  // Fixes the point under the pointer and starts the next one at the same spot, so that it holds a
  // sensible position before the pointer moves. `at` is captured by reference, so any alignment
  // must be done before the call. With a next point the result is false: the figure is still open.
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
    // The second point already follows the pointer through TrackPoint, so the press only ends the
    // figure.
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
        // The last point leaves pointCount as it is. For three points, the press at n = 2 raises
        // it to 3, and the press at n = 3 stores points1[2] and returns true.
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
  // ClampOffset may shorten the offset in place, so the shift below must use the value as it
  // stands after this call.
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
      // With four points the count is clamped to 3 for points1, and the fourth point is moved
      // separately on the next line.
      shift(points1, pointCount);
      if (pointCount > 3) shift(points2, 1);
      break;
    case K::ThreePoint:
    case K::Arc:
    case K::Annulus2: shift(points1, pointCount); break;
    default: return;
  }
  Changed(keyFlags);
}

// Used for dragging a centre handle, which exists only when its circle does, so the circle's
// points are moved without consulting pointCount.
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
  // Only placed points of the part move. With pointCount 5 and part 1 of a three-point pair, 5 - 3
  // = 2 points are shifted.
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
    // Points lie on whole pixels but a centre may not, so the distance is rounded. The centre can
    // therefore stop a fraction of a pixel from the pointer.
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
    // Same numbering as in HandlePos: the second triple starts at handle 5 behind a first centre,
    // otherwise at 4.
    const int from = firstExists ? 5 : 4;
    if (handle >= from && handle < from + 3) moved = &points2[handle - from];
  }
  if (circleKind == K::Annulus3 && handle == 4) moved = &points2[0];
  // The mapping above ignores how many points are placed; this check rejects a slot that has no
  // handle yet.
  if (!moved || handle > HandleCount()) return;
  const QPoint at = ClampToBox(imagePoint, View().imageRect);
  if (at == *moved) return;
  *moved = at;
  Changed(keyFlags);
}

void CircleMobj::MapPoints(const PointMap& map) {
  // All six slots are mapped whatever the kind or count, so points not in use stay in the same
  // coordinates as the rest.
  Mobj::MapPoints(map);
  for (QPoint& point : points1) point = map(point);
  for (QPoint& point : points2) point = map(point);
}

}  // namespace skylarq

// How a shape of points is edited with the mouse: its creation point by point, its handles, moves and hit tests.

#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "viewer/measure/model/poly.h"

namespace skylarq {

namespace {

using K = MobjKind;

/// A computed coordinate becomes a whole pixel as stored coordinates always have: half up, then toward zero.
int32_t Whole(double value) { return static_cast<int32_t>(std::trunc(value + 0.5)); }

// Tests the edges in list order, then the closing edge from last to first. Writing the bound as
// index + 1 keeps an empty list from wrapping the unsigned size. With two points the closing edge
// would only repeat the single segment, so it needs three.
bool HitEdges(const Mobj& object, const std::vector<QPoint>& points, bool closed, QPointF at) {
  for (size_t index = 0; index + 1 < points.size(); ++index) {
    if (HitSegment(object, points[index], points[index + 1], at)) return true;
  }
  return closed && points.size() > 2 && HitSegment(object, points.back(), points.front(), at);
}

}  // namespace

// Creation.

QPoint PolyMobj::AlongThePath(QPoint p, int keyFlags) const {
  // The last entry is the floating point, so n - 2 is the last fixed point and n - 3 the one
  // before it.
  const size_t n = points.size();
  // Shift wins over Ctrl: square to the last edge, where Ctrl continues it.
  if (keyFlags & kKeyShift) {
    // With one fixed point there is no edge to follow, so Shift holds the segment vertical and
    // Ctrl horizontal. From (10,20) with the pointer at (35,60), Shift gives (10,60) and Ctrl
    // gives (35,20).
    if (n == 2) return {points[0].x(), p.y()};
    if (n > 2) return ProjectOntoPerpendicular(points[n - 3], points[n - 2], p);
  } else if (keyFlags & kKeyCtrl) {
    if (n == 2) return {p.x(), points[0].y()};
    if (n > 2) return ProjectOntoLine(points[n - 3], points[n - 2], p);
  }
  return p;
}

QPoint PolyMobj::OnTheLine(QPoint p, int keyFlags) const {
  const size_t n = points.size();
  if (n == 2) {
    if (keyFlags & kKeyShift) return {points[0].x(), p.y()};
    if (keyFlags & kKeyCtrl) return {p.x(), points[0].y()};
    return p;
  }
  return n >= 3 ? ProjectOntoLine(points[0], points[1], p) : p;
}

bool PolyMobj::AddPoint(QPoint p, int keyFlags) {
  std::vector<QPoint>& list = ActiveList();
  if (list.size() >= static_cast<size_t>(kMaxPolyPoints)) return false;
  const size_t n = points.size();
  QPoint q = p;
  switch (kind) {
    case K::Polygon:
    case K::Polyline: q = AlongThePath(p, keyFlags); break;
    case K::PolyHollowness:
    case K::Ncr:
      if (list.size() == 2 && (keyFlags & kKeyShift)) q = {list[0].x(), p.y()};
      break;
    case K::LineMulti:
      q = OnTheLine(p, keyFlags);
      if (n >= 2) {
        // The floating point stops where the new one starts, which is held on the first segment's line.
        points[n - 1] = q;
        // At n == 2 the assignment above has just replaced points[1], so the direction must be
        // read after it. Level and upright lines copy the coordinate exactly; two coinciding
        // points also take this first branch, so the projection below gets only slanted lines.
        if (points[0].y() == points[1].y()) {
          q.setY(points[0].y());
        } else if (points[0].x() == points[1].x()) {
          q.setX(points[0].x());
        } else {
          q = ProjectOntoLine(points[0], points[1], q);
        }
      }
      break;
    default: break;
  }
  // Squared distances avoid a root. With the default of 16, a step of (3,2) gives 13 and is
  // refused, while (4,0) gives 16 and is taken. A refusal leaves the list untouched and sends no
  // notification; kKeyPolygonPoint skips the test.
  if (IsFreehand() && !(keyFlags & kKeyPolygonPoint) && !list.empty()) {
    const int64_t dx = q.x() - list.back().x(), dy = q.y() - list.back().y();
    if (dx * dx + dy * dy < freehandSpacingSquared) return false;
  }
  list.push_back(q);
  AfterPointsChanged(false);
  return true;
}

void PolyMobj::TrackPoint(QPoint p, int keyFlags) {
  std::vector<QPoint>& list = ActiveList();
  if (list.empty()) return;
  if (!(keyFlags & kKeyPolygonPoint) && list.back() == p) return;
  const size_t n = points.size();
  const size_t c = list.size();
  QPoint q = p;
  switch (kind) {
    case K::LineMulti: q = OnTheLine(p, keyFlags); break;
    case K::Polygon:
    case K::Polyline: q = AlongThePath(p, keyFlags); break;
    case K::Rect:
      // The third corner stays on the perpendicular to the first edge, which gives the right angle
      // that FourthCorner relies on when it derives the last corner from the other three.
      if (n > 2) q = ProjectOntoPerpendicular(points[0], points[1], p);
      break;
    case K::Ellipse:
      if ((options & kPolyThreePointEllipse) && n > 2) q = ProjectOntoPerpendicular(points[0], points[1], p);
      break;
    case K::PolyHollowness:
    case K::Ncr:
      if (c > 2 && (keyFlags & kKeyCtrl)) q = ProjectOntoLine(list[c - 3], list[c - 2], p);
      break;
    default: break;
  }
  list.back() = q;
  AfterPointsChanged(KeepsValues(keyFlags));
}

bool PolyMobj::FinishCreation() {
  bool done = true;
  if (HasTwoContours() && onSecondContour) {
    // Three fixed points and the floating one.
    if (points2.size() < 4) {
      // Unlike the too-short cases below, this one does not return early: the emptied list still
      // needs the box update and the notification.
      points2.clear();
      done = false;
    } else {
      points2.pop_back();
    }
  } else if (kind == K::Ellipse && (options & kPolyThreePointEllipse)) {
    return true;
  } else if (kind == K::Ellipse || kind == K::Rect) {
    if (points.size() < 3) return false;
    if (kind == K::Ellipse) fit.reset();
    points.pop_back();
  } else {
    if (points.size() < 4) return false;
    points.pop_back();
    // This branch is reached by a two-contour shape only while the flag is false, so the flip
    // makes ActiveList return points2. The result is still true, although the inner list has yet
    // to be drawn.
    if (HasTwoContours()) onSecondContour = !onSecondContour;
  }
  // Dropping a point can alter the drawing without altering the box, so the layer is told in that
  // case too.
  if (!UpdateBounds()) LayerChanged();
  NotifyChanged(false, true);
  return done;
}

bool PolyMobj::DeleteVertex(int index, bool inner) {
  std::vector<QPoint>& list = inner ? points2 : points;
  // The index counts from 0, unlike handles, which count from 1. A list of four may shrink to
  // three, but a list of three is left alone.
  if (index < 0 || static_cast<size_t>(index) >= list.size() || list.size() <= 3) return false;
  list.erase(list.begin() + index);
  AfterPointsChanged(false);
  return true;
}

int PolyMobj::InsertVertex(int handle, QPoint imagePoint) {
  const int outer = static_cast<int>(points.size());
  if (handle < 1 || handle > HandleCount()) return 0;
  const bool inner = HasTwoContours() && handle > outer;
  std::vector<QPoint>& list = inner ? points2 : points;
  // A handle counted from 1 equals the index just after its own point. With 5 outer points, handle
  // 7 is the second inner point: the new one goes in at inner index 2 and gets handle 8.
  const int at = inner ? handle - outer : handle;
  if (list.size() >= static_cast<size_t>(kMaxPolyPoints)) return 0;
  list.insert(list.begin() + at, imagePoint);
  AfterPointsChanged(false);
  return handle + 1;
}

// Handles and moves.

std::optional<QPointF> PolyMobj::HandlePos(int handle) const {
  if (handle < 1) return std::nullopt;
  // Handles number the outer list first and then the inner one. The check above must come first,
  // as handle 0 would wrap to a huge unsigned index.
  const auto index = static_cast<size_t>(handle - 1);
  if (index < points.size()) return QPointF(points[index]);
  if (index - points.size() < points2.size()) return QPointF(points2[index - points.size()]);
  return std::nullopt;
}

void PolyMobj::MoveHandle(int handle, QPoint imagePoint, int keyFlags) {
  if (handle < 1 || handle > HandleCount()) return;
  QPoint at = ClampToBox(imagePoint, View().imageRect);
  const auto index = static_cast<size_t>(handle - 1);
  QPoint& moved = index < points.size() ? points[index] : points2[index - points.size()];
  // Compared after clamping, so dragging on beyond the image border causes no further updates once
  // the point rests there.
  if (moved == at) return;
  const size_t n = points.size();
  if (kind == K::LineMulti && n >= 3) {
    // The line is taken from two points other than the moved one: the second and last for handle
    // 1, the first and last for handle 2, and the first two for the rest.
    const QPoint r = handle == 1 ? points[1] : handle == 2 ? points[n - 1] : points[1];
    const QPoint o = handle == 1 ? points[n - 1] : points[0];
    if (r.y() == o.y()) {
      at.setY(o.y());
    } else if (r.x() == o.x()) {
      at.setX(o.x());
    } else {
      // The pointer's x is kept and y follows the slope. With o at (0,0), r at (10,5) and x = 7, y
      // is 3.5 and becomes 4. The upright case above keeps the divisor from being zero.
      at.setY(Whole(static_cast<double>(r.y() - o.y()) / (r.x() - o.x()) * (at.x() - o.x()) + o.y()));
    }
  }
  moved = at;
  if (n >= 3 && (kind == K::Rect || (kind == K::Ellipse && (options & kPolyThreePointEllipse)))) {
    // Moving either of the first two points turns the first edge, so the third must be squared
    // again whichever handle was dragged.
    points[2] = ProjectOntoPerpendicular(points[0], points[1], points[2]);
  }
  AfterPointsChanged(KeepsValues(keyFlags));
}

bool PolyMobj::ClampOffset(QPoint& offset) const {
  const Box image = View().imageRect.Normalised();
  const bool outside = std::any_of(points.begin(), points.end(), [&](QPoint p) { return !image.Contains(p); }) ||
                       std::any_of(points2.begin(), points2.end(), [&](QPoint p) { return !image.Contains(p); });
  // A shape that already reaches outside the image, or has no outer points, keeps its offset
  // unchanged.
  if (outside || points.empty()) return true;
  int minX = image.x1 - points[0].x(), maxX = image.x2 - points[0].x();
  int minY = image.y1 - points[0].y(), maxY = image.y2 - points[0].y();
  for (const QPoint& p : points) {
    // Each point narrows the permitted range. For an image spanning x 0 to 99 and points at x 10
    // and 40, the range is -10 to 59, so an offset of 80 becomes 59.
    minX = std::max(minX, image.x1 - p.x());
    maxX = std::min(maxX, image.x2 - p.x());
    minY = std::max(minY, image.y1 - p.y());
    maxY = std::min(maxY, image.y2 - p.y());
  }
  offset.setX(std::clamp(offset.x(), minX, std::max(minX, maxX)));
  offset.setY(std::clamp(offset.y(), minY, std::max(minY, maxY)));
  return !offset.isNull();
}

void PolyMobj::Move(QPoint offset, int keyFlags) {
  // The null test is needed separately, because ClampOffset returns true early for a shape partly
  // outside the image, even when the offset is null.
  if (offset.isNull() || !ClampOffset(offset)) return;
  for (QPoint& p : points) p += offset;
  for (QPoint& p : points2) p += offset;
  box = {box.x1 + offset.x(), box.y1 + offset.y(), box.x2 + offset.x(), box.y2 + offset.y()};
  Refit();
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

void PolyMobj::MovePart(int part, QPoint offset, int keyFlags) {
  if (!ClampOffset(offset)) return;
  for (QPoint& p : part == 1 ? points2 : points) p += offset;
  // Only one contour moved, so the box cannot simply be shifted as in Move and is recomputed from
  // the points.
  UpdateBounds();
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

void PolyMobj::MapPoints(const PointMap& map) {
  Mobj::MapPoints(map);
  for (QPoint& p : points) p = map(p);
  for (QPoint& p : points2) p = map(p);
  Refit();
}

// Hit tests.

bool PolyMobj::HitTest(QPointF at) const {
  const ViewState& view = View();
  const double zoom = view.zoom.Factor();
  const int width = pen.width;
  const size_t n = points.size();
  if (kind == K::Ellipse) {
    if (fit) {
      const int c = width / 2;
      // A cheap rejection first: major is used on both axes because the ellipse may be tilted.
      if (std::abs(at.x() - fit->centre.x()) > fit->major + c || std::abs(at.y() - fit->centre.y()) > fit->major + c) {
        return false;
      }
      // On the ellipse the distances to the two foci add up to 2 * major; inside, the sum is
      // smaller. Beyond the end of the long axis each pixel adds 2 to the sum, so the outline's
      // reach there is half the tolerance.
      const double d = PointDistance(at, fit->focus1) + PointDistance(at, fit->focus2);
      if (brushOn) return d <= 2 * fit->major;
      return std::abs(2 * fit->major - d) <= view.hitExtent / zoom;
    }
    const int halfWidth = width / 2;
    const auto e = static_cast<int>(view.hitExtent / zoom + halfWidth);
    // Measured in whole pixels, from the pixel nearest the pointer: zoomed in, the reach is no pixel at all, and the
    // pointer must still find the point, on whichever side of the drawn point it falls.
    const QPoint pixel(static_cast<int>(std::round(at.x())), static_cast<int>(std::round(at.y())));
    return std::any_of(points.begin(), points.end(),
                       [&](QPoint p) { return std::abs(p.x() - pixel.x()) <= e && std::abs(p.y() - pixel.y()) <= e; });
  }
  if (n > 2 && brushOn && !HasTwoContours()) {
    if (kind == K::Rect) {
      const auto theta = Angle();
      if (!theta) return false;
      const double cs = std::cos(*theta), sn = std::sin(*theta);
      const auto turn = [&](QPointF p) { return QPointF(p.x() * cs - p.y() * sn, p.y() * cs + p.x() * sn); };
      // Turning the pointer and two opposite corners by the shape's angle reduces the test to an
      // upright box. The comparisons are strict, so the border itself does not count.
      const QPointF p = turn(at), a = turn(points[0]), b = turn(points[2]);
      return p.x() > std::min(a.x(), b.x()) && p.x() < std::max(a.x(), b.x()) && p.y() > std::min(a.y(), b.y()) &&
             p.y() < std::max(a.y(), b.y());
    }
    QPolygonF polygon;
    for (const QPoint& p : points) polygon << QPointF(p);
    // The fill joins the last point to the first, so an open curve with a brush is hit inside too.
    // Under the odd-even rule, areas enclosed twice by a self-crossing outline are not hit.
    return polygon.containsPoint(at, Qt::OddEvenFill);
  }
  if (n > 2) {
    if (HitEdges(*this, points, IsClosed(), at)) return true;
    if (kind == K::Rect) {
      // The fourth corner is not stored, so the two sides meeting there are tested separately.
      const QPoint fourth = FourthCorner();
      return HitSegment(*this, points[2], fourth, at) || HitSegment(*this, points[0], fourth, at);
    }
    return HasTwoContours() && HitEdges(*this, points2, true, at);
  }
  if (n == 2) return HitSegment(*this, points[0], points[1], at);
  return false;
}

int PolyMobj::HitTestPart(QPointF at) const {
  if (!HasTwoContours() || points2.empty()) return -1;
  // The inner contour is tested first and wins where both are within reach. The results 1 and 0
  // are the part numbers MovePart takes for the inner and outer lists.
  if (HitEdges(*this, points2, true, at)) return 1;
  if (HitEdges(*this, points, true, at)) return 0;
  return -1;
}

bool PolyMobj::IsInRect(const Box& rect) const {
  const auto inside = [&rect](QPoint p) { return rect.Contains(p); };
  if (!std::all_of(points.begin(), points.end(), inside) || !std::all_of(points2.begin(), points2.end(), inside)) {
    return false;
  }
  // A rectangle's derived corner can lie outside even when its three stored points are inside.
  return kind != K::Rect || points.size() < 3 || inside(FourthCorner());
}

}  // namespace skylarq

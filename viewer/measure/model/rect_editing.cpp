// How a rectangle or line is edited with the mouse: its handles, creation, moves and hit tests.

#include <algorithm>

#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/rect.h"

namespace skylarq {

namespace {

using S = RectSubtype;

}  // namespace

// Handles, creation and moves.

int RectMobj::HandleCount() const {
  // A three-point line has as many handles as placed points, so the third appears once AddPoint
  // has set P3. Every other shape here has the eight handles of its box.
  if (IsLine() || subtype == S::Arrow) return 2;
  if (IsThreePoint()) return pointCount;
  return 8;
}

// Handles count from 1. Handle 3 is answered without a look at pointCount; HandleCount is what
// leaves it out until P3 is placed.
std::optional<QPointF> RectMobj::HandlePos(int handle) const {
  if (IsLine() || subtype == S::Arrow || IsThreePoint()) {
    if (handle == 1) return QPointF(box.First());
    if (handle == 2) return QPointF(box.Second());
    if (handle == 3 && IsThreePoint()) return QPointF(thirdPoint);
    return std::nullopt;
  }
  return Mobj::HandlePos(handle);
}

Qt::CursorShape RectMobj::HandleCursor(int handle) const {
  if (IsLine() || IsThreePoint()) return Qt::SizeAllCursor;
  return Mobj::HandleCursor(handle);
}

// Every handle stops at the edge of the image, as the corners of other objects do.
void RectMobj::MoveHandle(int handle, QPoint imagePoint, int keyFlags) {
  const bool ctrl = (keyFlags & kKeyCtrl) != 0;
  if ((subtype == S::VLine || subtype == S::HLine) && (handle == 1 || handle == 2)) {
    const bool horizontal = subtype == S::HLine;
    // The first pair of references is the end being dragged, the second pair the other end, so the
    // code below serves both handles.
    int32_t& mx = handle == 1 ? box.x1 : box.x2;
    int32_t& my = handle == 1 ? box.y1 : box.y2;
    int32_t& ox = handle == 1 ? box.x2 : box.x1;
    int32_t& oy = handle == 1 ? box.y2 : box.y1;
    const QPoint at = ClampToBox(imagePoint, View().imageRect);
    mx = at.x();
    my = at.y();
    // The line must stay level or upright. With Ctrl the other end follows, without it the dragged
    // end gives way. For a level line from (10,20) to (50,20) whose second end is dragged to
    // (60,35), Ctrl puts both ends at y = 35; otherwise the second end becomes (60,20).
    if (ctrl) {
      if (horizontal)
        oy = my;
      else
        ox = mx;
    } else {
      if (horizontal)
        my = oy;
      else
        mx = ox;
    }
    LayerChanged();
    NotifyChanged(KeepsValues(keyFlags), true);
    return;
  }
  if (IsThreePoint() && handle == 3) {
    const QPoint at = ClampToBox(imagePoint, View().imageRect);
    if (at == thirdPoint) return;
    thirdPoint = at;
    LayerChanged();
    NotifyChanged(KeepsValues(keyFlags), true);
    return;
  }
  // The base class is given 5 for the second point of these shapes, whose own numbering calls it
  // 2. A rectangle or ellipse passes its handle 2 on unchanged.
  if (handle == 2 && (subtype == S::Line || subtype == S::Arrow || IsThreePoint())) handle = 5;
  Mobj::MoveHandle(handle, imagePoint, keyFlags);
}

// Follows the pointer while a shape is being drawn: P2 at first, then P3 once AddPoint has
// completed a three-point line. An unmoved pointer announces no change, except for P2 when
// kKeyPolygonPoint is set.
void RectMobj::TrackPoint(QPoint imagePoint, int keyFlags) {
  if (Complete3()) {
    if (thirdPoint == imagePoint) return;
    thirdPoint = imagePoint;
  } else {
    if (!(keyFlags & kKeyPolygonPoint) && box.Second() == imagePoint) return;
    box.x2 = imagePoint.x();
    box.y2 = imagePoint.y();
    // On a free line Ctrl forces it level and Shift upright; with both held Ctrl wins, being
    // tested first. From P1 (10,10) with the pointer at (50,14), Ctrl gives P2 (50,10).
    if (subtype == S::HLine || subtype == S::HLine3P || (keyFlags & kKeyCtrl)) {
      box.y2 = box.y1;
    } else if (subtype == S::VLine || subtype == S::VLine3P || (keyFlags & kKeyShift)) {
      box.x2 = box.x1;
    }
  }
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

// Accepts a point once, as P3. From then on Complete3 is true, and moving, hit tests and values
// take P3 into account.
bool RectMobj::AddPoint(QPoint imagePoint, int /*keyFlags*/) {
  if (!IsThreePoint() || pointCount != 2) return false;
  thirdPoint = imagePoint;
  pointCount = 3;
  return true;
}

// Shortens the offset in place, and false means that no move is left. If P3 lies outside the image
// the offset is passed unlimited, without the test of the box.
bool RectMobj::ClampOffset(QPoint& offset) const {
  const Box image = View().imageRect.Normalised();
  if (Complete3()) {
    if (!image.Contains(thirdPoint)) return true;
    // With an image from 0 to 100 and P3 at x = 90, the offset may lie between -90 and 10, so 20
    // becomes 10. The shortened offset is then limited again for P1 and P2.
    offset.setX(std::clamp(offset.x(), image.x1 - thirdPoint.x(), image.x2 - thirdPoint.x()));
    offset.setY(std::clamp(offset.y(), image.y1 - thirdPoint.y(), image.y2 - thirdPoint.y()));
    if (offset.isNull()) return false;
  }
  return ClampOffsetInRect(offset, box, image);
}

void RectMobj::Move(QPoint offset, int keyFlags) {
  // The offset is a copy that ClampOffset may shorten. All points then move by the same amount, so
  // the shape is stopped at the edge and not deformed.
  if (offset.isNull() || !ClampOffset(offset)) return;
  box = {box.x1 + offset.x(), box.y1 + offset.y(), box.x2 + offset.x(), box.y2 + offset.y()};
  if (Complete3()) thirdPoint += offset;
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

void RectMobj::MapPoints(const PointMap& map) {
  Mobj::MapPoints(map);
  if (IsThreePoint()) thirdPoint = map(thirdPoint);
}

bool RectMobj::IsInRect(const Box& rect) const {
  if (!Mobj::IsInRect(rect)) return false;
  return !Complete3() || rect.Contains(thirdPoint);
}

// Hit tests.

bool RectMobj::HitTest(QPointF point) const {
  const ViewState& view = View();
  // Dividing by the zoom turns the reach into image pixels and keeps it the same size on the
  // screen: an extent of 4 at factor 2 is 2 image pixels.
  const double tolerance = view.hitExtent / view.zoom.Factor();
  const int halfPen = pen.width / 2;
  const Box normal = box.Normalised();
  switch (subtype) {
    case S::Rect2: {
      if (brushOn) {
        return point.x() >= normal.x1 - halfPen && point.x() <= normal.x2 + halfPen &&
               point.y() >= normal.y1 - halfPen && point.y() <= normal.y2 + halfPen;
      }
      const double t = std::max<double>(halfPen, tolerance);
      const bool outer = point.x() >= normal.x1 - t && point.x() <= normal.x2 + t && point.y() >= normal.y1 - t &&
                         point.y() <= normal.y2 + t;
      // Without a fill only a band around the outline counts. In a rectangle narrower than twice t
      // no point can pass this test, so its whole inside is hit.
      const bool inner = point.x() >= normal.x1 + t && point.x() <= normal.x2 - t && point.y() >= normal.y1 + t &&
                         point.y() <= normal.y2 - t;
      return outer && !inner;
    }
    case S::Ellipse2P: {
      // Returns the left side of the ellipse equation: below 1 inside, 1 on the curve, above 1
      // outside.
      const auto inside = [&](double cx, double cy, double rx, double ry) {
        const double dx = (point.x() - cx) / rx, dy = (point.y() - cy) / ry;
        return dx * dx + dy * dy;
      };
      const double cx = (normal.x1 + normal.x2) / 2.0, cy = (normal.y1 + normal.y2) / 2.0;
      const double rx = (normal.x2 - normal.x1) / 2.0, ry = (normal.y2 - normal.y1) / 2.0;
      if (brushOn) return inside(cx, cy, rx + halfPen, ry + halfPen) <= 1;
      if (rx == 0 || ry == 0) return false;
      const double g = std::max<double>(tolerance, halfPen);
      if (inside(cx, cy, rx + g, ry + g) > 1) return false;
      // If the band is wider than a radius there is no inner ellipse to leave out, and everything
      // within the outer one is a hit.
      return rx - g < 0 || ry - g < 0 || inside(cx, cy, rx - g, ry - g) >= 1;
    }
    case S::Line:
    case S::VLine:
    case S::HLine:
    case S::Arrow: return HitSegment(*this, box.First(), box.Second(), point);
    case S::Line3P:
    case S::VLine3P:
    case S::HLine3P: {
      if (pointCount != 3) return false;
      const auto segments = ThreePointSegments();
      // The two extension lines can be grabbed as well as the measured one.
      return std::any_of(segments.begin(), segments.end(),
                         [&](const auto& segment) { return HitSegmentD(*this, segment.first, segment.second, point); });
    }
    case S::Unused: return false;
  }
  // Reached by subtype numbers unknown to the enum, which a record can bring in.
  return false;
}

}  // namespace skylarq

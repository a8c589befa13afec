// How a line measurement is edited with the mouse: the constraints that hold its segments, its hit tests, handles,
// creation and moves, and the drag of its tags.

#include <algorithm>
#include <cmath>

#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/line2_parts.h"

namespace skylarq {

namespace {

using L = Line2Kind;
using line2_detail::ParallelThrough;

/// The parts of four parallels beyond their four segments: the centre line of the first pair, and of the second.
constexpr int kFirstCentreLine = 10;
// Both codes lie beyond the segment numbers 0 to 3, so one `int` carries either from `HitTestPart`
// to `MovePart`.
constexpr int kSecondCentreLine = 11;

/// Puts p on the line through q in the direction of r0-r1, or across it, by the orthogonal projection.
QPoint ProjectOnto(QPoint p, QPoint q, QPoint r0, QPoint r1, bool perpendicular) {
  // A zero r0-r1 leaves a zero direction, which the first test below catches: the point then lands
  // upright above or below q, and no division is attempted.
  QPoint direction = r1 - r0;
  if (perpendicular) direction = {-direction.y(), direction.x()};
  // On an upright or level line one coordinate is taken from q as it stands, without rounding.
  // With q = (10, 5), direction (0, 7) and p = (13, 40) the result is (10, 40).
  if (direction.x() == 0) return {q.x(), p.y()};
  if (direction.y() == 0) return {p.x(), q.y()};
  return FootOfPerpendicular(q, q + direction, p, Rounding::Half).toPoint();
}

}  // namespace

// Called by the drag, tracking and move paths after their constraints are applied, so the change
// is announced with settled points. The keys decide whether the values are kept; `AddPoint` and
// `EndList` pass false there instead.
void Line2Mobj::Changed(int keyFlags) {
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

// Constraints.

void Line2Mobj::SlideFoot(QPoint foot) {
  // The perpendicular keeps its length: the point moves with its foot.
  const QPoint before = points[3];
  // `foot` must lie on the base. The shift then runs along it, so p2-p3 stays perpendicular: a
  // foot going from (10, 20) to (15, 20) on a level base takes a point at (10, 0) to (15, 0).
  points[3] = foot;
  points[2] += foot - before;
}

void Line2Mobj::UpdateFoot() {
  // Does nothing for the other kinds, so callers need not test the kind. It also skips a
  // three-point object, which is why `TrackPoint` and `AddPoint` compute the foot themselves at
  // that stage.
  if (lineType != L::Vertical3 || pointCount != 4) return;
  points[3] = FootOfPerpendicular(points[0], points[1], points[2], Rounding::Truncate).toPoint();
}

void Line2Mobj::ConstrainFourthPoint() {
  // p2 is the pivot and only p3 gives way. The two free kinds pass through untouched, as their
  // segments may lie at any angle.
  if (pointCount != 4) return;
  if (lineType == L::Parallel2) points[3] = ProjectOnto(points[3], points[2], points[0], points[1], false);
  if (lineType == L::Vertical4) points[3] = ProjectOnto(points[3], points[2], points[0], points[1], true);
}

void Line2Mobj::Project(int i, bool perpendicular) {
  // Flipping the lowest bit gives the other end of the segment: for i = 3 the pivot is p2 and the
  // reference is p0-p1, for i = 0 the pivot is p1 and the reference is p2-p3. Valid for p0 to p3
  // only.
  const int j = i ^ 1;
  const int reference = i < 2 ? 2 : 0;
  points[i] = ProjectOnto(points[i], points[j], points[reference], points[reference + 1], perpendicular);
}

void Line2Mobj::KeepParallel4(int i) {
  // The first segment takes its direction from the second and the others take theirs from the
  // first, so a point is not measured against its own segment. Point 5 pivots on p4, parallel to
  // p0-p1.
  const int reference = i < 2 ? 2 : 0;
  points[i] = ProjectOnto(points[i], points[i ^ 1], points[reference], points[reference + 1], false);
}

void Line2Mobj::RotateAllParallel4(int i) {
  const int first = i & ~1;
  const QPoint a = points[first], b = points[first + 1];
  for (int segment = 0; segment < 4; ++segment) {
    if (segment * 2 == first) continue;
    // In each other segment the end of the same parity as i moves and its partner is the pivot.
    // For i = 5 the segment p4-p5 leads, p1, p3 and p7 are projected, and p0, p2 and p6 stay.
    const int moved = segment * 2 + (i & 1);
    points[moved] = ProjectOnto(points[moved], points[moved ^ 1], a, b, false);
  }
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
    // The base can be hit from two points on; the parallel and the perpendicular both hang on p2
    // and have to wait for it.
    if (pointCount < 2) return false;
    if (hits({points[0], points[1]})) return true;
    if (pointCount < 3) return false;
    return hits(ParallelThrough(points[0], points[1], points[2])) ||
           hits({points[2], FootOfPerpendicular(points[0], points[1], points[2])});
  }
  if (lineType == L::Parallel4) return HitTestPart(point) >= 0;
  if (pointCount < 3) return false;
  return HitSegmentD(*this, points[0], points[1], point) ||
         (pointCount == 4 && HitSegmentD(*this, points[2], points[3], point));
}

// The answer is the part number that `MovePart` takes, or -1. A list offers its base only,
// although `HitTest` accepts its other segments too.
int Line2Mobj::HitTestPart(QPointF point) const {
  const auto hits = [&](QPointF a, QPointF b) { return HitSegmentD(*this, a, b, point); };
  if (IsList()) return hits(pointList[0], pointList[1]) ? 0 : -1;
  if (lineType == L::Parallel4) {
    // Only segments with both ends placed count: with five points, segments 0 and 1 are tested and
    // the lone p4 is passed over.
    for (int segment = 0; 2 * segment + 1 < pointCount; ++segment) {
      if (hits(points[2 * segment], points[2 * segment + 1])) return segment;
    }
    if (auxOn && pointCount >= 4) {
      const auto [a, b] = CentreLine(0);
      if (hits(a, b)) return kFirstCentreLine;
    }
    if (auxOn && pointCount == 8) {
      const auto [c, d] = CentreLine(4);
      if (hits(c, d)) return kSecondCentreLine;
    }
    return -1;
  }
  if (pointCount < 3) return -1;
  if (hits(points[0], points[1])) return 0;
  // A perpendicular hangs on its base: it is no part to be dragged alone.
  if (pointCount == 4 && lineType != L::Vertical3 && hits(points[2], points[3])) return 1;
  return -1;
}

bool Line2Mobj::HitTestLabel(QPoint viewPoint, int* part) const {
  const auto answer = [part](int which) {
    if (part) *part = which;
    return true;
  };
  // The dimension line answers as label 1, so dragging it reaches the `offset2` branch of
  // `MoveLabel`. The view point is first taken into the image: at scroll (100, 50) and factor 2,
  // (300, 250) becomes (100, 100).
  if ((lineType == L::Parallel2 || lineType == L::Parallel4) && (labelMix & LabelBit(LabelValueId::Distance))) {
    const ViewState& view = View();
    const QPointF image = QPointF(viewPoint - view.scroll) / view.zoom.Factor();
    if (const auto dimension = DimensionLine();
        dimension && HitSegmentD(*this, dimension->first, dimension->second, image)) {
      return answer(1);
    }
  }
  // The second tag is asked first and so wins where the two rectangles overlap.
  if (!label2Rect_.isEmpty() && label2Rect_.contains(viewPoint)) return answer(1);
  if (!labelRect_.isEmpty() && labelRect_.contains(viewPoint)) return answer(0);
  return false;
}

QPoint Line2Mobj::MoveLabel(QPoint viewOffset, int label) {
  if (label == 0) return Mobj::MoveLabel(viewOffset, label);
  const bool parallels = lineType == L::Parallel2 || lineType == L::Parallel4;
  if (label == 1 && (parallels || lineType == L::Vertical4)) {
    // The tag stays inside the picture, as the label does; before it was drawn there is nothing to keep in.
    const double factor = View().zoom.Factor();
    const QPoint step = label2Rect_.isEmpty() ? QPoint(static_cast<int>(std::lround(viewOffset.x() / factor)),
                                                       static_cast<int>(std::lround(viewOffset.y() / factor)))
                                              : LabelStepInImage(viewOffset, label2Rect_);
    // The step is in whole image pixels, so a small drag can come to nothing: with no rectangle
    // yet and a factor of 4, one view pixel is 0.25 and rounds to 0.
    if (step.isNull()) return {};
    offset2 += step;
    // The rectangle follows by the step actually taken, scaled back to the view, so a further hit
    // test or drag before the next painting finds the tag in its new place.
    label2Rect_.translate(static_cast<int>(std::lround(step.x() * factor)),
                          static_cast<int>(std::lround(step.y() * factor)));
    // The dimension line slides along the first line only: the other component would only wait there to take
    // effect once that line is turned.
    if (parallels) MoveLabel({}, -1);
    LayerChanged();
    return step;
  }
  if (label < 0 && parallels) {
    const QPoint d = points[1] - points[0];
    // A steep first line keeps the vertical component of the shift, a flat one the horizontal. For
    // d = (3, -8) x is cleared; an exact diagonal counts as steep.
    const bool steep = d.x() == 0 || (d.y() != 0 && std::abs(d.y()) >= std::abs(d.x()));
    if (steep) {
      offset2.setX(0);
    } else {
      offset2.setY(0);
    }
  }
  return {};
}

bool Line2Mobj::IsInRect(const Box& rect) const {
  if (IsList() || lineType == L::Parallel4 || lineType == L::Parallel3) return PointsInBox(AllPoints(), rect);
  // With three points p2 still follows the pointer, so only the finished first segment is judged.
  std::vector<QPoint> tested{points[0], points[1]};
  if (pointCount == 4) {
    tested.push_back(points[2]);
    if (lineType == L::Vertical4) tested.push_back(points[3]);
  }
  return PointsInBox(tested, rect);
}

// Handles, creation and moves.

int Line2Mobj::HandleCount() const { return IsList() ? static_cast<int>(pointList.size()) : pointCount; }

std::optional<QPointF> Line2Mobj::HandlePos(int handle) const {
  // Handles count from 1, one above the point index; 0 and numbers past the last point have no
  // position.
  if (handle < 1 || handle > HandleCount()) return std::nullopt;
  return QPointF(IsList() ? pointList[handle - 1] : points[handle - 1]);
}

bool Line2Mobj::ClampOffset(QPoint& offset) const {
  std::vector<QPoint> considered = AllPoints();
  if (IsFixed() && lineType != L::Parallel4 && lineType != L::Parallel3) {
    // Points that do not bind the move are left out: the one still following the pointer at three
    // points, and the foot of a three-point perpendicular, which is derived from the others.
    const int count = pointCount == 3 ? 2 : (lineType == L::Vertical3 && pointCount == 4 ? 3 : pointCount);
    considered.resize(std::min<size_t>(considered.size(), count));
  }
  return ClampPointsOffset(offset, considered, View().imageRect);
}

// `MoveHandle` restores from this copy under Ctrl, so this has to run before the first move of a
// drag. Lists need no copy, as their drag restores nothing.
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
    // The two ends of the base can be held level or upright against each other; later points move
    // freely.
    const QPoint moved = index < 2 ? LevelOrUpright(at, pointList[1 - index], keyFlags, KeyOrder::CtrlFirst) : at;
    if (pointList[index] == moved) return;
    pointList[index] = moved;
    return Changed(keyFlags);
  }
  if (points[index] == at) return;
  if (lineType == L::Parallel4) {
    if (ctrl) {
      // Each step under Ctrl starts again from the points at the start of the drag, so rounding
      // does not pile up from one mouse move to the next.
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
      // The pointer is dropped onto the base first, which meets the condition of `SlideFoot`.
      SlideFoot(FootOfPerpendicular(points[0], points[1], at, Rounding::Half).toPoint());
    }
  } else {
    points[index] = at;
    int constrained = index;
    if (ctrl) {
      // Without Ctrl the dragged point itself is projected, so its segment only changes length.
      // With Ctrl it goes where it is put and the matching end of the other segment gives way:
      // dragging p1 resets p3 to its saved place and then projects it, turning p2-p3.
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
    // The polygon key flag lets the call through even when the point has not moved.
    if (pointList.back() == at && !(keyFlags & kKeyPolygonPoint)) return;
    pointList.back() = at;
    return Changed(keyFlags);
  }
  // The count includes the point under the pointer, so with n = 3 the tracked one is p2.
  const int n = pointCount;
  if (n == 2) at = LevelOrUpright(at, points[0], keyFlags, KeyOrder::CtrlFirst);
  const int tracked = (lineType == L::Vertical3 || lineType == L::Parallel3) && n == 3 ? 2 : n - 1;
  if (n < 2 || tracked > 7) return;
  if (points[tracked] == at && !(keyFlags & kKeyPolygonPoint)) return;
  points[tracked] = at;
  if (lineType == L::Parallel4) {
    // At an even count the tracked point ends a segment and is bound to its direction; at an odd
    // count it starts one and is free.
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
    // The new last point is the one that `TrackPoint` moves from now on; `EndList` removes it
    // again.
    pointList.push_back(at);
    return placed(false);
  }
  const int n = pointCount;
  if (n == 2) at = LevelOrUpright(at, points[0], keyFlags, KeyOrder::CtrlFirst);
  if (lineType == L::Parallel4) {
    // The eighth point keeps the place tracking gave it; this press only reports completion.
    if (n >= 8) return true;
    // A press settles the tracked point and starts the next one on the same spot. With n = 4 both
    // p3 and p4 are set, then p3 is straightened while p4 stays at the press.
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
    // Has to precede `UpdateFoot`, which does nothing below four points.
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
  // A base and one further point are the least to keep. Starting from three points, two remain and
  // the answer is false, with the last point already dropped and no change announced.
  if (pointList.size() < 3) return false;
  LayerChanged();
  NotifyChanged(false, true);
  return true;
}

void Line2Mobj::Move(QPoint offset, int keyFlags) {
  // The clamp may shorten the offset in place; when it fails, nothing moves.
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
    // The base moves alone and the other points stay, so their distances from it change.
    pointList[0] += offset;
    pointList[1] += offset;
    return Changed(keyFlags);
  }
  int first = 0, count = 2;
  if (lineType == L::Parallel4) {
    if (part >= 0 && part <= 3) {
      first = 2 * part;
    } else if (part == kFirstCentreLine || part == kSecondCentreLine) {
      first = part == kFirstCentreLine ? 0 : 4;
      count = 4;
    } else {
      return;
    }
  } else if (part != 0) {
    if (pointCount != 4) return;
    first = 2;
  }
  // Refuses a part whose points are not all placed: segment 2 needs six points, so with five it
  // does not move.
  if (first + count > pointCount) return;
  if (!ClampPartOffset(offset, AllPoints(), std::span(points.data() + first, count), View().imageRect)) return;
  for (int index = first; index < first + count; ++index) points[index] += offset;
  // Dragging the base of a three-point perpendicular leaves p2 where it is, so the foot must be
  // found again.
  UpdateFoot();
  Changed(keyFlags);
}

void Line2Mobj::MapPoints(const PointMap& map) {
  Mobj::MapPoints(map);
  // All eight slots are mapped, placed or not, and the foot is mapped like the rest instead of
  // being computed again.
  for (QPoint& point : points) point = map(point);
  for (QPoint& point : pointList) point = map(point);
}

}  // namespace skylarq

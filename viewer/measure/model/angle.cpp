/*
 * Models a measured angle in two forms, two arms meeting at a vertex or two independent lines,
 * from the first mouse press to the stored record. `form` and `pointCount` decide which points
 * count, so the values, label, drawing and hit tests consult them before reading a point.
 * Placement starts with two points in the constructor and then alternates between TrackPoint,
 * which moves the newest point, and AddPoint, which starts the next one. Points are kept in image
 * pixels: results divide by UnitScale(), and drawing converts through ToView. WriteRecord,
 * ReadRecord and RecordSize share one layout and have to change together.
 */
#include "viewer/measure/model/angle.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

/// Below this the marker would only hide the vertex.
constexpr double kLeastMarkedAngle = 0.17453292519943295;  // 10 degrees
/// The marker's radius beyond the pen, in view pixels at 96 dpi.
constexpr double kMarkerRadiusBase = 13;

const char* FamilyOf(AngleMobj::Form form) { return form == AngleMobj::Form::FourPoint ? "ANGLE4P" : "ANGLE"; }

/// The screen angle of the direction from a to b, in degrees, counter-clockwise with y up.
double Direction(QPointF a, QPointF b) { return ToDegrees(std::atan2(a.y() - b.y(), b.x() - a.x())); }

/// An arc of `radius` about `centre` from one direction to another the short way round.
void DrawArc(QPainter& painter, QPointF centre, double radius, double start, double end) {
  // Both directions come from atan2 and lie within -180 to 180, so their difference can pass half
  // a turn but one correction of 360 is enough. From 170 to -170 the plain sweep is -340, which
  // becomes 20.
  constexpr double kTurn = 360;
  double sweep = end - start;
  if (std::abs(sweep) > kTurn / 2) sweep += sweep > 0 ? -kTurn : kTurn;
  const QRectF square(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  DrawArcDegrees(painter, square, start, sweep);
}

double Squared(QPointF a, QPointF b) {
  const QPointF d = a - b;
  return QPointF::dotProduct(d, d);
}

}  // namespace

// Both points start at the press and `pointCount` keeps its initial 2, so the second point exists
// at once and TrackPoint can drag it. The fallback of 0 leaves the marker and arrow off for a type
// that lacks those properties.
AngleMobj::AngleMobj(Form form, QPoint at) : Mobj(MobjKind::Angle, Box::Of(at, at)), form(form) {
  ApplyBuiltInDefaults(*this, FamilyOf(form));
  points[0] = points[1] = at;
  if (BuiltInDefault(FamilyOf(form), DefaultProperty::AngleMarker, 0) != 0) markerFlags |= kAngleMarker;
  if (IsFour()) arrow = static_cast<ArrowStyle>(BuiltInDefault("ANGLE4P", DefaultProperty::Arrow, 0));
}

// Rectangle tests, offset clamping, the shape description, calibrated points and the point rows
// all read this list, so a point that is not placed yet cannot influence them.
std::vector<QPoint> AngleMobj::Placed() const {
  std::vector<QPoint> placed(points.begin(), points.begin() + std::min(pointCount, 3));
  if (IsFour() && pointCount == 4) placed.push_back(point4);
  return placed;
}

void AngleMobj::Changed(int keyFlags) {
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

// Values.

std::optional<double> AngleMobj::Angle() const {
  // For two lines this is the angle between the directions p0 to p1 and p2 to p3, from 0 to pi;
  // reversing one line turns it into pi minus the angle. With u = (10, 0) and w = (0, 5) the
  // product is 0 and the result pi/2. A line without length gives 0 instead of a division by zero.
  if (!Complete()) return std::nullopt;
  if (!IsFour()) return VertexAngle(points[0], points[1], points[2]);
  const QPointF u = points[1] - points[0];
  const QPointF w = point4 - points[2];
  const double lengths = std::hypot(u.x(), u.y()) * std::hypot(w.x(), w.y());
  if (lengths < kFloatEpsilon) return 0.0;
  // Rounding can push the quotient of parallel lines slightly past 1, where acos would return NaN;
  // hence the clamp.
  return std::acos(std::clamp(QPointF::dotProduct(u, w) / lengths, -1.0, 1.0));
}

std::optional<QPointF> AngleMobj::EndPoint() const {
  // The end is the first point placed and the start, in StartPoint, is the third; the vertex is
  // neither. Independent lines have no such ends and report none.
  if (IsFour() || !Complete()) return std::nullopt;
  return QPointF(points[0]) / UnitScale();
}

std::optional<QPointF> AngleMobj::StartPoint() const {
  if (IsFour() || !Complete()) return std::nullopt;
  return QPointF(points[2]) / UnitScale();
}

std::optional<QPointF> AngleMobj::Center() const {
  if (IsFour() || !Complete()) return std::nullopt;
  // This is the mean of the three points, not the vertex: (0, 0), (30, 0) and (30, 30) at a scale
  // of 1 give (20, 10).
  return QPointF(points[0] + points[1] + points[2]) / (3 * UnitScale());
}

std::vector<QPointF> AngleMobj::CalibratedPoints() const {
  std::vector<QPointF> calibrated;
  for (const QPoint point : Placed()) calibrated.push_back(QPointF(point) / UnitScale());
  return calibrated;
}

std::optional<QPointF> AngleMobj::Crossing() const {
  // The lines count as endless here, so the crossing may lie beyond the drawn segments or outside
  // the image. Callers check for that themselves.
  if (!IsFour() || pointCount != 4) return std::nullopt;
  return LineIntersection(points[0], points[1], points[2], point4);
}

void AngleMobj::DescribeShape(ShapeDesc& shape) const {
  Mobj::DescribeShape(shape);
  if (!Complete()) return;
  shape.code = MobjKind::Angle;
  shape.points = Placed();
}

// Labels.

QString AngleMobj::BuildLabelText() const {
  QString text;
  if (labelMix & LabelBit(LabelValueId::Angle)) {
    if (const QString angle = FormatAngle(*this); !angle.isEmpty()) {
      AppendLabelLine(text, angle + AngleSuffix(Display()), "ids_angle", LabelHasValues(labelMix, luaKeys));
    }
  }
  return text + Mobj::BuildLabelText();
}

LabelAnchorMode AngleMobj::LabelAnchor(QPointF& anchor) const {
  const Zoom zoom = View().zoom;
  const auto scaled = [&](QPoint point) {
    const QPoint at = point + labelOffset;
    return QPointF(ZoomInt(at.x(), zoom), ZoomInt(at.y(), zoom));
  };
  // The label follows the crossing while that lies inside the image. Otherwise it moves to the end
  // of the first line nearer to the crossing, or to the first point when the lines do not cross.
  // An angle with points still missing gets no anchor.
  if (IsFour() && pointCount == 4) {
    const auto crossing = Crossing();
    if (crossing && View().imageRect.Contains(*crossing)) {
      const QPointF at = ZoomPoint(*crossing + QPointF(labelOffset), zoom);
      anchor = QPointF(std::trunc(at.x() + 0.5), std::trunc(at.y() + 0.5));
    } else if (crossing) {
      anchor = scaled(NearerEnd(points[0], points[1], *crossing).toPoint());
    } else {
      anchor = scaled(points[0]);
    }
    return LabelAnchorMode::BottomLeft;
  }
  if (!IsFour() && pointCount > 2) {
    anchor = scaled(points[1]);
    return LabelAnchorMode::TopLeft;
  }
  return LabelAnchorMode::None;
}

// Drawing.

void AngleMobj::Draw(QPainter& painter, DrawOptions options) const {
  if (pointCount < 2) return;
  const ViewState& view = View();
  const QPen outline = MakePen(pen, ZoomedPenWidth());
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  if (IsFour()) {
    const QPen headPen = pen.style == 0 ? outline : MakeDotPen(pen, ZoomedPenWidth());
    const QColor colour = FromColorRef(pen.colour);
    DrawArrowLine(painter, ToView(view, points[0]), ToView(view, points[1]), ArrowStyle::None, arrow, outline, headPen,
                  colour);
    if (pointCount == 4) {
      DrawArrowLine(painter, ToView(view, points[2]), ToView(view, point4), ArrowStyle::None, arrow, outline, headPen,
                    colour);
      DrawCrossing(painter, outline);
    }
  } else {
    painter.drawLine(ToView(view, points[0]), ToView(view, points[1]));
    if (pointCount >= 3) {
      painter.drawLine(ToView(view, points[1]), ToView(view, points[2]));
      DrawMarker(painter, outline);
    }
  }
  DrawLabel(painter, options);
}

namespace {

/// The marker's radius in view pixels: beyond the pen, and as large on any screen.
double MarkerRadius(const Mobj& object) {
  // With a zoomed pen width of 2, a `handleHalf` of 3 gives 2 + 13 = 15 view pixels and one of 6
  // gives 2 + 26 = 28. The zoom affects the pen's share but not the base.
  const ViewState& view = object.View();
  return ZoomInt(object.pen.width, view.zoom) + kMarkerRadiusBase * view.handleHalf / 3.0;
}

}  // namespace

void AngleMobj::DrawMarker(QPainter& painter, const QPen& pen) const {
  if (!(markerFlags & kAngleMarker)) return;
  const ViewState& view = View();
  const double e = MarkerRadius(*this);
  const QPointF p0 = ToView(view, points[0]), p1 = ToView(view, points[1]), p2 = ToView(view, points[2]);
  // Each arm has to be at least two radii long on the screen, 30 pixels for a radius of 15.
  // Comparing squares avoids the roots.
  if (Squared(p0, p1) < 4 * e * e || Squared(p2, p1) < 4 * e * e) return;
  const auto angle = Angle();
  if (!angle || *angle < kLeastMarkedAngle) return;
  painter.setPen(pen);
  if (IsDisplayedRightAngle(*angle, Display())) {
    // The square's outer corner is the vertex plus both steps along the arms: from (0, 0) with
    // steps to (15, 0) and (0, 15) it is (15, 15). It is rounded to a whole pixel before the two
    // sides are drawn.
    const QPointF q0 = PointAtDistance(p1, p0, e);
    const QPointF q2 = PointAtDistance(p1, p2, e);
    const QPointF corner = q0 + q2 - p1;
    const QPointF whole(std::trunc(corner.x() + 0.5), std::trunc(corner.y() + 0.5));
    painter.drawLine(whole, q0);
    painter.drawLine(whole, q2);
    return;
  }
  DrawArc(painter, p1, e, Direction(points[1], points[2]), Direction(points[1], points[0]));
}

void AngleMobj::DrawCrossing(QPainter& painter, const QPen& pen) const {
  const ViewState& view = View();
  const QPointF p[4] = {ToView(view, points[0]), ToView(view, points[1]), ToView(view, points[2]),
                        ToView(view, point4)};
  const auto found = LineIntersection(p[0], p[1], p[2], p[3]);
  if (!found) return;
  const QPointF x = *found;
  // The corners are put in order first, since the comparison below needs left before right and top
  // before bottom. A crossing outside the shown image gets neither extensions nor a marker.
  const Box image = view.imageRect.Normalised();
  const QRectF shown(ToView(view, QPointF(image.x1, image.y1)), ToView(view, QPointF(image.x2, image.y2)));
  if (x.x() < shown.left() || x.x() > shown.right() || x.y() < shown.top() || x.y() > shown.bottom()) return;

  QPen dotted = pen;
  dotted.setStyle(Qt::DotLine);
  bool extended = false;
  // For each line, -1 means that the crossing lies beyond its first end, 1 beyond its second and 0
  // within it. For a line from (0, 0) to (10, 0) and a crossing at (15, 0) the entry is 1.
  int sides[2] = {0, 0};
  for (int arm = 0; arm < 2; ++arm) {
    const QPointF a = p[2 * arm], b = p[2 * arm + 1];
    if (!OutsideSegment(a, b, x)) continue;
    const QPointF nearer = NearerEnd(a, b, x);
    sides[arm] = nearer == a ? -1 : 1;
    painter.setPen(dotted);
    painter.drawLine(nearer, x);
    extended = true;
  }

  if (!(markerFlags & kAngleMarker)) return;
  const auto angle = Angle();
  if (!angle || *angle < kLeastMarkedAngle) return;
  const double e = MarkerRadius(*this);
  painter.setPen(extended ? dotted : pen);
  if (IsDisplayedRightAngle(*angle, Display())) {
    QPointF towards[2];
    for (int arm = 0; arm < 2; ++arm) {
      const QPointF a = p[2 * arm], b = p[2 * arm + 1];
      const QPointF farther = Squared(x, a) >= Squared(x, b) ? a : b;
      // When the crossing is off the line, both ends lie the same way from it, so the first end
      // gives the right direction in either case. Within the line the longer part is chosen. The
      // farther end also decides whether there is room for the square.
      towards[arm] = sides[arm] != 0 ? a : farther;
      if (Squared(x, farther) < 4 * e * e) return;
    }
    const QPointF q1 = PointAtDistance(x, towards[0], e);
    const QPointF q2 = PointAtDistance(x, towards[1], e);
    const QPointF corner = q1 + q2 - x;
    painter.drawLine(corner, q1);
    painter.drawLine(corner, q2);
    return;
  }
  // The measured angle lies between the two lines' directions, so an arc has to open towards both
  // first ends or both second ends. If one line was extended past its first end and the other past
  // its second, the visible segments enclose pi minus that angle, and no arc is drawn.
  const bool anyFirst = sides[0] == -1 || sides[1] == -1;
  const bool anySecond = sides[0] == 1 || sides[1] == 1;
  if (anyFirst && anySecond) return;
  // The shorter of the two distances on each side limits the arc. If the crossing is within both
  // lines, 40 pixels to the first ends and 25 to the second ones select the first ends. The chosen
  // side then needs two radii of room.
  const double nearFirst = std::sqrt(std::min(Squared(x, p[0]), Squared(x, p[2])));
  const double nearSecond = std::sqrt(std::min(Squared(x, p[1]), Squared(x, p[3])));
  bool toFirst = false;
  if (anySecond) {
    toFirst = true;
  } else if (!anyFirst) {
    // Within both arms: towards the ends that leave the arc more room.
    toFirst = !(nearSecond > nearFirst);
  }
  if ((toFirst ? nearFirst : nearSecond) < 2 * e) return;
  if (toFirst) {
    DrawArc(painter, x, e, Direction(p[3], p[2]), Direction(p[1], p[0]));
  } else {
    DrawArc(painter, x, e, Direction(p[2], p[3]), Direction(p[0], p[1]));
  }
}

// Hit tests and editing.

std::optional<QPointF> AngleMobj::HandlePos(int handle) const {
  // Handles count from 1 while the points count from 0, so handle 4 is `point4`.
  if (handle < 1 || handle > pointCount) return std::nullopt;
  return QPointF(handle <= 3 ? points[handle - 1] : point4);
}

bool AngleMobj::HitTest(QPointF point) const {
  if (!Complete()) return false;
  if (IsFour()) return HitSegment(*this, points[0], points[1], point) || HitSegment(*this, points[2], point4, point);
  return HitSegment(*this, points[0], points[1], point) || HitSegment(*this, points[1], points[2], point);
}

int AngleMobj::HitTestPart(QPointF point) const {
  // The results 0 and 1 are the part numbers that MovePart takes. Where the lines overlap, the
  // first one wins.
  if (!IsFour() || pointCount != 4) return -1;
  if (HitSegment(*this, points[0], points[1], point)) return 0;
  if (HitSegment(*this, points[2], point4, point)) return 1;
  return -1;
}

bool AngleMobj::IsInRect(const Box& rect) const { return PointsInBox(Placed(), rect); }

bool AngleMobj::ClampOffset(QPoint& offset) const { return ClampPointsOffset(offset, Placed(), View().imageRect); }

void AngleMobj::MoveHandle(int handle, QPoint imagePoint, int keyFlags) {
  if (handle < 1) return;
  QPoint& moved = PointAt(std::min(handle, 4) - 1);
  const QPoint at = ClampToBox(imagePoint, View().imageRect);
  if (at == moved) return;
  moved = at;
  Changed(keyFlags);
}

void AngleMobj::TrackPoint(QPoint at, int keyFlags) {
  // The newest point follows the mouse. The third point of a vertex angle snaps relative to the
  // first arm; in the four-point form it begins a line of its own and stays unsnapped. An
  // unchanged position returns early, so no notification is sent.
  QPoint* moved = nullptr;
  if (pointCount == 2) {
    at = LevelOrUpright(at, points[0], keyFlags, KeyOrder::ShiftFirst);
    moved = &points[1];
  } else if (pointCount == 3) {
    if (!IsFour()) at = SnapThirdPoint(at, points[0], points[1], keyFlags, true);
    moved = &points[2];
  } else if (pointCount == 4 && IsFour()) {
    at = LevelOrUpright(at, points[2], keyFlags, KeyOrder::CtrlFirst);
    moved = &point4;
  }
  if (!moved || *moved == at) return;
  *moved = at;
  Changed(keyFlags);
}

bool AngleMobj::AddPoint(QPoint at, int keyFlags) {
  // A press fixes the point being tracked and creates the next one at the same place. The count is
  // therefore complete one press before the end, and the values already follow the mouse during
  // the last drag. The closing press finds nothing to add and returns true.
  if (pointCount == 2) {
    if (!IsFour()) at = SnapThirdPoint(at, points[0], points[1], keyFlags, true);
    points[2] = at;
    pointCount = 3;
  } else if (pointCount == 3 && IsFour()) {
    point4 = LevelOrUpright(at, points[2], keyFlags, KeyOrder::ShiftFirst);
    pointCount = 4;
  } else {
    return true;
  }
  LayerChanged();
  NotifyChanged(false, true);
  return false;
}

void AngleMobj::Move(QPoint offset, int keyFlags) {
  // ClampOffset gets the offset by reference and may alter it, so it has to run before any point
  // is shifted. All placed points then move by the same amount, which leaves the angle as it was.
  if (offset.isNull() || !ClampOffset(offset)) return;
  for (int index = 0; index < std::min(pointCount, 3); ++index) points[index] += offset;
  if (IsFour() && pointCount == 4) point4 += offset;
  Changed(keyFlags);
}

void AngleMobj::MovePart(int part, QPoint offset, int keyFlags) {
  // Shifting one whole line keeps its direction: the angle stays the same while the crossing
  // moves.
  if (!IsFour() || offset.isNull()) return;
  if (part == 0 && pointCount >= 2) {
    points[0] += offset;
    points[1] += offset;
  } else if (part == 1 && pointCount == 4) {
    points[2] += offset;
    point4 += offset;
  } else {
    return;
  }
  Changed(keyFlags);
}

void AngleMobj::MapPoints(const PointMap& map) {
  Mobj::MapPoints(map);
  for (QPoint& point : points) point = map(point);
  if (IsFour() && pointCount == 4) point4 = map(point4);
}

// The record.

void AngleMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  Mobj::WriteRecord(out, offset);
  out.U8(static_cast<uint8_t>(form));
  StorePoints(out, points, offset, false);
  if (IsFour()) {
    StorePoints(out, std::span(&point4, 1), offset, false);
    out.U8(static_cast<uint8_t>(arrow));
  }
  // One flag byte followed by three zero bytes, which ReadRecord takes as a byte and a skip of 3.
  out.Le<int32_t>(markerFlags & 0xff);
}

bool AngleMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  const auto point = [&in] {
    // x is read into a variable first because C++ does not fix the order in which two arguments
    // are evaluated.
    const int32_t x = in.Le<int32_t>();
    return QPoint(x, in.Le<int32_t>());
  };
  const auto readArrow = [&in] { return static_cast<ArrowStyle>(std::min<uint8_t>(in.U8(), 2)); };
  // These fields are missing from some older records, so they are reset before the version decides
  // what is read. A failed read can leave the object partly overwritten.
  point4 = {};
  arrow = ArrowStyle::None;
  markerFlags = 0;
  if (version >= 20) {
    const uint8_t stored = in.U8();
    // Neither form: nothing says how the rest of the record is laid out.
    if (stored > 1) return false;
    form = static_cast<Form>(stored);
    for (QPoint& p : points) p = point();
    if (IsFour()) {
      point4 = point();
      arrow = readArrow();
    }
    markerFlags = in.U8();
    in.Skip(3);
  } else {
    // Older records tell the forms apart by the length of what follows the head.
    const size_t tail = size - in.Position();
    for (QPoint& p : points) p = point();
    // The length was measured before the points were read, as reading moves the position. Three
    // points take 24 bytes, and version 19 adds 4 for the flags, so 24 or 28 means a vertex angle.
    // Any other length is read as four points.
    form = tail == 24u + (version == 19 ? 4 : 0) ? Form::ThreePoint : Form::FourPoint;
    if (IsFour()) {
      point4 = point();
      if (version >= 12) arrow = readArrow();
    }
    if (version >= 19) {
      markerFlags = in.U8();
      in.Skip(3);
    }
  }
  // The count is not stored; a record that was read counts as a complete angle of its form.
  pointCount = IsFour() ? 4 : 3;
  kind = MobjKind::Angle;
  return in.Ok();
}

// One byte for the form, 24 for three points and 4 for the flags make 29; the fourth point adds 8
// and the arrow 1, which makes 38.
uint32_t AngleMobj::RecordSize() const { return Mobj::RecordSize() + (IsFour() ? 38 : 29); }

// The property pane.

void AngleMobj::AddResultItems(ResultItems& items, bool /*useCache*/) const {
  if (items.Wants(ResultItems::kProperties)) {
    AddNameItems(items);
    AddPenItems(items);
    if (IsFour()) items.AddRange(ResultItemId::ThreePointArrow, static_cast<int32_t>(arrow), 0, 2);
    items.AddValue(ResultItemId::AngleMarker, (markerFlags & kAngleMarker) ? 1 : 0);
  }
  if (items.Wants(ResultItems::kValues)) {
    ValueRows(items, *this).Angles();
    if (IsFour() && pointCount == 4) {
      const auto crossing = Crossing();
      // A crossing outside the image keeps its row but shows no value.
      const bool inside = crossing && View().imageRect.Contains(*crossing);
      AddValueRow(items, "ids_intersection",
                  inside ? FormatPointValue(*crossing / UnitScale(), Display().decimals) : QString(),
                  ValueRowId::Point);
    }
  }
  if (items.Wants(ResultItems::kPoints)) {
    const std::vector<QPoint> placed = Placed();
    for (size_t index = 0; index < placed.size(); ++index) {
      items.AddPointRow(Tr("ids_pointname", static_cast<int>(index + 1)), placed[index]);
    }
  }
}

bool AngleMobj::ApplyPointEdit(int index, QPoint point) {
  if (index < 0 || index > 3 || (index == 3 && !IsFour())) return false;
  return SetTypedPoint(*this, PointAt(index), point);
}

bool AngleMobj::ApplyPropertyEdit(const ResultItem& item) {
  switch (item.id) {
    case ResultItemId::ThreePointArrow:
      if (!IsFour()) return false;
      return SetProperty(arrow, static_cast<ArrowStyle>(std::clamp(item.value1, 0, 2)));
    case ResultItemId::AngleMarker:
      // Just the marker's bit is switched; other bits in the flags survive.
      return SetProperty(markerFlags, item.value1 ? (markerFlags | kAngleMarker) : (markerFlags & ~kAngleMarker));
    default: return Mobj::ApplyPropertyEdit(item);
  }
}

}  // namespace skylarq

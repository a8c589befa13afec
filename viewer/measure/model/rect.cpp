// Shapes given by two points, and the three-point lines: their values, label, drawing and record. Editing with the
// mouse is in rect_editing.cpp, the property pane in rect_properties.cpp.

#include "viewer/measure/model/rect.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/rect_parts.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using S = RectSubtype;
using rect_detail::ArrowOf;

// The table is indexed by the number of the RectSubtype, so its rows must keep the order of that
// enum. A null prefix, as in row 1, means that there are no built-in defaults to load.
struct SubtypeRow {
  MeaType type;
  MobjKind kind;  ///< as labels and shapes number it
  const char* prefix;
};

// By subtype number.
constexpr SubtypeRow kSubtypes[] = {
    {MeaType::Rect2, MobjKind::Rect, "RECTANGLE"},      {MeaType::Line, MobjKind::None, nullptr},
    {MeaType::Ellipse2P, MobjKind::Ellipse, "ELLIPSE"}, {MeaType::Line, MobjKind::Line, "LINE"},
    {MeaType::VLine, MobjKind::Line, "LINE"},           {MeaType::HLine, MobjKind::Line, "LINE"},
    {MeaType::Arrow, MobjKind::Arrow, "ARROW"},         {MeaType::Line3P, MobjKind::Line, "LINE3P"},
    {MeaType::VLine3P, MobjKind::Line, "LINE3P"},       {MeaType::HLine3P, MobjKind::Line, "LINE3P"},
};

// Any number outside the table gets row 1, the unused one. Records may hold such numbers, and a
// negative one becomes a huge size_t, so the single comparison catches both ends.
const SubtypeRow& RowOf(RectSubtype subtype) {
  const auto index = static_cast<size_t>(subtype);
  return kSubtypes[index < std::size(kSubtypes) ? index : 1];
}

/// Image pixels between a line and its label.
constexpr int kLabelGap = 4;
/// How far the extension lines of a three-point line reach past the measuring line, in image pixels.
constexpr double kExtension = 7;

}  // namespace

// The terms a and b may be given in either order, since the ratio is squared. A circle has ratio 0
// and gives exactly 2 * pi * a. With a = 3 and b = 1 the ratio is 0.5, t is 0.75 and the result
// about 13.37. The first test avoids 0 / 0 for an ellipse without size.
double EllipsePerimeter(double a, double b) {
  if (a + b == 0) return 0;
  const double ratio = (a - b) / (a + b);
  const double t = 3 * ratio * ratio;
  return std::numbers::pi * (a + b) * (1 + t / (10 + std::sqrt(4 - t)));
}

// Both corners start at the first point, and TrackPoint then drags the second. The arrow's label
// mix is set after the defaults so that it replaces whatever they loaded. A three-point line
// starts with pointCount 2 because P1 and P2 both exist from the start; AddPoint raises it to 3.
RectMobj::RectMobj(RectSubtype subtype, QPoint first) : Mobj(MobjKind::Rect, Box::Of(first, first)), subtype(subtype) {
  if (const char* prefix = RowOf(subtype).prefix) ApplyBuiltInDefaults(*this, prefix);
  if (subtype == S::Arrow) labelMix = LabelBit(LabelValueId::Name);
  if (IsThreePoint()) pointCount = 2;
}

std::optional<RectSubtype> RectMobj::SubtypeOf(MeaType type) {
  switch (type) {
    case MeaType::Line: return S::Line;
    case MeaType::Rect2: return S::Rect2;
    case MeaType::Ellipse2P: return S::Ellipse2P;
    case MeaType::VLine: return S::VLine;
    case MeaType::HLine: return S::HLine;
    case MeaType::Arrow: return S::Arrow;
    case MeaType::Line3P: return S::Line3P;
    case MeaType::VLine3P: return S::VLine3P;
    case MeaType::HLine3P: return S::HLine3P;
    default: return std::nullopt;
  }
}

bool RectMobj::IsLine() const { return subtype == S::Line || subtype == S::VLine || subtype == S::HLine; }
bool RectMobj::IsThreePoint() const { return subtype == S::Line3P || subtype == S::VLine3P || subtype == S::HLine3P; }

MobjKind RectMobj::GetKind() const { return RowOf(subtype).kind; }
MeaType RectMobj::GetMeaType() const { return RowOf(subtype).type; }

void RectMobj::DescribeShape(ShapeDesc& shape) const {
  Mobj::DescribeShape(shape);
  // The unused subtype keeps the description the base class gave it.
  if (subtype == S::Unused) return;
  shape.code = GetKind();
  shape.points = {box.First(), box.Second()};
}

// Intersects the parallel through P3, y = m * x + c, with the perpendicular through each end, y =
// n * x + d. For P1 (0,0), P2 (10,10) and P3 (0,10), m is 1, c is 10 and n is -1, so the feet are
// (-5,5) and (5,15), as far apart as P1 and P2. The result is in image pixels, P1's foot first.
std::pair<QPointF, QPointF> RectMobj::DimensionFeet() const {
  const double x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
  const double x3 = thirdPoint.x(), y3 = thirdPoint.y();
  // Vertical and horizontal lines are answered first because m or -1 / m would divide by zero. If
  // P1 and P2 coincide, this line also takes that case and both feet are the same point.
  if (x1 == x2) return {{x3, y1}, {x3, y2}};
  if (y1 == y2) return {{x1, y3}, {x2, y3}};
  const double m = (y1 - y2) / (x1 - x2);
  const double c = y3 - m * x3;
  const double n = -1 / m;
  const auto foot = [&](double x, double y) {
    const double d = y - n * x;
    const double fx = (c - d) / (n - m);
    return QPointF(fx, n * fx + d);
  };
  return {foot(x1, y1), foot(x2, y2)};
}

// Halves are dropped by the integer division: x from 3 to 8 gives 5. Center() keeps them and would
// give 5.5 at scale 1, so this one suits label placing and not values.
QPoint RectMobj::BoxCentre() const {
  const Box normal = box.Normalised();
  return {(normal.x1 + normal.x2) / 2, (normal.y1 + normal.y2) / 2};
}

// Values.

std::optional<double> RectMobj::Area() const {
  const double s = UnitScale();
  // Each side is divided by the scale, so the area falls with its square: 100 by 50 pixels at
  // scale 10 gives 10 * 5 = 50. For an ellipse w and h are whole axes, hence the division by 4
  // below.
  const double w = box.Width() / s, h = box.Height() / s;
  if (subtype == S::Rect2) return w * h;
  if (subtype == S::Ellipse2P) return std::abs(w * h * std::numbers::pi / 4);
  return std::nullopt;
}

std::optional<double> RectMobj::Length() const {
  const double s = UnitScale();
  const double w = box.Width(), h = box.Height();
  if (subtype == S::Rect2) return 2 * (w + h) / s;
  if (subtype == S::Ellipse2P) {
    // An ellipse squeezed flat is a line traced there and back. The approximation would be
    // slightly off here: for a height of 100 it gives about 199.9 instead of 200.
    if (box.x1 == box.x2) return 2 * h / s;
    if (box.y1 == box.y2) return 2 * w / s;
    return EllipsePerimeter(w / (2 * s), h / (2 * s));
  }
  // A three-point line needs no feet for its length: the measured line is parallel to P1-P2 and
  // just as long, so the value is there before P3 is placed.
  if (IsLine() || IsThreePoint()) return std::hypot(w / s, h / s);
  return std::nullopt;
}

std::optional<double> RectMobj::Angle() const {
  if (!IsLine() && !IsThreePoint()) return std::nullopt;
  return LineInclination(box.First(), box.Second());
}

// The end is the first point and the start the second, for every subtype alike: a three-point line's end is the foot
// of its first point.
std::optional<std::pair<QPointF, QPointF>> RectMobj::EndAndStart() const {
  const double s = UnitScale();
  if (IsThreePoint()) {
    // Until P3 is placed thirdPoint holds no chosen position, so feet worked out from it would
    // mean nothing.
    if (!Complete3()) return std::nullopt;
    const auto [first, second] = DimensionFeet();
    return std::pair{first / s, second / s};
  }
  if (subtype == S::Rect2 || IsLine() || subtype == S::Arrow) {
    return std::pair{QPointF(box.First()) / s, QPointF(box.Second()) / s};
  }
  return std::nullopt;
}

std::optional<QPointF> RectMobj::EndPoint() const {
  const auto points = EndAndStart();
  return points ? std::optional(points->first) : std::nullopt;
}

std::optional<QPointF> RectMobj::StartPoint() const {
  const auto points = EndAndStart();
  return points ? std::optional(points->second) : std::nullopt;
}

std::optional<QPointF> RectMobj::Center() const {
  const double s = UnitScale();
  if (IsThreePoint()) {
    if (!Complete3()) return std::nullopt;
    const auto [first, second] = DimensionFeet();
    return (first + second) / (2 * s);
  }
  return QPointF((box.x1 + box.x2) / (2 * s), (box.y1 + box.y2) / (2 * s));
}

std::optional<std::pair<double, double>> RectMobj::RadiusPair() const {
  if (subtype != S::Ellipse2P) return std::nullopt;
  const double s = UnitScale();
  // Horizontal radius first, then vertical, whichever is the larger.
  return std::pair{box.Width() / (2 * s), box.Height() / (2 * s)};
}

std::optional<double> RectMobj::Width() const {
  if (subtype != S::Rect2) return std::nullopt;
  return box.Width() / UnitScale();
}

std::optional<double> RectMobj::Height() const {
  if (subtype != S::Rect2) return std::nullopt;
  return box.Height() / UnitScale();
}

std::optional<double> RectMobj::Eccentricity() const {
  // A flat ellipse is refused because the ratio below would divide by zero, or be zero and then be
  // no measure of a shape.
  if (subtype != S::Ellipse2P || box.Width() <= 0 || box.Height() <= 0) return std::nullopt;
  double r = std::pow(static_cast<double>(box.Width()) / box.Height(), 2);
  // Turning the ratio over makes the result independent of which axis is longer and keeps the
  // root's argument from going negative. A box of 10 by 6 gives 2.78, turned over 0.36, and so
  // sqrt(0.64) = 0.8.
  if (r > 1) r = 1 / r;
  return std::sqrt(1 - r);
}

std::vector<QPointF> RectMobj::CalibratedPoints() const {
  const double s = UnitScale();
  if (IsThreePoint()) {
    if (!Complete3()) return {};
    const auto [first, second] = DimensionFeet();
    return {first / s, second / s};
  }
  return {QPointF(box.First()) / s, QPointF(box.Second()) / s};
}

// The record.

void RectMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  // The fields follow the base record in the order ReadRecord takes them, and RecordSize must
  // count the same bytes. The offset is taken from the third point as well, so that it stays in
  // place relative to the rest of the shape. The point count is not written.
  Mobj::WriteRecord(out, offset);
  out.Le<int32_t>(static_cast<int32_t>(subtype));
  out.Le<int32_t>(static_cast<int32_t>(startArrow)).Le<int32_t>(static_cast<int32_t>(endArrow));
  if (IsThreePoint()) out.Le<int32_t>(thirdPoint.x() - offset.x()).Le<int32_t>(thirdPoint.y() - offset.y());
  out.Le<int32_t>(options);
}

bool RectMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  // A subtype this program does not know is kept as stored, without values, as the unused one is: refusing it would
  // refuse the whole block, and with it every other measurement of the picture.
  subtype = static_cast<RectSubtype>(in.Le<int32_t>());
  // The layout depends on the version: up to 3 there are 8 more bytes before the arrows, from 4 to
  // 14 there are 16 after them, and options exist from 16 on. Version 15 has neither the extra
  // bytes nor the options.
  if (version <= 3) in.Skip(8);
  // Both arrow numbers are read whatever the subtype, since the writer stores both and the reader
  // must stay in step. Which of them count is decided below.
  const int32_t start = in.Le<int32_t>();
  const int32_t end = in.Le<int32_t>();
  startArrow = endArrow = ArrowStyle::None;
  if (IsLine()) {
    startArrow = ArrowOf(start, 5);
    endArrow = ArrowOf(end, 5);
  } else if (IsThreePoint()) {
    // One stored number serves both ends of a three-point line; the second is read and dropped.
    startArrow = endArrow = ArrowOf(start, 2);
  } else if (subtype == S::Arrow) {
    endArrow = ArrowOf(end, 2);
  }
  if (version >= 4 && version <= 14) in.Skip(16);
  pointCount = 0;
  if (IsThreePoint()) {
    // x is read in a statement of its own because C++ does not fix the order in which the
    // arguments of a call are evaluated; two reads inside QPoint(...) could swap x and y.
    const int32_t x = in.Le<int32_t>();
    thirdPoint = QPoint(x, in.Le<int32_t>());
    // A stored three-point line is taken as complete. Other subtypes are left with 0, also when
    // this object held a three-point line before.
    pointCount = 3;
  }
  options = version >= 16 ? in.Le<int32_t>() : 0;
  return in.Ok();
}

// Subtype, two arrows and options are four 32-bit numbers, 16 bytes; the third point adds 8.
// Change this together with WriteRecord.
uint32_t RectMobj::RecordSize() const { return Mobj::RecordSize() + (IsThreePoint() ? 24 : 16); }

// The label.

LabelAnchorMode RectMobj::LabelAnchor(QPointF& anchor) const {
  const Zoom zoom = View().zoom;
  const auto place = [&](QPoint at, int gap, LabelAnchorMode mode) {
    // The label offset and the gap are added in image pixels before zooming, so both grow with the
    // picture: a gap of 4 at double zoom is 8 on the screen.
    anchor = ZoomPoint(QPointF(at + labelOffset + QPoint(gap, 0)), zoom);
    return mode;
  };
  const Box normal = box.Normalised();
  switch (subtype) {
    case S::Line:
    case S::VLine:
    case S::Arrow:
      if (labelPos == 1) return place(box.First(), 0, LabelAnchorMode::BottomLeft);
      return place(BoxCentre(), kLabelGap, LabelAnchorMode::LeftCentre);
    case S::HLine: return place(labelPos == 1 ? box.First() : BoxCentre(), 0, LabelAnchorMode::BottomLeft);
    case S::Ellipse2P: return place({normal.x1, BoxCentre().y()}, 0, LabelAnchorMode::BottomLeft);
    case S::Rect2:
    case S::Unused: return place({normal.x1, normal.y1}, 0, LabelAnchorMode::BottomLeft);
    // Three-point lines arrive here, and so do subtype numbers the program does not know. The
    // latter have a pointCount of 0 after reading and so get no label place.
    default:
      if (pointCount < 2) return LabelAnchorMode::None;
      // While P3 is still to be placed the label sits at the middle of P1-P2; after that it moves
      // to the middle of the measured line.
      if (pointCount == 2) return place(BoxCentre(), kLabelGap, LabelAnchorMode::LeftCentre);
      const auto [first, second] = DimensionFeet();
      return place(((first + second) / 2).toPoint(), kLabelGap, LabelAnchorMode::LeftCentre);
  }
}

QString RectMobj::BuildLabelText() const {
  QString text;
  const MeasureDisplay& display = Display();
  const bool calibrated = IsCalibrated();
  const bool several = LabelHasValues(labelMix, luaKeys);
  // Adds a line only if its bit is chosen and there is a value, so a value that cannot be worked
  // out leaves no bare unit behind.
  const auto line = [&](LabelValueId id, const QString& value, const char* key, const QString& suffix = {}) {
    if ((labelMix & LabelBit(id)) && !value.isEmpty()) AppendLabelLine(text, value + suffix, key, several);
  };
  const QString unit = UnitSuffix(display, calibrated);
  const QString squareUnit = UnitSuffix(display, calibrated, true);
  if (subtype == S::Rect2 || subtype == S::Ellipse2P) {
    line(LabelValueId::Area, FormatArea(*this), "ids_sheet4", squareUnit);
    line(LabelValueId::Perimeter, FormatPerimeter(*this), "ids_perimeter", unit);
    // One bit stands for two lines, so width and height are appended directly instead of through
    // the helper.
    if (subtype == S::Rect2 && (labelMix & LabelBit(LabelValueId::WidthHeight))) {
      AppendLabelLine(text, FormatWidth(*this) + unit, "ids_width", several);
      AppendLabelLine(text, FormatHeight(*this) + unit, "ids_height", several);
    }
    if (subtype == S::Ellipse2P) {
      line(LabelValueId::Axes, FormatDiameter(*this), "ids_labelaxis", unit);
      line(LabelValueId::Eccentricity, FormatEccentricity(*this), "ids_ecce");
    }
    line(LabelValueId::MeanIntensity, FormatMeanIntensity(*this), "ids_meanintensity");
  } else if (IsLine() || IsThreePoint()) {
    line(LabelValueId::Length, FormatPerimeter(*this), "ids_sheet5", unit);
  }
  return text + Mobj::BuildLabelText();
}

std::optional<Region> RectMobj::StatisticsRegion() const {
  if (subtype != S::Rect2 && subtype != S::Ellipse2P) return std::nullopt;
  const Box normal = box.Normalised();
  // A box without width or height encloses no pixels, so there is nothing to take statistics from.
  // This also keeps zero radii out of the ellipse below.
  if (normal.x1 == normal.x2 || normal.y1 == normal.y2) return std::nullopt;
  Region region{.left = normal.x1, .top = normal.y1, .right = normal.x2, .bottom = normal.y2};
  if (subtype == S::Ellipse2P) {
    // Divided by 2.0 to keep half pixels: x from 10 to 15 gives a centre of 12.5 and a radius of
    // 2.5.
    region.shape = InscribedEllipse{.cx = (normal.x1 + normal.x2) / 2.0,
                                    .cy = (normal.y1 + normal.y2) / 2.0,
                                    .rx = (normal.x2 - normal.x1) / 2.0,
                                    .ry = (normal.y2 - normal.y1) / 2.0};
  }
  return region;
}

// Drawing.

void RectMobj::Draw(QPainter& painter, DrawOptions options) const {
  const ViewState& view = View();
  const double width = ZoomedPenWidth();
  const QPen outline = MakePen(pen, width);
  const QPen headPen = pen.style == 0 ? outline : MakeDotPen(pen, width);
  const QColor colour = FromColorRef(pen.colour);
  const QPointF p1 = ToView(view, box.First());
  const QPointF p2 = ToView(view, box.Second());
  switch (subtype) {
    case S::Rect2:
    case S::Ellipse2P: {
      const QRectF rect = QRectF(p1, p2).normalized();
      painter.setPen(outline);
      painter.setBrush(brushOn ? QBrush(FromColorRef(brush.colour)) : QBrush(Qt::NoBrush));
      if (subtype == S::Rect2)
        painter.drawRect(rect);
      else
        painter.drawEllipse(rect);
      // The parameter named options hides the member, so the shape's own bits need this->. The
      // same holds for the line options below.
      if (this->options & kRectCross) {
        const QPointF centre = rect.center();
        painter.drawLine(QPointF(p1.x(), centre.y()), QPointF(p2.x(), centre.y()));
        painter.drawLine(QPointF(centre.x(), p1.y()), QPointF(centre.x(), p2.y()));
      }
      break;
    }
    case S::Line:
    case S::VLine:
    case S::HLine: {
      DrawArrowLine(painter, p1, p2, startArrow, endArrow, outline, headPen, colour);
      if (this->options & kRectMidpoint) {
        const QPointF middle = ToView(view, QPointF(WholeShare(box.First() + box.Second(), 2)));
        DrawPointMarkers(painter, std::span(&middle, 1), view.handleHalf, colour);
      }
      if ((this->options & kRectAuxiliaryLines) && IsBeingEdited()) {
        painter.setPen(QPen(colour, 1, Qt::DotLine));
        DrawEndPerpendiculars(painter);
      }
      break;
    }
    case S::Arrow:
      // An arrow's endArrow counts one lower than the style drawn: number 1 is drawn as style 2.
      // Its start never gets a head.
      DrawArrowLine(painter, p1, p2, ArrowStyle::None, static_cast<ArrowStyle>(static_cast<int>(endArrow) + 1), outline,
                    headPen, colour);
      break;
    case S::Line3P:
    case S::VLine3P:
    case S::HLine3P: DrawThreePoint(painter, outline, headPen); break;
    case S::Unused: break;
  }
  // The label comes last, so it lies over the shape. It is also reached for subtypes that draw
  // nothing themselves.
  DrawLabel(painter, options);
}

// The auxiliary lines of a line being edited and the guides of a three-point line being drawn: the perpendiculars to
// P1-P2 through each end, across the picture and no further, in the painter's pen.
void RectMobj::DrawEndPerpendiculars(QPainter& painter) const {
  const ViewState& view = View();
  const Box image = view.imageRect.Normalised();
  const auto line = [&](QPointF a, QPointF b) { painter.drawLine(ToView(view, a), ToView(view, b)); };
  // The coordinates are tested besides the subtype because free and three-point lines can be
  // upright or level too. If both ends coincide, this branch draws the same level line twice.
  if (subtype == S::VLine || box.x1 == box.x2) {
    for (const int y : {box.y1, box.y2}) line(QPointF(image.x1, y), QPointF(image.x2, y));
  } else if (subtype == S::HLine || box.y1 == box.y2) {
    for (const int x : {box.x1, box.x2}) line(QPointF(x, image.y1), QPointF(x, image.y2));
  } else {
    const QRectF edges(QPointF(image.x1, image.y1), QPointF(image.x2, image.y2));
    for (const int end : {0, 1}) {
      // A perpendicular that LineThroughRect cannot supply is left out.
      if (const auto across = LineThroughRect(edges, box.First(), box.Second(), end)) line(across->p1(), across->p2());
    }
  }
}

std::vector<std::pair<QPointF, QPointF>> RectMobj::ThreePointSegments() const {
  const QPointF p1 = box.First(), p2 = box.Second(), p3 = thirdPoint;
  if (box.x1 == box.x2) {
    // The extension lines run 7 pixels past P3, on the side away from the points. For P1 (10,0),
    // P2 (10,50) and P3 (30,20), reach is 37 and the measured line goes from (30,0) to (30,50).
    const double reach = p1.x() < p3.x() ? p3.x() + kExtension : p3.x() - kExtension;
    return {{p1, {reach, p1.y()}}, {p2, {reach, p2.y()}}, {{p3.x(), p1.y()}, {p3.x(), p2.y()}}};
  }
  if (box.y1 == box.y2) {
    const double reach = p1.y() < p3.y() ? p3.y() + kExtension : p3.y() - kExtension;
    return {{p1, {p1.x(), reach}}, {p2, {p2.x(), reach}}, {{p1.x(), p3.y()}, {p2.x(), p3.y()}}};
  }
  const auto [f1, f2] = DimensionFeet();
  const double d = PointDistance(f1, p1);
  // With P3 on the line through P1 and P2 there is no direction to extend in, and d would divide
  // by almost zero. One segment is returned; it is still the last, which is where DrawThreePoint
  // looks for the measured line.
  if (d < kFloatEpsilon) return {{p1, p2}};
  // P2 lies as far from its foot as P1 from its own, so the one distance d serves both.
  return {{p1, f1 + kExtension * (f1 - p1) / d}, {p2, f2 + kExtension * (f2 - p2) / d}, {f1, f2}};
}

void RectMobj::DrawThreePoint(QPainter& painter, const QPen& outline, const QPen& headPen) const {
  const ViewState& view = View();
  const QColor colour = FromColorRef(pen.colour);
  if (pointCount == 2) {
    painter.setPen(outline);
    DrawEndPerpendiculars(painter);
    DrawArrowLine(painter, ToView(view, box.First()), ToView(view, box.Second()), startArrow, endArrow, outline,
                  headPen, colour);
    return;
  }
  if (pointCount != 3) return;
  const auto segments = ThreePointSegments();
  painter.setPen(outline);
  // Draws all but the last segment, which gets the arrow heads below. When there is a single
  // segment the loop does nothing.
  for (size_t index = 0; index + 1 < segments.size(); ++index) {
    painter.drawLine(ToView(view, segments[index].first), ToView(view, segments[index].second));
  }
  const auto& measured = segments.back();
  DrawArrowLine(painter, ToView(view, measured.first).toPoint(), ToView(view, measured.second).toPoint(), startArrow,
                endArrow, outline, headPen, colour);
}

}  // namespace skylarq

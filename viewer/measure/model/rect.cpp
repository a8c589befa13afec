#include "viewer/measure/model/rect.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using S = RectSubtype;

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

const SubtypeRow& RowOf(RectSubtype subtype) {
  const auto index = static_cast<size_t>(subtype);
  return kSubtypes[index < std::size(kSubtypes) ? index : 1];
}

/// Image pixels between a line and its label.
constexpr int kLabelGap = 4;
/// How far the extension lines of a three-point line reach past the measuring line, in image pixels.
constexpr double kExtension = 7;

// Every handle stops at the edge of the image, as the corners of other objects do.
QPoint ClampToImage(const Mobj& object, QPoint point) {
  const Box image = object.View().imageRect.Normalised();
  return {std::clamp(point.x(), image.x1, image.x2), std::clamp(point.y(), image.y1, image.y2)};
}

ArrowStyle ArrowOf(int32_t value, int32_t maximum) { return static_cast<ArrowStyle>(std::clamp(value, 0, maximum)); }

}  // namespace

double EllipsePerimeter(double a, double b) {
  if (a + b == 0) return 0;
  const double ratio = (a - b) / (a + b);
  const double t = 3 * ratio * ratio;
  return std::numbers::pi * (a + b) * (1 + t / (10 + std::sqrt(4 - t)));
}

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
  if (subtype == S::Unused) return;
  shape.code = GetKind();
  shape.points = {box.First(), box.Second()};
}

std::pair<QPointF, QPointF> RectMobj::DimensionFeet() const {
  const double x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
  const double x3 = thirdPoint.x(), y3 = thirdPoint.y();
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

QPoint RectMobj::BoxCentre() const {
  const Box normal = box.Normalised();
  return {(normal.x1 + normal.x2) / 2, (normal.y1 + normal.y2) / 2};
}

// Values.

std::optional<double> RectMobj::Area() const {
  const double s = UnitScale();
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
    if (box.x1 == box.x2) return 2 * h / s;
    if (box.y1 == box.y2) return 2 * w / s;
    return EllipsePerimeter(w / (2 * s), h / (2 * s));
  }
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
  if (subtype != S::Ellipse2P || box.Width() <= 0 || box.Height() <= 0) return std::nullopt;
  double r = std::pow(static_cast<double>(box.Width()) / box.Height(), 2);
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

// Handles and editing.

int RectMobj::HandleCount() const {
  if (IsLine() || subtype == S::Arrow) return 2;
  if (IsThreePoint()) return pointCount;
  return 8;
}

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

void RectMobj::MoveHandle(int handle, QPoint imagePoint, int keyFlags) {
  const bool ctrl = (keyFlags & kKeyCtrl) != 0;
  if ((subtype == S::VLine || subtype == S::HLine) && (handle == 1 || handle == 2)) {
    const bool horizontal = subtype == S::HLine;
    int32_t& mx = handle == 1 ? box.x1 : box.x2;
    int32_t& my = handle == 1 ? box.y1 : box.y2;
    int32_t& ox = handle == 1 ? box.x2 : box.x1;
    int32_t& oy = handle == 1 ? box.y2 : box.y1;
    const QPoint at = ClampToImage(*this, imagePoint);
    mx = at.x();
    my = at.y();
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
    const QPoint at = ClampToImage(*this, imagePoint);
    if (at == thirdPoint) return;
    thirdPoint = at;
    LayerChanged();
    NotifyChanged(KeepsValues(keyFlags), true);
    return;
  }
  if (handle == 2 && (subtype == S::Line || subtype == S::Arrow || IsThreePoint())) handle = 5;
  Mobj::MoveHandle(handle, imagePoint, keyFlags);
}

void RectMobj::TrackPoint(QPoint imagePoint, int keyFlags) {
  if (Complete3()) {
    if (thirdPoint == imagePoint) return;
    thirdPoint = imagePoint;
  } else {
    if (!(keyFlags & kKeyPolygonPoint) && box.Second() == imagePoint) return;
    box.x2 = imagePoint.x();
    box.y2 = imagePoint.y();
    if (subtype == S::HLine || subtype == S::HLine3P || (keyFlags & kKeyCtrl)) {
      box.y2 = box.y1;
    } else if (subtype == S::VLine || subtype == S::VLine3P || (keyFlags & kKeyShift)) {
      box.x2 = box.x1;
    }
  }
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

bool RectMobj::AddPoint(QPoint imagePoint, int /*keyFlags*/) {
  if (!IsThreePoint() || pointCount != 2) return false;
  thirdPoint = imagePoint;
  pointCount = 3;
  return true;
}

bool RectMobj::ClampOffset(QPoint& offset) const {
  const Box image = View().imageRect.Normalised();
  if (Complete3()) {
    if (!image.Contains(thirdPoint)) return true;
    offset.setX(std::clamp(offset.x(), image.x1 - thirdPoint.x(), image.x2 - thirdPoint.x()));
    offset.setY(std::clamp(offset.y(), image.y1 - thirdPoint.y(), image.y2 - thirdPoint.y()));
    if (offset.isNull()) return false;
  }
  return ClampOffsetInRect(offset, box, image);
}

void RectMobj::Move(QPoint offset, int keyFlags) {
  if (offset.isNull() || !ClampOffset(offset)) return;
  box = {box.x1 + offset.x(), box.y1 + offset.y(), box.x2 + offset.x(), box.y2 + offset.y()};
  if (Complete3()) thirdPoint += offset;
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

void RectMobj::Offset(int dx, int dy) {
  Mobj::Offset(dx, dy);
  if (IsThreePoint()) thirdPoint -= QPoint(dx, dy);
}

bool RectMobj::IsInRect(const Box& rect) const {
  if (!Mobj::IsInRect(rect)) return false;
  return !Complete3() || rect.Contains(thirdPoint);
}

// The record.

void RectMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  Mobj::WriteRecord(out, offset);
  out.Le<int32_t>(static_cast<int32_t>(subtype));
  out.Le<int32_t>(static_cast<int32_t>(startArrow)).Le<int32_t>(static_cast<int32_t>(endArrow));
  if (IsThreePoint()) out.Le<int32_t>(thirdPoint.x() - offset.x()).Le<int32_t>(thirdPoint.y() - offset.y());
  out.Le<int32_t>(options);
}

bool RectMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  const int32_t stored = in.Le<int32_t>();
  if (stored < 0 || stored > static_cast<int32_t>(S::HLine3P)) return false;
  subtype = static_cast<RectSubtype>(stored);
  if (version <= 3) in.Skip(8);
  const int32_t start = in.Le<int32_t>();
  const int32_t end = in.Le<int32_t>();
  startArrow = endArrow = ArrowStyle::None;
  if (IsLine()) {
    startArrow = ArrowOf(start, 5);
    endArrow = ArrowOf(end, 5);
  } else if (IsThreePoint()) {
    startArrow = endArrow = ArrowOf(start, 2);
  } else if (subtype == S::Arrow) {
    endArrow = ArrowOf(end, 2);
  }
  if (version >= 4 && version <= 14) in.Skip(16);
  pointCount = 0;
  if (IsThreePoint()) {
    const int32_t x = in.Le<int32_t>();
    thirdPoint = QPoint(x, in.Le<int32_t>());
    pointCount = 3;
  }
  options = version >= 16 ? in.Le<int32_t>() : 0;
  return in.Ok();
}

uint32_t RectMobj::RecordSize() const { return Mobj::RecordSize() + (IsThreePoint() ? 24 : 16); }

// The label.

LabelAnchorMode RectMobj::LabelAnchor(QPointF& anchor) const {
  const Zoom zoom = View().zoom;
  const auto place = [&](QPoint at, int gap, LabelAnchorMode mode) {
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
    default:
      if (pointCount < 2) return LabelAnchorMode::None;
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
  const auto line = [&](LabelValueId id, const QString& value, const char* key, const QString& suffix = {}) {
    if ((labelMix & LabelBit(id)) && !value.isEmpty()) AppendLabelLine(text, value + suffix, key, several);
  };
  const QString unit = UnitSuffix(display, calibrated);
  const QString squareUnit = UnitSuffix(display, calibrated, true);
  if (subtype == S::Rect2 || subtype == S::Ellipse2P) {
    line(LabelValueId::Area, FormatArea(*this), "ids_sheet4", squareUnit);
    line(LabelValueId::Perimeter, FormatPerimeter(*this), "ids_perimeter", unit);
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
  if (normal.x1 == normal.x2 || normal.y1 == normal.y2) return std::nullopt;
  Region region{.left = normal.x1, .top = normal.y1, .right = normal.x2, .bottom = normal.y2};
  if (subtype == S::Ellipse2P) {
    region.shape = InscribedEllipse{.cx = (normal.x1 + normal.x2) / 2.0,
                                    .cy = (normal.y1 + normal.y2) / 2.0,
                                    .rx = (normal.x2 - normal.x1) / 2.0,
                                    .ry = (normal.y2 - normal.y1) / 2.0};
  }
  return region;
}

// The property pane.

void RectMobj::AddResultItems(ResultItems& items, bool useCache) const {
  if (items.Wants(ResultItems::kProperties)) {
    if (subtype == S::Arrow) {
      items.AddText(ResultItemId::Name, name);
    } else {
      AddNameItems(items);
    }
    if (subtype == S::Rect2 || subtype == S::Ellipse2P) {
      AddPenItems(items);
      items.AddValue(ResultItemId::FillOn, brushOn ? 1 : 0);
      items.AddValue(ResultItemId::FillColour, static_cast<int32_t>(brush.colour));
      items.AddValue(ResultItemId::Cross, (options & kRectCross) ? 1 : 0);
    } else if (IsLine()) {
      items.AddValue(ResultItemId::LabelPosition, labelPos);
      AddPenItems(items);
      items.AddRange(ResultItemId::StartArrow, static_cast<int32_t>(startArrow), 0, 5);
      items.AddRange(ResultItemId::EndArrow, static_cast<int32_t>(endArrow), 0, 5);
      items.AddValue(ResultItemId::Midpoint, (options & kRectMidpoint) ? 1 : 0);
      items.AddValue(ResultItemId::AuxiliaryLines, (options & kRectAuxiliaryLines) ? 1 : 0);
    } else if (subtype == S::Arrow) {
      items.AddRange(ResultItemId::PenWidth, pen.width, 0, kMaxPenWidth);
      items.AddValue(ResultItemId::PenColour, static_cast<int32_t>(pen.colour));
      items.AddRange(ResultItemId::ArrowHead, static_cast<int32_t>(endArrow), 0, 1);
    } else if (IsThreePoint()) {
      AddPenItems(items);
      items.AddRange(ResultItemId::ThreePointArrow, static_cast<int32_t>(startArrow), 0, 2);
    }
  }
  if (items.Wants(ResultItems::kValues)) {
    const auto row = [&](const char* key, const QString& value, int id) {
      items.AddNameValue(Tr(key), value.isEmpty() ? Tr("ids_na") : value, id);
    };
    if (subtype == S::Rect2) {
      ValueRows(items, *this).BoxSize();
      row("ids_perimeter", FormatPerimeter(*this), 0);
      row("ids_sheet4", FormatArea(*this), 1);
    } else if (subtype == S::Ellipse2P) {
      row("ids_sheet2", FormatCenter(*this), 6);
      row("ids_axes", FormatDiameter(*this), 11);
      row("ids_perimeter", FormatPerimeter(*this), 0);
      row("ids_sheet4", FormatArea(*this), 1);
      row("ids_ecce", FormatEccentricity(*this), 9);
    } else if (IsLine() || IsThreePoint()) {
      // The first point is the end value, which the lists head "ids_sheet7"; so does the pane.
      row("ids_sheet7", FormatEndPoint(*this), 13);
      row("ids_sheet8", FormatStartPoint(*this), 13);
      row("ids_sheet5", FormatPerimeter(*this), 0);
      ValueRows rows(items, *this);
      rows.Slope(box.First() - box.Second());
      rows.Angles();
    }
    AddStatisticsRow(items, useCache);
  }
  Mobj::AddResultItems(items, useCache);
  if (items.Wants(ResultItems::kPoints)) {
    if (IsThreePoint()) {
      items.AddPointRow(Tr("ids_pointname", 1), box.First());
      items.AddPointRow(Tr("ids_pointname", 2), box.Second());
      if (pointCount == 3) items.AddPointRow(Tr("ids_pointname", 3), thirdPoint);
    } else {
      items.AddPointRow(Tr("ids_sheet7"), box.First());
      items.AddPointRow(Tr("ids_sheet8"), box.Second());
    }
  }
}

bool RectMobj::ApplyPointEdit(int index, QPoint point) {
  if (index == 2) {
    if (!IsThreePoint() || point == thirdPoint) return false;
    thirdPoint = point;
    LayerChanged();
    NotifyChanged(false, true);
    return true;
  }
  if ((subtype == S::VLine || subtype == S::HLine) && (index == 0 || index == 1)) {
    // The line keeps its direction: only the coordinate along it is taken.
    QPoint moved = index == 0 ? box.First() : box.Second();
    if (subtype == S::VLine)
      moved.setY(point.y());
    else
      moved.setX(point.x());
    if (index == 0) {
      box.x1 = moved.x();
      box.y1 = moved.y();
    } else {
      box.x2 = moved.x();
      box.y2 = moved.y();
    }
    LayerChanged();
    NotifyChanged(false, true);
    return true;
  }
  return Mobj::ApplyPointEdit(index, point);
}

bool RectMobj::ApplyPropertyEdit(const ResultItem& item) {
  const auto set = [this](auto& field, auto value) { return SetProperty(field, value); };
  const auto flag = [&](int32_t bit) { return set(options, item.value1 ? (options | bit) : (options & ~bit)); };
  switch (item.id) {
    case ResultItemId::Cross:
      if (subtype == S::Rect2 || subtype == S::Ellipse2P) return flag(kRectCross);
      break;
    case ResultItemId::Midpoint:
      if (IsLine()) return flag(kRectMidpoint);
      break;
    case ResultItemId::AuxiliaryLines:
      if (IsLine()) return flag(kRectAuxiliaryLines);
      break;
    case ResultItemId::StartArrow:
      if (IsLine()) return set(startArrow, ArrowOf(item.value1, 5));
      break;
    case ResultItemId::EndArrow:
      if (IsLine()) return set(endArrow, ArrowOf(item.value1, 5));
      break;
    case ResultItemId::ArrowHead:
      if (subtype == S::Arrow) return set(endArrow, ArrowOf(item.value1, 2));
      break;
    case ResultItemId::ThreePointArrow:
      if (IsThreePoint()) {
        const ArrowStyle style = ArrowOf(item.value1, 2);
        if (startArrow == style && endArrow == style) return true;
        startArrow = endArrow = style;
        LayerChanged();
        NotifyPanes(LayerCode::PropertyChanged);
        return true;
      }
      break;
    default: break;
  }
  return Mobj::ApplyPropertyEdit(item);
}

// Drawing and hit tests.

void RectMobj::Draw(QPainter& painter, DrawOptions options) const {
  const ViewState& view = View();
  const double width = ZoomedPenWidth();
  const QPen outline = MakePen(pen, width);
  const QPen headPen = pen.style == 0 ? outline : MakeDotPen(pen, width);
  const QColor colour = ColourOf(pen.colour);
  const QPointF p1 = ToView(view, box.First());
  const QPointF p2 = ToView(view, box.Second());
  switch (subtype) {
    case S::Rect2:
    case S::Ellipse2P: {
      const QRectF rect = QRectF(p1, p2).normalized();
      painter.setPen(outline);
      painter.setBrush(brushOn ? QBrush(ColourOf(brush.colour)) : QBrush(Qt::NoBrush));
      if (subtype == S::Rect2)
        painter.drawRect(rect);
      else
        painter.drawEllipse(rect);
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
      if ((this->options & kRectAuxiliaryLines) && IsBeingEdited()) DrawAuxiliaryLines(painter);
      break;
    }
    case S::Arrow:
      DrawArrowLine(painter, p1, p2, ArrowStyle::None, static_cast<ArrowStyle>(static_cast<int>(endArrow) + 1), outline,
                    headPen, colour);
      break;
    case S::Line3P:
    case S::VLine3P:
    case S::HLine3P: DrawThreePoint(painter, outline, headPen); break;
    case S::Unused: break;
  }
  DrawLabel(painter, options);
}

void RectMobj::DrawAuxiliaryLines(QPainter& painter) const {
  const ViewState& view = View();
  const Box image = view.imageRect.Normalised();
  painter.setPen(QPen(ColourOf(pen.colour), 1, Qt::DotLine));
  const auto line = [&](QPointF a, QPointF b) { painter.drawLine(ToView(view, a), ToView(view, b)); };
  if (subtype == S::VLine || box.x1 == box.x2) {
    for (const int y : {box.y1, box.y2}) line(QPointF(image.x1, y), QPointF(image.x2, y));
  } else if (subtype == S::HLine || box.y1 == box.y2) {
    for (const int x : {box.x1, box.x2}) line(QPointF(x, image.y1), QPointF(x, image.y2));
  } else {
    // Perpendiculars through each end, from one edge of the image to the other.
    const double slope = -static_cast<double>(box.x2 - box.x1) / (box.y2 - box.y1);
    for (const QPoint end : {box.First(), box.Second()}) {
      line(QPointF(image.x1, end.y() + slope * (image.x1 - end.x())),
           QPointF(image.x2, end.y() + slope * (image.x2 - end.x())));
    }
  }
}

std::vector<std::pair<QPointF, QPointF>> RectMobj::ThreePointSegments() const {
  const QPointF p1 = box.First(), p2 = box.Second(), p3 = thirdPoint;
  if (box.x1 == box.x2) {
    const double reach = p1.x() < p3.x() ? p3.x() + kExtension : p3.x() - kExtension;
    return {{p1, {reach, p1.y()}}, {p2, {reach, p2.y()}}, {{p3.x(), p1.y()}, {p3.x(), p2.y()}}};
  }
  if (box.y1 == box.y2) {
    const double reach = p1.y() < p3.y() ? p3.y() + kExtension : p3.y() - kExtension;
    return {{p1, {p1.x(), reach}}, {p2, {p2.x(), reach}}, {{p1.x(), p3.y()}, {p2.x(), p3.y()}}};
  }
  const auto [f1, f2] = DimensionFeet();
  const double d = PointDistance(f1, p1);
  if (d < 1.1920928955078125e-7) return {{p1, p2}};
  return {{p1, f1 + kExtension * (f1 - p1) / d}, {p2, f2 + kExtension * (f2 - p2) / d}, {f1, f2}};
}

void RectMobj::DrawThreePoint(QPainter& painter, const QPen& outline, const QPen& headPen) const {
  const ViewState& view = View();
  const QColor colour = ColourOf(pen.colour);
  if (pointCount == 2) {
    painter.setPen(outline);
    const Box image = view.imageRect.Normalised();
    const auto line = [&](QPointF a, QPointF b) { painter.drawLine(ToView(view, a), ToView(view, b)); };
    if (box.x1 == box.x2) {
      for (const int y : {box.y1, box.y2}) line(QPointF(image.x1, y), QPointF(image.x2, y));
    } else if (box.y1 == box.y2) {
      for (const int x : {box.x1, box.x2}) line(QPointF(x, image.y1), QPointF(x, image.y2));
    } else {
      const double t = static_cast<double>(box.x2 - box.x1) / (box.y1 - box.y2);
      for (const QPoint end : {box.First(), box.Second()}) {
        line(QPointF(0, end.y() - t * end.x()), QPointF(image.x2, t * image.x2 + (end.y() - t * end.x())));
      }
    }
    DrawArrowLine(painter, ToView(view, box.First()), ToView(view, box.Second()), startArrow, endArrow, outline,
                  headPen, colour);
    return;
  }
  if (pointCount != 3) return;
  const auto segments = ThreePointSegments();
  painter.setPen(outline);
  for (size_t index = 0; index + 1 < segments.size(); ++index) {
    painter.drawLine(ToView(view, segments[index].first), ToView(view, segments[index].second));
  }
  const auto& measured = segments.back();
  DrawArrowLine(painter, ToView(view, measured.first).toPoint(), ToView(view, measured.second).toPoint(), startArrow,
                endArrow, outline, headPen, colour);
}

bool RectMobj::HitTest(QPointF point) const {
  const ViewState& view = View();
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
      const bool inner = point.x() >= normal.x1 + t && point.x() <= normal.x2 - t && point.y() >= normal.y1 + t &&
                         point.y() <= normal.y2 - t;
      return outer && !inner;
    }
    case S::Ellipse2P: {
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
      return std::any_of(segments.begin(), segments.end(),
                         [&](const auto& segment) { return HitSegmentD(*this, segment.first, segment.second, point); });
    }
    case S::Unused: return false;
  }
  return false;
}

}  // namespace skylarq

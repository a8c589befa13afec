/*
 * Implements a point marker whose position is a box with both corners on the same pixel, while
 * `len` gives the cross its extent. Drawing, hit testing and selection widen that box by `len` on
 * each side. A move or a typed edit replaces the whole box, then marks the layer and notifies, in
 * that order, and does neither when the position stays the same. Position values are divided by
 * the unit scale, while the record and the point rows keep image pixels.
 */
#include "viewer/measure/model/point.h"

#include <QPainter>
#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

/// The range of a point's marker size, the half length of its cross in pixels.
constexpr int32_t kSmallestMarker = 2;
// Both limits serve twice: as the range offered with the marker size row and as the clamp when an
// edited size comes back.
constexpr int32_t kLargestMarker = 16;

}  // namespace

// The pen's width and style are set after the defaults and so replace whatever those put there.
// `len` still holds its initial 8 when it is passed in.
PointMobj::PointMobj(QPoint at) : Mobj(MobjKind::Point, Box::Of(at, at)) {
  ApplyBuiltInDefaults(*this, "POINT");
  pen.width = 0;
  pen.style = 0;
  len = BuiltInDefault("POINT", DefaultProperty::PointSize, len);
}

// The corners are widened in image pixels and then mapped, so the cross grows with the zoom. For a
// point at (10,10) with `len` 8 they are (2,2) and (18,18), and the arms cross halfway.
void PointMobj::Draw(QPainter& painter, DrawOptions options) const {
  const ViewState& view = View();
  const QPointF topLeft = ToView(view, QPointF(box.x1 - len, box.y1 - len));
  const QPointF bottomRight = ToView(view, QPointF(box.x2 + len, box.y2 + len));
  const double midX = (topLeft.x() + bottomRight.x()) / 2;
  const double midY = (topLeft.y() + bottomRight.y()) / 2;
  painter.setPen(MakePen(pen, ZoomedPenWidth()));
  painter.drawLine(QPointF(midX, topLeft.y()), QPointF(midX, bottomRight.y()));
  painter.drawLine(QPointF(topLeft.x(), midY), QPointF(bottomRight.x(), midY));
  DrawLabel(painter, options);
}

// Handles count from 1 and a point has one, covering the whole marker: at (50,40) with `len` 8 it
// is 16 by 16 from (42,32). Other numbers give an empty rectangle.
QRectF PointMobj::HandleRect(int handle) const {
  if (handle != 1) return {};
  return QRectF(box.x1 - len, box.y1 - len, 2 * len, 2 * len);
}

// Hits the full square around the cross, edges included, not just its arms.
bool PointMobj::HitTest(QPointF imagePoint) const {
  const Box normal = box.Normalised();
  return imagePoint.x() >= normal.x1 - len && imagePoint.x() <= normal.x2 + len && imagePoint.y() >= normal.y1 - len &&
         imagePoint.y() <= normal.y2 + len;
}

// The whole marker must fit: with `len` 8 a point at (5,5) is not inside (0,0)-(100,100), because
// 5 - 8 is below 0.
bool PointMobj::IsInRect(const Box& rect) const {
  const Box outer = rect.Normalised();
  const Box normal = box.Normalised();
  return normal.x1 - len >= outer.x1 && normal.x2 + len <= outer.x2 && normal.y1 - len >= outer.y1 &&
         normal.y2 + len <= outer.y2;
}

void PointMobj::MoveHandle(int, QPoint imagePoint, int keyFlags) {
  // Normalised because std::clamp requires its lower bound not to exceed the upper one.
  const Box image = View().imageRect.Normalised();
  const QPoint at(std::clamp(imagePoint.x(), image.x1, image.x2), std::clamp(imagePoint.y(), image.y1, image.y2));
  if (at == box.First()) return;
  box = Box::Of(at, at);
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

// `len` follows the base record; ReadRecord takes it in the same place and RecordSize counts its
// four bytes.
void PointMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  Mobj::WriteRecord(out, offset);
  out.Le<int32_t>(len);
}

bool PointMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  len = in.Le<int32_t>();
  return in.Ok();
}

void PointMobj::DescribeShape(ShapeDesc& shape) const {
  Mobj::DescribeShape(shape);
  shape.code = MobjKind::Point;
  shape.points = {box.First()};
}

// Raised by `len` so that the bottom left of the label starts at the height of the upper arm's
// tip.
LabelAnchorMode PointMobj::LabelAnchor(QPointF& anchor) const {
  anchor = ZoomPoint(QPointF(box.x1 + labelOffset.x(), box.y1 + labelOffset.y() - len), View().zoom);
  return LabelAnchorMode::BottomLeft;
}

QString PointMobj::BuildLabelText() const {
  QString text;
  if (labelMix & LabelBit(LabelValueId::Coordinates)) {
    const QString centre = FormatCenter(*this);
    if (!centre.isEmpty()) {
      // The coordinates explain themselves: they take no caption even among other values.
      AppendLabelLine(text, centre + UnitSuffix(Display(), IsCalibrated()), nullptr, false);
    }
  }
  return text + Mobj::BuildLabelText();
}

// Dereferences without a test, which holds as long as Center returns a value for every point, as
// it does here.
std::vector<QPointF> PointMobj::CalibratedPoints() const { return {*Center()}; }

std::optional<QPointF> PointMobj::Center() const {
  const double scale = UnitScale();
  return QPointF(box.x1 / scale, box.y1 / scale);
}

void PointMobj::AddResultItems(ResultItems& items, bool useCache) const {
  if (items.Wants(ResultItems::kProperties)) {
    AddNameItems(items);
    items.AddRange(ResultItemId::MarkerSize, len, kSmallestMarker, kLargestMarker);
    items.AddValue(ResultItemId::PenColour, static_cast<int32_t>(pen.colour));
  }
  if (items.Wants(ResultItems::kValues)) {
    // Without calibration the position is shown as whole image pixels, for example (12, 30).
    const QString position = IsCalibrated() ? FormatCenter(*this) : QString::asprintf("(%d, %d)", box.x1, box.y1);
    items.AddNameValue(Tr("ids_position"), position, ValueRowId::Position);
  }
  if (items.Wants(ResultItems::kPoints)) items.AddPointRow({}, box.First());
  Mobj::AddResultItems(items, useCache);
}

bool PointMobj::ApplyPointEdit(int, QPoint point) {
  if (point == box.First()) return false;
  box = Box::Of(point, point);
  LayerChanged();
  NotifyChanged(false, true);
  return true;
}

// A size of 40 is stored as 16. Items other than the marker size go to the base class.
bool PointMobj::ApplyPropertyEdit(const ResultItem& item) {
  if (item.id != ResultItemId::MarkerSize) return Mobj::ApplyPropertyEdit(item);
  const int32_t size = std::clamp(item.value1, kSmallestMarker, kLargestMarker);
  return SetProperty(len, size);
}

}  // namespace skylarq

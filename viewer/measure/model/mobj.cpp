#include "viewer/measure/model/mobj.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/calibration/units.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/script_columns.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

constexpr size_t kNameUnits = 64;
constexpr size_t kMaxKeys = 255;
constexpr size_t kMaxKeyBytes = 255;

// An object on its own is not bounded by any image.
constexpr int32_t kUnbounded = 1 << 29;
const ViewState kLoneView{.imageRect = {-kUnbounded, -kUnbounded, kUnbounded, kUnbounded}};
const MeasureDisplay kLoneDisplay{};

}  // namespace

Box Box::Normalised() const { return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}; }

bool Box::Contains(QPoint point) const { return Contains(QPointF(point)); }

bool Box::Contains(QPointF point) const {
  const Box box = Normalised();
  return point.x() >= box.x1 && point.x() <= box.x2 && point.y() >= box.y1 && point.y() <= box.y2;
}

Mobj::Mobj(MobjKind kind, Box box) : kind(kind), box(box) {}

const ViewState& Mobj::View() const { return Host() ? Host()->View() : kLoneView; }
const MeasureDisplay& Mobj::Display() const { return Host() ? Host()->Display() : kLoneDisplay; }

void Mobj::DrawHandles(QPainter& painter) const {
  const ViewState& view = View();
  const double half = view.handleHalf;
  std::vector<QPointF> drawn;
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // Inverted, so that handles stay visible on any image.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(QPen(Qt::white, 1));
  for (int handle = 1; handle <= HandleCount(); ++handle) {
    const auto position = HandlePos(handle);
    if (!position) continue;
    const QPointF at = ZoomPoint(*position, view.zoom) + QPointF(view.scroll);
    const QPointF whole(std::trunc(at.x()), std::trunc(at.y()));
    if (std::find(drawn.begin(), drawn.end(), whole) != drawn.end()) continue;
    drawn.push_back(whole);
    painter.drawRect(QRectF(whole.x() - half, whole.y() - half, 2 * half + 1, 2 * half + 1));
  }
  painter.restore();
}

std::optional<QPointF> Mobj::HandlePos(int handle) const {
  const double mx = box.x1 + (box.x2 - box.x1) / 2.0;
  const double my = box.y1 + (box.y2 - box.y1) / 2.0;
  switch (handle) {
    case 1: return QPointF(box.x1, box.y1);
    case 2: return QPointF(mx, box.y1);
    case 3: return QPointF(box.x2, box.y1);
    case 4: return QPointF(box.x2, my);
    case 5: return QPointF(box.x2, box.y2);
    case 6: return QPointF(mx, box.y2);
    case 7: return QPointF(box.x1, box.y2);
    case 8: return QPointF(box.x1, my);
    default: return std::nullopt;
  }
}

QRectF Mobj::HandleRect(int handle) const {
  const auto position = HandlePos(handle);
  if (!position) return {};
  const double half = View().handleHalf / View().zoom.Factor();
  return QRectF(position->x() - half, position->y() - half, 2 * half, 2 * half);
}

int Mobj::HitTestHandle(QPointF imagePoint) const {
  for (int handle = 1; handle <= HandleCount(); ++handle) {
    const QRectF rect = HandleRect(handle);
    if (imagePoint.x() >= rect.left() && imagePoint.x() <= rect.right() && imagePoint.y() >= rect.top() &&
        imagePoint.y() <= rect.bottom()) {
      return handle;
    }
  }
  return 0;
}

Qt::CursorShape Mobj::HandleCursor(int handle) const {
  switch (handle) {
    case 1:
    case 5: return Qt::SizeFDiagCursor;
    case 2:
    case 6: return Qt::SizeVerCursor;
    case 3:
    case 7: return Qt::SizeBDiagCursor;
    default: return Qt::SizeHorCursor;
  }
}

void Mobj::MoveHandle(int handle, QPoint imagePoint, int keyFlags) {
  const Box image = View().imageRect.Normalised();
  const int x = std::clamp(imagePoint.x(), image.x1, image.x2);
  const int y = std::clamp(imagePoint.y(), image.y1, image.y2);
  const Box before = box;
  switch (handle) {
    case 2: box.y1 = y; break;
    case 3:
      box.x2 = x;
      box.y1 = y;
      break;
    case 4: box.x2 = x; break;
    case 5:
      box.x2 = x;
      box.y2 = y;
      break;
    case 6: box.y2 = y; break;
    case 7:
      box.x1 = x;
      box.y2 = y;
      break;
    case 8: box.x1 = x; break;
    default:
      box.x1 = x;
      box.y1 = y;
      break;
  }
  if (box != before) LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

bool Mobj::HitTest(QPointF imagePoint) const { return HitBox(*this, box, imagePoint); }

bool Mobj::IsInRect(const Box& rect) const {
  const Box outer = rect.Normalised();
  const Box inner = box.Normalised();
  return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

bool Mobj::HitTestLabel(QPoint viewPoint, int* part) const {
  if (labelRect_.isEmpty() || !labelRect_.contains(viewPoint)) return false;
  if (part) *part = 0;
  return true;
}

bool Mobj::ClampOffset(QPoint& offset) const { return ClampOffsetInRect(offset, box, View().imageRect); }

void Mobj::Move(QPoint offset, int keyFlags) {
  if (offset.isNull() || !ClampOffset(offset)) return;
  box = {box.x1 + offset.x(), box.y1 + offset.y(), box.x2 + offset.x(), box.y2 + offset.y()};
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

namespace {

/// The image pixels a label may move by along one axis so that it stays within [low, high] of the view: a label
/// offset is kept in image pixels, so the limit is converted before the drag is clamped, and a label never ends
/// beyond the edge by a part of a pixel.
int ClampLabelStep(int viewStep, int start, int end, int low, int high, Zoom zoom) {
  const double factor = zoom.Factor();
  const int lowest = std::min(low, start) - start;
  const int highest = std::max(high, end) - end;
  const int wanted = static_cast<int>(std::lround(viewStep / factor));
  const int least = static_cast<int>(std::ceil(lowest / factor));
  const int most = static_cast<int>(std::floor(highest / factor));
  return least > most ? 0 : std::clamp(wanted, least, most);
}

}  // namespace

QPoint Mobj::LabelStepInImage(QPoint viewOffset, const QRect& rect) const {
  const ViewState& view = View();
  const Box image = view.imageRect.Normalised();
  const QPoint topLeft = QPoint(ZoomInt(image.x1, view.zoom), ZoomInt(image.y1, view.zoom)) + view.scroll;
  const QPoint bottomRight = QPoint(ZoomInt(image.x2, view.zoom), ZoomInt(image.y2, view.zoom)) + view.scroll;
  return {ClampLabelStep(viewOffset.x(), rect.left(), rect.right() + 1, topLeft.x(), bottomRight.x(), view.zoom),
          ClampLabelStep(viewOffset.y(), rect.top(), rect.bottom() + 1, topLeft.y(), bottomRight.y(), view.zoom)};
}

QPoint Mobj::MoveLabel(QPoint viewOffset, int label) {
  if (label != 0 || labelRect_.isEmpty()) return {};
  const ViewState& view = View();
  const QPoint step = LabelStepInImage(viewOffset, labelRect_);
  if (step.isNull()) return {};
  labelOffset += step;
  labelRect_.translate(static_cast<int>(std::lround(ZoomF(step.x(), view.zoom))),
                       static_cast<int>(std::lround(ZoomF(step.y(), view.zoom))));
  LayerChanged();
  return step;
}

void Mobj::Offset(int dx, int dy) {
  MapPoints([shift = QPoint(dx, dy)](QPoint point) { return point - shift; });
}

void Mobj::MapPoints(const PointMap& map) {
  // The points move, and with them the values: lists that compare revisions show the object again.
  Touch();
  box = Box::Of(map(box.First()), map(box.Second()));
  ClearStatistics();
  ClearScriptResults();
}

// The record head.

void Mobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  out.Le<uint32_t>(RecordSize()).Le<int32_t>(static_cast<int32_t>(kind));
  out.Le<int32_t>(box.x1 - offset.x()).Le<int32_t>(box.y1 - offset.y());
  out.Le<int32_t>(box.x2 - offset.x()).Le<int32_t>(box.y2 - offset.y());
  out.Le<int32_t>(penOn ? 1 : 0);
  out.Le<uint32_t>(pen.style).Le<int32_t>(pen.width).Le<int32_t>(pen.widthY).Le<uint32_t>(pen.colour);
  out.Le<int32_t>(brushOn ? 1 : 0).Le<uint32_t>(brush.style).Le<uint32_t>(brush.colour).Le<uint32_t>(brush.hatch);
  out.U8(0);
  out.Le<int32_t>(labelOffset.x()).Le<int32_t>(labelOffset.y());
  out.Utf16Text(name.left(kNameUnits - 1).toStdU16String(), kNameUnits);
  out.U8(labelPos).Le<uint64_t>(labelMix);
  const size_t keys = std::min(luaKeys.size(), kMaxKeys);
  out.U8(static_cast<uint8_t>(keys));
  for (size_t index = 0; index < keys; ++index) {
    const std::string key = luaKeys[index].substr(0, kMaxKeyBytes);
    out.U8(static_cast<uint8_t>(key.size())).Append(orvex::AsBytes(key));
  }
  out.Le<uint32_t>(labelColour);
}

bool Mobj::ReadRecord(orvex::ByteReader& in, uint32_t /*size*/, int version) {
  ResetValues();
  // Older records keep no label colour: their labels take the user's, as a new object does.
  if (version < 21) labelColour = Display().labelColour;
  box = {in.Le<int32_t>(), in.Le<int32_t>(), in.Le<int32_t>(), in.Le<int32_t>()};
  penOn = in.Le<int32_t>() != 0;
  pen.style = in.Le<uint32_t>();
  pen.width = in.Le<int32_t>();
  pen.widthY = in.Le<int32_t>();
  pen.colour = in.Le<uint32_t>();
  // A style that indexes no stroke would read past the table of styles.
  pen.style = std::min<uint32_t>(pen.style, kPenStyleCount - 1);
  brushOn = in.Le<int32_t>() != 0;
  brush = {in.Le<uint32_t>(), in.Le<uint32_t>(), in.Le<uint32_t>()};
  if (version >= 4) {
    const uint8_t oldLabel = in.U8();
    if (version < 15) labelMix = uint64_t{1} << (oldLabel & 63);
    const int32_t labelX = in.Le<int32_t>();
    labelOffset = QPoint(labelX, in.Le<int32_t>());
    // The field is read to its end, so a name that lacks its NUL ends there.
    name = QString::fromStdU16String(in.Utf16Text(kNameUnits)).left(kNameUnits - 1);
  }
  if (version >= 11) labelPos = in.U8();
  if (version >= 15) labelMix = in.Le<uint64_t>();
  if (version >= 20) {
    const uint8_t count = in.U8();
    for (uint8_t index = 0; index < count && in.Ok(); ++index) {
      std::string key(orvex::AsText(in.Take(in.U8())));
      if (!key.empty()) luaKeys.push_back(std::move(key));
    }
    // Keys of scripts that are gone are dropped; without the definitions at hand they are kept, so that saving the
    // picture again does not lose what its labels showed.
    if (const Definitions* definitions = Display().definitions.get()) {
      std::erase_if(luaKeys, [definitions](const std::string& key) { return !definitions->FindScript(key); });
    }
  }
  if (version >= 21) labelColour = in.Le<uint32_t>();
  finished = true;
  return in.Ok();
}

uint32_t Mobj::RecordSize() const {
  uint32_t size = kRecordHeadSize;
  const size_t keys = std::min(luaKeys.size(), kMaxKeys);
  for (size_t index = 0; index < keys; ++index) size += 1 + std::min(luaKeys[index].size(), kMaxKeyBytes);
  return size;
}

void Mobj::DescribeShape(ShapeDesc& shape) const { shape.name = DisplayName().left(63); }

std::vector<QPoint> Mobj::DefiningPoints() const {
  ShapeDesc shape;
  DescribeShape(shape);
  return shape.points;
}

void Mobj::ResetValues() {
  luaKeys.clear();
  ClearStatistics();
  ClearScriptResults();
}

std::optional<RegionStats> Mobj::RegionStatistics(bool useCache) const {
  // Only what was computed is kept: an object is finished, and given a picture, without being told of it.
  const SharedImage& image = View().image;
  if (!finished || !image) return std::nullopt;
  if (useCache && statsCache_) return *statsCache_;
  std::optional<RegionStats> stats;
  if (const std::optional<Region> region = StatisticsRegion()) stats = ComputeRegionStats(*image, *region);
  statsCache_ = stats;
  return stats;
}

// Values.

namespace {

template <typename Getter>
std::optional<double> MeanOf(uint32_t count, Getter value) {
  if (count == 0) return std::nullopt;
  double sum = 0;
  for (uint32_t index = 0; index < count; ++index) {
    const auto v = value(index);
    if (!v) return std::nullopt;
    sum += *v;
  }
  return sum / count;
}

template <typename Getter>
std::optional<double> StdDevOf(uint32_t count, Getter value) {
  if (count < 2) return std::nullopt;
  const auto mean = MeanOf(count, value);
  if (!mean) return std::nullopt;
  double sum = 0;
  for (uint32_t index = 0; index < count; ++index) sum += (*value(index) - *mean) * (*value(index) - *mean);
  return std::sqrt(sum / (count - 1));
}

}  // namespace

std::optional<double> Mobj::SegmentMean() const {
  return MeanOf(SegmentCount(), [this](uint32_t index) { return SegmentValue(index); });
}
std::optional<double> Mobj::SegmentMean2() const {
  return MeanOf(SegmentCount2(), [this](uint32_t index) { return SegmentValue2(index); });
}
std::optional<double> Mobj::SegmentStdDev() const {
  return StdDevOf(SegmentCount(), [this](uint32_t index) { return SegmentValue(index); });
}
std::optional<double> Mobj::SegmentStdDev2() const {
  return StdDevOf(SegmentCount2(), [this](uint32_t index) { return SegmentValue2(index); });
}

namespace {

/// Pixels per current unit, 0 when the image is not calibrated.
double PixelsPerUnit(const Mobj& object) {
  const UnitTable& units = DisplayUnits(object.Display());
  const double resolution = object.View().resolution;
  if (resolution <= std::numeric_limits<double>::epsilon()) return 0;
  return units.PixelsPerUnit(resolution);
}

}  // namespace

double Mobj::UnitScale() const {
  const double scale = PixelsPerUnit(*this);
  return scale > 0 ? scale : 1;
}

bool Mobj::IsCalibrated() const { return PixelsPerUnit(*this) > 0; }

QString Mobj::DisplayName() const {
  if (!name.isEmpty()) return name;
  if (!Display().autoName) return {};
  const int slot = NamePrefixSlot(GetMeaType());
  if (slot == 0) return {};
  const QString prefix = NamePrefix(slot);
  if (prefix.isEmpty()) return {};
  const int number = Host() ? Host()->NameNumber(*this) : 1;
  return QString::asprintf("%s%d", qUtf8Printable(prefix), number);
}

void Mobj::AddResultItems(ResultItems& items, bool useCache) const { AddScriptValueRows(*this, items, useCache); }

void Mobj::AddNameItems(ResultItems& items) const {
  items.AddText(ResultItemId::Name, name);
  items.properties.push_back({.id = ResultItemId::LabelOptions,
                              .keys = luaKeys,
                              .value1 = static_cast<int32_t>(GetMeaType()),
                              .value2 = static_cast<int32_t>(GetKind()),
                              .value3 = static_cast<int64_t>(labelMix)});
  items.AddPair(ResultItemId::LabelColour, static_cast<int32_t>(labelColour),
                static_cast<int32_t>(Display().labelColour));
}

void Mobj::AddPenItems(ResultItems& items) const {
  items.AddRange(ResultItemId::PenWidth, pen.width, 0, kMaxPenWidth);
  items.AddValue(ResultItemId::PenColour, static_cast<int32_t>(pen.colour));
  items.AddRange(ResultItemId::PenStyle, static_cast<int32_t>(pen.style), 0, kPenStyleCount - 1);
}

void Mobj::AddStatisticsRow(ResultItems& items, bool useCache) const {
  if (!View().image) return;
  if (const std::optional<RegionStats> stats = RegionStatistics(useCache)) items.statistics.push_back(*stats);
}

bool Mobj::ApplyPointEdit(int index, QPoint point) {
  const Box before = box;
  if (index == 0) {
    box.x1 = point.x();
    box.y1 = point.y();
  } else if (index == 1) {
    box.x2 = point.x();
    box.y2 = point.y();
  }
  if (box == before) return false;
  LayerChanged();
  NotifyChanged(false, true);
  return true;
}

bool Mobj::ApplyPropertyEdit(const ResultItem& item) {
  const auto set = [this](auto& field, auto value) { return SetProperty(field, value); };
  switch (item.id) {
    case ResultItemId::PenWidth: return set(pen.width, std::clamp(item.value1, 0, kMaxPenWidth));
    case ResultItemId::PenColour: return set(pen.colour, static_cast<uint32_t>(item.value1));
    case ResultItemId::PenStyle:
      return set(pen.style, static_cast<uint32_t>(std::clamp<int32_t>(item.value1, 0, kPenStyleCount - 1)));
    case ResultItemId::FillOn: return set(brushOn, item.value1 != 0);
    case ResultItemId::FillColour: return set(brush.colour, static_cast<uint32_t>(item.value1));
    case ResultItemId::LabelColour: return set(labelColour, static_cast<uint32_t>(item.value1));
    case ResultItemId::LabelPosition: return set(labelPos, static_cast<uint8_t>(item.value1));
    case ResultItemId::Name: return set(name, item.text.left(kNameUnits - 1));
    case ResultItemId::LabelOptions: return ApplyLabelOptions(item);
    default: return false;
  }
}

bool Mobj::ApplyLabelOptions(const ResultItem& item) {
  // The values ticked and the script columns ticked are one choice: either changing is a change of the label.
  const uint64_t mix = static_cast<uint64_t>(item.value3) & OfferedLabelBits(GetKind());
  if (mix == labelMix && item.keys == luaKeys) return true;
  labelMix = mix;
  luaKeys = item.keys;
  LayerChanged();
  NotifyPanes(LayerCode::PropertyChanged);
  return true;
}

// Change notification.

void Mobj::Touch() const {
  // One counter for all objects, so that an undone state and a later one never share a revision.
  static std::atomic<uint64_t> revisions{0};
  revision_ = ++revisions;
}

void Mobj::LayerChanged() const {
  Touch();
  if (Host()) Host()->Repaint(*this);
}

void Mobj::NotifyChanged(bool valuesKept, bool notify) {
  Touch();
  // Kept values are the lengths and areas: the pixels under a moved object are others, and a script may read the
  // points themselves.
  ClearStatistics();
  ClearScriptResults();
  if (!valuesKept && Host()) Host()->ValuesChanged(*this);
  if (notify && Host()) Host()->Notify(*this, LayerCode::ObjectChanged, valuesKept);
}

void Mobj::NotifyPanes(LayerCode code) const {
  Touch();
  if (Host()) Host()->Notify(*this, code, false);
}

float Mobj::ZoomedPenWidth() const {
  if (pen.width <= 0) return 1.0f;
  return std::max(1.0f, static_cast<float>(pen.width * View().zoom.Factor()));
}

}  // namespace skylarq

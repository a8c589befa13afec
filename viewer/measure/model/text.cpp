/*
 * Implements the text annotation: its drawing, its sizing, its binary record and its rows in the
 * result panes. The box corners come from the base class, and the font, colours, alignment and
 * text sit on top of them. `WriteRecord`, `ReadRecord` and `RecordSize` describe one byte layout
 * and must change together, as must the inset shared by `Draw` and `FittingSize`. Changes to the
 * text go through `SetText`, which keeps it within the length a record can hold.
 */
#include "viewer/measure/model/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewer/base/qt_bytes.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/builtin_defaults.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/value_rows.h"

namespace skylarq {

namespace {

// The stored count includes the closing zero, so 8191 units of text make a count of 8192.
constexpr uint32_t kMaxStoredUnits = kMaxTextLength + 1;

}  // namespace

TextMobj::TextMobj(QPoint first) : Mobj(MobjKind::Text, Box::Of(first, first)) {
  ApplyBuiltInDefaults(*this, "TEXT");
  labelMix = 0;
  penOn = BuiltInDefault("TEXT", DefaultProperty::Frame, 0) != 0;
  colour = static_cast<uint32_t>(BuiltInDefault("TEXT", DefaultProperty::TextColour, 0));
  alignment = BuiltInDefault("TEXT", DefaultProperty::TextAlignment, 0);
}

// Compares after cutting, so a longer text with the same first 8191 units counts as unchanged. It
// marks the layer as changed but leaves telling the panes to the caller, as `ApplyPropertyEdit`
// does.
bool TextMobj::SetText(const QString& text) {
  const QString kept = text.left(kMaxTextLength);
  if (kept == text_) return false;
  text_ = kept;
  LayerChanged();
  return true;
}

// Measures in view pixels and divides back to image pixels, rounding up so that the text is not
// cut. At zoom 2 with a pen 3 wide the inset is 6, the margin 2 * (6 + 1) = 14, which adds 7 image
// pixels to the text's own extent. A zoom of 0 or less is treated as 1.
QSize TextMobj::FittingSize(double zoom) const {
  const double z = zoom > 0 ? zoom : 1;
  const QRectF extent = QFontMetricsF(logFont.ToFont(z)).boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, text_);
  // The inset of Draw on both sides, and a view pixel more each way for the rounding of the font at this zoom.
  const double margin = 2 * (std::max(2.0, pen.width * z) + 1);
  return {static_cast<int>(std::ceil((extent.width() + margin) / z)),
          static_cast<int>(std::ceil((extent.height() + margin) / z))};
}

void TextMobj::ResetValues() {
  Mobj::ResetValues();
  text_.clear();
}

void TextMobj::DescribeShape(ShapeDesc& shape) const {
  Mobj::DescribeShape(shape);
  shape.code = MobjKind::Text;
  shape.points = {box.First(), box.Second()};
}

void TextMobj::Draw(QPainter& painter, DrawOptions /*options*/) const {
  const ViewState& view = View();
  // Dragging can put the second corner above or left of the first, so the rectangle is built from
  // the normalised box.
  const Box normal = box.Normalised();
  QRectF rect(ToView(view, normal.First()), ToView(view, normal.Second()));
  painter.save();
  if (brushOn) painter.fillRect(rect, FromColorRef(brush.colour));
  if (penOn) {
    QPen outline = MakePen(pen, ZoomedPenWidth());
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
  }
  const double inset = std::max(2.0, pen.width * view.zoom.Factor());
  rect.adjust(inset, inset, -inset, -inset);
  static constexpr Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  // `ReadRecord` takes the alignment as stored, so a value outside 0 to 2 is drawn as left here
  // instead of indexing past the table.
  const Qt::Alignment horizontal = kAlignments[alignment >= 0 && alignment <= 2 ? alignment : 0];
  painter.setFont(logFont.ToFont(view.zoom.Factor()));
  painter.setPen(FromColorRef(colour));
  painter.drawText(rect, static_cast<int>(horizontal | Qt::AlignTop), text_);
  painter.restore();
}

// Only the second corner follows the pointer; a move that stays on the same image pixel triggers
// no redraw or notification.
void TextMobj::TrackPoint(QPoint imagePoint, int keyFlags) {
  if (imagePoint == box.Second()) return;
  box.x2 = imagePoint.x();
  box.y2 = imagePoint.y();
  LayerChanged();
  NotifyChanged(KeepsValues(keyFlags), true);
}

void TextMobj::WriteRecord(orvex::ByteWriter& out, QPoint offset) const {
  Mobj::WriteRecord(out, offset);
  WriteLogFont(out, logFont);
  out.Le<uint32_t>(colour).Le<int32_t>(alignment);
  const std::u16string units = text_.left(kMaxTextLength).toStdU16String();
  // The count covers the closing zero: "AB" is stored as 3 followed by three 16-bit units, and an
  // empty text as 1 followed by a lone zero.
  out.Le<uint32_t>(static_cast<uint32_t>(units.size() + 1));
  for (const char16_t unit : units) out.Le<uint16_t>(unit);
  out.Le<uint16_t>(0);
}

bool TextMobj::ReadRecord(orvex::ByteReader& in, uint32_t size, int version) {
  if (!Mobj::ReadRecord(in, size, version)) return false;
  text_.clear();
  logFont = version >= 3 ? ReadLogFont(in) : ReadNarrowLogFont(in);
  colour = in.Le<uint32_t>();
  alignment = in.Le<int32_t>();
  const uint32_t count = in.Le<uint32_t>();
  // Checked before any text is taken, so a damaged count cannot ask for a huge block; 0 is refused
  // because even an empty text counts its zero.
  if (!in.Ok() || count == 0 || count > kMaxStoredUnits) return false;
  if (version >= 3) {
    const orvex::ByteSpan bytes = in.Take(size_t{count} * 2);
    std::u16string units;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
      const char16_t unit = orvex::LoadLe<char16_t>(&bytes[at]);
      if (unit == 0) break;
      units += unit;
    }
    text_ = QString::fromStdU16String(units);
  } else {
    // Before version 3 the count is in bytes of narrow text, which is decoded up to the first
    // zero, or to the end when there is none.
    const orvex::ByteSpan bytes = in.Take(count);
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    text_ = DecodeNarrowText(bytes.first(static_cast<size_t>(end - bytes.begin())));
  }
  return in.Ok();
}

// For "AB" this is the base size, the font, 12 bytes of numbers, 2 for the closing zero and 4 for
// the text.
uint32_t TextMobj::RecordSize() const {
  // The font, the colour, the alignment, the count of units and the closing zero, then the units of the text.
  constexpr auto kFixedBytes = static_cast<uint32_t>(kLogFontSize + 3 * sizeof(uint32_t) + sizeof(char16_t));
  return Mobj::RecordSize() + kFixedBytes +
         2 * static_cast<uint32_t>(std::min<qsizetype>(text_.size(), kMaxTextLength));
}

std::optional<QPointF> TextMobj::Center() const {
  const double s = UnitScale();
  return QPointF((box.x1 + box.x2) / (2 * s), (box.y1 + box.y2) / (2 * s));
}

void TextMobj::AddResultItems(ResultItems& items, bool /*useCache*/) const {
  if (items.Wants(ResultItems::kProperties)) {
    items.AddValue(ResultItemId::OutlineOn, penOn ? 1 : 0);
    AddPenItems(items);
    items.AddValue(ResultItemId::FillOn, brushOn ? 1 : 0);
    items.AddValue(ResultItemId::FillColour, static_cast<int32_t>(brush.colour));
    // The font travels as the same bytes the record uses, which `ApplyPropertyEdit` parses back.
    orvex::ByteWriter font;
    WriteLogFont(font, logFont);
    items.properties.push_back({.id = ResultItemId::Font, .font = ToByteArray(font.View())});
    items.AddValue(ResultItemId::TextColour, static_cast<int32_t>(colour));
    items.AddRange(ResultItemId::TextAlignment, alignment, 0, 2);
    items.AddText(ResultItemId::Text, text_.trimmed());
  }
  if (items.Wants(ResultItems::kValues)) ValueRows(items, *this).BoxSize();
  if (items.Wants(ResultItems::kPoints)) {
    items.AddPointRow(Tr("ids_sheet7"), box.First());
    items.AddPointRow(Tr("ids_sheet8"), box.Second());
  }
}

// A text box has just its two corners to edit, so other indexes are refused before the base class
// sees them.
bool TextMobj::ApplyPointEdit(int index, QPoint point) {
  if (index != 0 && index != 1) return false;
  return Mobj::ApplyPointEdit(index, point);
}

bool TextMobj::ApplyPropertyEdit(const ResultItem& item) {
  const auto set = [this](auto& field, auto value) { return SetProperty(field, value); };
  switch (item.id) {
    case ResultItemId::Font: {
      orvex::ByteReader in({reinterpret_cast<const uint8_t*>(item.font.data()), static_cast<size_t>(item.font.size())});
      const LogFont font = ReadLogFont(in);
      return in.Ok() ? set(logFont, font) : false;
    }
    case ResultItemId::TextColour: return set(colour, static_cast<uint32_t>(item.value1));
    case ResultItemId::TextAlignment: return set(alignment, std::clamp(item.value1, 0, 2));
    case ResultItemId::OutlineOn: return set(penOn, item.value1 != 0);
    case ResultItemId::Text:
      // An unchanged text still returns true, but the panes are not notified.
      if (!SetText(item.text)) return true;
      NotifyPanes(LayerCode::PropertyChanged);
      return true;
    default: return Mobj::ApplyPropertyEdit(item);
  }
}

}  // namespace skylarq

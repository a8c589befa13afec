#include "viewer/measure/model/labels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <bit>
#include <cmath>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/script_columns.h"

namespace skylarq {

namespace {

constexpr uint64_t kNameBit = LabelBit(LabelValueId::Name);
constexpr double kUnbounded = 1e6;

}  // namespace

bool LabelHasValues(uint64_t labelMix, const std::vector<std::string>& keys) {
  if (labelMix & LabelBit(LabelValueId::WidthHeight)) return true;
  uint64_t counted = labelMix & 0xfffffeULL;  // bits 1..23
  counted &= ~(kNameBit | LabelBit(LabelValueId::SegmentLengths) | LabelBit(LabelValueId::SegmentDistances));
  return std::popcount(counted) + keys.size() > 1;
}

const char* LabelValueKey(LabelValueId id) {
  static constexpr const char* kKeys[] = {
      "ids_none",   "ids_coordinates",   "ids_sheet5",      "ids_perimeter",   "ids_sheet9",           "ids_labelaxis",
      "ids_radius", "ids_sheet3",        "ids_angle",       "ids_sheet4",      "ids_labelwidthheight", "ids_name",
      "ids_ecce",   "ids_seglength",     "ids_ttllength",   "ids_avglength",   "ids_pdegree",          "ids_hollowness",
      "ids_fratio", "ids_meanintensity", "ids_segdistance", "ids_ttldistance", "ids_avgdistance",      "ids_ncr",
  };
  const auto index = static_cast<size_t>(id);
  return index < std::size(kKeys) ? kKeys[index] : nullptr;
}

uint64_t OfferedLabelBits(MobjKind kind) {
  uint64_t offered = 0;
  for (const int id : KindValueIds(kind)) offered |= uint64_t{1} << id;
  return offered;
}

void AppendLabelLine(QString& text, const QString& value, const char* captionKey, bool severalValues) {
  if (!text.isEmpty()) text += '\n';
  if (captionKey && severalValues) {
    text += QStringLiteral("%1: %2").arg(Tr(captionKey), value);
  } else {
    text += value;
  }
}

QRectF AlignLabelRect(QSizeF size, QPointF anchor, LabelAnchorMode mode) {
  switch (mode) {
    case LabelAnchorMode::BottomLeft: return {QPointF(anchor.x(), anchor.y() - size.height()), size};
    case LabelAnchorMode::LeftCentre: return {QPointF(anchor.x(), anchor.y() - size.height() / 2), size};
    default: return {anchor, size};
  }
}

bool Mobj::HasOwnLabel() const {
  if (GetKind() == MobjKind::Text) return false;
  if (Display().hideMoving && IsBeingEdited()) return false;
  if (Host() && !Host()->ShowsOwnLabel(*this)) return false;
  if ((labelMix & kNameBit) && (!name.isEmpty() || Display().autoName)) return true;
  return ((labelMix & ~kNameBit) != 0 || !luaKeys.empty()) && IsMeasurement();
}

QString Mobj::BuildLabelText() const { return ScriptLabelLines(*this); }

QString Mobj::ComposeLabel() const {
  if (!HasOwnLabel()) return {};
  QString text;
  if (labelMix & kNameBit) text = DisplayName();
  if (((labelMix & ~kNameBit) != 0 || !luaKeys.empty()) && IsMeasurement()) {
    QString lines = BuildLabelText();
    // The scripts' lines come each after a line feed, whether or not the class's own lines came before them.
    if (lines.startsWith('\n')) lines.remove(0, 1);
    if (!lines.isEmpty()) {
      if (!text.isEmpty()) text += LabelHasValues(labelMix, luaKeys) ? QStringLiteral("\n") : QStringLiteral("=");
      text += lines;
    }
  }
  return text.left(kMaxLabelText);
}

QString Mobj::LabelBoxText() const {
  if (HasLabelBox()) return ComposeLabel();
  // The values of such an object stand along it; only the name goes to the anchor.
  return (labelMix & kNameBit) ? DisplayName().left(kMaxLabelText) : QString();
}

QSizeF Mobj::LabelSize(const QString& text, const QFont& font) const {
  // Labels are painted far more often than they change; measuring is what a paint of many labels spends most on.
  if (measured_.text != text || measured_.font != font) {
    const QFontMetricsF metrics(font);
    measured_ = {text, font, metrics.boundingRect(QRectF(0, 0, kUnbounded, kUnbounded), kLabelTextFlags, text).size(),
                 metrics.ascent()};
  }
  return measured_.size;
}

void Mobj::LayoutLabel(const QFontMetricsF& /*metrics*/) {
  labelRect_ = {};
  laidOutText_.clear();
  ResetHotRects();
  if (!HasOwnLabel()) return;
  const QString text = LabelBoxText();
  laidOutText_ = text;
  QPointF anchor;
  const LabelAnchorMode mode = LabelAnchor(anchor);
  if (text.isEmpty() || mode == LabelAnchorMode::None) return;
  // The label font's metrics, as painting measures them: a label laid out again with the same text costs no
  // measuring.
  const QSizeF measured = LabelSize(text, Display().labelFont);
  const QSizeF size(std::ceil(measured.width()), std::ceil(measured.height()));
  const QRectF placed = AlignLabelRect(size, anchor + QPointF(View().scroll), mode);
  labelRect_ = placed.toAlignedRect();
}

void Mobj::DrawLabel(QPainter& painter, DrawOptions options) const {
  if (!HasOwnLabel()) return;
  // Composing the text is what a paint of many labels would spend most on: the layout's is taken while it holds.
  const QString text = options.labelsLaidOut && !laidOutText_.isEmpty() ? laidOutText_ : LabelBoxText();
  QPointF anchor;
  const LabelAnchorMode mode = LabelAnchor(anchor);
  if (text.isEmpty() || mode == LabelAnchorMode::None) return;
  const QFont& font = Display().labelFont;
  const QSizeF size = LabelSize(text, font);
  if (size.height() <= 0) return;
  // Setting a font, even the same one, makes the painter look for its glyphs again.
  if (painter.font() != font) painter.setFont(font);
  const QRectF rect = AlignLabelRect(size, anchor + QPointF(View().scroll), mode);
  painter.setPen(FromColorRef(labelColour));
  if (text.contains(u'\n')) {
    glyphs_.DrawLines(painter, rect, text);
  } else {
    // One line needs no layout of lines, which is most of the time that a label takes.
    glyphs_.DrawLine(painter, QPointF(rect.left(), rect.top() + measured_.ascent), text);
  }
  if (IsSelected() && !options.render) {
    painter.setPen(QPen(Qt::blue, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
  }
}

}  // namespace skylarq

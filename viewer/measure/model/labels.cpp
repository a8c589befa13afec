#include "viewer/measure/model/labels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <bit>
#include <cmath>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/drawing.h"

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
  if (host_ && !host_->ShowsOwnLabel(*this)) return false;
  if ((labelMix & kNameBit) && (!name.isEmpty() || Display().autoName)) return true;
  return ((labelMix & ~kNameBit) != 0 || !luaKeys.empty()) && IsMeasurement();
}

QString Mobj::BuildLabelText() const {
  // The script columns' lines would follow; no script column definitions are loaded.
  return {};
}

QString Mobj::ComposeLabel() const {
  if (!HasOwnLabel()) return {};
  QString text;
  if (labelMix & kNameBit) text = DisplayName();
  if (((labelMix & ~kNameBit) != 0 || !luaKeys.empty()) && IsMeasurement()) {
    const QString lines = BuildLabelText();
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

void Mobj::LayoutLabel(const QFontMetricsF& metrics) {
  labelRect_ = {};
  ResetHotRects();
  if (!HasOwnLabel()) return;
  const QString text = LabelBoxText();
  QPointF anchor;
  const LabelAnchorMode mode = LabelAnchor(anchor);
  if (text.isEmpty() || mode == LabelAnchorMode::None) return;
  const QRectF measured = metrics.boundingRect(QRectF(0, 0, kUnbounded, kUnbounded), kLabelTextFlags, text);
  const QSizeF size(std::ceil(measured.width()), std::ceil(measured.height()));
  const QRectF placed = AlignLabelRect(size, anchor + QPointF(View().scroll), mode);
  labelRect_ = placed.toAlignedRect();
}

void Mobj::DrawLabel(QPainter& painter, DrawOptions options) const {
  if (!HasOwnLabel()) return;
  const QString text = LabelBoxText();
  QPointF anchor;
  const LabelAnchorMode mode = LabelAnchor(anchor);
  if (text.isEmpty() || mode == LabelAnchorMode::None) return;
  painter.save();
  painter.setFont(Display().labelFont);
  const QFontMetricsF metrics(painter.font());
  const QRectF measured = metrics.boundingRect(QRectF(0, 0, kUnbounded, kUnbounded), kLabelTextFlags, text);
  if (measured.height() <= 0) {
    painter.restore();
    return;
  }
  const QRectF rect = AlignLabelRect(measured.size(), anchor + QPointF(View().scroll), mode);
  painter.setPen(ColourOf(labelColour));
  painter.drawText(rect, kLabelTextFlags, text);
  if (IsSelected() && !options.render) {
    painter.setPen(QPen(Qt::blue, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
  }
  painter.restore();
}

}  // namespace skylarq

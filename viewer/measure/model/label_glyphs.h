#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <Qt>
#include <memory>

class QPainter;

namespace skylarq {

/// Flags for QPainter::drawText of a label's text.
inline constexpr int kLabelTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

/// The glyphs of one label's text, shaped once and drawn from then on exactly as QPainter::drawText draws the text.
/// Shaping is most of what painting a short text costs, and a label is painted far more often than it changes. What
/// the kept glyphs could not draw to the pixel as the painter does is drawn afresh: a painter laying out right to left
/// or in a decorated font, and a line of text that is right to left in part, holds a control character, is drawn
/// scaled or starts left of the device's first pixel. A copy keeps nothing of the original's.
class LabelGlyphs {
 public:
  LabelGlyphs();
  LabelGlyphs(const LabelGlyphs& /*other*/);
  LabelGlyphs& operator=(const LabelGlyphs&) = delete;
  ~LabelGlyphs();

  /// As `painter.drawText(baseline, text)`: one line, from the left end of its baseline. True when drawn from the
  /// kept glyphs.
  bool DrawLine(QPainter& painter, QPointF baseline, const QString& text);
  /// As `painter.drawText(rect, kLabelTextFlags, text)`: the lines from the rectangle's top left corner. True when
  /// drawn from the kept glyphs.
  bool DrawLines(QPainter& painter, const QRectF& rect, const QString& text);

 private:
  struct Shaped;
  /// The text shaped in the painter's font, kept from the last time when neither changed; null when the painter
  /// must draw it itself.
  const Shaped* ShapedFor(const QPainter& painter, const QString& text, bool lines);

  std::unique_ptr<Shaped> shaped_;
};

}  // namespace skylarq

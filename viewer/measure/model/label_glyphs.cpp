#include "viewer/measure/model/label_glyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace skylarq {

namespace {

/// The painter places text in 64ths of a pixel.
constexpr double kSubpixels = 64;
/// As wide as the painter lets a line of unwrapped text be.
constexpr double kUnwrappedWidth = 0x01000000;

/// A line whose parts run right to left is ordered by the painter in its own way, a pixel's fraction away from a
/// layout's.
bool HasRightToLeft(const QString& text) {
  return std::ranges::any_of(text.toUcs4(), [](char32_t character) {
    switch (QChar::direction(character)) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirRLI:
      case QChar::DirFSI: return true;
      default: return false;
    }
  });
}

/// The text of several lines as the painter lays it out in a rectangle without the flags for tabs, mnemonics or
/// wrapping; empty when it holds a mark of length variants, which the painter tries one after another.
QString AsLaidOutInRect(QString text) {
  for (QChar& character : text) {
    if (character == u'\x9c') return {};
    if (character == u'\r' || character == u'\t') {
      character = u' ';
    } else if (character == u'\n') {
      character = QChar::LineSeparator;
    }
  }
  return text;
}

}  // namespace

struct LabelGlyphs::Shaped {
  Shaped(const QString& text, const QFont& font, Qt::LayoutDirection direction, int dpi, bool lines);

  bool Holds(const QString& otherText, const QFont& otherFont, Qt::LayoutDirection otherDirection, int otherDpi,
             bool otherLines) const {
    return text == otherText && lines == otherLines && direction == otherDirection && dpi == otherDpi &&
           font == otherFont;
  }

  QString text;
  QFont font;
  Qt::LayoutDirection direction;
  int dpi;
  bool lines;
  /// Whether the glyphs are kept; else the painter draws the text itself.
  bool kept = false;
  /// Several lines where the painter puts them in a rectangle at the origin.
  std::unique_ptr<QTextLayout> layout;
  /// The glyphs of one line, from the left end of its baseline, the least x and y of any of them, and whether any
  /// stands off the baseline.
  std::vector<QGlyphRun> runs;
  QPointF least;
  bool offBaseline = false;
};

LabelGlyphs::Shaped::Shaped(const QString& text, const QFont& font, Qt::LayoutDirection direction, int dpi, bool lines)
    : text(text), font(font), direction(direction), dpi(dpi), lines(lines) {
  // A widget's painter lays out left to right and a picture's as each text runs; right to left turns the alignment.
  if (direction == Qt::RightToLeft || font.underline() || font.overline() || font.strikeOut()) return;
  if (!lines && (std::ranges::any_of(text, [](QChar character) { return character < u' '; }) || HasRightToLeft(text))) {
    return;
  }
  const QString laidOut = lines ? AsLaidOutInRect(text) : text;
  if (laidOut.isEmpty()) return;
  auto shaped = std::make_unique<QTextLayout>(laidOut, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft);
  shaped->setTextOption(option);
  shaped->setCacheEnabled(true);
  // Each line on a whole pixel below the last one and its leading, as the painter stacks them.
  const qreal leading = QFontMetricsF(font).leading();
  qreal height = -leading;
  shaped->beginLayout();
  for (QTextLine line = shaped->createLine(); line.isValid(); line = shaped->createLine()) {
    line.setLineWidth(kUnwrappedWidth);
    height = std::ceil(height + leading);
    line.setPosition(QPointF(0, height));
    height += line.ascent() + line.descent();
  }
  shaped->endLayout();
  if (lines) {
    layout = std::move(shaped);
    kept = true;
    return;
  }
  if (shaped->lineCount() != 1) return;
  const QTextLine line = shaped->lineAt(0);
  const qreal ascent = line.ascent();
  // In the painter's order, which the layout's own list of runs does not keep: glyphs that overlap blend in turn.
  for (QGlyphRun run : line.glyphRuns()) {
    QList<QPointF> positions = run.positions();
    for (QPointF& position : positions) {
      position.ry() -= ascent;
      least = {std::min(least.x(), position.x()), std::min(least.y(), position.y())};
      offBaseline |= position.y() != 0;
    }
    run.setPositions(positions);
    runs.push_back(std::move(run));
  }
  kept = true;
}

LabelGlyphs::LabelGlyphs() = default;
LabelGlyphs::LabelGlyphs(const LabelGlyphs& /*other*/) {}
LabelGlyphs::~LabelGlyphs() = default;

const LabelGlyphs::Shaped* LabelGlyphs::ShapedFor(const QPainter& painter, const QString& text, bool lines) {
  const QFont& font = painter.font();
  const Qt::LayoutDirection direction = painter.layoutDirection();
  const int dpi = painter.device()->logicalDpiY();
  if (!shaped_ || !shaped_->Holds(text, font, direction, dpi, lines)) {
    shaped_ = std::make_unique<Shaped>(text, font, direction, dpi, lines);
  }
  return shaped_->kept ? shaped_.get() : nullptr;
}

bool LabelGlyphs::DrawLine(QPainter& painter, QPointF baseline, const QString& text) {
  const Shaped* shaped = ShapedFor(painter, text, false);
  // The painter cuts the line's start to a 64th of a pixel and adds the glyphs' places to it in whole 64ths; a run
  // adds them first and cuts each sum, which comes to the same wherever no glyph lies left of or above the device's
  // corner.
  const QPointF start(std::trunc(baseline.x() * kSubpixels) / kSubpixels, baseline.y());
  const QTransform device = painter.deviceTransform();
  const QPointF corner = device.map(start) + (shaped ? shaped->least : QPointF());
  if (!shaped || device.type() > QTransform::TxTranslate || corner.x() < 0 || (shaped->offBaseline && corner.y() < 0)) {
    painter.drawText(baseline, text);
    return false;
  }
  for (const QGlyphRun& run : shaped->runs) painter.drawGlyphRun(start, run);
  return true;
}

bool LabelGlyphs::DrawLines(QPainter& painter, const QRectF& rect, const QString& text) {
  const Shaped* shaped = ShapedFor(painter, text, true);
  if (!shaped) {
    painter.drawText(rect, kLabelTextFlags, text);
    return false;
  }
  for (int index = 0; index < shaped->layout->lineCount(); ++index) {
    shaped->layout->lineAt(index).draw(&painter, rect.topLeft());
  }
  return true;
}

}  // namespace skylarq

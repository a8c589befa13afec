/*
 * Draws a label into an off-screen mask, then changes the samples of the target wherever the mask
 * is white. Painting and inverting share that path and differ only in the function that computes
 * each new sample.
 */
#include "viewer/base/label_renderer.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <array>

namespace skylarq {

LabelRenderer::LabelRenderer(ImageDib& target) : target_(target) { font_.setStyleStrategy(QFont::NoAntialias); }

template <typename Change>
void LabelRenderer::Stamp(const QString& text, QPoint centre, Change change) {
  const bool isDeep = IsDeepColourDib(target_);
  QImage mask(QFontMetrics(font_).size(Qt::TextSingleLine, text), QImage::Format_RGB32);
  // A text of no width gives a null mask, which cannot be painted on.
  if (mask.isNull() || (!isDeep && target_.Form() != ImageForm::Colour)) return;
  mask.fill(Qt::black);
  QPainter painter(&mask);
  painter.setFont(font_);
  painter.setPen(Qt::white);
  painter.drawText(mask.rect(), Qt::TextSingleLine, text);
  painter.end();

  // A mask of 40 by 12 centred on (100, 50) starts at (80, 44).
  const QPoint origin = centre - QPoint(mask.width() / 2, mask.height() / 2);
  // Clipping comes before any row is touched; a label wholly outside leaves an empty area, and the
  // loops do not run.
  const QRect area = mask.rect().translated(origin) & QRect(QPoint(), target_.Size());
  const auto changePixel = [&](auto* pixel) {
    using Sample = std::remove_pointer_t<decltype(pixel)>;
    for (size_t channel = 0; channel < 3; ++channel)
      pixel[channel] = static_cast<Sample>(change(pixel[channel], channel));
  };
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(mask.pixel(QPoint(x, y) - origin)) < 128) continue;
      isDeep ? changePixel(target_.Row<uint16_t>(y) + 3 * x) : changePixel(target_.Row(y) + 3 * x);
    }
  }
}

void LabelRenderer::RenderText(const QString& text, QPoint centre, const QColor& colour) {
  const std::array levels = {colour.blue(), colour.green(), colour.red()};
  const int shift = target_.SampleBits() - 8;
  // Brings 8-bit levels to the depth of the samples: 128 becomes 2048 at 12 bits.
  Stamp(text, centre, [&](int /*sample*/, size_t channel) { return levels[channel] << shift; });
}

void LabelRenderer::InvertText(const QString& text, QPoint centre) {
  const int white = (1 << target_.SampleBits()) - 1;
  // At 8 bits 200 becomes 55, and 55 becomes 200 again.
  Stamp(text, centre, [white](int sample, size_t /*channel*/) { return sample ^ white; });
}

}  // namespace skylarq

/*
 * Places the ticks and numbers of the axes and draws the label characters as small grey images,
 * each sized by its entry in the glyph table.
 */
#include "viewer/compose/surface/surface_axes.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace skylarq {

int AxisMajorStep(int width, int height) {
  int step = std::max(width, height) / 10;
  int unit = 1;
  while (step / unit >= 10) unit *= 10;
  // A longer side of 2592 gives a tenth of 259, a unit of 100 and so a step of 200. Below 10
  // pixels the tenth is 0, which the return raises to 1.
  step -= step % unit;
  return std::max(1, step);
}

AxisTicks PanelTicks(int length, int step) {
  AxisTicks ticks;
  step = std::max(1, step);
  const int half = std::max(1, step / 2);
  const int tenth = std::max(1, step / 10);
  for (int v = 0; v < length; v += step) ticks.major.push_back(v);
  for (int v = half; v < length; v += step) ticks.half.push_back(v);
  for (int v = tenth; v < length; v += tenth)
    if (v % half != 0) ticks.minor.push_back(v);
  for (int v = 2 * step; v < length; v += 2 * step) ticks.labels.push_back(v);
  return ticks;
}

const GlyphMetrics* FindAxisGlyph(char glyph) {
  for (const GlyphMetrics& metrics : kAxisGlyphs)
    if (metrics.glyph == glyph) return &metrics;
  return nullptr;
}

QImage AxisGlyphImage(const GlyphMetrics& metrics) {
  QImage image(metrics.width, metrics.height, QImage::Format_Grayscale8);
  image.fill(0);
  QFont font(QStringLiteral("Sans"));
  font.setPixelSize(48);
  font.setWeight(QFont::Medium);
  font.setStretch(QFont::Condensed);
  QPainterPath path;
  path.addText(0, 0, font, QString(QChar(metrics.glyph)));
  const QRectF ink = path.boundingRect();
  // A character without ink would make the scaling below divide by zero, so its image stays black.
  if (ink.isEmpty()) return image;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The painter applies these in reverse: the ink moves to the origin first, then stretches to the
  // box.
  painter.scale(metrics.width / ink.width(), metrics.height / ink.height());
  painter.translate(-ink.topLeft());
  painter.fillPath(path, Qt::white);
  return image;
}

}  // namespace skylarq

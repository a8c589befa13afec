/*
 * Computes one colour for each pixel column, from either a table or a gradient, and paints them as
 * a strip. SetTable and SetGradient each clear the other's data, so ColumnColour has a single
 * source to read.
 */
#include "viewer/widgets/colour_strip.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace skylarq {
namespace {

constexpr QSize kPreferredSize(256, 24);
constexpr QSize kLeastSize(32, 12);
const QRgb kBlack = qRgb(0, 0, 0);

// `last` must not be zero. Halfway from 0 to 255 gives 127.5, rounded to 128; a falling channel
// works through the negative difference.
int Between(int from, int to, int x, int last) {
  return from + static_cast<int>(std::lround(static_cast<double>(to - from) * x / last));
}

}  // namespace

QRgb TableColumnColour(std::span<const QRgb> table, int x, int width) {
  if (table.empty() || x < 0 || x >= width) return kBlack;
  // Multiplies in 64 bits to avoid overflow. With 256 entries and a width of 100, column 99 shows
  // entry 253: a narrow strip skips entries.
  return table[static_cast<size_t>(int64_t{x} * static_cast<int64_t>(table.size()) / width)];
}

QRgb GradientColumnColour(QRgb start, QRgb end, int x, int width) {
  if (x < 0 || x >= width) return kBlack;
  // A single column would make `last` zero.
  if (width == 1) return start;
  const int last = width - 1;
  return qRgb(Between(qRed(start), qRed(end), x, last), Between(qGreen(start), qGreen(end), x, last),
              Between(qBlue(start), qBlue(end), x, last));
}

// Qt then paints no ground first, so paintEvent has to cover the whole widget, even with nothing
// to show.
ColourStrip::ColourStrip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ColourStrip::SetTable(std::vector<QRgb> table) {
  table_ = std::move(table);
  gradient_.reset();
  update();
}

void ColourStrip::SetGradient(const QColor& start, const QColor& end) {
  gradient_ = {start.rgb(), end.rgb()};
  table_.clear();
  update();
}

QRgb ColourStrip::ColumnColour(int x) const {
  return gradient_ ? GradientColumnColour(gradient_->first, gradient_->second, x, width())
                   : TableColumnColour(table_, x, width());
}

QSize ColourStrip::sizeHint() const { return kPreferredSize; }
QSize ColourStrip::minimumSizeHint() const { return kLeastSize; }

void ColourStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!gradient_ && table_.empty()) return painter.fillRect(rect(), palette().window());
  // One row, stretched to the height: the columns are exact and the painting cheap.
  QImage row(width(), 1, QImage::Format_RGB32);
  auto* pixels = reinterpret_cast<QRgb*>(row.bits());
  for (int x = 0; x < width(); ++x) pixels[x] = ColumnColour(x);
  painter.drawImage(rect(), row);
}

}  // namespace skylarq

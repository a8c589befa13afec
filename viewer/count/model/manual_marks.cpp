/*
 * Tallies, removes, copies as text and paints the marks that a user sets by hand. The marks refer
 * to their class by index, which Counts and BurnManualMarks check or clamp before using it on an
 * array.
 */
#include "viewer/count/model/manual_marks.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "viewer/base/export_options.h"
#include "viewer/base/image_convert.h"

namespace skylarq {
namespace {

constexpr int kBurntTextPixels = 12;  // at 100 %

}  // namespace

std::array<ManualClass, kManualClasses> ManualCount::DefaultClasses() {
  constexpr std::array<QRgb, kManualClasses> kColours{qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 128, 255),
                                                      qRgb(255, 255, 0), qRgb(255, 0, 255), qRgb(0, 255, 255),
                                                      qRgb(255, 128, 0), qRgb(128, 0, 255), qRgb(255, 255, 255)};
  std::array<ManualClass, kManualClasses> classes;
  for (int i = 0; i < kManualClasses; ++i) classes[i] = {QString::number(i + 1), kColours[i]};
  return classes;
}

std::array<int, kManualClasses> ManualCount::Counts() const {
  std::array<int, kManualClasses> counts{};
  for (const ManualMark& mark : marks)
    if (mark.cls >= 0 && mark.cls < kManualClasses) ++counts[mark.cls];
  return counts;
}

// Compares squared distances, which rank like the distances themselves. There is no limit on how
// far the mark may lie, and the first of equally near marks goes.
bool ManualCount::RemoveNearest(QPointF at) {
  if (marks.empty()) return false;
  const auto distance = [at](const ManualMark& mark) {
    const QPointF d = mark.at - at;
    return QPointF::dotProduct(d, d);
  };
  marks.erase(std::ranges::min_element(marks, {}, distance));
  return true;
}

QString ManualCount::CopyText(const QString& totalName) const {
  const auto counts = Counts();
  QString text;
  int total = 0;
  for (int i = 0; i < kManualClasses; ++i) {
    // Classes without marks get no line, but the total is written even when it is 0, without a
    // line break after it.
    if (counts[i] == 0) continue;
    text += classes[i].name + u'\t' + QString::number(counts[i]) + QStringLiteral("\r\n");
    total += counts[i];
  }
  return text + totalName + u'\t' + QString::number(total);
}

ImageDib BurnManualMarks(const SharedImage& image, const ManualCount& count, int scalePercent, int weight) {
  QImage picture = ToQImage(image).convertToFormat(QImage::Format_RGB32);
  if (picture.isNull()) return {};
  // A percentage below 1 counts as 1, which keeps the radius positive.
  const double scale = std::max(scalePercent, 1) / 100.0;
  const double radius = kManualMarkRadius * scale;
  QPainter painter(&picture);
  QFont font = painter.font();
  font.setPixelSize(ReadablePixels(static_cast<int>(kBurntTextPixels * scale)));
  font.setWeight(ExportFontWeight(weight));
  painter.setFont(font);
  for (const ManualMark& mark : count.marks) {
    const QColor colour(count.classes[std::clamp(mark.cls, 0, kManualClasses - 1)].colour);
    // Weights 0 to 2 give pens 1 to 3 pixels wide.
    painter.setPen(QPen(colour, std::clamp(weight, 0, 2) + 1));
    painter.drawEllipse(mark.at, radius, radius);
    // The number starts just right of the circle, with its baseline level with the circle's top.
    painter.drawText(mark.at + QPointF(radius + 1, -radius), QString::number(mark.cls + 1));
  }
  // Painting must end before the picture is read for the result.
  painter.end();
  return FromQImage(picture);
}

}  // namespace skylarq

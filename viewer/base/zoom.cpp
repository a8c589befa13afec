#include "viewer/base/zoom.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "viewer/base/fixed_number.h"

namespace skylarq {
namespace {

constexpr Zoom kFitSteps[] = {{1, 1}, {9, 10},   {4, 5},  {3, 4}, {7, 10}, {2, 3}, {6, 10}, {55, 100},
                              {1, 2}, {45, 100}, {4, 10}, {1, 3}, {3, 10}, {1, 4}, {1, 5},  {15, 100}};
constexpr int kFitMargin = 28;
constexpr int kCaptionHeight = 23;
constexpr double kMaxTypedPercent = 1e6;  // the view limits the zoom further; this only keeps the fraction in range

}  // namespace

QString ZoomText(Zoom zoom) {
  const int64_t hundredfold = int64_t{zoom.numerator} * 100;
  if (hundredfold % zoom.denominator == 0) return QString::number(hundredfold / zoom.denominator) + '%';
  // The percentage is worked out from the hundredfold numerator, so that one exactly half-way, as 23/80 gives
  // 28.75, stays so and rounds to its even digit; the factor times a hundred would lie a little to one side of it.
  return FixedNumber(static_cast<double>(hundredfold) / zoom.denominator, 1).replace('.', QLocale().decimalPoint()) +
         '%';
}

std::optional<Zoom> ParseZoomText(const QString& text) {
  static const QRegularExpression pattern(R"(^\s*(\d+[.,]?\d*|[.,]\d+)\s*%?\s*$)");
  const double percent = pattern.match(text).captured(1).replace(',', '.').toDouble();
  const auto tenths = static_cast<int>(std::lround(std::min(percent, kMaxTypedPercent) * 10));
  return tenths > 0 ? std::optional(Zoom{tenths, 1000}) : std::nullopt;
}

Zoom FitZoomRatio(int extent, int space, bool allowTwentieth) {
  if (allowTwentieth && extent > int64_t{space} * 20) return {1, 20};
  const auto step = std::ranges::find_if(kFitSteps, [&](Zoom zoom) { return zoom <= Zoom{space, extent}; });
  return step != std::end(kFitSteps) ? *step : Zoom{1, 10};
}

Zoom ComputeFitZoom(QSize image, QSize workArea, bool allowTwentieth) {
  const QSize space = workArea - QSize(kFitMargin, kFitMargin + kCaptionHeight);
  if (space.isEmpty()) return {};
  return std::min(FitZoomRatio(image.width(), space.width(), allowTwentieth),
                  FitZoomRatio(image.height(), space.height(), allowTwentieth));
}

}  // namespace skylarq

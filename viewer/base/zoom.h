#pragma once

#include <QSize>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace skylarq {

/// Screen pixels per image pixel, as a fraction so that mapping there and back is exact.
struct Zoom {
  int numerator = 1;
  int denominator = 1;

  double Factor() const { return static_cast<double>(numerator) / denominator; }

  std::strong_ordering operator<=>(const Zoom& other) const {
    return int64_t{numerator} * other.denominator <=> int64_t{other.numerator} * denominator;
  }
  bool operator==(const Zoom& other) const { return std::is_eq(*this <=> other); }
};

enum class FitMode { Width, Height, Window };

/// "50%", or with one decimal when the percentage is not whole: "33.3%".
QString ZoomText(Zoom zoom);
/// Reads a positive number with an optional percent sign, to a tenth of a percent.
std::optional<Zoom> ParseZoomText(const QString& text);

/// The largest round zoom, at most 1/1, at which `extent` fits into `space`.
Zoom FitZoomRatio(int extent, int space, bool allowTwentieth);
/// The zoom at which a new image opens in a work area, leaving room for rulers and the tab.
Zoom ComputeFitZoom(QSize image, QSize workArea, bool allowTwentieth = false);

}  // namespace skylarq

#include "viewer/count/model/count_options.h"

#include <cmath>

#include "viewer/base/typed_number.h"

namespace skylarq {
// The table shows areas with the user's decimal mark, and a limit is typed as the table shows it.
QString StoredLimitText(const QString& typed) { return WithDecimalPoint(typed); }

CountOptions StoredCountOptions() {
  CountOptions options;
  options.labelColour = FromColorRef(kCountLabelColour.Get()).rgb();
  options.objectColour = FromColorRef(kCountObjectColour.Get()).rgb();
  options.areaOn = kCountAreaFilter.Get() != 0;
  options.perimeterOn = kCountPerimeterFilter.Get() != 0;
  // The limits are never stored: a filter stored as off starts at them too, for when the user switches it on.
  return options;
}

void StoreCountOptions(const CountOptions& options) {
  kCountLabelColour.Set(static_cast<int>(ToColorRef(options.labelColour)));
  kCountObjectColour.Set(static_cast<int>(ToColorRef(options.objectColour)));
  kCountAreaFilter.Set(options.areaOn ? 1 : 0);
  kCountPerimeterFilter.Set(options.perimeterOn ? 1 : 0);
}

std::optional<std::pair<double, double>> ParseLimits(const QString& minimum, const QString& maximum, int* bad) {
  const auto parse = [](const QString& text, double empty) -> std::optional<double> {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return empty;
    bool ok = false;
    const double value = StoredLimitText(trimmed).toDouble(&ok);
    // "inf" is a limit that lets every object through; "nan" would let none through, without a word.
    if (!ok || std::isnan(value)) return std::nullopt;
    return value;
  };
  const auto low = parse(minimum, 0);
  const auto high = parse(maximum, FLT_MAX);
  if (bad) *bad = !low ? 0 : 1;
  if (!low || !high) return std::nullopt;
  return std::pair(*low, *high);
}

void ClearLimits(double& low, double& high, QString& lowText, QString& highText) {
  low = 0;
  high = FLT_MAX;
  lowText.clear();
  highText.clear();
}

pixwerk::CountFilters FiltersOf(const CountOptions& options, std::vector<QRgb> colours) {
  pixwerk::CountFilters filters;
  if (options.areaOn) {
    filters.minArea = options.minArea;
    filters.maxArea = options.maxArea;
  }
  if (options.perimeterOn) {
    filters.minPerimeter = options.minPerimeter;
    filters.maxPerimeter = options.maxPerimeter;
  }
  filters.colours = colours.empty() ? std::vector<QRgb>{options.objectColour} : std::move(colours);
  return filters;
}

}  // namespace skylarq

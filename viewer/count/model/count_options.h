#pragma once

#include <QColor>
#include <QString>
#include <cfloat>
#include <cstdint>

#include "viewer/base/colour_ref.h"
#include "viewer/base/settings.h"
#include "viewer/libs/pixwerk/segmentation.h"

namespace skylarq {

/// The filters and colours of one count method.
struct CountOptions {
  QRgb objectColour = qRgb(255, 0, 0);
  QRgb labelColour = qRgb(0, 255, 0);
  bool areaOn = true;
  double minArea = 10;
  double maxArea = FLT_MAX;
  QString minAreaText = QStringLiteral("10");
  QString maxAreaText;
  bool perimeterOn = false;
  double minPerimeter = 0;
  double maxPerimeter = FLT_MAX;
  QString minPerimeterText;
  QString maxPerimeterText;
  bool operator==(const CountOptions&) const = default;
};

// Colours as the settings keep them, red in the low byte.
inline const Setting<int> kCountLabelColour{"CountOption/color", 0x00FF00};
inline const Setting<int> kCountObjectColour{"CountOption/ocolor", 0x0000FF};
inline const Setting<int> kCountAreaFilter{"CountOption/area", 1};
inline const Setting<int> kCountPerimeterFilter{"CountOption/perimeter", 0};

/// The options a method starts with: the stored colours and switches, a minimum area of 10 and open limits, whichever
/// filter is on.
CountOptions StoredCountOptions();
void StoreCountOptions(const CountOptions& options);

/// The limits of a filter typed as texts: an empty minimum is 0 and an empty maximum open. Nothing when a text is no
/// number; `bad` then names which (0 minimum, 1 maximum). The decimal mark is a point or the user's own.
std::optional<std::pair<double, double>> ParseLimits(const QString& minimum, const QString& maximum,
                                                     int* bad = nullptr);
/// The limits of a filter that is off: none, and no texts typed for them.
void ClearLimits(double& low, double& high, QString& lowText, QString& highText);
/// A typed limit as presets keep it: with a point, so that the preset reads the same for a user of any locale.
QString StoredLimitText(const QString& typed);

/// The segmentation's filters for these options, at `categories` colours.
pixwerk::CountFilters FiltersOf(const CountOptions& options, std::vector<QRgb> colours);

}  // namespace skylarq

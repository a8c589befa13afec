#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>

#include "viewer/base/settings.h"
#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// The font of new text boxes, as its four stored values keep it.
struct TextFontDefaults {
  int height = -24;  ///< negative: the height of the characters in 96-dpi pixels
  int weight = kNormalFontWeight;
  int italic = 0;
  QString face;

  bool operator==(const TextFontDefaults&) const = default;
};

/// A size in points, of 1/72 inch, as the height that `TextFontDefaults` keeps, and back.
int FontHeightOfPoints(double points);
double PointsOfFontHeight(int height);

/// A switch that lets a statistic row close the results, and the name it is kept under.
struct StatisticSwitch {
  StatisticRow row;
  const char* name;
};
/// The switches in the order in which they are kept and shown on the results page of the options.
inline constexpr std::array<StatisticSwitch, 6> kStatisticSwitches{{
    {StatisticRow::Count, "StaCount"},
    {StatisticRow::Mean, "StaMean"},
    {StatisticRow::StdDev, "StaPopulation"},
    {StatisticRow::Maximum, "StaMax"},
    {StatisticRow::Minimum, "StaMin"},
    {StatisticRow::SampleStdDev, "StaSample"},
}};

/// What of the display settings new objects and the results take from the tool defaults; the labels and the
/// creation tools read the other settings below themselves.
struct DisplayDefaults {
  uint32_t labelColour = 0xff;
  /// The statistic rows' switches, in the order of `kStatisticSwitches`.
  std::array<bool, kStatisticSwitches.size()> statistics{};
};

inline const Setting<bool> kUnitInLabel{"layerdll/DrawSize_Unit", true};
inline const Setting<bool> kSpaceBeforeUnit{"layerdll/DrawSize_Space", false};
/// Read through `LabelFontSize()`, whose default follows the menu font.
inline const Setting<int> kLabelFontSize{"layerdll/Label_FontSize", 11, 4, 144};
inline const Setting<int64_t> kLabelColour{"layerdll/Label_Color", 0xff};
inline const Setting<bool> kAutoName{"layerdll/Auto_Name", true};
inline const Setting<int> kCreationCursor{"layerdll/Cursor", 0, 0, 3};
inline const Setting<bool> kHideLabelsWhileMoving{"layerdll/HideMoving", false};
inline const Setting<bool> kShowGroupMembers{"layerdll/ShowSubobj", true};
/// The labels' font size in points: the stored one, else 125 % of the menu font's whole points.
int LabelFontSize();
/// The switch `index` of `kStatisticSwitches`; off unless the user turned it on.
Setting<bool> StatisticsSwitch(int index);
/// Kept as the side of a square: the program compares it with squared distances.
inline const Setting<int> kFreehandSpacing{"layerdll/POLY_Random_Connection", 4, 3, 10};

/// The defaults that new measurement objects of each family take: pens, fills, label contents, arrows, the text
/// font, and the spacing of free-hand points. They live in the settings section "layerdll", one value a property,
/// named as "LINE_logpen.lopnWidth.x". A value that is missing or is not a number reads as the built-in one, and one
/// out of range as its property says. Each change is written at once, so that a crash loses none.
class ToolDefaults {
 public:
  /// The built-in defaults, before anything is read.
  ToolDefaults();

  /// Reads every value, as at start-up.
  void Load();

  /// A property of a family (its prefix, "LINE"); 0 for one that the family does not have, such as the fixed pen
  /// style of points.
  int Value(const QString& prefix, DefaultProperty property) const;
  void SetValue(const QString& prefix, DefaultProperty property, int value);
  /// The label value bits, only those that the family's kind offers.
  uint64_t LabelMask(const QString& prefix) const;
  void SetLabelMask(const QString& prefix, uint64_t mask);

  const TextFontDefaults& TextFont() const { return textFont_; }
  void SetTextFont(const TextFontDefaults& font);

  /// The least distance between points drawn free-hand, in image pixels, and its square.
  int FreehandSpacing() const;
  int64_t FreehandSpacingSquared() const { return spacingSquared_; }
  void SetFreehandSpacing(int spacing);

  const DisplayDefaults& Display() const { return display_; }

 private:
  QHash<QString, int> values_;
  QHash<QString, uint64_t> labelMasks_;
  TextFontDefaults textFont_;
  int64_t spacingSquared_ = 16;
  DisplayDefaults display_;
};

/// The default of one property of a family as it is stored, read as `ToolDefaults::Load` reads it; the built-in one
/// when none is stored, and 0 for a property the family does not have.
int StoredToolDefault(const QString& prefix, DefaultProperty property);

/// The family of defaults that an object takes, its prefix ("LINE"); empty for none.
QString ToolDefaultsPrefix(const Mobj& object);
/// Gives a new object the user's defaults of its family: label values, pen, fill, label position, arrows, the text
/// font and colours, the point's size and the scale bar's proportions.
void ApplyToolDefaults(Mobj& object, const ToolDefaults& defaults);

/// Puts a scale bar with the user's defaults at `anchor`, in image pixels, into the current layer (the first layer, or
/// a new one, when none is current) and makes it the selection. Its length is `metres` on a calibrated image, else
/// `pixels`. None when the length is not above zero.
ObjectHandle InsertScaleBar(LayerSet& set, QPoint anchor, double metres, int pixels, const ToolDefaults& defaults);

/// The largest whole number whose square is at most `value`; 0 and 1 are their own.
int64_t IntegerSquareRoot(int64_t value);

}  // namespace skylarq

#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skylarq {

/// The properties that the defaults of a measurement type may have, in the order a type lists them.
enum class DefaultProperty {
  PointSize,       ///< size of the point marker
  LabelPosition,   ///< one of two placements
  Width,           ///< pen width
  Colour,          ///< pen colour
  Style,           ///< pen style
  FirstArrow,      ///< arrow at the first end
  SecondArrow,     ///< arrow at the second end
  Arrow,           ///< one of three arrows
  SingleArrow,     ///< one of two arrows
  Midpoint,        ///< shows the midpoint
  AuxiliaryLine,   ///< draws an auxiliary line
  AuxiliaryLines,  ///< draws auxiliary lines with a pen of their own
  AuxiliaryWidth,
  AuxiliaryColour,
  AuxiliaryStyle,
  Cumulative,
  AngleMarker,
  Fill,
  FillColour,
  CrossMarker,
  Diameter,
  Centre,
  ConnectionPoints,
};

enum class DefaultKind { Number, Colour, Flag, LabelPosition };

/// How one property is shown, stored and limited.
struct DefaultPropertyRow {
  DefaultProperty property;
  const char* caption;  ///< text key
  const char* field;    ///< the value's name after the type's prefix
  DefaultKind kind;
  int minimum;
  int maximum;
  int defaultValue;  ///< for colours: unused, the type's own colour stands in
};

inline constexpr uint32_t kDefaultFillColour = 0xc0c0c0;

/// The built-in defaults of one measurement type.
struct MeasureTypeDefaults {
  const char* key;            ///< of the type's label settings; null for the scale bar, the text and the arrow
  const char* caption;        ///< text key
  const char* captionDetail;  ///< text key shown in parentheses after the caption, or null
  const char* prefix;         ///< of its stored values, as in "LINE_logpen.lopnWidth.x"
  int kind;                   ///< whose label values it offers; -1 for none
  int slot;                   ///< of its automatic name; 0 for none
  uint64_t labelDefault;      ///< the label mask that "Defaults" sets
  uint64_t labelInitial;      ///< the label mask in force before anything is stored
  std::vector<DefaultProperty> properties;  ///< after the label, before the name prefix
  uint32_t colour;                          ///< COLORREF of its lines, and of its auxiliary lines
  std::vector<int> measureTypes;
  bool connectionPoints = false;  ///< the default of `ConnectionPoints`
};

/// The measurement types in the order of the defaults page.
std::span<const MeasureTypeDefaults> MeasureTypes();
const MeasureTypeDefaults* FindMeasureType(const QString& prefix);
const DefaultPropertyRow& PropertyRow(DefaultProperty property);

/// The stored value's name, such as "LINE_logpen.lopnWidth.x", and "LINE_labelMix" for the label.
QString DefaultValueName(const MeasureTypeDefaults& type, DefaultProperty property);
QString LabelValueName(const MeasureTypeDefaults& type);
/// The value of a property when nothing is stored, or after "Defaults".
int BuiltInValue(const MeasureTypeDefaults& type, DefaultProperty property);
/// A value typed or read is brought into its range: a width of 12 becomes 8, a point size of 1 becomes 2.
int LimitValue(DefaultProperty property, int value);

/// The built-in prefix of automatic names of slots 1 to 28.
QString BuiltInNamePrefix(int slot);
inline constexpr int kNamePrefixSlots = 28;
inline constexpr int kMaxNamePrefix = 8;

}  // namespace skylarq

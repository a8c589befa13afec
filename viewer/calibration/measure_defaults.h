#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "viewer/calibration/measure_kinds.h"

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
  // The scale bar's and the text's own.
  WidthPercent,  ///< the scale bar's line width, in percent of its standard
  FontPercent,   ///< the scale bar's font size, in percent of its standard
  FontWeight,    ///< normal, bold, heavy
  TextColour,
  Transparent,  ///< the background is left transparent
  BackgroundColour,
  ShowMagnification,
  Rotation,       ///< quarter turns
  EndStyle,       ///< the bar's ends: none, full, half
  Frame,          ///< the text is framed with its pen
  Font,           ///< height, weight, italic and face, each a value of its own
  TextAlignment,  ///< left, centre, right
};

enum class DefaultKind { Number, Colour, Flag, LabelPosition, Font };

/// How a stored value outside its range is taken when the defaults are read.
enum class OutOfRange {
  Clamp,    ///< the nearer limit
  Zero,     ///< 0, as pen widths
  BuiltIn,  ///< the built-in value, as pen styles
  Kept,     ///< taken as it is stored
};

/// How one property is shown, stored and limited.
struct DefaultPropertyRow {
  DefaultProperty property;
  const char* caption;  ///< text key
  const char* field;    ///< the value's name after the type's prefix
  DefaultKind kind;
  int minimum;
  int maximum;
  int defaultValue;  ///< for colours: unused, the type's own colour stands in
  OutOfRange outOfRange = OutOfRange::Clamp;
};

inline constexpr uint32_t kDefaultFillColour = 0xc0c0c0;

/// The built-in defaults of one measurement type.
struct MeasureTypeDefaults {
  const char* key;            ///< of the type's label settings; null for the scale bar, the text and the arrow
  const char* caption;        ///< text key
  const char* captionDetail;  ///< text key shown in parentheses after the caption, or null
  const char* prefix;         ///< of its stored values, as in "LINE_logpen.lopnWidth.x"
  MobjKind kind;              ///< whose label values it offers; `None` for none
  int slot;                   ///< of its automatic name; 0 for none
  uint64_t labelDefault;      ///< the label mask that "Defaults" sets
  uint64_t labelInitial;      ///< the label mask in force before anything is stored
  std::vector<DefaultProperty> properties;  ///< after the label, before the name prefix
  uint32_t colour;                          ///< COLORREF of its lines, and of its auxiliary lines
  std::vector<MeaType> measureTypes;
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

/// What a stored value of a property reads as: out-of-range values as `PropertyRow` says, switches as 0 or 1, label
/// positions from their low byte; the built-in value when nothing is stored.
int ReadStoredValue(const MeasureTypeDefaults& type, DefaultProperty property, std::optional<int64_t> stored);

/// The label value ids that objects of a kind offer, in the order of the label's options.
std::span<const int> KindValueIds(MobjKind kind);
/// A stored label mask as it is read: the built-in one when nothing is stored, values of older versions converted,
/// and only the bits of the values that the type's kind offers kept.
uint64_t ReadLabelMask(const MeasureTypeDefaults& type, std::optional<uint64_t> stored);

/// The scale bar's end style when only the older switch "no ends" is stored: off gives full ends, anything else none.
std::optional<int64_t> EndStyleOfOlderSwitch(std::optional<int64_t> noEnds);

/// The text font's stored height as it is read: its size kept to 4..144, its sign as stored but negative at the limits.
int ReadFontHeight(int stored);
/// Only normal (400) and bold (700) are taken; anything else reads as normal.
int ReadFontWeight(int stored);
inline constexpr int kNormalFontWeight = 400;
inline constexpr int kBoldFontWeight = 700;
/// The names of the text font's four values: height, weight, italic and face.
QStringList FontValueNames(const MeasureTypeDefaults& type);

/// The built-in prefix of automatic names of slots 1 to 28.
QString BuiltInNamePrefix(int slot);
inline constexpr int kNamePrefixSlots = 28;
inline constexpr int kMaxNamePrefix = 8;

/// The prefix of a slot's automatic names: the user's, else the built-in one.
QString NamePrefix(int slot);
/// Keeps the prefix of a slot, trimmed, when it differs from the built-in one; the built-in text removes what was
/// kept. False, and nothing kept, for a prefix that is empty after trimming or longer than `kMaxNamePrefix`.
bool SetNamePrefix(int slot, const QString& prefix);
/// Grows with every prefix kept by `SetNamePrefix`: numbers counted by prefix are stale once it has moved on.
uint64_t NamePrefixRevision();
/// Calls `changed` after a prefix of any slot changed, for as long as `context` lives: automatic names read the
/// prefixes when they are shown, so whatever shows them must be shown again.
void OnNamePrefixChange(const QObject* context, std::function<void()> changed);

}  // namespace skylarq

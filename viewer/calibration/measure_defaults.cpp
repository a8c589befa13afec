/*
 * Holds the built-in defaults of the measurement types and turns raw stored values into usable
 * ones. A caller takes a type from the table, builds the name of a stored value from the type's
 * prefix and the property's field, fetches that value itself and passes it on as an optional,
 * where nullopt means that nothing is stored. Reading then applies the kind and range of the
 * property's row, or falls back to the type's built-in value. Label masks are filtered by the ids
 * that the type's shape kind offers. The name prefixes alone go to the settings store from here,
 * and a process-wide atomic counter records each accepted change of them.
 */
#include "viewer/calibration/measure_defaults.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "viewer/base/settings.h"

namespace skylarq {

namespace {

using P = DefaultProperty;
using K = DefaultKind;

// Lies outside the colour range 0 to 0xffffff, so it cannot be mistaken for a real default.
// BuiltInValue swaps it for the type's own colour; the fill, text and background colours have
// fixed defaults instead.
constexpr int kTypeColour = -1;

using R = OutOfRange;
using M = MobjKind;
using T = MeaType;

// The last three numbers of a row are minimum, maximum and default; a row that names no
// out-of-range rule clamps. Every enumerator needs a row, because PropertyRow does not test for a
// miss. Arrow and SingleArrow share the field "_arrow" with different ranges, so a type may list
// only one of them. The field texts are part of the stored names: changing one cuts off the values
// already stored under it.
constexpr std::array<DefaultPropertyRow, 35> kProperties{{
    {P::PointSize, "ids_lsize", "_len", K::Number, 2, 16, 8},
    {P::LabelPosition, "ids_labelpos", "_labelpos", K::LabelPosition, 0, 1, 0},
    {P::Width, "ids_linewidth", "_logpen.lopnWidth.x", K::Number, 0, 8, 0, R::Zero},
    {P::Colour, "ids_linecolor", "_logpen.lopnColor", K::Colour, 0, 0xffffff, kTypeColour, R::Kept},
    {P::Style, "ids_linestyle", "_logpen.lopnStyle", K::Number, 0, 4, 0, R::BuiltIn},
    {P::FirstArrow, "ids_arrow", "_arrow1", K::Number, 0, 5, 0},
    // Read back as it was stored, unlike the first end's.
    {P::SecondArrow, "ids_arrow", "_arrow2", K::Number, 0, 5, 0, R::Kept},
    {P::Arrow, "ids_arrow", "_arrow", K::Number, 0, 2, 0},
    {P::SingleArrow, "ids_arrow", "_arrow", K::Number, 0, 1, 0},
    {P::Midpoint, "ids_showmp", "_midpoint", K::Flag, 0, 1, 0},
    {P::AuxiliaryLine, "ids_mline", "_auxiliary", K::Flag, 0, 1, 0},
    {P::AuxiliaryLines, "ids_mline", "_blogpenx", K::Flag, 0, 1, 1},
    {P::AuxiliaryWidth, "ids_mlinewidth", "_logpenx.lopnWidth.x", K::Number, 0, 8, 0, R::Zero},
    {P::AuxiliaryColour, "ids_mlinecolor", "_logpenx.lopnColor", K::Colour, 0, 0xffffff, kTypeColour, R::Kept},
    {P::AuxiliaryStyle, "ids_mlinestyle", "_logpenx.lopnStyle", K::Number, 0, 4, 2, R::BuiltIn},
    {P::Cumulative, "ids_acum", "_cumulative", K::Flag, 0, 1, 0},
    {P::AngleMarker, "ids_amarker", "_Marker", K::Flag, 0, 1, 0},
    {P::Fill, "ids_fill", "_bBrush", K::Flag, 0, 1, 0},
    {P::FillColour, "ids_fillcolor", "_logbrush.lbColor", K::Colour, 0, 0xffffff, kDefaultFillColour, R::Kept},
    {P::CrossMarker, "ids_markercross", "_bCross", K::Flag, 0, 1, 0},
    {P::Diameter, "ids_circled", "_bDiameter", K::Flag, 0, 1, 1},
    // The centre flag has no value of its own elsewhere; this name keeps it apart from the diameter's.
    {P::Centre, "ids_circlec", "_bCenter", K::Flag, 0, 1, 0},
    {P::ConnectionPoints, "ids_showcp", "_bConnectionPoint", K::Flag, 0, 1, 0},
    {P::WidthPercent, "ids_linewidth", "_logpen.lopnWidth.x.Percent", K::Number, 25, 400, 100, R::BuiltIn},
    {P::FontPercent, "ids_fontsize", "_fontsizePercent", K::Number, 25, 400, 100},
    {P::FontWeight, "ids_fontweight", "_fnWeight", K::Number, 0, 2, 0},
    {P::TextColour, "ids_textcolor", "_color", K::Colour, 0, 0xffffff, 0xff, R::Kept},
    {P::Transparent, "ids_ltrans", "_bkmode", K::Flag, 0, 1, 1},
    {P::BackgroundColour, "ids_lbkclr", "_bkcolor", K::Colour, 0, 0xffffff, 0xffffff, R::Kept},
    {P::ShowMagnification, "ids_mf", "_mag", K::Flag, 0, 1, 0},
    {P::Rotation, "ids_rotate", "_rotate", K::Number, 0, 3, 0},
    {P::EndStyle, "ids_hsty", "_hstyle", K::Number, 0, 2, 1},
    {P::Frame, "ids_lframe", "_bPen", K::Flag, 0, 1, 0},
    {P::Font, "ids_font", "_logfont", K::Font, 0, 0, 0, R::Kept},
    {P::TextAlignment, "ids_textalign", "_format", K::Number, 0, 2, 1, R::BuiltIn},
}};

// The value lines that each kind's label offers (`LabelValueId`), by kind.
const std::array<std::vector<int>, 31> kKindValueIds{{
    {11, 1},                // 0
    {11, 8},                // 1
    {11, 2},                // 2
    {11, 9, 3, 10, 19},     // 3
    {},                     // 4
    {11, 9, 3, 5, 12, 19},  // 5
    {11, 9, 3, 19},         // 6
    {},                     // 7
    {11, 4},                // 8
    {11, 2},                // 9
    {11, 9, 3, 7, 6, 19},   // 10
    {11, 2, 7, 6, 8},       // 11
    {11, 9, 3, 7, 6, 19},   // 12
    {11, 4, 19},            // 13
    {11, 4},                // 14
    {},                     // 15
    {11, 2},                // 16
    {11, 14, 13, 15},       // 17
    {11},                   // 18
    {11, 14, 13, 15},       // 19
    {11, 16},               // 20
    {11, 17},               // 21
    {11, 17},               // 22
    {11, 18},               // 23
    {},                     // 24
    {11, 21, 22, 20},       // 25
    {11, 9, 3, 19},         // 26
    {11, 4},                // 27
    {11, 2, 21, 22, 20},    // 28
    {11, 23},               // 29
    {11, 23},               // 30
}};

// Limits of the size without its sign; ReadFontHeight deals with the sign separately.
constexpr int kMinFontHeight = 4;
constexpr int kMaxFontHeight = 144;

// The table is built on the first call and never changed after that, so pointers and spans into it
// stay valid while the program runs.
const std::vector<MeasureTypeDefaults>& Table() {
  // W, C, S: the pen; X..XS: the auxiliary pen; F, FC: the fill.
  const std::vector<P> pen{P::Width, P::Colour, P::Style};
  // Returns the three pen properties followed by the extra ones, in a new vector. Types that put
  // something before the pen, such as the label position, spell out their whole list, because the
  // order here is the order in which the properties are listed.
  const auto with = [&pen](std::initializer_list<P> more) {
    std::vector<P> all = pen;
    all.insert(all.end(), more);
    return all;
  };
  // Has to be copied into a vector, as the lambda above does: the list's elements live only until
  // this function returns, while the table outlives it.
  const std::initializer_list<P> auxiliary{P::AuxiliaryLines, P::AuxiliaryWidth, P::AuxiliaryColour, P::AuxiliaryStyle};
  // Label masks have bit n set for label value id n: the line's 0x4 is id 2, and the 0x300000 of
  // "parallelany" is ids 20 and 21. Each bit must be among the ids of the row's kind, or
  // ReadLabelMask drops it. Colours keep red in the low byte, so 0xff is pure red and 0x8000 a mid
  // green.
  static const std::vector<MeasureTypeDefaults> table{
      {"point", "ids_point", nullptr, "POINT", M::Point, 1, 0x2, 0x2, {P::PointSize, P::Colour}, 0xff3e00, {T::Point}},
      {"line",
       "ids_line",
       nullptr,
       "LINE",
       M::Line,
       3,
       0x4,
       0x4,
       {P::LabelPosition, P::Width, P::Colour, P::Style, P::FirstArrow, P::SecondArrow, P::Midpoint, P::AuxiliaryLine},
       0xff,
       {T::Line, T::HLine, T::VLine}},
      {"line3p",
       "ids_line3p",
       nullptr,
       "LINE3P",
       M::Line,
       18,
       0x4,
       0x4,
       with({P::Arrow}),
       0xff,
       {T::Line3P, T::HLine3P, T::VLine3P}},
      {"linemulti",
       "ids_line",
       "ids_multicon",
       "LINEMULTI",
       M::LineMulti,
       24,
       0x2000,
       0x2000,
       {P::LabelPosition, P::Width, P::Colour, P::Style},
       // Drawn in the polygons' green, as the registry's defaults have it, not in the other lines' red.
       0x508000,
       {T::LineMulti}},
      {"parallel3", "ids_line3", nullptr, "PARALLEL3", M::Parallel3, 25, 0x10, 0x10, pen, 0x8000ff, {T::Parallel3}},
      {"parallel2",
       "ids_line2",
       nullptr,
       "PARALLEL",
       M::Parallel,
       7,
       0x10,
       0x10,
       with(auxiliary),
       0xc000ff,
       {T::Parallel2}},
      {"parallel4",
       "ids_line4",
       nullptr,
       "PARALLEL4",
       M::Parallel4,
       19,
       0x10,
       0x10,
       with(auxiliary),
       0x800080,
       {T::Parallel4}},
      {"parallelany",
       "ids_linea",
       nullptr,
       "PARALLELANY",
       M::ParallelAny,
       20,
       0x300000,
       0x300000,
       with({P::AuxiliaryLines, P::AuxiliaryWidth, P::AuxiliaryColour, P::AuxiliaryStyle, P::Cumulative}),
       0x800080,
       {T::ParallelAny}},
      {"vertical",
       "ids_vertical",
       nullptr,
       "VERTICAL",
       M::Vertical,
       8,
       0x4,
       0x4,
       with(auxiliary),
       0x8000,
       {T::Vertical4, T::Vertical3}},
      {"verticalany",
       "ids_verany",
       nullptr,
       "VERTICALANY",
       M::VerticalAny,
       26,
       0x300004,
       0x300004,
       with(auxiliary),
       0x8000,
       {T::VerticalAny}},
      {"angle3p",
       "ids_angle3p",
       nullptr,
       "ANGLE",
       M::Angle,
       2,
       0x100,
       0x100,
       with({P::AngleMarker}),
       0xffff,
       {T::Angle3}},
      {"angle4p",
       "ids_angle4p",
       nullptr,
       "ANGLE4P",
       M::Angle,
       21,
       0x100,
       0x100,
       with({P::Arrow, P::AngleMarker}),
       0xffff,
       {T::Angle4}},
      {"rect",
       "ids_rect",
       nullptr,
       "RECTANGLE",
       M::Rect,
       4,
       0x200,
       0x200,
       with({P::Fill, P::FillColour, P::CrossMarker}),
       0x805000,
       {T::Rect2, T::Rect3}},
      {"circle",
       "ids_circle",
       nullptr,
       "CIRCLE",
       M::Circle,
       9,
       0x80,
       0x80,
       {P::LabelPosition, P::Width, P::Colour, P::Style, P::Fill, P::FillColour, P::Diameter, P::Centre},
       0xc0c0,
       {T::Circle1, T::Circle2, T::Circle3}},
      {"arc", "ids_arc", nullptr, "ARC", M::Arc, 10, 0x4, 0x4, pen, 0xffd2, {T::Arc}},
      {"annulus",
       "ids_annulus",
       nullptr,
       "ANNULUS",
       M::Annulus,
       11,
       0x80,
       0x80,
       with({P::Fill, P::FillColour}),
       0xc0c0,
       {T::Annulus, T::Annulus3}},
      {"twocircle",
       "ids_twocircles",
       nullptr,
       "TWOCIRCLE",
       M::TwoCircle,
       12,
       0x10,
       0x10,
       with({P::Fill, P::FillColour}),
       0xc026,
       {T::TwoCircle3, T::TwoCircle1}},
      // The ellipse starts with its axis line; "Defaults" gives it the area instead.
      {"ellipse",
       "ids_ellipse",
       nullptr,
       "ELLIPSE",
       M::Ellipse,
       5,
       0x200,
       0x20,
       with({P::Fill, P::FillColour, P::CrossMarker}),
       0x42ff,
       {T::Ellipse2P, T::Ellipse5P, T::Ellipse3P}},
      {"poly1",
       "ids_polygon",
       "ids_multicon",
       "POLY",
       M::Polygon,
       6,
       0x200,
       0x200,
       with({P::Fill, P::FillColour, P::ConnectionPoints}),
       0x508000,
       {T::Poly}},
      {"poly2", "ids_polygon", "ids_randomcon", "POLY2", M::FreePolygon, 23, 0x200, 0x200, pen, 0x508000, {T::Poly2}},
      {"curve1",
       "ids_curve",
       "ids_randomcon",
       "CURVE1",
       M::Curve,
       13,
       0x4,
       0x4,
       with({P::ConnectionPoints}),
       0x508000,
       {T::Curve1},
       true},
      {"curve2",
       "ids_curve",
       "ids_multicon",
       "CURVE2",
       M::Polyline,
       22,
       0x4000,
       0x4000,
       {P::LabelPosition, P::Width, P::Colour, P::Style, P::ConnectionPoints},
       0x508000,
       {T::Curve2},
       true},
      {nullptr,
       "ids_scalebar",
       nullptr,
       "SCALEBAR",
       M::None,
       0,
       0,
       0,
       {P::WidthPercent, P::Colour, P::FontPercent, P::FontWeight, P::TextColour, P::Transparent, P::BackgroundColour,
        P::ShowMagnification, P::Rotation, P::EndStyle},
       0xff,
       {}},
      {nullptr,
       "ids_text",
       nullptr,
       "TEXT",
       M::None,
       0,
       0,
       0,
       {P::Frame, P::Width, P::Colour, P::Style, P::Fill, P::FillColour, P::Font, P::TextColour, P::TextAlignment},
       0x800000,
       {}},
      {nullptr, "ids_arrow", nullptr, "ARROW", M::None, 0, 0, 0, {P::Width, P::Colour, P::SingleArrow}, 0xff, {}},
      {"profiledegree",
       "ids_pdegree",
       nullptr,
       "PROFILEDEGREE",
       M::ProfileDegree,
       14,
       0x10000,
       0x10000,
       pen,
       0x605078,
       {T::ProfileDegree}},
      {"flatnessratio",
       "ids_fratio",
       nullptr,
       "FLATNESSRATIO",
       M::FlatnessRatio,
       17,
       0x40000,
       0x40000,
       pen,
       0x60c060,
       {T::FlatnessRatio}},
      {"ncr", "ids_ncr", nullptr, "NCR", M::Ncr, 27, 0x800000, 0x800000, pen, 0xffff80, {T::Ncr1, T::Ncr2}},
      {"circlehollowness",
       "ids_chollowness",
       nullptr,
       "CIRCLEHOLLOWNESS",
       M::CircleHollowness,
       15,
       0x20000,
       0x20000,
       pen,
       0x6078ff,
       {T::CircleHollowness}},
      {"polyhollowness",
       "ids_phollowness",
       nullptr,
       "POLYHOLLOWNESS",
       M::PolyHollowness,
       16,
       0x20000,
       0x20000,
       pen,
       0x5050c0,
       {T::PolyHollowness}},
  };
  return table;
}

// Indexed by slot minus one. Several slots share a text, as 3, 18 and 24 share "L", so a prefix
// does not identify its slot.
constexpr std::array<const char*, kNamePrefixSlots> kNamePrefixes{
    "Pt", "A",  "L",  "R", "E", "Py", "P", "V",  "C",  "Ar", "An", "Tc", "Cv", "Pd",
    "Ch", "Ph", "Fr", "L", "P", "P",  "A", "Cv", "Py", "L",  "P",  "V",  "Nc", "Nc"};

}  // namespace

std::span<const MeasureTypeDefaults> MeasureTypes() { return Table(); }

// Compares the whole prefix with regard to letter case: "LINE" does not find "LINE3P", and "line"
// finds nothing. The result is null for an unknown prefix.
const MeasureTypeDefaults* FindMeasureType(const QString& prefix) {
  for (const MeasureTypeDefaults& type : Table()) {
    if (prefix == type.prefix) return &type;
  }
  return nullptr;
}

// Searches by the property and not by position, so rows may be reordered freely.
const DefaultPropertyRow& PropertyRow(DefaultProperty property) {
  return *std::find_if(kProperties.begin(), kProperties.end(),
                       [property](auto& row) { return row.property == property; });
}

QString DefaultValueName(const MeasureTypeDefaults& type, DefaultProperty property) {
  return QString(type.prefix) + PropertyRow(property).field;
}

QString LabelValueName(const MeasureTypeDefaults& type) { return QString(type.prefix) + "_labelMix"; }

// Does not check that the type lists the property. For the type "LINE" the pen colour gives 0xff,
// while the auxiliary style gives 2 for every type.
int BuiltInValue(const MeasureTypeDefaults& type, DefaultProperty property) {
  const DefaultPropertyRow& row = PropertyRow(property);
  // The one switch whose default depends on the type: on for the two curves, off for the others,
  // whatever the row says.
  if (property == P::ConnectionPoints) return type.connectionPoints ? 1 : 0;
  return row.defaultValue == kTypeColour ? static_cast<int>(type.colour) : row.defaultValue;
}

// Always goes to the nearer limit and ignores the row's out-of-range rule, so it can differ from
// ReadStoredValue: a pen width of 12 becomes 8 here but reads as 0 there.
int LimitValue(DefaultProperty property, int value) {
  const DefaultPropertyRow& row = PropertyRow(property);
  return std::clamp(value, row.minimum, row.maximum);
}

// Flags, label positions and colours are settled by their kind alone and return early; the row's
// range and out-of-range rule matter only for what is left.
int ReadStoredValue(const MeasureTypeDefaults& type, DefaultProperty property, std::optional<int64_t> stored) {
  const int builtIn = BuiltInValue(type, property);
  if (!stored) return builtIn;
  const DefaultPropertyRow& row = PropertyRow(property);
  switch (row.kind) {
    case K::Flag: return *stored != 0 ? 1 : 0;
    // The low byte must be 0 or 1, and higher bytes are ignored: 0x101 reads as 1, 0x102 as 0.
    case K::LabelPosition: return (*stored & 0xff) > 1 ? 0 : static_cast<int>(*stored & 0xff);
    // Keeps the low 32 bits without a range test, so a value with its top bit set comes back as a
    // negative int.
    case K::Colour: return static_cast<int>(static_cast<uint32_t>(*stored));
    case K::Font:
    case K::Number: break;
  }
  // The range is tested on 64 bits before narrowing. Cast first, 0x100000003 would turn into 3 and
  // pass as a valid pen style.
  const int64_t value = *stored;
  if (value >= row.minimum && value <= row.maximum) return static_cast<int>(value);
  // Examples: a point size of 1 becomes 2, a pen style of 7 becomes 0 but an auxiliary style of 7
  // becomes 2, a width percentage of 500 becomes 100, and a second arrow of 9 stays 9.
  switch (row.outOfRange) {
    case R::Clamp: return static_cast<int>(std::clamp<int64_t>(value, row.minimum, row.maximum));
    case R::Zero: return 0;
    case R::BuiltIn: return builtIn;
    case R::Kept: break;
  }
  return static_cast<int>(value);
}

std::span<const int> KindValueIds(MobjKind kind) {
  const auto index = static_cast<size_t>(kind);
  // A kind may be a number with no enumerator, so the index is checked too; any negative one turns
  // into a huge size_t and fails the same test. An empty span also comes back for kinds that offer
  // nothing, such as Text.
  if (kind == MobjKind::None || index >= kKindValueIds.size()) return {};
  return kKindValueIds[index];
}

// For the type "LINE", whose kind offers ids 11 and 2, a stored 0x806 loses bit 1 and reads as
// 0x804. A stored 0 stays 0 and does not bring back the initial mask. A type of kind None gets 0
// in any case.
uint64_t ReadLabelMask(const MeasureTypeDefaults& type, std::optional<uint64_t> stored) {
  uint64_t mask = stored.value_or(type.labelInitial);
  // Older versions kept these kinds' first value line at another bit.
  if ((type.kind == M::Polyline || type.kind == M::LineMulti) && mask == 0x2) mask = 0x4000;
  // Matches only a mask of exactly this value, not one with further bits. It must come before the
  // filter below: ParallelAny does not offer id 2, so an unconverted 0x4 would end up as 0.
  if ((type.kind == M::ParallelAny || type.kind == M::VerticalAny) && mask == 0x4) mask = 0x200000;
  if (mask == 0) return 0;
  uint64_t offered = 0;
  // The 64-bit one matches the mask's width; ids must stay below 64.
  for (int id : KindValueIds(type.kind)) offered |= uint64_t{1} << id;
  return mask & offered;
}

// The result can go straight into ReadStoredValue for EndStyle: nullopt passes through and ends as
// the built-in 1, full ends. Half ends, 2, never come from the older switch.
std::optional<int64_t> EndStyleOfOlderSwitch(std::optional<int64_t> noEnds) {
  if (!noEnds) return std::nullopt;
  return *noEnds == 0 ? 1 : 0;
}

// Heights of 12 and -12 both stay as they are, 200 and -200 become -144, and 0 becomes -4. In a
// Windows LOGFONT a negative height measures the characters and a positive one the whole cell,
// which is why the sign is kept within the limits.
int ReadFontHeight(int stored) {
  const int size = std::abs(stored);
  if (size < kMinFontHeight) return -kMinFontHeight;
  if (size > kMaxFontHeight) return -kMaxFontHeight;
  return stored;
}

// Nothing is rounded to the nearer weight: 600 reads as 400.
int ReadFontWeight(int stored) { return stored == kBoldFontWeight ? kBoldFontWeight : kNormalFontWeight; }

// Builds names such as "TEXT_logfont.lfHeight"; the font property has no single value under its
// own name.
QStringList FontValueNames(const MeasureTypeDefaults& type) {
  const QString font = DefaultValueName(type, P::Font);
  return {font + ".lfHeight", font + ".lfWeight", font + ".lfItalic", font + ".lfFaceName"};
}

// Slots count from 1. Slot 0, which the scale bar, text and arrow have, and any slot past the last
// give an empty string, which the functions below take as "no such slot".
QString BuiltInNamePrefix(int slot) {
  return slot >= 1 && slot <= kNamePrefixSlots ? QString(kNamePrefixes[slot - 1]) : QString();
}

namespace {

// The slot number is appended to this, as in "layerdll/NamePrefix3". The change listener matches
// on the same text, so both must keep using this constant.
const QString kNamePrefixKey = "layerdll/NamePrefix";

Setting<QString> StoredNamePrefix(int slot) { return Setting<QString>(kNamePrefixKey + QString::number(slot)); }

// Atomic, so it can be read and raised from different threads without a lock. It starts again from
// 0 in each run, so a remembered number means nothing after a restart.
std::atomic<uint64_t> namePrefixRevision{0};

}  // namespace

QString NamePrefix(int slot) {
  QString builtIn = BuiltInNamePrefix(slot);
  if (builtIn.isEmpty()) return builtIn;
  // A stored prefix that no page would have taken is not used.
  const QString stored = StoredNamePrefix(slot).Get().trimmed();
  // The length counts UTF-16 code units after trimming: a stored text of nine gives way to the
  // built-in prefix and is not cut to eight. The stored setting itself is left untouched.
  return stored.isEmpty() || stored.size() > kMaxNamePrefix ? builtIn : stored;
}

// For slot 3, " L " is trimmed to the built-in "L" and clears the setting, while "Ln" is stored.
// The comparison minds letter case, so "l" is stored as well.
bool SetNamePrefix(int slot, const QString& prefix) {
  const QString trimmed = prefix.trimmed();
  if (BuiltInNamePrefix(slot).isEmpty() || trimmed.isEmpty() || trimmed.size() > kMaxNamePrefix) return false;
  if (trimmed == BuiltInNamePrefix(slot)) {
    // With the setting removed, NamePrefix falls back to the built-in text.
    StoredNamePrefix(slot).Reset();
  } else {
    StoredNamePrefix(slot).Set(trimmed);
  }
  // Counts accepted calls, not differences: setting the same prefix again also raises it, while a
  // refused one leaves it alone.
  ++namePrefixRevision;
  return true;
}

uint64_t NamePrefixRevision() { return namePrefixRevision; }

// Listens to the settings store and not to SetNamePrefix, so a change that reaches the store by
// another way is reported too. The callback must not be empty, since it is called without a test.
void OnNamePrefixChange(const QObject* context, std::function<void()> changed) {
  QObject::connect(&SettingsStore::Current(), &SettingsStore::Changed, context,
                   [changed = std::move(changed)](const QString& key) {
                     // Compares only the start of the key, so one connection serves all slots; the
                     // callback is not told which slot changed.
                     if (key.startsWith(kNamePrefixKey, Qt::CaseInsensitive)) changed();
                   });
}

}  // namespace skylarq

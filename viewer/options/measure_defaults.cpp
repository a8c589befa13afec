/*
 * Holds the built-in defaults of the measurement types and answers lookups on them. Two constant
 * tables do the work: one row for each property, with its stored name, range and default, and one
 * entry for each type, with the properties it offers and its own colour. The functions join the
 * two: a stored name is the type's prefix plus the property's field, and a built-in value comes
 * from the property's row unless the type decides it. Nothing here reads or writes settings;
 * callers use the names to find a stored value and LimitValue to bring it into range.
 */
#include "viewer/options/measure_defaults.h"

#include <algorithm>
#include <array>

namespace skylarq {

namespace {

using P = DefaultProperty;
using K = DefaultKind;

// Marks a default that comes from the type's colour. It lies outside the colour range of 0 to
// 0xffffff, so no real colour can be taken for it.
constexpr int kTypeColour = -1;

// The last three numbers of a row are minimum, maximum and default. PropertyRow searches by
// property, so the order of the rows does not matter, but each property needs one. The third text
// is part of the stored name, so changing it would cut the link to values already saved. Arrow and
// SingleArrow share "_arrow" and differ only in their maximum, so a type may list one of them, not
// both.
constexpr std::array<DefaultPropertyRow, 23> kProperties{{
    {P::PointSize, "ids_lsize", "_len", K::Number, 2, 16, 8},
    {P::LabelPosition, "ids_labelpos", "_labelpos", K::LabelPosition, 0, 1, 0},
    {P::Width, "ids_linewidth", "_logpen.lopnWidth.x", K::Number, 0, 8, 0},
    {P::Colour, "ids_linecolor", "_logpen.lopnColor", K::Colour, 0, 0xffffff, kTypeColour},
    {P::Style, "ids_linestyle", "_logpen.lopnStyle", K::Number, 0, 4, 0},
    {P::FirstArrow, "ids_arrow", "_arrow1", K::Number, 0, 5, 0},
    {P::SecondArrow, "ids_arrow", "_arrow2", K::Number, 0, 5, 0},
    {P::Arrow, "ids_arrow", "_arrow", K::Number, 0, 2, 0},
    {P::SingleArrow, "ids_arrow", "_arrow", K::Number, 0, 1, 0},
    {P::Midpoint, "ids_showmp", "_midpoint", K::Flag, 0, 1, 0},
    {P::AuxiliaryLine, "ids_mline", "_auxiliary", K::Flag, 0, 1, 0},
    {P::AuxiliaryLines, "ids_mline", "_blogpenx", K::Flag, 0, 1, 1},
    {P::AuxiliaryWidth, "ids_mlinewidth", "_logpenx.lopnWidth.x", K::Number, 0, 8, 0},
    {P::AuxiliaryColour, "ids_mlinecolor", "_logpenx.lopnColor", K::Colour, 0, 0xffffff, kTypeColour},
    {P::AuxiliaryStyle, "ids_mlinestyle", "_logpenx.lopnStyle", K::Number, 0, 4, 2},
    {P::Cumulative, "ids_acum", "_cumulative", K::Flag, 0, 1, 0},
    {P::AngleMarker, "ids_amarker", "_Marker", K::Flag, 0, 1, 0},
    {P::Fill, "ids_fill", "_bBrush", K::Flag, 0, 1, 0},
    {P::FillColour, "ids_fillcolor", "_logbrush.lbColor", K::Colour, 0, 0xffffff, kDefaultFillColour},
    {P::CrossMarker, "ids_markercross", "_bCross", K::Flag, 0, 1, 0},
    {P::Diameter, "ids_circled", "_bDiameter", K::Flag, 0, 1, 1},
    // The centre flag has no value of its own elsewhere; this name keeps it apart from the diameter's.
    {P::Centre, "ids_circlec", "_bCenter", K::Flag, 0, 1, 0},
    {P::ConnectionPoints, "ids_showcp", "_bConnectionPoint", K::Flag, 0, 1, 0},
}};

// Builds the table on the first call; later calls return the same object. Many entries share the
// three pen properties, which the helpers below keep in one place.
const std::vector<MeasureTypeDefaults>& Table() {
  // W, C, S: the pen; X..XS: the auxiliary pen; F, FC: the fill.
  const std::vector<P> pen{P::Width, P::Colour, P::Style};
  // Puts further properties behind the pen's, as the order is the one in which a type lists them:
  // with({P::Arrow}) gives Width, Colour, Style, Arrow. Types that begin with the label position
  // write out their whole list.
  const auto with = [&pen](std::initializer_list<P> more) {
    std::vector<P> all = pen;
    all.insert(all.end(), more);
    return all;
  };
  // The four properties of the auxiliary pen, in a form that with() takes directly. A type that
  // adds one more, such as "parallelany" with Cumulative, has to spell them out, because two
  // initializer lists cannot be joined.
  const std::initializer_list<P> auxiliary{P::AuxiliaryLines, P::AuxiliaryWidth, P::AuxiliaryColour, P::AuxiliaryStyle};
  static const std::vector<MeasureTypeDefaults> table{
      {"point", "ids_point", nullptr, "POINT", 0, 1, 0x2, 0x2, {P::PointSize, P::Colour}, 0xff3e00, {2}},
      {"line",
       "ids_line",
       nullptr,
       "LINE",
       2,
       3,
       0x4,
       0x4,
       {P::LabelPosition, P::Width, P::Colour, P::Style, P::FirstArrow, P::SecondArrow, P::Midpoint, P::AuxiliaryLine},
       0xff,
       {5, 20, 19}},
      {"line3p", "ids_line3p", nullptr, "LINE3P", 2, 18, 0x4, 0x4, with({P::Arrow}), 0xff, {27, 29, 28}},
      {"linemulti",
       "ids_line",
       "ids_multicon",
       "LINEMULTI",
       19,
       24,
       0x2000,
       0x2000,
       {P::LabelPosition, P::Width, P::Colour, P::Style},
       0xff,
       {30}},
      {"parallel3", "ids_line3", nullptr, "PARALLEL3", 27, 25, 0x10, 0x10, pen, 0x8000ff, {40}},
      {"parallel2", "ids_line2", nullptr, "PARALLEL", 8, 7, 0x10, 0x10, with(auxiliary), 0xc000ff, {10}},
      {"parallel4", "ids_line4", nullptr, "PARALLEL4", 14, 19, 0x10, 0x10, with(auxiliary), 0x800080, {23}},
      {"parallelany",
       "ids_linea",
       nullptr,
       "PARALLELANY",
       25,
       20,
       0x300000,
       0x300000,
       with({P::AuxiliaryLines, P::AuxiliaryWidth, P::AuxiliaryColour, P::AuxiliaryStyle, P::Cumulative}),
       0x800080,
       {39}},
      {"vertical", "ids_vertical", nullptr, "VERTICAL", 9, 8, 0x4, 0x4, with(auxiliary), 0x8000, {11, 18}},
      {"verticalany", "ids_verany", nullptr, "VERTICALANY", 28, 26, 0x300004, 0x300004, with(auxiliary), 0x8000, {41}},
      {"angle3p", "ids_angle3p", nullptr, "ANGLE", 1, 2, 0x100, 0x100, with({P::AngleMarker}), 0xffff, {3}},
      {"angle4p",
       "ids_angle4p",
       nullptr,
       "ANGLE4P",
       1,
       21,
       0x100,
       0x100,
       with({P::Arrow, P::AngleMarker}),
       0xffff,
       {4}},
      {"rect",
       "ids_rect",
       nullptr,
       "RECTANGLE",
       3,
       4,
       0x200,
       0x200,
       with({P::Fill, P::FillColour, P::CrossMarker}),
       0x805000,
       {6, 33}},
      {"circle",
       "ids_circle",
       nullptr,
       "CIRCLE",
       10,
       9,
       0x80,
       0x80,
       {P::LabelPosition, P::Width, P::Colour, P::Style, P::Fill, P::FillColour, P::Diameter, P::Centre},
       0xc0c0,
       {13, 14, 15}},
      {"arc", "ids_arc", nullptr, "ARC", 11, 10, 0x4, 0x4, pen, 0xffd2, {12}},
      {"annulus",
       "ids_annulus",
       nullptr,
       "ANNULUS",
       12,
       11,
       0x80,
       0x80,
       with({P::Fill, P::FillColour}),
       0xc0c0,
       {16, 17}},
      {"twocircle",
       "ids_twocircles",
       nullptr,
       "TWOCIRCLE",
       13,
       12,
       0x10,
       0x10,
       with({P::Fill, P::FillColour}),
       0xc026,
       {21, 22}},
      // The ellipse starts with its axis line; "Defaults" gives it the area instead.
      {"ellipse",
       "ids_ellipse",
       nullptr,
       "ELLIPSE",
       5,
       5,
       0x200,
       0x20,
       with({P::Fill, P::FillColour, P::CrossMarker}),
       0x42ff,
       {31, 32}},
      {"poly1",
       "ids_polygon",
       "ids_multicon",
       "POLY",
       6,
       6,
       0x200,
       0x200,
       with({P::Fill, P::FillColour, P::ConnectionPoints}),
       0x508000,
       {8}},
      {"poly2", "ids_polygon", "ids_randomcon", "POLY2", 26, 23, 0x200, 0x200, pen, 0x508000, {34}},
      {"curve1",
       "ids_curve",
       "ids_randomcon",
       "CURVE1",
       16,
       13,
       0x4,
       0x4,
       with({P::ConnectionPoints}),
       0x508000,
       {24},
       true},
      {"curve2",
       "ids_curve",
       "ids_multicon",
       "CURVE2",
       17,
       22,
       0x4000,
       0x4000,
       {P::LabelPosition, P::Width, P::Colour, P::Style, P::ConnectionPoints},
       0x508000,
       {25},
       true},
      {nullptr, "ids_scalebar", nullptr, "SCALEBAR", -1, 0, 0, 0, {}, 0xff, {}},
      {nullptr, "ids_text", nullptr, "TEXT", -1, 0, 0, 0, {}, 0x800000, {}},
      {nullptr, "ids_arrow", nullptr, "ARROW", -1, 0, 0, 0, {P::Width, P::Colour, P::SingleArrow}, 0xff, {}},
      {"profiledegree", "ids_pdegree", nullptr, "PROFILEDEGREE", 20, 14, 0x10000, 0x10000, pen, 0x605078, {35}},
      {"flatnessratio", "ids_fratio", nullptr, "FLATNESSRATIO", 23, 17, 0x40000, 0x40000, pen, 0x60c060, {38}},
      {"ncr", "ids_ncr", nullptr, "NCR", 29, 27, 0x800000, 0x800000, pen, 0xffff80, {42, 43}},
      {"circlehollowness",
       "ids_chollowness",
       nullptr,
       "CIRCLEHOLLOWNESS",
       21,
       15,
       0x20000,
       0x20000,
       pen,
       0x6078ff,
       {36}},
      {"polyhollowness", "ids_phollowness", nullptr, "POLYHOLLOWNESS", 22, 16, 0x20000, 0x20000, pen, 0x5050c0, {37}},
  };
  // The table is static and constant, so the spans and pointers made from it stay valid until the
  // program ends.
  return table;
}

// Slot n stands at index n - 1. Prefixes repeat, so they do not identify a type: slots 3, 18 and
// 24, for the line, the three-point line and the multiple line, all give "L".
constexpr std::array<const char*, kNamePrefixSlots> kNamePrefixes{
    "Pt", "A",  "L",  "R", "E", "Py", "P", "V",  "C",  "Ar", "An", "Tc", "Cv", "Pd",
    "Ch", "Ph", "Fr", "L", "P", "P",  "A", "Cv", "Py", "L",  "P",  "V",  "Nc", "Nc"};

}  // namespace

std::span<const MeasureTypeDefaults> MeasureTypes() { return Table(); }

// The match is exact and case-sensitive, so "POLY" does not find "POLY2". An unknown prefix gives
// null, which the caller has to check. The types without a key are found too, since each entry has
// a prefix.
const MeasureTypeDefaults* FindMeasureType(const QString& prefix) {
  for (const MeasureTypeDefaults& type : Table()) {
    if (prefix == type.prefix) return &type;
  }
  return nullptr;
}

// The result of the search is used without a check, so a property added to the enum must get its
// row in kProperties at the same time.
const DefaultPropertyRow& PropertyRow(DefaultProperty property) {
  return *std::find_if(kProperties.begin(), kProperties.end(),
                       [property](auto& row) { return row.property == property; });
}

// For the prefix "CIRCLE" and FillColour this gives "CIRCLE_logbrush.lbColor".
QString DefaultValueName(const MeasureTypeDefaults& type, DefaultProperty property) {
  return QString(type.prefix) + PropertyRow(property).field;
}

// The label is a mask held by the type and not a DefaultProperty, so it has no row in kProperties
// and its name is made here.
QString LabelValueName(const MeasureTypeDefaults& type) { return QString(type.prefix) + "_labelMix"; }

// For the type "CIRCLE", Colour gives its own 0xc0c0, FillColour the common 0xc0c0c0 and Width 0.
int BuiltInValue(const MeasureTypeDefaults& type, DefaultProperty property) {
  const DefaultPropertyRow& row = PropertyRow(property);
  // Connection points start on for some types only, so the type's flag decides and the row's
  // default is not used: 1 for "CURVE1", 0 for "POLY".
  if (property == P::ConnectionPoints) return type.connectionPoints ? 1 : 0;
  return row.defaultValue == kTypeColour ? static_cast<int>(type.colour) : row.defaultValue;
}

// A value outside the range goes to the nearer end, not back to the default: a flag of 5 becomes
// 1, and a colour of -1 becomes 0.
int LimitValue(DefaultProperty property, int value) {
  const DefaultPropertyRow& row = PropertyRow(property);
  return std::clamp(value, row.minimum, row.maximum);
}

// Slot 3 reads index 2 and gives "L". Slot 0, which types without an automatic name carry, and
// slots above 28 give an empty string.
QString BuiltInNamePrefix(int slot) {
  return slot >= 1 && slot <= kNamePrefixSlots ? QString(kNamePrefixes[slot - 1]) : QString();
}

}  // namespace skylarq

/*
 * Turns the measured values of an object into the texts of lists, labels and rows. Each Format
 * function asks the object for an optional value and passes it through a small helper that yields
 * an empty string when the value is missing or not finite; the numbers themselves are printed by
 * FixedNumber. Angles arrive in radians and go through DisplayAngle first. Captions and name slots
 * of measurement types come from two tables indexed by the type's number, which must stay in step
 * with MeaType.
 */
#include "viewer/measure/model/values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "viewer/base/fixed_number.h"
#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

namespace {

bool Finite(double value) { return std::isfinite(value); }

/// The display's angle unit: degrees without a unit table, and radians for a unit the table does not know.
size_t AngleUnitOf(const MeasureDisplay& display) {
  // Index 1 is degrees in kAngleUnitFactors.
  const int unit = display.units ? display.units->angleUnit : 1;
  // The signed size keeps the comparison signed, so a negative unit fails the first test and falls
  // back to index 0 like one that is too large.
  return unit >= 0 && unit < std::ssize(kAngleUnitFactors) ? static_cast<size_t>(unit) : 0;
}

// A null key marks a number without a display name; a detail, where there is one, is shown in
// brackets after the name.
struct TypeText {
  const char* key;
  const char* detail;
};

// By MeaType number, 0..45.
constexpr std::array<TypeText, 46> kTypeTexts{{
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"ids_point", nullptr},
    {"ids_angle3p", nullptr},
    {"ids_angle4p", nullptr},
    {"ids_line", nullptr},
    {"ids_rect2p", nullptr},
    {"ids_ellipse2p", nullptr},
    {"ids_polygon", "ids_multicon"},
    {nullptr, nullptr},
    {"ids_line2", nullptr},
    {"ids_vertical4p", nullptr},
    {"ids_arc", nullptr},
    {"ids_circle1", nullptr},
    {"ids_circle2", nullptr},
    {"ids_circle3", nullptr},
    {"ids_annulus2", nullptr},
    {"ids_annulus3", nullptr},
    {"ids_vertical3p", nullptr},
    {"ids_vline", nullptr},
    {"ids_hline", nullptr},
    {"ids_twocircle3p", nullptr},
    {"ids_twocircle2p", nullptr},
    {"ids_line4", nullptr},
    {"ids_curve", "ids_randomcon"},
    {"ids_curve", "ids_multicon"},
    {nullptr, nullptr},
    {"ids_line3p", nullptr},
    {"ids_vline3p", nullptr},
    {"ids_hline3p", nullptr},
    {"ids_linemulti", nullptr},
    {"ids_ellipse5p", nullptr},
    {"ids_ellipse3p", nullptr},
    {"ids_rect3p", nullptr},
    {"ids_polygon", "ids_randomcon"},
    {"ids_pdegree", nullptr},
    {"ids_chollowness", nullptr},
    {"ids_phollowness", nullptr},
    {"ids_fratio", nullptr},
    {nullptr, nullptr},
    {"ids_line3", nullptr},
    {nullptr, nullptr},
    {"ids_ncr", "ids_multicon"},
    {"ids_ncr", "ids_randomcon"},
    {nullptr, nullptr},
    {nullptr, nullptr},
}};

// The automatic name prefix of each MeaType; types that share a slot share one numbering.
constexpr std::array<int, 46> kPrefixSlots{0,  0,  1,  2,  21, 3,  4,  5,  6,  0,  7,  8,  10, 9,  9,  9,
                                           11, 11, 8,  3,  3,  12, 12, 19, 13, 22, 0,  18, 18, 18, 24, 5,
                                           5,  4,  23, 14, 15, 16, 17, 20, 25, 26, 27, 28, 0,  0};

// The factor is applied before the finite test, so an overflow through the factor also gives an
// empty text.
QString Single(std::optional<double> value, int decimals, double factor = 1) {
  if (!value || !Finite(*value * factor)) return {};
  return FormatNumber(*value * factor, decimals);
}

// One bad coordinate drops the whole point, so a half-valid position is never printed.
QString Point(std::optional<QPointF> point, int decimals) {
  if (!point || !Finite(point->x()) || !Finite(point->y())) return {};
  return FormatPointValue(*point, decimals);
}

QString Pair(double first, double second, int decimals) {
  if (!Finite(first) || !Finite(second)) return {};
  return FormatPairValue(first, second, decimals);
}

// An object with two radii shows both, and its single radius is then not asked for. The factor is
// 1 for radii and 2 for diameters.
QString RadiusText(const Mobj& object, double factor) {
  const int decimals = object.Display().decimals;
  if (const auto pair = object.RadiusPair()) return Pair(pair->first * factor, pair->second * factor, decimals);
  return Single(object.Radius(), decimals, factor);
}

}  // namespace

QString FormatNumber(double value, int decimals) { return FixedNumber(value, decimals); }

QString FormatPointValue(QPointF point, int decimals) {
  return '(' + FixedNumber(point.x(), decimals) + ", " + FixedNumber(point.y(), decimals) + ')';
}

QString FormatPairValue(double first, double second, int decimals) {
  return FixedNumber(first, decimals) + ", " + FixedNumber(second, decimals);
}

QString UnitAbbreviation(const UnitEntry& unit) {
  return !unit.abbreviation.isEmpty() ? unit.abbreviation : !unit.symbol.isEmpty() ? unit.symbol : unit.name;
}

const UnitTable& DisplayUnits(const MeasureDisplay& display) {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. A reference to the display's own table is good only as long as that table is.
  static const UnitTable kBuiltIn = UnitTable::BuiltIn();
  return display.units ? *display.units : kBuiltIn;
}

QString UnitSuffix(const MeasureDisplay& display, bool calibrated, bool square) {
  if (!display.showUnit) return {};
  const UnitTable& units = DisplayUnits(display);
  // An uncalibrated image is labelled in pixels even when the table has another current unit.
  QString symbol = UnitAbbreviation(calibrated ? units.Current() : units.rows[kPixelUnit]);
  if (square) symbol += Tr("ids_square");
  // The space is part of the suffix, so callers append it directly to the number.
  return display.unitSpace ? " " + symbol : symbol;
}

QString AngleSuffix(const MeasureDisplay& display) {
  if (!display.showUnit) return {};
  return Tr(kAngleUnitSymbolKeys[AngleUnitOf(display)]);
}

// This is where the empty text of the Format functions becomes the visible "ids_na".
void AddValueRow(ResultItems& items, const char* captionKey, const QString& value, ValueRowId id) {
  items.AddNameValue(Tr(captionKey), value.isEmpty() ? Tr("ids_na") : value, id);
}

double DisplayAngle(double radians, const MeasureDisplay& display) {
  return radians * kAngleUnitFactors[AngleUnitOf(display)];
}

bool IsDisplayedRightAngle(double radians, const MeasureDisplay& display) {
  // The printed texts are compared, not the numbers, so the answer agrees with what the user
  // reads. In degrees with one decimal, 89.98 counts as a right angle when it prints as 90.0; with
  // two decimals it no longer does.
  return FormatNumber(DisplayAngle(radians, display), display.decimals) ==
         FormatNumber(DisplayAngle(std::numbers::pi / 2, display), display.decimals);
}

QString FormatArea(const Mobj& object) {
  const int decimals = object.Display().decimals;
  // A pair takes precedence over the single area, and if either of its halves is not finite the
  // text is empty.
  if (const auto pair = object.AreaPair()) return Pair(pair->first, pair->second, decimals);
  return Single(object.Area(), decimals);
}

QString FormatPerimeter(const Mobj& object) {
  const int decimals = object.Display().decimals;
  const auto length = object.Length();
  // The second length counts only together with a first. Without the first, the call below gets no
  // value and returns an empty text.
  if (const auto second = object.Length2(); second && length) return Pair(*length, *second, decimals);
  return Single(length, decimals);
}

QString FormatAngle(const Mobj& object) {
  const MeasureDisplay& display = object.Display();
  const auto angle = object.Angle();
  if (const auto second = object.Angle2(); second && angle) {
    return Pair(DisplayAngle(*angle, display), DisplayAngle(*second, display), display.decimals);
  }
  // DisplayAngle takes a plain number, so a missing angle has to leave before it is dereferenced.
  if (!angle) return {};
  return Single(DisplayAngle(*angle, display), display.decimals);
}

QString FormatStartPoint(const Mobj& object) { return Point(object.StartPoint(), object.Display().decimals); }
QString FormatEndPoint(const Mobj& object) { return Point(object.EndPoint(), object.Display().decimals); }
QString FormatCenter(const Mobj& object) { return Point(object.Center(), object.Display().decimals); }
QString FormatRadius(const Mobj& object) { return RadiusText(object, 1); }
QString FormatDiameter(const Mobj& object) { return RadiusText(object, 2); }
QString FormatWidth(const Mobj& object) { return Single(object.Width(), object.Display().decimals); }
QString FormatHeight(const Mobj& object) { return Single(object.Height(), object.Display().decimals); }
QString FormatEccentricity(const Mobj& object) { return Single(object.Eccentricity(), object.Display().decimals); }
QString FormatDistance(const Mobj& object) { return Single(object.Distance(), object.Display().decimals); }

QString FormatMeanSegmentLength(const Mobj& object) { return Single(object.SegmentMean(), object.Display().decimals); }
QString FormatMeanSegmentAngle(const Mobj& object) {
  // The mean is converted before formatting, so its presence is checked here and not left to
  // Single.
  const auto mean = object.SegmentMean2();
  return mean ? Single(DisplayAngle(*mean, object.Display()), object.Display().decimals) : QString();
}
QString FormatSegmentLengthDeviation(const Mobj& object) {
  return Single(object.SegmentStdDev(), object.Display().decimals);
}
QString FormatSegmentAngleDeviation(const Mobj& object) {
  const auto deviation = object.SegmentStdDev2();
  return deviation ? Single(DisplayAngle(*deviation, object.Display()), object.Display().decimals) : QString();
}

double HollownessOf(double first, double second) {
  // The pair from minmax refers to the two parameters, which live until the return; passing
  // temporaries to it here would leave dangling references. Areas of 25 and 100 give 25 in either
  // order. Two zeros give a value that is not a number, which Single later turns into an empty
  // text.
  const auto [smaller, larger] = std::minmax(first, second);
  return smaller * 100 / larger;
}

double NcrOf(double first, double second) {
  const auto [smaller, larger] = std::minmax(first, second);
  // Areas of 20 and 100 give 20 / 80 = 0.25. Equal areas above zero divide by zero and give
  // infinity, which the formatting shows as no value.
  return smaller / (larger - smaller);
}

double ProfileDegreeOf(double first, double second) {
  const auto [shorter, longer] = std::minmax(first, second);
  // Lengths of 80 and 100 give 20, and equal lengths above zero give 0.
  return (longer - shorter) * 100 / longer;
}

namespace {

/// A figure of the two areas or the two lengths.
QString OfPair(std::optional<std::pair<double, double>> pair, int decimals, double (*figure)(double, double)) {
  // The figure may divide by zero, because Single checks the result. A plain function pointer is
  // enough for the named figures and for a lambda without captures.
  return pair ? Single(figure(pair->first, pair->second), decimals) : QString();
}

std::optional<std::pair<double, double>> LengthPair(const Mobj& object) {
  const auto first = object.Length(), second = object.Length2();
  // One length alone cannot form a ratio, so the pair exists only when both do.
  if (!first || !second) return std::nullopt;
  return std::pair(*first, *second);
}

}  // namespace

QString FormatHollowness(const Mobj& object) {
  return OfPair(object.AreaPair(), object.Display().decimals, HollownessOf);
}
QString FormatNcr(const Mobj& object) { return OfPair(object.AreaPair(), object.Display().decimals, NcrOf); }
QString FormatProfileDegree(const Mobj& object) {
  return OfPair(LengthPair(object), object.Display().decimals, ProfileDegreeOf);
}
QString FormatFlatnessRatio(const Mobj& object) {
  // Unlike the other figures this one depends on the order: 50 and 100 give 0.5, while 100 and 50
  // give 2. A second length of zero ends as an empty text.
  return OfPair(LengthPair(object), object.Display().decimals,
                [](double first, double second) { return first / second; });
}
QString FormatMeanIntensity(const Mobj& object) {
  const auto stats = object.RegionStatistics();
  return stats ? Single(stats->mean, object.Display().decimals) : QString();
}
QString FormatPointCount(const Mobj& object) {
  // Other kinds return an empty text, not "0", so that a list can tell a count that does not
  // apply.
  return object.GetKind() == MobjKind::Polygon ? QString::number(object.SegmentCount()) : QString();
}
QString FormatSegmentCount(const Mobj& object) {
  static constexpr MobjKind kCounted[] = {MobjKind::Polyline, MobjKind::LineMulti, MobjKind::ParallelAny,
                                          MobjKind::VerticalAny};
  // Only the kinds listed above report a count; a polygon has its own text in FormatPointCount.
  return std::ranges::find(kCounted, object.GetKind()) != std::end(kCounted) ? QString::number(object.SegmentCount())
                                                                             : QString();
}

QString FormatTypeName(MeaType type) {
  const auto index = static_cast<size_t>(type);
  // The cast makes a negative number a huge index, so the one upper bound covers both ends. It has
  // to be tested before the table is read.
  if (index >= kTypeTexts.size() || !kTypeTexts[index].key) return {};
  const TypeText& text = kTypeTexts[index];
  if (!text.detail) return Tr(text.key);
  // Types 8 and 34 share the name "ids_polygon" and are told apart only by the detail in brackets.
  return QStringLiteral("%1 (%2)").arg(Tr(text.key), Tr(text.detail));
}

int NamePrefixSlot(MeaType type) {
  const auto index = static_cast<size_t>(type);
  // Types 13, 14 and 15 all give slot 9 and so count on together. Slot 0 also answers for numbers
  // beyond the table.
  return index < kPrefixSlots.size() ? kPrefixSlots[index] : 0;
}

}  // namespace skylarq

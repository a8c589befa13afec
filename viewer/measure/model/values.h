#pragma once

#include <QPointF>
#include <QString>
#include <numbers>
#include <optional>
#include <utility>

#include "viewer/measure/model/mobj.h"

namespace skylarq {

struct UnitEntry;

// Values printed in the user's decimals, with "." whatever the locale, and without a unit.

QString FormatNumber(double value, int decimals);
QString FormatPointValue(QPointF point, int decimals);               ///< "(x, y)"
QString FormatPairValue(double first, double second, int decimals);  ///< "a, b"

/// The unit written after lengths: the current unit's when calibrated, else the pixel's; empty when values carry no
/// unit. `square` appends the area's word.
QString UnitSuffix(const MeasureDisplay& display, bool calibrated, bool square = false);

/// The angle unit's symbol written after angles; empty when values carry no unit.
QString AngleSuffix(const MeasureDisplay& display);

/// Appends a read-only value row captioned by a text key; a value that is not available reads as such.
void AddValueRow(ResultItems& items, const char* captionKey, const QString& value, ValueRowId id);

/// How a unit is written after a value: its abbreviation, else its symbol, else its name.
QString UnitAbbreviation(const UnitEntry& unit);
/// The table that values are shown in: the display's, else the built-in one.
const UnitTable& DisplayUnits(const MeasureDisplay& display);

/// The factors from radians to each angle unit: radians, degrees and multiples of pi.
inline constexpr double kAngleUnitFactors[] = {1, 180 / std::numbers::pi, 1 / std::numbers::pi};
/// The text keys of the angle units' names and of their symbols, in the same order.
inline constexpr const char* kAngleUnitKeys[] = {"ids_angle0", "ids_angle1", "ids_angle2"};
inline constexpr const char* kAngleUnitSymbolKeys[] = {"ids_anglesym0", "ids_anglesym1", "ids_anglesym2"};

/// The angle in the display's angle unit.
double DisplayAngle(double radians, const MeasureDisplay& display);
/// Whether an angle reads as a right angle in the display's angle unit and decimals.
bool IsDisplayedRightAngle(double radians, const MeasureDisplay& display);

// The value texts of the lists and labels; empty when the object does not offer the value or it is not finite.
QString FormatArea(const Mobj& object);
QString FormatPerimeter(const Mobj& object);
QString FormatAngle(const Mobj& object);
QString FormatStartPoint(const Mobj& object);
QString FormatEndPoint(const Mobj& object);
QString FormatCenter(const Mobj& object);
QString FormatRadius(const Mobj& object);
QString FormatDiameter(const Mobj& object);
QString FormatWidth(const Mobj& object);
QString FormatHeight(const Mobj& object);
QString FormatEccentricity(const Mobj& object);
QString FormatDistance(const Mobj& object);
QString FormatMeanSegmentLength(const Mobj& object);
QString FormatMeanSegmentAngle(const Mobj& object);
QString FormatSegmentLengthDeviation(const Mobj& object);
QString FormatSegmentAngleDeviation(const Mobj& object);
/// The figures of a pair of areas or lengths, in either order: the smaller area in percent of the larger; the
/// smaller area over the difference of the two; the difference of the lengths in percent of the larger.
double HollownessOf(double first, double second);
double NcrOf(double first, double second);
double ProfileDegreeOf(double first, double second);

/// The smaller of the area pair in percent of the larger.
QString FormatHollowness(const Mobj& object);
/// The smaller of the area pair over the difference of the two: the nucleus to cytoplasm ratio.
QString FormatNcr(const Mobj& object);
/// The difference of the two lengths in percent of the larger.
QString FormatProfileDegree(const Mobj& object);
/// The first length over the second.
QString FormatFlatnessRatio(const Mobj& object);
/// The mean grey value of the enclosed pixels, from the kept statistics.
QString FormatMeanIntensity(const Mobj& object);
/// The number of a polygon's points.
QString FormatPointCount(const Mobj& object);
/// The number of segments of the kinds that count them.
QString FormatSegmentCount(const Mobj& object);
/// The display name of a measurement type's key, or empty.
QString FormatTypeName(MeaType type);
/// The slot of a type's automatic name prefix, 0 for none.
int NamePrefixSlot(MeaType type);

}  // namespace skylarq

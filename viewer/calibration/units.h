#pragma once

#include <QString>
#include <array>

#include "viewer/base/settings.h"
#include "viewer/calibration/digest_file.h"

namespace skylarq {

/// One length unit. `ratio` is how many of the unit make one metre; the pixel has -1, as it has no length.
struct UnitEntry {
  bool builtIn = false;
  bool used = false;
  double ratio = -1.0;
  QString name;
  QString abbreviation;  ///< written after values; not stored in the file
  QString symbol;

  bool operator==(const UnitEntry&) const = default;
};

inline constexpr int kUnitCount = 24;
inline constexpr int kBuiltInUnitCount = 10;
inline constexpr int kPixelUnit = 0;
inline constexpr int kAngleUnitCount = 3;    ///< radian, degree, multiples of pi
inline constexpr int kUnitNameUnits = 64;    ///< UTF-16 code units of a stored name, with its NUL
inline constexpr int kUnitSymbolUnits = 16;  ///< the same for a symbol
/// Ratios a user unit may have, both bounds excluded.
inline constexpr double kMinUnitRatio = 1e-36;
inline constexpr double kMaxUnitRatio = 1e36;

/// The length units and the chosen ones. The used rows run from row 0 without a gap.
struct UnitTable {
  std::array<UnitEntry, kUnitCount> rows;
  int currentUnit = kPixelUnit;  ///< row of the length unit that values are shown in
  int angleUnit = 1;             ///< 0 radian, 1 degree, 2 multiples of pi

  /// The built-in rows with the names of the current language, and no user unit.
  static UnitTable BuiltIn();
  bool operator==(const UnitTable&) const = default;

  /// Rows in use from row 0 up to the first free one.
  int UsedCount() const;
  const UnitEntry& Current() const { return rows[currentUnit]; }
  /// Pixels per current unit at `resolution` pixels per metre; 0 when either says "not calibrated".
  double PixelsPerUnit(double resolution) const;
  /// The first free row, or -1 when all 24 are used.
  int FirstFreeRow() const;
  /// Adds a user unit to the first free row. False when the table is full.
  bool AddUserUnit(const QString& name, const QString& symbol, double ratio);
  /// Removes a user unit, keeps the rows packed and the current unit the same where it survives.
  bool RemoveUserUnit(int row);
};

/// Why a new unit is refused, as the text key to show; empty when it is fine.
const char* CheckNewUnit(const UnitTable& table, const QString& name, const QString& symbol, const QString& ratioText);

/// The file, 5,262 bytes: the 24 records, the angle unit and the current unit, each behind the marker, then the MD5.
QByteArray WriteUnitFile(const UnitTable& table);
/// Takes the user units of a file of this or the older 12-record layout into `table`, whose built-in rows must be
/// filled. A damaged file changes nothing.
DigestFileStatus ReadUnitFile(QByteArrayView bytes, UnitTable& table);

/// The decimals of measured values, 0 to 6.
inline const Setting<int> kDecimals{"layerdll/Decimal", 2, 0, 6};
/// A value with the user's decimals, as "%.Nf" prints it.
QString FormatDecimals(double value);

/// A scale bar's length of `metres` in a unit, with `decimals` (at least 2) and without trailing zeros; lengths below
/// one unit keep their significant digits ("0.0025"), and digits that round up to ten carry over ("1", not "0.10").
/// Empty when the unit or the length is not above zero.
QString FormatScaleBarLength(double metres, const UnitEntry& unit, int decimals);
inline QString FormatScaleBarLength(double metres, const UnitEntry& unit) {
  return FormatScaleBarLength(metres, unit, kDecimals.Get());
}

/// Parses a whole text as a finite number, with nothing but blanks around it; the decimal mark is a point or the
/// user's own.
std::optional<double> ParseWholeNumber(const QString& text);

}  // namespace skylarq

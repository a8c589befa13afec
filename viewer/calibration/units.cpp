/*
 * Keeps the table of length units, converts between metres and the chosen unit, and moves the
 * table to and from its file. Built-in rows come from constants and translated texts; user rows
 * are appended behind them and closed up again on removal, so that loops may stop at the first
 * unused row. The reader starts from a table that already has its built-in rows and passes
 * accepted user records through the same insertion as new units. Formatting and parsing of typed
 * lengths stand apart from the table and keep no state.
 */
#include "viewer/calibration/units.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "viewer/base/fixed_number.h"
#include "viewer/base/typed_number.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

namespace {

constexpr QByteArrayView kMarker{"{D67AA8E2-D559-4B75-9C1B-D03F58D42DE7}\0", 39};
constexpr QByteArrayView kOlderMarker{"{064E3698-563A-4457-AB34-2A4B85014F4B}\0", 39};
constexpr int kOlderRecordCount = 12;
constexpr qsizetype kRecordSize = 176;
// A record holds whether its unit is built in and whether it is used, its ratio, then its name and symbol fields.
constexpr qsizetype kUsedAt = sizeof(int32_t);
// The offsets come to 4 for the used flag, 8 for the ratio, 16 for the name and 144 for the
// symbol, which with its 32 bytes ends the record at 176.
constexpr qsizetype kRatioAt = kUsedAt + sizeof(int32_t);
constexpr qsizetype kNameAt = kRatioAt + sizeof(double);
constexpr qsizetype kSymbolAt = kNameAt + 2 * kUnitNameUnits;
static_assert(kRecordSize == kSymbolAt + 2 * kUnitSymbolUnits);

struct BuiltInUnit {
  const char* symbol;
  double ratio;
};

// The names are looked up through whole literals, so that the texts' test finds them.
QString BuiltInName(int row) {
  // The cases follow the order of kBuiltIn, as BuiltIn() uses one row number for both; row 9 falls
  // to the default.
  switch (row) {
    case 0: return Tr("ids_pixel");
    case 1: return Tr("ids_m");
    case 2: return Tr("ids_cm");
    case 3: return Tr("ids_mm");
    case 4: return Tr("ids_um");
    case 5: return Tr("ids_nm");
    case 6: return Tr("ids_pm");
    case 7: return Tr("ids_in");
    case 8: return Tr("ids_mil");
    default: return Tr("ids_ang");
  }
}

constexpr std::array<BuiltInUnit, kBuiltInUnitCount> kBuiltIn{{
    {"px", -1.0},
    {"m", 1.0},
    {"cm", 100},
    {"mm", 1000},
    {"um", 1e6},
    {"nm", 1e9},
    {"pm", 1e12},
    {"in", 39.37007874015748},
    {"mil", 39370.07874015748},
    {"ang", 1e10},
}};

// Looks up the sign written after values, under a key such as "ids_abbrum". qtTrId gives back the
// key itself when there is no translation, so that result and an empty one both fall back to the
// plain symbol.
QString Abbreviation(const QString& symbol) {
  const QByteArray key = QByteArray(
                             "ids_"
                             "abbr") +
                         symbol.toUtf8();
  const QString text = qtTrId(key.constData());
  return text.isEmpty() || text == QString::fromUtf8(key) ? symbol : text;
}

}  // namespace

UnitTable UnitTable::BuiltIn() {
  UnitTable table;
  for (int row = 0; row < kBuiltInUnitCount; ++row) {
    table.rows[row] = {.builtIn = true,
                       .used = true,
                       .ratio = kBuiltIn[row].ratio,
                       .name = BuiltInName(row),
                       .abbreviation = Abbreviation(kBuiltIn[row].symbol),
                       .symbol = kBuiltIn[row].symbol};
  }
  return table;
}

int UnitTable::UsedCount() const {
  int count = 0;
  while (count < kUnitCount && rows[count].used) ++count;
  return count;
}

// At 1e6 pixels per metre with mm current (ratio 1000), this gives 1000 pixels per mm. The pixel's
// ratio of -1 fails the test and gives 0, as an uncalibrated resolution does.
double UnitTable::PixelsPerUnit(double resolution) const {
  const double ratio = Current().ratio;
  return resolution > 0 && ratio > 0 ? resolution / ratio : 0;
}

int UnitTable::FirstFreeRow() const {
  for (int row = 0; row < kUnitCount; ++row) {
    if (!rows[row].used) return row;
  }
  return -1;
}

bool UnitTable::AddUserUnit(const QString& name, const QString& symbol, double ratio) {
  const int row = FirstFreeRow();
  if (row < 0) return false;
  // One code unit is left for the NUL of the stored field, so a name keeps at most 63 and a symbol
  // 15.
  const QString shortName = name.left(kUnitNameUnits - 1);
  const QString shortSymbol = symbol.left(kUnitSymbolUnits - 1);
  rows[row] = {.builtIn = false,
               .used = true,
               .ratio = ratio,
               .name = shortName,
               .abbreviation = shortSymbol,
               .symbol = shortSymbol};
  return true;
}

bool UnitTable::RemoveUserUnit(int row) {
  if (row < 0 || row >= kUnitCount || !rows[row].used || rows[row].builtIn) return false;
  // The current row is adjusted before the rows move: with row 13 current, removing row 11 makes
  // it 12, which is where the same unit lands. Removing the current unit itself falls back to
  // pixels.
  if (row == currentUnit) {
    currentUnit = kPixelUnit;
  } else if (row < currentUnit) {
    --currentUnit;
  }
  for (int i = row; i + 1 < kUnitCount; ++i) rows[i] = rows[i + 1];
  // The shift leaves the last row holding its old entry, so it is cleared; otherwise a full table
  // would end with the same unit twice.
  rows[kUnitCount - 1] = {};
  return true;
}

// Returns the first reason found, so the duplicate search runs only on a name, symbol and ratio
// that are valid by themselves.
const char* CheckNewUnit(const UnitTable& table, const QString& name, const QString& symbol, const QString& ratioText) {
  const QString trimmedName = name.trimmed();
  const QString trimmedSymbol = symbol.trimmed();
  if (trimmedName.isEmpty()) return "ids_errnullname";
  if (trimmedName.size() >= kUnitNameUnits) return "ids_nametolong";
  if (trimmedSymbol.isEmpty()) return "ids_unitsymbol";
  if (trimmedSymbol.size() >= kUnitSymbolUnits) return "ids_symboltolong";
  const std::optional<double> ratio = ParseWholeNumber(ratioText);
  if (!ratio || !(*ratio > kMinUnitRatio && *ratio < kMaxUnitRatio)) return "ids_invalidratio";
  for (int row = 0; row < kUnitCount && table.rows[row].used; ++row) {
    if (table.rows[row].name.compare(trimmedName, Qt::CaseInsensitive) == 0) return "ids_sameunit";
    // A built-in unit is written with a sign of its own, but its plain symbol is taken as well.
    for (const QString& taken : {table.rows[row].abbreviation, table.rows[row].symbol}) {
      if (taken.compare(trimmedSymbol, Qt::CaseInsensitive) == 0) return "ids_samesymbol";
    }
  }
  return "";
}

QByteArray WriteUnitFile(const UnitTable& table) {
  DigestWriter file;
  // Unused rows are written too, which keeps the file's length fixed. The markers are put with
  // false, which leaves them out of the digest.
  for (const UnitEntry& row : table.rows) {
    file.Put(kMarker, false);
    file.PutInt32(row.builtIn ? 1 : 0);
    file.PutInt32(row.used ? 1 : 0);
    file.PutDouble(row.ratio);
    file.Put(WriteFixedUtf16(row.name, kUnitNameUnits));
    file.Put(WriteFixedUtf16(row.symbol, kUnitSymbolUnits));
  }
  file.Put(kMarker, false);
  file.PutInt32(table.angleUnit);
  file.Put(kMarker, false);
  file.PutInt32(table.currentUnit);
  return file.Finish();
}

DigestFileStatus ReadUnitFile(QByteArrayView bytes, UnitTable& table) {
  const bool older = bytes.startsWith(kOlderMarker);
  const QByteArrayView marker = older ? kOlderMarker : kMarker;
  const int count = older ? kOlderRecordCount : kUnitCount;

  // Work on a copy, so that a damaged file leaves the table as it was.
  UnitTable result = table;
  // Only user rows are emptied: the built-in ones keep their names in the current language, and
  // their records in the file are skipped below.
  for (UnitEntry& row : result.rows) {
    if (!row.builtIn) row = {};
  }
  DigestReader file(bytes);
  for (int i = 0; i < count; ++i) {
    if (file.Take(marker.size(), false) != marker) return DigestFileStatus::Damaged;
    const auto record = file.Take(kRecordSize);
    if (!record) return DigestFileStatus::Damaged;
    const int32_t builtIn = qFromLittleEndian<int32_t>(record->data());
    const int32_t used = qFromLittleEndian<int32_t>(record->data() + kUsedAt);
    const double ratio = std::bit_cast<double>(qFromLittleEndian<uint64_t>(record->data() + kRatioAt));
    const QString name = ReadFixedUtf16(record->sliced(kNameAt, 2 * kUnitNameUnits));
    const QString symbol = ReadFixedUtf16(record->sliced(kSymbolAt, 2 * kUnitSymbolUnits));
    // A NaN ratio fails both comparisons, so its record is skipped without the whole file counting
    // as damaged.
    if (used != 0 && builtIn == 0 && ratio >= kMinUnitRatio && ratio <= kMaxUnitRatio && !name.isEmpty()) {
      result.AddUserUnit(name, symbol, ratio);  // dropped when no row is free
    }
  }
  if (file.Take(marker.size(), false) != marker) return DigestFileStatus::Damaged;
  const auto angleUnit = file.TakeInt32();
  if (file.Take(marker.size(), false) != marker) return DigestFileStatus::Damaged;
  const auto currentUnit = file.TakeInt32();
  if (!angleUnit || !currentUnit || !file.TakeDigest()) return DigestFileStatus::Damaged;

  result.angleUnit = std::clamp(*angleUnit, 0, kAngleUnitCount - 1);
  // The upper bound needs at least one used row, which the built-in rows provide. With 12 rows
  // used, a stored 20 becomes 11.
  result.currentUnit = std::clamp(*currentUnit, 0, result.UsedCount() - 1);
  table = std::move(result);
  return DigestFileStatus::Loaded;
}

QString FormatScaleBarLength(double metres, const UnitEntry& unit, int decimals) {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  if (!(unit.ratio > kEpsilon) || !(metres > kEpsilon)) return {};
  const int shown = std::max(2, decimals);
  // Text without a point is returned untouched, since the zeros of "100" carry its value.
  const auto trimmed = [shown](double value) {
    QString text = FixedNumber(value, shown);
    if (!text.contains(u'.')) return text;
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text;
  };
  double value = unit.ratio * metres;
  int zeros = 0;
  // Scales the value up to its first significant digit and counts the steps: 0.0025 becomes 2.5
  // with zeros at 3, and later "25" behind "0.00". The epsilon lets a value that rounding left
  // just under 1 count as 1.
  while (value + kEpsilon < 1) {
    value *= 10;
    ++zeros;
  }
  value += kEpsilon;
  if (zeros == 0) return trimmed(value);
  QString digits = trimmed(value);
  if (digits == trimmed(10)) {
    // 9.996 shown as 10 is a 1 one place further up.
    --zeros;
    // For 0.9996 zeros drops from 1 to 0 and the result is "1"; for 0.09996 it drops from 2 to 1
    // and the result is "0.1".
    digits = "1";
    if (zeros == 0) return digits;
  }
  digits.remove(u'.');
  return "0." + QString(zeros - 1, u'0') + digits;
}

QString FormatDecimals(double value) { return FixedNumber(value, kDecimals.Get()); }

std::optional<double> ParseWholeNumber(const QString& text) {
  // Lengths are shown with a point, but a user whose numbers have a decimal comma types one: both are taken.
  const QString trimmed = WithDecimalPoint(text.trimmed());
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  // "nan" and "inf" read as numbers too, but no length, ratio or resolution can be one.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace skylarq

#pragma once

// Typed text: the number grammar, the dates that a search or an editor accepts, and the parameter that stores a
// typed value in a column.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/db/model/dialect.h"
#include "viewer/db/model/odbc.h"

namespace skylarq::db {

// The families of column types: whole numbers, other numbers, and dates with or without a time.
bool IsInteger(ColumnType type);
bool IsReal(ColumnType type);
bool IsTime(ColumnType type);

// The text without blanks at either end.
std::string_view TrimText(std::string_view text);
// The parts between any of the separators, empty ones included.
std::vector<std::string_view> SplitText(std::string_view text, std::string_view separators);

// A whole number: blanks, an optional sign, digits, blanks. Nothing else (no hex, no exponent).
std::optional<std::int64_t> ParseInteger(std::string_view text);
// A number: optional sign, digits with an optional point and fraction, an optional exponent. No hex, inf or nan.
bool IsNumberText(std::string_view text);
std::optional<double> ParseNumber(std::string_view text);
// Two numbers in the order of their exact values, every digit counted; nothing when either is not a number.
std::optional<std::strong_ordering> CompareNumbers(std::string_view a, std::string_view b);
// The significant digits of a number once it is rounded to this many places after its point; nothing when the text
// is not a number.
std::optional<std::size_t> RoundedDigits(std::string_view text, int places);
// Whether an integer of this column type can hold the value.
bool FitsColumn(ColumnType type, std::int64_t value);

// Date order of typed dates: the date-format setting 4 and 5 put the month first.
enum class DateOrder { YearMonthDay, MonthDayYear };
DateOrder DateOrderOf(int dateFormat);

// "2024", "2024-02", "2024-02-07" (or with "/" or "."): one ISO day, or the first and last day of a month or year.
std::vector<std::string> ParseDateInput(std::string_view text, DateOrder order);
// The bounds of a typed date or date and time on a date or timestamp column: one or two values.
std::vector<SqlTime> ParseDateTimeInput(std::string_view text, ColumnType type, DateOrder order);

// The parameter that stores typed text in a column of this type; nothing when the text does not fit the type.
// An empty text stores null.
std::optional<Param> ValueParam(ColumnType type, std::string_view text, DateOrder order = DateOrder::YearMonthDay);

// What leaving an editor does with a field: nothing when the typed text means the stored value, a warning when it
// fits neither the type nor, for a column that allows only its list, the list; otherwise the new value.
enum class EditOutcome { Unchanged, Invalid, Changed };
struct Edit {
  EditOutcome outcome = EditOutcome::Unchanged;
  Param value;
};
// `stored` is the field as read, whole; nothing for null. A number emptied is zero. `allowed` holds the items of an
// enumeration-only column and is empty for any other; an item must match whole.
Edit EditField(ColumnType type, const std::optional<std::string>& stored, std::string_view typed,
               const std::vector<std::string>& allowed = {}, DateOrder order = DateOrder::YearMonthDay);

}  // namespace skylarq::db

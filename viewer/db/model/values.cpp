#include "viewer/db/model/values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

namespace skylarq::db {
namespace {

// The parts without empty ones at the end: "2024-02-" is a month.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts = SplitText(text, separators);
  while (!parts.empty() && parts.back().empty()) {
    parts.pop_back();
  }
  return parts;
}

int DaysInMonth(int year, int month) {
  if (month == 2) {
    return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
  }
  return (month >= 8) == (month % 2 == 0) ? 31 : 30;
}

std::string IsoDate(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string Clock(int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", hour, minute, second);
  return text;
}

// A number's exact value, held one way only: its sign, its significant digits and where the point stands before
// them ("-012.50" and "-1.25e1" both give minus, "125" and 2). Numbers are compared so rather than as doubles, which
// hold fifteen digits of the thirty-eight that a decimal has.
struct ExactNumber {
  int sign = 0;  // -1, 0 or 1; zero has no digits
  std::string digits;
  std::int64_t point = 0;
};

// Nothing when the text is not a number or its exponent is absurd.
std::optional<ExactNumber> ReadExact(std::string_view text) {
  if (!IsNumberText(text)) {
    return std::nullopt;
  }
  text = TrimText(text);
  ExactNumber number{.sign = text.front() == '-' ? -1 : 1};
  if (text.front() == '+' || text.front() == '-') {
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    number.digits += text[i];
  }
  number.point = static_cast<std::int64_t>(number.digits.size());
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      number.digits += text[i];
    }
  }
  if (i < text.size()) {
    std::string_view exponent = text.substr(i + 1);
    if (exponent.front() == '+') {
      exponent.remove_prefix(1);
    }
    std::int64_t shift = 0;
    constexpr std::int64_t kAbsurd = 1'000'000'000;
    const auto [end, error] = std::from_chars(exponent.data(), exponent.data() + exponent.size(), shift);
    if (error != std::errc() || shift > kAbsurd || shift < -kAbsurd) {
      return std::nullopt;
    }
    number.point += shift;
  }
  const std::size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    return ExactNumber{};
  }
  number.point -= static_cast<std::int64_t>(first);
  number.digits = number.digits.substr(first, number.digits.find_last_not_of('0') - first + 1);
  return number;
}

}  // namespace

bool IsInteger(ColumnType type) {
  return type == ColumnType::SmallInt || type == ColumnType::Int || type == ColumnType::BigInt;
}
bool IsReal(ColumnType type) { return type == ColumnType::Double || type == ColumnType::Decimal; }
bool IsTime(ColumnType type) { return type == ColumnType::Date || type == ColumnType::Timestamp; }

std::string_view TrimText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

std::vector<std::string_view> SplitText(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  text = TrimText(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty() || (text.front() == '-' && text.size() == 1)) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool IsNumberText(std::string_view text) {
  text = TrimText(text);
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    if (digits() == 0) {
      return false;
    }
  }
  return i == text.size();
}

std::optional<double> ParseNumber(std::string_view text) {
  if (!IsNumberText(text)) {
    return std::nullopt;
  }
  text = TrimText(text);
  if (text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::strong_ordering> CompareNumbers(std::string_view a, std::string_view b) {
  const std::optional<ExactNumber> x = ReadExact(a);
  const std::optional<ExactNumber> y = ReadExact(b);
  if (!x || !y) {
    return std::nullopt;
  }
  if (x->sign != y->sign || x->sign == 0) {
    return x->sign <=> y->sign;
  }
  // The first significant digit of each stands right after its point: the farther the point, the larger the value,
  // and at the same point the digits tell, a missing one reading as a zero. Below zero the sizes compare the other way.
  const ExactNumber& left = x->sign > 0 ? *x : *y;
  const ExactNumber& right = x->sign > 0 ? *y : *x;
  return left.point != right.point ? left.point <=> right.point : left.digits <=> right.digits;
}

std::optional<std::size_t> RoundedDigits(std::string_view text, int places) {
  const std::optional<ExactNumber> number = ReadExact(text);
  if (!number) {
    return std::nullopt;
  }
  const std::int64_t keep = number->point + places;
  if (keep >= static_cast<std::int64_t>(number->digits.size())) {
    return number->digits.size();
  }
  // Half a unit of the last place or more rounds up: away from zero, as a server rounds a decimal.
  if (keep < 0 || (keep == 0 && number->digits.front() < '5')) {
    return 0;
  }
  std::string digits = number->digits.substr(0, static_cast<std::size_t>(keep));
  if (number->digits[static_cast<std::size_t>(keep)] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') {
      digits[--i] = '0';
    }
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  const std::size_t last = digits.find_last_not_of('0');
  return last == std::string::npos ? 0 : last + 1;
}

bool FitsColumn(ColumnType type, std::int64_t value) {
  switch (type) {
    case ColumnType::SmallInt:
      return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
    case ColumnType::Int:
      return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
    default: return true;
  }
}

DateOrder DateOrderOf(int dateFormat) {
  return dateFormat == 4 || dateFormat == 5 ? DateOrder::MonthDayYear : DateOrder::YearMonthDay;
}

std::vector<std::string> ParseDateInput(std::string_view text, DateOrder order) {
  const std::vector<std::string_view> parts = Split(TrimText(text), "-/.");
  if (parts.empty() || parts.size() > 3) {
    return {};
  }
  std::vector<int> numbers;
  for (std::string_view part : parts) {
    const auto value = ParseInteger(part);
    if (!value || *value < 0 || *value > 9999) {
      return {};
    }
    numbers.push_back(static_cast<int>(*value));
  }
  if (parts.size() == 3 && order == DateOrder::MonthDayYear) {
    numbers = {numbers[2], numbers[0], numbers[1]};
  }
  int& year = numbers[0];
  if (year < 100) {
    year += 2000;
  }
  if (numbers.size() == 1) {
    return {IsoDate(year, 1, 1), IsoDate(year, 12, 31)};
  }
  const int month = numbers[1];
  if (month < 1 || month > 12) {
    return {};
  }
  if (numbers.size() == 2) {
    return {IsoDate(year, month, 1), IsoDate(year, month, DaysInMonth(year, month))};
  }
  const int day = numbers[2];
  if (day < 1 || day > DaysInMonth(year, month)) {
    return {};
  }
  return {IsoDate(year, month, day)};
}

std::vector<SqlTime> ParseDateTimeInput(std::string_view text, ColumnType type, DateOrder order) {
  std::vector<SqlTime> bounds;
  if (type == ColumnType::Date) {
    for (std::string& day : ParseDateInput(text, order)) {
      bounds.push_back({std::move(day), true});
    }
    return bounds;
  }
  if (type != ColumnType::Timestamp) {
    return {};
  }
  const std::vector<std::string_view> parts = Split(TrimText(text), " ");
  if (parts.empty() || parts.size() > 2) {
    return {};
  }
  const std::vector<std::string> days = ParseDateInput(parts[0], order);
  if (days.empty()) {
    return {};
  }
  std::vector<int> clock;
  if (parts.size() == 2) {
    for (std::string_view number : Split(parts[1], ":")) {
      const auto value = ParseInteger(number);
      if (!value || *value < 0 || *value > 59 || (clock.empty() && *value > 23)) {
        return {};
      }
      clock.push_back(static_cast<int>(*value));
    }
    if (clock.size() > 3) {
      return {};
    }
  }
  if (days.size() == 2 || clock.empty()) {
    if (days.size() == 2 && !clock.empty()) {
      return {};
    }
    return {{days.front() + Clock(0, 0, 0)}, {days.back() + Clock(23, 59, 59)}};
  }
  const std::string& day = days.front();
  switch (clock.size()) {
    case 3: return {{day + Clock(clock[0], clock[1], clock[2])}};
    case 2: return {{day + Clock(clock[0], clock[1], 0)}, {day + Clock(clock[0], clock[1], 59)}};
    default: return {{day + Clock(clock[0], 0, 0)}, {day + Clock(clock[0], 59, 59)}};
  }
}

std::optional<Param> ValueParam(ColumnType type, std::string_view text, DateOrder order) {
  if (TrimText(text).empty() && type != ColumnType::Text && type != ColumnType::File) {
    return Param{};
  }
  switch (type) {
    case ColumnType::Text:
    case ColumnType::File: return Param{std::string(text)};
    case ColumnType::SmallInt:
    case ColumnType::Int:
    case ColumnType::BigInt: {
      const auto value = ParseInteger(text);
      if (!value || !FitsColumn(type, *value)) {
        return std::nullopt;
      }
      return Param{*value};
    }
    case ColumnType::Double: {
      const auto value = ParseNumber(text);
      return value ? std::optional<Param>(Param{*value}) : std::nullopt;
    }
    case ColumnType::Decimal:
      // Decimals go as text, so that no digit passes through a double.
      return IsNumberText(text) ? std::optional<Param>(Param{std::string(TrimText(text))}) : std::nullopt;
    case ColumnType::Bool: {
      const std::string_view t = TrimText(text);
      if (t == "1" || t == "true") {
        return Param{true};
      }
      if (t == "0" || t == "false") {
        return Param{false};
      }
      return std::nullopt;
    }
    case ColumnType::Timestamp:
    case ColumnType::Date: {
      std::vector<SqlTime> bounds = ParseDateTimeInput(text, type, order);
      // A value needs one moment: a whole day for a date, a whole second for a timestamp.
      if (bounds.size() != 1) {
        return std::nullopt;
      }
      return Param{bounds.front()};
    }
    case ColumnType::Binary:
    case ColumnType::Unknown: break;
  }
  return std::nullopt;
}

Edit EditField(ColumnType type, const std::optional<std::string>& stored, std::string_view typed,
               const std::vector<std::string>& allowed, DateOrder order) {
  if (stored.value_or("") == typed) {
    return {};
  }
  // A number emptied in its cell is zero, as in the record dialog.
  static constexpr ColumnType kNumbers[] = {ColumnType::SmallInt, ColumnType::Int, ColumnType::BigInt,
                                            ColumnType::Double, ColumnType::Decimal};
  if (typed.empty() && std::ranges::find(kNumbers, type) != std::end(kNumbers)) {
    typed = "0";
  }
  if (!allowed.empty() && !typed.empty() && std::find(allowed.begin(), allowed.end(), typed) == allowed.end()) {
    return {EditOutcome::Invalid, {}};
  }
  std::optional<Param> value = ValueParam(type, typed, order);
  if (!value) {
    return {EditOutcome::Invalid, {}};
  }
  // The same value in another spelling ("1.50" for "1.5", "+3" for "3") changes nothing.
  const std::optional<Param> before = stored ? ValueParam(type, *stored, DateOrder::YearMonthDay) : Param{};
  const bool same = type == ColumnType::Decimal && stored
                        ? CompareNumbers(*stored, typed) == std::strong_ordering::equal
                        : before == value;
  if (same) {
    return {};
  }
  return {EditOutcome::Changed, std::move(*value)};
}

}  // namespace skylarq::db

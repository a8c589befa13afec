#include "viewer/base/fixed_number.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace skylarq {
namespace {

/// `value` as the C library prints it in `format` with `precision`, whatever the locale.
QString Printed(double value, std::chars_format format, int precision) {
  // "%f" without a precision prints this many decimals.
  constexpr int kDefaultDecimals = 6;
  // Room for a sign, the digits of the largest double, a point and the decimals, which is more than an exponent
  // needs. The standard conversion rounds as the C library prints, and ignores the locale; Qt's own formatting would
  // take a tie away from zero.
  std::string text(1 + std::numeric_limits<double>::max_exponent10 + 1 + 1 + std::max(precision, kDefaultDecimals),
                   '\0');
  const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
  if (written.ec != std::errc{}) return {};
  return QString::fromLatin1(text.data(), written.ptr - text.data());
}

}  // namespace

QString FixedNumber(double value, int decimals) { return Printed(value, std::chars_format::fixed, decimals); }

QString SignificantNumber(double value, int digits) { return Printed(value, std::chars_format::general, digits); }

}  // namespace skylarq

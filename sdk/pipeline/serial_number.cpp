#include "sdk/pipeline/serial_number.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "sdk/base/log.h"

namespace orvex {
namespace {

constexpr const char* kName = "ValidateSn";
constexpr size_t kShortestLength = 9;
constexpr size_t kLongLength = kSerialFieldBytes - 1;
constexpr size_t kDateOffset = 2;
constexpr size_t kTailOffset = 14;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsCapitalOrDigit(char c) { return IsCapital(c) || (c >= '0' && c <= '9'); }

bool IsValid(const std::string& text) {
  const bool isLong = text.size() == kLongLength;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const int numbers =
      std::sscanf(text.c_str() + kDateOffset, "%2u%02u%02u%02u%02u%02u", &year, &month, &day, &hour, &minute, &second);
  if (numbers < (isLong ? 6 : 3)) {
    LOG_ERROR(kName, "bad sscanf");
    return false;
  }
  if (!isLong) return true;

  const bool validDate = year >= 11 && year <= 99 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
  if (!validDate || hour > 23 || minute > 59 || second > 59) {
    LOG_ERROR(kName, "bad date/time, %u, %u, %u, %u, %u, %u", year, month, day, hour, minute, second);
    return false;
  }
  if (!std::all_of(text.begin() + kTailOffset, text.end(), IsCapitalOrDigit)) {
    LOG_ERROR(kName, "bad tail char");
    return false;
  }
  if (!IsCapital(text[0]) || !IsCapital(text[1])) {
    LOG_ERROR(kName, "bad first two char");
    return false;
  }
  return true;
}

}  // namespace

size_t ValidateSn(std::string_view field) {
  const std::string text(field.substr(0, std::min(field.find('\0'), kLongLength)));
  for (const char c : text) {
    if (c <= ' ' || c > '~') {
      LOG_ERROR(kName, "bad char, %hhu", static_cast<unsigned char>(c));
      return 0;
    }
  }
  if (text.size() < kShortestLength) {
    LOG_ERROR(kName, "bad snlen = %d", static_cast<int>(text.size()));
    return 0;
  }
  return IsValid(text) ? text.size() : 0;
}

}  // namespace orvex

#include "sdk/device/gps_record.h"

#include <chrono>
#include <cstdio>

#include "common/byte_io.h"

namespace orvex {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr int kCentury = 2000;
constexpr size_t kValidOffset = 53;
/// Stands in both digits of the satellite count while the receiver has no position.
constexpr uint8_t kNoFix = 21;
constexpr size_t kAltitudeBytes = 6;

/// Digits are stored as their values, one to a byte.
int64_t Number(ByteSpan digits) {
  int64_t value = 0;
  for (const uint8_t digit : digits) value = value * 10 + digit;
  return value;
}

uint64_t ReadTime(ByteReader& reader) {
  using namespace std::chrono;
  const auto yearOfCentury = static_cast<int>(Number(reader.Take(2)));
  const auto monthNumber = Number(reader.Take(2));
  const auto dayNumber = Number(reader.Take(2));
  // Adding to the first of January lets a month or a day that is too large carry over.
  const year_month month = year(kCentury + yearOfCentury) / January + months(monthNumber - 1);
  seconds time = (sys_days(month / 1) + days(dayNumber - 1)).time_since_epoch();
  time += hours(reader.U8());
  time += minutes(reader.U8());
  time += seconds(reader.U8());

  auto result = static_cast<uint64_t>(time.count());
  for (int fraction = 0; fraction < 3; ++fraction) result = result * 1000 + reader.Le<uint16_t>();
  return result;
}

/// Millionths of a degree, from degrees, minutes with five decimals, and the letter of the hemisphere.
int32_t ReadAngle(ByteReader& reader, size_t degreeDigits, char negativeHemisphere) {
  const int64_t degrees = Number(reader.Take(degreeDigits));
  const int64_t angle = degrees * 1'000'000 + Number(reader.Take(7)) / 6;
  return static_cast<int32_t>(reader.U8() == static_cast<uint8_t>(negativeHemisphere) ? -angle : angle);
}

/// Millimetres. The field is cut from the receiver's sentence, so a short number has the sentence's ",M," before it.
int32_t ParseGpsAltitude(ByteSpan field) {
  constexpr size_t kDecimalPoint = 4;
  size_t first = 0;
  while (first < kDecimalPoint - 1 && (field[first] == ',' || field[first] == 'M')) ++first;
  const bool negative = field[first] == '-';
  if (negative) ++first;
  const int64_t decimetres = Number(field.subspan(first, kDecimalPoint - first)) * 10 + field[kDecimalPoint + 1];
  return static_cast<int32_t>((negative ? -decimetres : decimetres) * 100);
}

}  // namespace

bool ParseGpsInfo(OrvexGps& gps, std::span<const uint8_t, kGpsRecordBytes> record) {
  if (record[kValidOffset] == 0) return false;
  ByteReader reader(record);
  gps.utcstart = ReadTime(reader);
  gps.utcend = ReadTime(reader);
  const ByteSpan satellites = reader.Take(2);
  if (satellites[0] == kNoFix && satellites[1] == kNoFix) return true;
  gps.satellite = static_cast<uint16_t>(Number(satellites));
  gps.longitude = ReadAngle(reader, 3, 'W');
  gps.latitude = ReadAngle(reader, 2, 'S');
  gps.altitude = ParseGpsAltitude(record.subspan(kValidOffset + 1, kAltitudeBytes));
  return true;
}

UtcTime NsToUtcTime(uint64_t nanoseconds) {
  using namespace std::chrono;
  const sys_seconds time{seconds(static_cast<int64_t>(nanoseconds / kNsPerSecond))};
  const sys_days midnight = floor<days>(time);
  const year_month_day date(midnight);
  const hh_mm_ss clock(time - midnight);
  const uint64_t fraction = nanoseconds % kNsPerSecond;
  return {.year = static_cast<uint16_t>(static_cast<int>(date.year())),
          .month = static_cast<uint16_t>(static_cast<unsigned>(date.month())),
          .day = static_cast<uint16_t>(static_cast<unsigned>(date.day())),
          .hour = static_cast<uint16_t>(clock.hours().count()),
          .minute = static_cast<uint16_t>(clock.minutes().count()),
          .second = static_cast<uint16_t>(clock.seconds().count()),
          .millisecond = static_cast<uint16_t>(fraction / 1'000'000),
          .microsecond = static_cast<uint16_t>(fraction / 1000 % 1000),
          .nanosecond = static_cast<uint16_t>(fraction % 1000)};
}

std::string FormatUtcTime(uint64_t nanoseconds) {
  const UtcTime t = NsToUtcTime(nanoseconds);
  char text[64];
  std::snprintf(text, sizeof text, "%04hu%02hu%02huT%02hu:%02hu:%02hu.%03hu.%03hu.%03hu", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond, t.microsecond, t.nanosecond);
  return text;
}

}  // namespace orvex

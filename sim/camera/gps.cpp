/*
 * Builds the GPS record of one exposure as 60 bytes: the time it began, the time it ended, and a
 * fixed position. Both times go through `AppendTime`, which counts from a set power-on time, so
 * equal inputs give equal records.
 */
#include "sim/camera/gps.h"

#include <chrono>
#include <string_view>

namespace orvex::sim {
namespace {

using namespace std::chrono;

constexpr sys_seconds kPowerOnTime = sys_days(2026y / January / 20) + 12h;
/// Satellites; degrees, minutes with five decimals and hemisphere, twice; the mark of a valid record; metres.
constexpr std::string_view kFix =
    "09"
    "0704500000W"
    "301500000S"
    "1"
    "2200.5";

void AppendTime(Bytes& record, double secondsSincePowerOn) {
  // Flooring to days keeps the time of day positive even for a moment before power-on.
  const auto time = kPowerOnTime + round<nanoseconds>(duration<double>(secondsSincePowerOn));
  const year_month_day date(floor<days>(time));
  const hh_mm_ss clock(time - floor<days>(time));
  // The date goes out as single decimal digits, so 2026 becomes 2 and 6, while hours, minutes and
  // seconds take one binary byte each.
  for (const unsigned number : {static_cast<unsigned>(static_cast<int>(date.year()) % 100),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())}) {
    record.push_back(static_cast<uint8_t>(number / 10));
    record.push_back(static_cast<uint8_t>(number % 10));
  }
  record.push_back(static_cast<uint8_t>(clock.hours().count()));
  record.push_back(static_cast<uint8_t>(clock.minutes().count()));
  record.push_back(static_cast<uint8_t>(clock.seconds().count()));
  // Milliseconds, microseconds and nanoseconds, each 0 to 999 with the low byte first: half a
  // second is 0xF4, 0x01, then four zeros.
  for (const int unit : {1'000'000, 1000, 1}) {
    const auto thousandths = clock.subseconds().count() / unit % 1000;
    record.push_back(static_cast<uint8_t>(thousandths));
    record.push_back(static_cast<uint8_t>(thousandths >> 8));
  }
}

}  // namespace

Bytes GpsRecord(double seconds, double exposureUs) {
  Bytes record;
  AppendTime(record, seconds - exposureUs / 1e6);
  AppendTime(record, seconds);
  // Digits travel as their values.
  for (const char c : kFix) record.push_back(static_cast<uint8_t>(c >= '0' && c <= '9' ? c - '0' : c));
  return record;
}

}  // namespace orvex::sim

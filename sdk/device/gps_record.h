#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "include/orvex/orvex.h"

namespace orvex {

inline constexpr size_t kGpsRecordBytes = 68;

/// Decodes the record that a camera with a GPS receiver appends to a frame. False, with nothing written, when the
/// record is marked empty. Without a fix only the two times are written.
bool ParseGpsInfo(OrvexGps& gps, std::span<const uint8_t, kGpsRecordBytes> record);

struct UtcTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
  uint16_t microsecond = 0;
  uint16_t nanosecond = 0;
};

/// From nanoseconds since 1970. Every 64-bit value is a valid time.
UtcTime NsToUtcTime(uint64_t nanoseconds);

/// As "20240115T13:05:09.250.000.000".
std::string FormatUtcTime(uint64_t nanoseconds);

}  // namespace orvex

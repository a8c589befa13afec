#pragma once

#include "common/byte_io.h"

namespace orvex::sim {

/// Where a camera with a GPS receiver puts its record in the trailer.
inline constexpr size_t kGpsRecordOffset = 64;

/// The record of an exposure that ends `seconds` after power-on. The receiver has nine satellites and stands at
/// 30.25 degrees south, 70.75 degrees west and 2200.5 m; its clock starts at noon UTC on 20 January 2026.
Bytes GpsRecord(double seconds, double exposureUs);

}  // namespace orvex::sim

#pragma once

#include <span>
#include <string_view>

#include "common/byte_io.h"
#include "sim/usb/usb_types.h"

namespace orvex::sim {

inline constexpr std::string_view kManufacturer = "Orvex";

/// The device descriptor followed by the whole configuration: one interface, which except on a hub is the
/// vendor's own and has the two bulk IN endpoints.
Bytes Descriptors(const DeviceIdentity& identity);

/// Answers one of the standard IN requests that every USB device knows.
Outcome AnswerStandardRequest(const DeviceIdentity& identity, const Request& request, std::span<uint8_t> data);

}  // namespace orvex::sim

#pragma once

#include <cstdint>
#include <span>

namespace orvex {

/// The CRC-32 of IEEE 802.3.
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace orvex

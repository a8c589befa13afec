#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The line CCD sends what its converter sees, and the host makes pixels of it.

namespace orvex::mdl49 {

inline constexpr size_t kLinePixels = 2048;
/// One readout of the line: sample words of 4 bytes, and markers of 16.
inline constexpr size_t kStreamBytes = 1'110'228;

/// Correlated double sampling: each pixel is its reset level less its signal level, or saturated where the samples are
/// implausible. Pixels that `stream` lacks are left as they are. Returns the frame id, or 0 without an end marker.
uint32_t ParseLineSamples(std::span<const uint8_t> stream, std::span<uint16_t> line);

/// Adds the second half of an exposure to the first. Where the two disagree, the brighter is taken for a disturbance.
void CombineHalfLines(std::span<uint16_t> first, std::span<const uint16_t> second);

}  // namespace orvex::mdl49

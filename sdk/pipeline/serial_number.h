#pragma once

#include <cstddef>
#include <string_view>

namespace orvex {

/// A serial number's field, with its terminator.
inline constexpr size_t kSerialFieldBytes = 32;

/// The length of the serial number at the start of `field`, or 0 when there is no valid one. Two characters are
/// followed by a date; the long form of 31 characters has a time of day as well, and only digits and capitals.
size_t ValidateSn(std::string_view field);

}  // namespace orvex

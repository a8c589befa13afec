#pragma once

#include <array>
#include <cstdint>

// The device's half of the secrets that it shares with the SDK. Deliberately a second copy, so that a slip in either
// one shows.

namespace orvex::sim {

inline constexpr uint8_t kReadyByte = 0xA5;

using Challenge = std::array<uint8_t, 16>;

/// The key that register addresses and values are XORed with.
uint16_t RegisterKey(uint16_t sessionWord);

Challenge AnswerTo(const Challenge& challenge);

}  // namespace orvex::sim

#pragma once

#include <array>
#include <cstdint>
#include <span>

// The constants and functions that the host shares with the cameras' firmware. Nothing else depends on how they work:
// to serve other firmware, replace handshake.cpp.

namespace orvex {

using HandshakeBlock = std::array<uint8_t, 16>;

/// Whether the first byte of the self-check reply says that the device is ready.
bool IsReadyByte(uint8_t reply);

/// The word that scrambles register addresses and values during one session.
uint16_t RegisterKey(uint16_t sessionWord);

/// What a genuine device answers to a challenge.
HandshakeBlock CalcAnswer(const HandshakeBlock& challenge);

/// Turns the stored body of a firmware file into the plain one, in place. It is its own inverse.
void DescrambleFw(std::span<uint8_t> body);

}  // namespace orvex

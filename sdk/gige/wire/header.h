#pragma once

// What every datagram of the network cameras' protocol begins with. All its numbers are little-endian.

#include <cstdint>
#include <optional>

#include "common/byte_io.h"
#include "sdk/base/log.h"

namespace orvex::gige {

inline constexpr uint16_t kMagic = 0x5758;  ///< 'X', 'W'.
inline constexpr uint16_t kDiscoveryPort = 59018;
inline constexpr size_t kHeaderBytes = 4;
/// The host pads what it sends to this length.
inline constexpr size_t kShortestDatagram = 30;
/// Of anything but stream packets.
inline constexpr size_t kLongestDatagram = 1500;

enum class Type : uint8_t {
  Acknowledge = 'A',
  Discovery = 'B',
  Close = 'C',
  Drop = 'D',
  Event = 'E',
  Get = 'G',
  Lost = 'L',
  Notification = 'N',
  Open = 'O',
  Put = 'P',
  Reply = 'R',
  ReplyWithResult = 'r',
  Start = 'S',
  Stop = 'T',
};

/// A datagram of `type`, so far only its header.
inline ByteWriter GigeHeader(Type type, uint8_t session) {
  ByteWriter datagram;
  datagram.Le<uint16_t>(kMagic).U8(session).Le<Type>(type);
  return datagram;
}

/// Nothing for a datagram that is not of this protocol.
inline std::optional<Type> TypeOf(ByteSpan datagram) {
  if (datagram.size() < kHeaderBytes || LoadLe<uint16_t>(datagram.data()) != kMagic) return std::nullopt;
  return static_cast<Type>(datagram[3]);
}

/// A mode for bringing up new cameras: time-outs and retries are doubled, and most checks of a camera are skipped.
inline bool IsLenient() { return HasPrivateFlag(PrivateFlag::kNoSettings); }

}  // namespace orvex::gige

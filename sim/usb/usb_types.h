#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvex::sim {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

inline constexpr TimePoint kNever = TimePoint::max();
inline TimePoint Now() { return std::chrono::steady_clock::now(); }

inline constexpr uint16_t kVendorId = 0x0547;

// Endpoint addresses.
inline constexpr uint8_t kInEndpointBit = 0x80;
inline constexpr uint8_t kFrameEndpoint = 0x81;
inline constexpr uint8_t kEventEndpoint = 0x82;

/// The device revision (bcdDevice) tells the two generations of the protocol apart.
inline constexpr uint16_t kCurrentRevision = 0x0100;
inline constexpr uint16_t kLegacyRevision = 0x0010;

/// What a device's descriptors say of it.
struct DeviceIdentity {
  uint16_t vendorId = kVendorId;
  uint16_t productId = 0;
  uint16_t revision = kCurrentRevision;
  bool superSpeed = true;
  bool hub = false;
  std::string product;
};

/// The setup packet of a vendor request, or for a hub, of a class request.
struct Request {
  bool in = false;
  uint8_t code = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;

  bool operator==(const Request&) const = default;
};

enum class Status { Ok, Stall, Timeout, Cancelled, Gone };

/// How a transfer ended, and how many bytes it moved.
struct Outcome {
  Status status = Status::Ok;
  size_t length = 0;

  bool operator==(const Outcome&) const = default;
};

/// A device refuses by stalling.
inline constexpr Outcome kRefused{Status::Stall};
inline constexpr Outcome kAccepted{Status::Ok};

/// Answers an IN request with as much of `reply` as it has room for.
inline Outcome Reply(std::span<uint8_t> data, std::span<const uint8_t> reply) {
  const size_t length = std::min(data.size(), reply.size());
  std::copy_n(reply.begin(), length, data.begin());
  return {Status::Ok, length};
}

}  // namespace orvex::sim

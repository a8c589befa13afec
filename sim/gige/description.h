#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_io.h"
#include "sim/sensor/sensor.h"

namespace orvex::sim {

/// Addresses are in host order.
struct NetworkAddress {
  uint32_t ip = 0;
  uint16_t port = 0;

  bool operator==(const NetworkAddress&) const = default;
};

/// The simulator's network is 10.66.0.0/24. The computer is its first address, and cameras count from the tenth.
inline constexpr uint32_t kHostIp = 0x0A420001;
inline constexpr uint32_t kFirstCameraIp = kHostIp + 9;
inline constexpr uint16_t kDiscoveryPort = 59018;

/// Each value is a number of bytes before the end of the frame.
inline constexpr uint16_t kTrailerBytes = 40;
/// The three signed 64-bit sums that an image processor puts before the fields above.
inline constexpr uint16_t kExposureSumsBytes = 24;
inline constexpr uint16_t kSequenceAt = 40, kExpoTimeAt = 32, kTimestampAt = 24, kFocusValueAt = 16, kLuminanceAt = 8;

struct ParameterRange {
  uint32_t id;
  int32_t min;
  int32_t max;
  int32_t initial;
};

/// What a network camera says of itself. Tests change whatever they like before they make the camera.
struct NetworkDescription {
  /// The products: "colour", "mono", "quad" (four streams), "lens" (autofocus) and "rich" (an image processor, a light
  /// source, self-trigger and every unusual pixel format). `number` counts from 0 and makes the unit unique. Throws
  /// `std::invalid_argument` for another name.
  static NetworkDescription Of(std::string_view product, int number = 0);

  bool HasFourStreams() const;
  bool HasLens() const;
  /// A camera with an image processor leads each trailer with its red, green and blue sums over the exposure window.
  bool HasIsp() const;
  uint16_t TrailerBytes() const;
  /// The reply to a discovery request, with its header.
  Bytes Encode() const;

  uint8_t version = 5;
  std::string model;
  std::string oem;
  std::string serial;
  std::string userName;
  std::string productionDate = "250314";
  std::array<uint8_t, 6> mac{};
  uint8_t ipMode = 0;
  uint32_t ip = 0;
  uint32_t mask = 0xFFFFFF00;
  uint16_t commandPort = 0;
  uint16_t streamPort = 0;

  uint64_t flags = 0;
  uint32_t features = 0;
  uint32_t lowPowerTime = 0;  ///< µs; none: the camera cannot save power
  uint8_t ioLines = 4;
  uint8_t bayer = 4;
  uint8_t headerCode = 0;
  std::optional<ColourFilter> filter;
  std::vector<SensorMode> modes;
  uint32_t framesPerSecond = 30;  ///< At the highest speed level.
  Bytes listedFormats;
  std::vector<ParameterRange> ranges;
  uint32_t eepromSize = 8192;
  std::vector<uint32_t> flashZones{65536, 65536, 131072};
};

}  // namespace orvex::sim

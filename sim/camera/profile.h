#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim/camera/registers.h"
#include "sim/sensor/encoding.h"
#include "sim/sensor/sensor.h"
#include "sim/usb/trace.h"

namespace orvex::sim {

/// What a camera makes of its registers.
struct Readout {
  bool awake = false;  ///< The sensor runs.
  size_t mode = 0;     ///< Which of the family's modes.
  Window window;
  Encoding encoding = Encoding::Byte;
  int bits = 0;  ///< Of a sample that is not sent as a byte; 0 for all that the sensor has.
  double exposureUs = 0;
  double gain = 1;
  double periodUs = 0;  ///< From frame to frame, unless the exposure takes longer.
  bool dark = false;    ///< Behind a closed shutter: no light reaches the sensor.
};

/// Where a frame's trailer keeps its fields.
struct TrailerLayout {
  size_t length = 68;
  size_t sequenceOffset = 48;
  size_t clockOffset = 56;
  double clockPerUs = 100;
  bool gps = false;  ///< A receiver's record follows.
  bool histogram = false;
  /// The byte that a board with a shutter sets in a frame taken behind it; none where the board does not mark them.
  std::optional<size_t> darkMarkOffset;
};

/// The controller of a cooler, which reaches its target at once. All zero on a camera without one.
struct CoolerRegisters {
  uint16_t gate = 0;
  uint16_t target = 0;
  uint16_t temperature = 0;
  uint16_t voltage = 0;
};

inline constexpr CoolerRegisters kOlderCooler{0x2700, 0x2600, 0x6000, 0x4600};
inline constexpr CoolerRegisters kUsualCooler{0x4200, 0x4300, 0x4000, 0x4600};

/// What the cameras around one sensor and one board share.
struct Family {
  RegisterWrite chipId;
  RegisterWrite fpgaVersion;
  std::span<const RegisterWrite> powerOn;  ///< Other registers that do not start at zero.
  std::span<const SensorMode> modes;       ///< The first is the whole sensor.
  int bits = 12;
  uint8_t featureByte = 51;
  uint16_t holdRegister = kRegHold;
  uint16_t burstRegister = kRegBurstCount;
  /// On a board without a trigger block: written 0 it stops frames, 0xFFFF lets them run, and a count orders so many.
  uint16_t frameRequestRegister = 0;
  CoolerRegisters cooler = {};
  TrailerLayout trailer = {};
  /// `frame` counts from the start of the stream, for the sequencer.
  Readout (*decode)(const Registers& registers, uint32_t frame) = nullptr;
  /// What the board does by itself after a write.
  void (*onWrite)(Registers& registers, uint16_t address) = nullptr;
};

/// One camera model. These are written apart from the drivers' descriptors, so that one mistake cannot hide in both.
struct CameraProfile {
  std::string_view name;
  uint16_t productId = 0;
  uint16_t slowProductId = 0;  ///< Its twin for a USB 2.0 port.
  const Family* family = nullptr;
  const ColourFilter* filter = nullptr;  ///< Null on a monochrome camera.
  bool hasIsp = false;
  /// Request 0x83 with no value and no index restarts it into its boot loader, which enumerates as 04B4:00E1.
  bool hasBootLoader = false;
};

std::span<const CameraProfile> AllProfiles();

/// By either product id; null when no camera has it.
const CameraProfile* FindProfile(uint16_t productId);

}  // namespace orvex::sim

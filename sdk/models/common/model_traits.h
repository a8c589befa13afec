#pragma once

#include <cstdint>
#include <span>

#include "sdk/device/capability.h"
#include "sdk/models/common/cooler.h"
#include "sdk/models/common/roi_rule.h"
#include "sdk/usb/reg_list.h"

namespace orvex {

/// What a board must answer before it is taken for the model that its product id names.
struct ChipId {
  uint16_t reg = 0xFF00;  ///< 0 for a board that has no id.
  uint16_t value = 0;
  uint16_t pollMs = 100;
};

/// The record that a device appends to the samples of each frame.
struct TrailerLayout {
  uint32_t length = 68;
  uint32_t sequenceAt = 48;  ///< Of a 32-bit frame number.
  uint32_t clockAt = 56;     ///< Of a 64-bit count of ticks.
  double ticksPerUs = 100;
};

/// How a board is told to keep only the newest frame.
enum class RealtimeBy : uint8_t { BufferFrames, Flag };

/// What `SensorDriver` needs to know of a model. A family adds a descriptor of its own.
struct ModelTraits {
  ChipId chipId;
  uint16_t versionRegister = 0xFE00;  ///< Of the FPGA version; 0 when it is not read at open.
  bool hasFwLevel = true;
  bool hasIo = true;
  double clockPerUs = 50;   ///< FPGA ticks.
  uint32_t lineLength = 0;  ///< Until the driver has chosen one.
  Capabilities caps{};
  TrailerLayout trailer{};
  RoiRule roi{};
  CoolerMap cooler = kFirstCooler;
  RealtimeBy realtime = RealtimeBy::BufferFrames;
  std::span<const RegPair> stop{};  ///< The writes and waits that stop the sensor.
};

/// The capabilities of nearly every board with IO lines.
inline constexpr Capabilities kTriggerBoardCaps{Capability::Reload, Capability::TriggerMix, Capability::LoopTrigger,
                                                Capability::Sequencer, Capability::Uart};

/// Those of a board that filters in its FPGA.
inline constexpr Capabilities kFilterCaps{Capability::Sharpen, Capability::Denoise};

}  // namespace orvex

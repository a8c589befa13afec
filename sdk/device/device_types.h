#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sdk/base/geometry.h"

namespace orvex {

enum class TriggerMode : uint8_t {
  Video = 0,
  Software = 1,
  External = 2,
  Self = 4,  ///< The camera triggers itself on what it sees in a sensing area.
};

/// The trigger source that stands for a software pulse; the lower values name input lines, the counter and the PWM.
inline constexpr uint8_t kSoftwareTriggerSource = 5;

/// Counts of `Cam::bTrigger` that are not a number of frames.
inline constexpr uint16_t kTriggerCancel = 0;
inline constexpr uint16_t kTriggerContinuous = 0xFFFF;

/// A run of columns or rows; `end` is exclusive.
struct Range {
  int32_t start = 0;
  int32_t end = 0;

  friend bool operator==(const Range&, const Range&) = default;
};

/// The part of the frame that is wanted, in binned coordinates. An all-zero rectangle means the whole frame.
struct RoiState {
  Rect requested;              ///< What the application receives.
  Rect effective;              ///< `requested` fitted to the device's grid: what the device delivers.
  std::vector<Rect> list;      ///< The regions of a multi-region readout.
  std::vector<Range> columns;  ///< `list` as a grid, for frame-grabber cameras.
  std::vector<Range> rows;
};

/// Hardware binning: positions in `Cam::bBinValues` and `Cam::bBinMethods`, and the factors of the chosen value.
struct alignas(4) HardwareBin {
  uint8_t valueIndex = 0;
  uint8_t methodIndex = 0;
  uint8_t x = 1;
  uint8_t y = 1;
};

/// A measuring window of a device's image processor; `y` counts from the bottom of the delivered area.
struct IspWindow {
  uint16_t x = 0;
  uint16_t width = 0;
  uint16_t y = 0;
  uint16_t height = 0;

  friend bool operator==(const IspWindow&, const IspWindow&) = default;
};

/// Black and white points of the red, green, blue and grey channels.
struct DeviceLevels {
  std::array<uint16_t, 4> low{};
  std::array<uint16_t, 4> high{};
};

/// When a timed trigger fires, in UTC.
struct TriggerTime {
  uint16_t yearSince2000 = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
  uint16_t microsecond = 0;
  uint16_t nanosecond = 0;
};

/// What `Cam::bRwcFlash` is asked to do: the low 24 bits of its action word. The top byte is the zone.
enum class FlashAction : uint32_t {
  ZoneSize = 0,
  EraseUnit = 1,
  BlockSize = 2,
  Busy = 3,
  Read = 4,
  Write = 5,
  Erase = 6,
  TimeBudget = 84,  ///< Milliseconds to allow for one write, or for each unit of an erase.
};

constexpr uint32_t FlashWord(FlashAction action, uint8_t zone = 0) {
  return uint32_t{zone} << 24 | static_cast<uint32_t>(action);
}

/// A vendor control request, addressed to the device.
struct VenReqSetup {
  bool in = false;  ///< From the device to the host.
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
};

/// What a USB device has counted since it was opened.
struct UsbCounters {
  uint32_t packets = 0;         ///< Bulk blocks that carried data.
  uint32_t badPackets = 0;      ///< Blocks of the wrong length.
  uint32_t directRetries = 0;   ///< Frames begun again after such a block.
  uint32_t failedRequests = 0;  ///< Vendor requests that got no answer since the stream was started.
};

}  // namespace orvex

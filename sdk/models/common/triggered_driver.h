#pragma once

#include "sdk/models/common/sensor_driver.h"
#include "sdk/usb/registers.h"

namespace orvex {

/// How a board's stream is held while its trigger is set up.
enum class HaltBy : uint8_t { FrameEngine, Pause };

/// The waits, in milliseconds, of the trip out of trigger mode and back that ends a burst.
struct CancelSteps {
  uint16_t halted = 10;
  uint16_t free = 1;
  uint16_t armed = 1;
  uint16_t resumed = 10;
  bool resetsBurst = false;  ///< To one frame a trigger.
};

/// The four FPGA registers that cut a window out of what the sensor sends. Their units differ from sensor to sensor.
struct CropRegisters {
  uint16_t width;
  uint16_t height;
  uint16_t x;
  uint16_t y;

  RegList Set(int32_t newWidth, int32_t newHeight, int32_t newX, int32_t newY) const {
    return {{width, newWidth}, {height, newHeight}, {x, newX}, {y, newY}};
  }
};

inline constexpr CropRegisters kFirstCrop{0xA200, 0xA400, 0xA600, 0xA800};
inline constexpr CropRegisters kSecondCrop{0x0800, 0x0900, 0x0A00, 0x0B00};

/// Three registers that hold a number of 48 bits, which is written from the top.
struct Reg48 {
  uint16_t top;
  Reg32 rest;

  RegList Set(uint64_t value) const { return RegList{{top, value >> 32}}.Add(rest, value); }
};

// On the boards with wide timers.
inline constexpr Reg48 kExposureTicks{0xEC05, {0xEC06, 0xEC10}};
inline constexpr Reg48 kReadoutTicks{0xEC24, {0xEC0C, 0xEC25}};

/// A pulse that fires whatever the trigger source is.
inline constexpr RegPair kTriggerPulse[] = {{reg::kTriggerPulse, 0}, {reg::kTriggerPulse, 1}, {reg::kTriggerPulse, 0}};

/// A driver whose sensor is switched between running freely and waiting for triggers. It has the pieces that the
/// families' trigger sequences are made of; all are called with the lock held.
class TriggeredDriver : public SensorDriver {
 protected:
  TriggeredDriver(const DriverArgs& args, const ModelTraits& traits, HaltBy haltBy)
      : SensorDriver(args, traits), haltBy_(haltBy) {}

  /// Makes sensor and FPGA wait for triggers, or run freely.
  virtual HRESULT WriteTriggerMode(bool on) = 0;

  HRESULT Halt();
  HRESULT Resume();
  /// What the new trigger mode needs besides `WriteTriggerMode`: the software source, or the mix of an external one.
  HRESULT SelectTriggerInput();
  /// Switches off the trigger mix and the sequencer, which have no place in video.
  HRESULT ClearTriggerExtras();
  HRESULT CancelTrigger(const CancelSteps& steps);
  /// `bTrigger` of a board without a loop trigger, where triggering without end is to run freely.
  HRESULT TriggerOrRunFreely(uint16_t count, Send pulse, const CancelSteps& cancel);

 private:
  const HaltBy haltBy_;
};

}  // namespace orvex

#pragma once

#include <cstdint>

#include "sdk/base/pixel_format.h"
#include "sdk/base/result.h"
#include "sdk/device/front_buffer.h"

namespace orvex {

/// The settings of the pipeline control that drivers read when they program a sensor.
struct DeviceSettings {
  PixelFormat pixelFormat = PixelFormat::Raw8;
  uint32_t expoTime = 0;  ///< Microseconds, after anti-flicker alignment; `expoMin` before an engine exists.
  uint32_t expoMin = 0;   ///< The exposure range of the current resolution.
  uint32_t expoMax = 0;
  uint16_t expoGain = 100;  ///< Percent.
  uint32_t precise = 0;     ///< Frame rate in tenths of a frame per second.
  uint8_t bandwidth = 100;  ///< Percent.
  uint16_t speed = 0;
  uint16_t blackLevel = 0;     ///< At the depth of `pixelFormat`.
  uint8_t conversionGain = 0;  ///< 0 low, 1 high, 2 HDR or medium.
  uint8_t antiShutter = 0;
  uint8_t overclock = 0;
  bool lowNoise = false;
  bool skip = false;
  bool globalReset = false;
  uint16_t hdrK = 0;
  uint16_t hdrB = 0;
  uint16_t hdrThreshold = 0;
  uint32_t realTime = 0;        ///< The option that says which frames may be dropped.
  uint32_t threadPriority = 0;  ///< A `ThreadPriority`.
};

/// What a device needs of the pipeline control above it.
///
/// Every call may arrive with `Cam::Lock` held, and those that re-send a setting call back into the device. An
/// implementation therefore guards its state with that same lock, or with one that it never holds across a device call.
class DeviceHost {
 public:
  virtual DeviceSettings Settings() const = 0;

  /// The current video resolution. Called from any thread, so it must not block.
  virtual uint8_t ResolutionIndex() const = 0;

  /// Stores the index and nothing more: a driver moves to a still resolution and back with it.
  virtual void SetResolutionIndex(uint8_t index) = 0;

  /// The first step of every `Cam::StartStream`; from then on settings are written through to the device.
  virtual HRESULT InitPipeLineStep1(uint8_t resolution) = 0;

  /// Send the current exposure time, gain, or both again.
  virtual HRESULT CallExpoTime() = 0;
  virtual HRESULT CallExpoGain() = 0;
  virtual HRESULT CallExpoBoth() = 0;

  /// Sends one exposure time without making it the current one.
  virtual HRESULT PSetExpoTime(uint32_t microseconds) = 0;

  /// Applies a speed level, and with it the bandwidth, the frame rate and the exposure.
  virtual HRESULT tSetSpeed(uint16_t speed, bool force) = 0;

  /// Stores a frame rate, clamped to what the device can do now, and sends the exposure again.
  virtual HRESULT SetPrecise(uint32_t precise) = 0;

  /// A device whose calibration names its own default bias reports it while it opens.
  virtual void SetVoltageBiasDefault(uint16_t bias) = 0;
  /// Likewise, how its two amplifiers are merged for HDR.
  virtual void SetDefHdr(uint16_t k, uint16_t b, uint16_t threshold) = 0;

  /// The work on each raw frame, for a transport that receives frames on threads of its own.
  virtual void DoAutoExposure(FrontBuffer& /*frame*/) {}

 protected:
  ~DeviceHost() = default;
};

}  // namespace orvex

#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "sdk/camera/device_session.h"

namespace orvex {

/// Reads the sensor's temperature, and bridges a failed or implausible reading with one that is at most a second old.
class Thermometer {
 public:
  Thermometer(const CameraParts& parts, DeviceSession& session) : parts_(parts), session_(session) {}

  /// In tenths of a degree Celsius. `temperature` is unchanged on failure.
  HRESULT Read(int16_t& temperature);

 private:
  const CameraParts parts_;
  DeviceSession& session_;
  std::mutex mutex_;
  std::optional<int16_t> last_;
  uint64_t lastTimeMs_ = 0;
};

}  // namespace orvex

#pragma once

#include <cstdint>
#include <span>

#include "sdk/base/result.h"

namespace orvex {

/// The IO lines of a camera: trigger input, strobe, general-purpose lines and UART. Reached through `Cam::Io`.
class CIo {
 public:
  /// Reads (odd `type`, into `out`) or writes (even `type`) one setting of a line. The caller has checked the line
  /// and the value's range.
  virtual HRESULT IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) = 0;

  /// Remembers the trigger source without sending it to the device.
  virtual HRESULT SetTriggerSource(uint8_t source) = 0;

  /// Both return the number of bytes moved, or a failure.
  virtual int UartWrite(std::span<const uint8_t> data) = 0;
  virtual int UartRead(std::span<uint8_t> buffer) = 0;

 protected:
  ~CIo() = default;
};

}  // namespace orvex

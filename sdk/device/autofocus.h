#pragma once

#include <cstdint>
#include <span>

#include "sdk/base/geometry.h"
#include "sdk/base/result.h"

namespace orvex {

/// What an autofocus controller may ask of its camera: registers, and an EEPROM area of its own that starts at 0.
class IAF {
 public:
  virtual HRESULT WriteReg(uint16_t address, uint16_t value) = 0;
  virtual HRESULT ReadReg(uint16_t address, uint16_t& value) = 0;
  /// Both return the number of bytes moved, or a failure.
  virtual HRESULT WriteEEPROM(uint32_t address, std::span<const uint8_t> data) = 0;
  virtual HRESULT ReadEEPROM(uint32_t address, std::span<uint8_t> buffer) = 0;

 protected:
  ~IAF() = default;
};

/// The controller of a motorised lens, as the camera object sees it. The camera has checked the arguments, and calls
/// from any thread. Destroying the controller ends its own thread.
class Autofocus {
 public:
  /// The mode that the camera asks for before it stops; `IsAtRest` tells when it has been reached.
  static constexpr uint32_t kModeRest = 5;
  /// The hardware events that make a device send its reports.
  static constexpr uint16_t kLensEvent = 0xF001;
  static constexpr uint16_t kMotorEvent = 0xF002;
  /// The two kinds of report that a device sends about its lens.
  static constexpr uint8_t kLensReport = 3;
  static constexpr uint8_t kMotorReport = 4;

  virtual ~Autofocus() = default;

  virtual HRESULT AF_Set_Mode(uint32_t mode, bool fixedDistance, int32_t nearLimit, int32_t farLimit) = 0;
  virtual bool IsAtRest() const = 0;
  virtual AfState State() const = 0;
  /// With focus positions as the lens counts them.
  virtual LensInfo Lens() const = 0;

  /// The measuring window, with rows counted from the bottom of the binned frame. The camera tells the device.
  virtual void SetWindow(const Rect& window) = 0;
  /// Lets the controller choose the window; `Window` keeps its value.
  virtual void UseAutomaticWindow() = 0;
  virtual Rect Window() const = 0;

  /// The controller's thread carries these out.
  virtual void RequestAperture(uint8_t index) = 0;
  virtual void RequestFocusPosition(int32_t position) = 0;

  /// Sends the lens state record to the device (1), or reads it back and checks it (0).
  virtual HRESULT AfXferState(int32_t send) = 0;
  /// `body` is the report without its type byte.
  virtual void ParseLensReply(uint8_t type, std::span<const uint8_t> body) = 0;
};

}  // namespace orvex

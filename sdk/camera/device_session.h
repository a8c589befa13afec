#pragma once

#include <memory>
#include <mutex>
#include <span>

#include "sdk/camera/camera_parts.h"

namespace orvex {

/// The parts into which a USB camera's EEPROM is divided, each with the address at which it begins. Other transports
/// show the application only its own part.
enum class EepromArea : uint32_t {
  Whole = 0,
  Reserved = 72,
  Autofocus = 106,
  Application = 192,
};

/// Opens the device when it is first needed, and owns the autofocus controller that exists only once it is open.
class DeviceSession final : private IAF {
 public:
  DeviceSession(const CameraParts& parts, FrontBufferSource& frames) : parts_(parts), frames_(frames) {}

  /// The result of the one attempt to open the device. Only a device that was closed again is opened again.
  HRESULT EnsureOpen();
  void Close();

  /// Switches a network camera's long heartbeat time-out as the setting says.
  HRESULT ApplyGigeTimeout();

  /// Null unless the camera has a motorised lens.
  Autofocus* autofocus() const { return autofocus_; }
  /// Brings the lens to rest while frames still flow, waiting for a second at most.
  void RestAutofocus();

  /// Vendor requests that got no answer since the stream was started; 0 on other transports.
  uint32_t FailedRequests() const;

  uint32_t EepromAddress(EepromArea area, uint32_t offset) const;
  /// Both open the device, and return the number of bytes moved or a failure.
  HRESULT ReadEeprom(EepromArea area, uint32_t offset, std::span<uint8_t> buffer);
  HRESULT WriteEeprom(EepromArea area, uint32_t offset, std::span<const uint8_t> data);
  /// The application area, for the configuration store.
  EepromAccess ConfigEeprom();

 private:
  HRESULT Open();
  void StartAutofocus();

  HRESULT WriteReg(uint16_t address, uint16_t value) override { return parts_.device.bWriteReg(address, value); }
  HRESULT ReadReg(uint16_t address, uint16_t& value) override { return parts_.device.bReadReg(address, value); }
  HRESULT WriteEEPROM(uint32_t address, std::span<const uint8_t> data) override {
    return WriteEeprom(EepromArea::Autofocus, address, data);
  }
  HRESULT ReadEEPROM(uint32_t address, std::span<uint8_t> buffer) override {
    return ReadEeprom(EepromArea::Autofocus, address, buffer);
  }

  const CameraParts parts_;
  FrontBufferSource& frames_;
  std::recursive_mutex openMutex_;
  std::unique_ptr<Autofocus> ownedAutofocus_;
  std::atomic<Autofocus*> autofocus_ = nullptr;  ///< A transport may report events while it is being made.
};

}  // namespace orvex

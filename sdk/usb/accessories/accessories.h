#pragma once

// The USB accessories: an LED light source, the firmware-update device, a focuser and a filter wheel. Each is a
// device like a camera's, without a sensor and without frames.

#include <memory>
#include <optional>
#include <string_view>

#include "sdk/device/accessories.h"
#include "sdk/usb/cusb.h"

namespace orvex {

/// The accessory that serves `model`'s code, not yet opened; null when `model` is no accessory.
std::unique_ptr<Cam> MakeAccessory(const Model& model, std::string_view id, const Implcfg& config);

/// The base of the four: a device that may answer a version word.
class AccessoryDevice : public CUsb, public IStoredRecord {
 public:
  AccessoryDevice(std::string_view id, const Model& model, const Implcfg& config, uint8_t endpoint);

  bool RecordLoaded() const override { return recordLoaded_; }

  HRESULT bFpgaVersion(uint16_t& version) override;
  void EnableIsp() override;

 protected:
  /// Sends a command, which travels scrambled as a register write does.
  HRESULT SendCommand(uint16_t code, uint16_t argument);
  /// Reads an accessory register. `value` is unchanged on failure.
  HRESULT ReadAccessory(uint16_t address, uint16_t& value);
  /// Waits for the chip id that tells that the FPGA is configured; `direct` reads it with a bare FPGA request.
  HRESULT AwaitChipId(uint16_t address, uint16_t expected, bool direct);

  std::optional<uint16_t> version_;
  bool recordLoaded_ = false;
};

class CLedLightSource final : public AccessoryDevice {
 public:
  CLedLightSource(std::string_view id, const Model& model, const Implcfg& config);
  HRESULT OpenUSB() override;
};

class CFwUpdater final : public AccessoryDevice {
 public:
  CFwUpdater(std::string_view id, const Model& model, const Implcfg& config);
  HRESULT OpenUSB() override;
};

/// The focuser's settings, as they are kept in its EEPROM.
struct FokarRecord {
  static constexpr size_t kSize = 32;

  uint32_t mode = 0;
  uint32_t maximum = 60000;
  uint32_t setting11 = 1000;
  uint32_t setting9 = 100;
  uint32_t setting15 = 0;
  uint32_t reserved = 100;
  uint32_t position = 0;
  uint8_t reverse = 0;
  uint8_t moveFlag = 0;

  bool operator==(const FokarRecord&) const = default;
};

class CFokar01 final : public AccessoryDevice, public IFokar {
 public:
  CFokar01(std::string_view id, const Model& model, const Implcfg& config);
  ~CFokar01() override;

  HRESULT OpenUSB() override;
  void bNewClose() override;
  HRESULT Fokar(int action, int value, int* out) override;

  const FokarRecord& Record() const { return record_; }

 private:
  HRESULT SetNewPosition(int target);
  HRESULT ReadPosition();
  HRESULT Temperature(int* out);
  HRESULT Range(int action, int value, int* out) const;
  void StoreIfChanged();

  FokarRecord record_;
  FokarRecord opened_;
  struct Reading {
    uint64_t takenMs = 0;
    int tenths = 0;
  };
  std::optional<Reading> temperature_;
};

class CFilterWheel final : public AccessoryDevice, public IFILTERWHEEL {
 public:
  static constexpr int kDefaultSlots = 7;

  CFilterWheel(std::string_view id, const Model& model, const Implcfg& config);

  HRESULT OpenUSB() override;
  HRESULT SetPosition(int value) override;
  int GetPosition() override;
  HRESULT SetSlot(int count) override { return SetSlot(count, true); }
  int GetSlotCount() override { return slots_; }

 private:
  HRESULT SetSlot(int count, bool store);
  HRESULT ResetFilter();

  int slots_ = kDefaultSlots;
  int target_ = 0;
};

}  // namespace orvex

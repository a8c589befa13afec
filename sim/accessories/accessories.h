#pragma once

#include <memory>
#include <optional>

#include "sim/usb/controller.h"

namespace orvex::sim {

// The product ids of the accessories.
inline constexpr uint16_t kLightSourceProduct = 0x14D4;
inline constexpr uint16_t kUpdaterProduct = 0x158E;
inline constexpr uint16_t kFocuserProduct = 0x14AD;
inline constexpr uint16_t kFilterWheelProduct = 0xBF10;

/// The request that carries an accessory's commands: the command in the index, its argument in the value, both
/// scrambled as register writes are.
inline constexpr uint8_t kReqAccessoryCommand = 0x0D;

/// The base of the accessories: one controller that takes commands besides registers.
class Accessory : public Controller {
 public:
  Accessory(uint16_t productId, UnitOptions unit);

  /// Stalls every command with this code; none to stop.
  void RefuseCommand(std::optional<uint16_t> code);
  /// Commands that arrived, oldest first.
  std::vector<RegisterWrite> Commands() const;
  void ClearCommands();

 protected:
  Outcome OnRequest(const Request& request, std::span<uint8_t> data) override;
  uint16_t OnReadRegister(uint16_t address) override;
  void OnWriteRegister(uint16_t /*address*/, uint16_t /*value*/) override {}
  /// Called with the device's lock held. False refuses the command.
  virtual bool OnAccessoryCommand(uint16_t code, uint16_t argument) = 0;
  virtual uint16_t OnReadAccessory(uint16_t address) = 0;

 private:
  std::optional<uint16_t> refusedCommand_;
  std::vector<RegisterWrite> commands_;
};

/// A filter wheel that turns at once, and reports no slot for the one reading after it was told to turn.
class SimFilterWheel final : public Accessory {
 public:
  explicit SimFilterWheel(UnitOptions unit = {});

  int Slot() const;
  int SlotCount() const;

 private:
  bool OnAccessoryCommand(uint16_t code, uint16_t argument) override;
  uint16_t OnReadAccessory(uint16_t address) override;
  void OnReset() override;

  static constexpr int kPowerOnSlots = 7;

  int slot_ = -1;  ///< Unknown until it has been reset.
  int slots_ = kPowerOnSlots;
  int direction_ = 0;
  bool turning_ = false;
};

/// A focuser whose motor arrives at once and reports that it moves for the one reading after the start.
class SimFocuser final : public Accessory {
 public:
  explicit SimFocuser(UnitOptions unit = {});

  int Position() const;
  bool Reversed() const;
  /// The digital sensor's reading, in eighths of a degree.
  void SetSensor(int eighths);
  /// Makes the host read the thermistor's ADC, or the digital sensor with none.
  void SetThermistor(std::optional<uint16_t> adc);

 private:
  bool OnAccessoryCommand(uint16_t code, uint16_t argument) override;
  uint16_t OnReadAccessory(uint16_t address) override;
  void OnReset() override;

  int position_ = 0;
  int maximum_ = 0;
  bool reverse_ = false;
  bool towardsZero_ = false;
  uint16_t steps_ = 0;
  bool moving_ = false;
  int sensorEighths_ = 20 * 8;
  std::optional<uint16_t> thermistor_;
};

/// An LED light source: a chip id, a version, and the LEDs the host sets.
class SimLightSource final : public Accessory {
 public:
  static constexpr uint16_t kChipId = 0x326A;
  static constexpr uint16_t kVersion = 0x0203;

  explicit SimLightSource(UnitOptions unit = {});

  struct Led {
    uint16_t state = 0;
    uint16_t period = 0;
  };
  Led LedState(uint8_t led) const;

 private:
  Outcome OnRequest(const Request& request, std::span<uint8_t> data) override;
  bool OnAccessoryCommand(uint16_t /*code*/, uint16_t /*argument*/) override { return false; }
  uint16_t OnReadAccessory(uint16_t address) override;

  std::array<Led, 256> leds_{};
};

/// The firmware-update device: a controller flash and an FPGA flash that the host selects, erases in sectors and
/// writes in pages, and the controller's boot EEPROM.
class SimUpdater final : public Accessory {
 public:
  static constexpr uint16_t kChipId = 0x331B;
  static constexpr uint16_t kVersion = 0x0104;
  static constexpr size_t kFlashSize = 0x1000000;

  /// `spiFpga`: the FPGA takes its configuration through its SPI port, which the FPGA flash selection routes to it.
  explicit SimUpdater(UnitOptions unit = {}, bool spiFpga = false);

  /// The frames that the FPGA took in its last complete programming run.
  Bytes Programmed() const;
  /// SPI commands that the FPGA received, in order.
  std::vector<uint8_t> SpiCommands() const;

  Bytes ControllerFlash(size_t address, size_t length) const { return Peek(Store::Flash, address, length); }
  Bytes FpgaFlash(size_t address, size_t length) const;
  Bytes BootEeprom(size_t length) const;
  /// Clears the first `length` bytes of both flashes to zeros, which only an erase undoes.
  void Spoil(size_t length);
  int Reloads() const;
  int Resets() const;

 private:
  Outcome OnRequest(const Request& request, std::span<uint8_t> data) override;
  uint16_t OnReadAccessory(uint16_t address) override;
  bool OnAccessoryCommand(uint16_t /*code*/, uint16_t /*argument*/) override { return false; }
  Memory& Selected() { return fpgaSelected_ ? fpgaFlash_ : MemoryOf(Store::Flash); }
  Outcome OnSpi(const Request& request, std::span<uint8_t> data);

  const bool spiFpga_;
  Bytes response_;
  Bytes receiving_;
  Bytes programmed_;
  std::vector<uint8_t> spiCommands_;

  Memory fpgaFlash_{kFlashSize};
  Memory bootEeprom_{0x10000};
  bool fpgaSelected_ = false;
  int reloads_ = 0;
  int resets_ = 0;
};

/// A camera running its boot loader: it takes the controller's firmware into its flash through its RAM window, and
/// asks to leave when the host tells it to. The test plugs it out, as the re-enumeration would.
class SimBootloader final : public Controller {
 public:
  static constexpr uint16_t kVendor = 0x04B4;
  static constexpr uint16_t kProduct = 0x00E1;

  explicit SimBootloader(UnitOptions unit = {});

  Bytes Flash(size_t address, size_t length) const { return Peek(Store::Flash, address, length); }
  bool AskedToLeave() const;

 private:
  Outcome OnRequest(const Request& request, std::span<uint8_t> data) override;
  uint16_t OnReadRegister(uint16_t /*address*/) override { return 0; }
  void OnWriteRegister(uint16_t /*address*/, uint16_t /*value*/) override {}
  void OnReset() override;

  bool askedToLeave_ = false;
};

struct AccessoryProduct {
  uint16_t productId;
  const char* name;
};
/// The accessories that `MakeAccessory` makes.
std::span<const AccessoryProduct> AccessoryProducts();

/// The accessory with this product id, or null.
std::shared_ptr<Controller> MakeAccessory(uint16_t productId, UnitOptions unit = {});

}  // namespace orvex::sim

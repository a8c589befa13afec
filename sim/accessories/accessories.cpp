#include "sim/accessories/accessories.h"

#include <algorithm>
#include <stdexcept>

namespace orvex::sim {
namespace {

// Commands of the focuser and the filter wheel.
constexpr uint16_t kCmdReset = 1;
constexpr uint16_t kCmdRun = 2;  ///< The wheel's target slot; the focuser's start (1) or stop (0).
constexpr uint16_t kCmdSteps = 3;
constexpr uint16_t kCmdSlotsOrDirection = 4;
constexpr uint16_t kCmdMaximum = 8;
constexpr uint16_t kCmdReverse = 0x10;
constexpr uint16_t kCmdSync = 0xFF00;

// Registers.
constexpr uint16_t kRegTemperatureSource = 0;
constexpr uint16_t kRegPosition = 1;
constexpr uint16_t kRegMoving = 2;
constexpr uint16_t kRegSensor = 9;
constexpr uint16_t kRegThermistor = 0x10;
constexpr uint16_t kNoPosition = 0xFFFF;

constexpr uint16_t kLightChipIdRegister = 0xFFFF;
constexpr uint16_t kLightVersionRegister = 0xFEFF;

}  // namespace

Accessory::Accessory(uint16_t productId, UnitOptions unit)
    : Controller({.productId = productId, .superSpeed = false}, std::move(unit)) {}

void Accessory::RefuseCommand(std::optional<uint16_t> code) {
  const auto lock = Lock();
  refusedCommand_ = code;
}

std::vector<RegisterWrite> Accessory::Commands() const {
  const auto lock = Lock();
  return commands_;
}

void Accessory::ClearCommands() {
  const auto lock = Lock();
  commands_.clear();
}

Outcome Accessory::OnRequest(const Request& request, std::span<uint8_t> data) {
  if (request.code != kReqAccessoryCommand) return Controller::OnRequest(request, data);
  if (!Key() || !IsBareCommand(request)) return kRefused;
  const uint16_t code = request.index ^ *Key();
  const uint16_t argument = request.value ^ *Key();
  if (code == refusedCommand_ || !OnAccessoryCommand(code, argument)) return kRefused;
  commands_.push_back({code, argument});
  return Acknowledge(data);
}

uint16_t Accessory::OnReadRegister(uint16_t address) { return OnReadAccessory(address); }

SimFilterWheel::SimFilterWheel(UnitOptions unit) : Accessory(kFilterWheelProduct, std::move(unit)) {}

int SimFilterWheel::Slot() const {
  const auto lock = Lock();
  return slot_;
}

int SimFilterWheel::SlotCount() const {
  const auto lock = Lock();
  return slots_;
}

bool SimFilterWheel::OnAccessoryCommand(uint16_t code, uint16_t argument) {
  switch (code) {
    case kCmdReset: slot_ = 0; return true;
    case kCmdSteps: direction_ = argument & 1; return true;
    case kCmdSlotsOrDirection: slots_ = argument; return true;
    case kCmdRun:
      if (argument >= slots_) return false;
      slot_ = argument;
      turning_ = true;
      return true;
    default: return true;
  }
}

uint16_t SimFilterWheel::OnReadAccessory(uint16_t address) {
  if (address != kRegPosition) return 0;
  if (slot_ < 0 || std::exchange(turning_, false)) return kNoPosition;
  return static_cast<uint16_t>(slot_ << 8);
}

void SimFilterWheel::OnReset() {
  Accessory::OnReset();
  slot_ = -1;
  slots_ = kPowerOnSlots;
  turning_ = false;
}

SimFocuser::SimFocuser(UnitOptions unit) : Accessory(kFocuserProduct, std::move(unit)) {}

int SimFocuser::Position() const {
  const auto lock = Lock();
  return position_;
}

bool SimFocuser::Reversed() const {
  const auto lock = Lock();
  return reverse_;
}

void SimFocuser::SetSensor(int eighths) {
  const auto lock = Lock();
  sensorEighths_ = eighths;
}

void SimFocuser::SetThermistor(std::optional<uint16_t> adc) {
  const auto lock = Lock();
  thermistor_ = adc;
}

bool SimFocuser::OnAccessoryCommand(uint16_t code, uint16_t argument) {
  switch (code) {
    case kCmdSync: position_ = argument; return true;
    case kCmdMaximum: maximum_ = argument; return true;
    case kCmdReverse: reverse_ = argument != 0; return true;
    case kCmdSlotsOrDirection: towardsZero_ = ((argument & 1) != 0) != reverse_; return true;
    case kCmdSteps: steps_ = argument; return true;
    case kCmdRun:
      if (argument != 0) {
        position_ = std::clamp(position_ + (towardsZero_ ? -steps_ : steps_), 0, std::max(maximum_, 0));
        moving_ = true;
      } else {
        moving_ = false;
      }
      return true;
    default: return true;
  }
}

uint16_t SimFocuser::OnReadAccessory(uint16_t address) {
  switch (address) {
    case kRegTemperatureSource: return thermistor_ ? 1 : 0;
    case kRegPosition: return static_cast<uint16_t>(position_);
    case kRegMoving: return std::exchange(moving_, false) ? 1 : 0;
    case kRegSensor: return static_cast<uint16_t>(sensorEighths_ << 5);
    case kRegThermistor: return thermistor_.value_or(0);
    default: return 0;
  }
}

// The motor's counter does not outlast a loss of power; the host tells it where it stands.
void SimFocuser::OnReset() {
  Accessory::OnReset();
  position_ = 0;
  moving_ = false;
}

SimLightSource::SimLightSource(UnitOptions unit) : Accessory(kLightSourceProduct, std::move(unit)) {}

SimLightSource::Led SimLightSource::LedState(uint8_t led) const {
  const auto lock = Lock();
  return leds_.at(led);
}

Outcome SimLightSource::OnRequest(const Request& request, std::span<uint8_t> data) {
  if (request.code == kReqSetLed && !request.in) {
    leds_.at(request.index >> 8) = {static_cast<uint16_t>(request.index & 0xFF), request.value};
  }
  return Accessory::OnRequest(request, data);
}

uint16_t SimLightSource::OnReadAccessory(uint16_t address) {
  if (address == kLightChipIdRegister) return kChipId;
  return address == kLightVersionRegister ? kVersion : 0;
}

namespace {

// The requests of a firmware update.
enum UpdateRequest : uint8_t {
  kReqReadBootEeprom = 0x28,
  kReqWriteBootEeprom = 0x29,
  kReqWriteFlash = 0x31,
  kReqReadFlash = 0x32,
  kReqEraseSector = 0x33,
  kReqFlashBusy = 0x34,
  kReqSelectFlash = 0x35,
  kReqReload = 0xFE,
};
constexpr size_t kPage = 256;
constexpr size_t kSector = 0x10000;
constexpr uint16_t kUpdaterChipIdRegister = 0xFF00;
constexpr uint16_t kUpdaterVersionRegister = 0xFE00;

}  // namespace

SimUpdater::SimUpdater(UnitOptions unit, bool spiFpga)
    : Accessory(kUpdaterProduct, std::move(unit)), spiFpga_(spiFpga) {}

Bytes SimUpdater::Programmed() const {
  const auto lock = Lock();
  return programmed_;
}

std::vector<uint8_t> SimUpdater::SpiCommands() const {
  const auto lock = Lock();
  return spiCommands_;
}

// An FPGA of the family that the host programs frame by frame: it answers its id and design information, accepts
// the enable, takes frames, and keeps them once the host leaves programming mode.
Outcome SimUpdater::OnSpi(const Request& request, std::span<uint8_t> data) {
  constexpr uint32_t kIdcode = 0x0F8101CF;
  constexpr uint8_t kReadIdcode = 0x0F;
  constexpr uint8_t kEnable = 0x0B;
  constexpr uint8_t kExit = 0x0C;
  constexpr uint8_t kDesignInfo = 0xF2;
  constexpr uint8_t kFrameInit = 0xAE;
  constexpr uint8_t kFrame = 0xEE;
  switch (request.code) {
    case kReqFlashBusy: return request.in ? Reply(data, Bytes{0}) : kRefused;
    case kReqReadFlash: return request.in ? Reply(data, response_) : kRefused;
    case kReqWriteFlash: {
      if (request.in || data.empty()) return kRefused;
      const uint8_t command = data[0];
      spiCommands_.push_back(command);
      response_.assign(17, 0);
      if (command == kReadIdcode) StoreLe<uint32_t>(&response_[1], kIdcode);
      if (command == kDesignInfo || command == kEnable) std::fill(response_.begin() + 1, response_.end(), 0);
      if (command == kFrameInit) receiving_.clear();
      if (command == kFrame) receiving_.insert(receiving_.end(), data.begin() + 1, data.end());
      if (command == kExit) programmed_ = receiving_;
      return kAccepted;
    }
    default: return kRefused;
  }
}

Bytes SimUpdater::FpgaFlash(size_t address, size_t length) const {
  const auto lock = Lock();
  Bytes data(length);
  if (!fpgaFlash_.Read(address, data)) throw std::out_of_range("read past the end of the FPGA flash");
  return data;
}

Bytes SimUpdater::BootEeprom(size_t length) const {
  const auto lock = Lock();
  Bytes data(length);
  if (!bootEeprom_.Read(0, data)) throw std::out_of_range("read past the end of the boot EEPROM");
  return data;
}

void SimUpdater::Spoil(size_t length) {
  const auto lock = Lock();
  const Bytes zeros(length);
  MemoryOf(Store::Flash).Write(0, zeros);
  fpgaFlash_.Write(0, zeros);
}

int SimUpdater::Reloads() const {
  const auto lock = Lock();
  return reloads_;
}

int SimUpdater::Resets() const {
  const auto lock = Lock();
  return resets_;
}

Outcome SimUpdater::OnRequest(const Request& request, std::span<uint8_t> data) {
  const auto accepted = [](bool ok) { return ok ? kAccepted : kRefused; };
  const bool spi = request.code == kReqWriteFlash || request.code == kReqReadFlash || request.code == kReqFlashBusy;
  if (spiFpga_ && fpgaSelected_ && spi) return OnSpi(request, data);
  switch (request.code) {
    case kReqWriteFlash:
      return request.in ? kRefused : accepted(Selected().Program(size_t{request.index} * kPage, data));
    case kReqReadFlash:
      if (!request.in || !Selected().Read(size_t{request.index} * kPage, data)) return kRefused;
      return {Status::Ok, data.size()};
    case kReqEraseSector:
      if (!request.in || !Selected().Erase(size_t{request.index} * kSector, kSector)) return kRefused;
      return Reply(data, Bytes{1});
    case kReqFlashBusy: return request.in ? Reply(data, Bytes{0}) : kRefused;
    case kReqSelectFlash:
      if (request.in || request.index > 1) return kRefused;
      fpgaSelected_ = request.index == 1;
      return kAccepted;
    case kReqReload:
      if (request.in) return kRefused;
      ++reloads_;
      return kAccepted;
    case kReqReset: {
      const Outcome outcome = Accessory::OnRequest(request, data);
      if (outcome == kAccepted) ++resets_;
      return outcome;
    }
    case kReqWriteBootEeprom: return request.in ? kRefused : accepted(bootEeprom_.Write(request.value, data));
    case kReqReadBootEeprom:
      if (!request.in || !bootEeprom_.Read(size_t{request.index} << 16 | request.value, data)) return kRefused;
      return {Status::Ok, data.size()};
    default: return Accessory::OnRequest(request, data);
  }
}

uint16_t SimUpdater::OnReadAccessory(uint16_t address) {
  if (address == kUpdaterChipIdRegister) return kChipId;
  return address == kUpdaterVersionRegister ? kVersion : 0;
}

SimBootloader::SimBootloader(UnitOptions unit)
    : Controller({.vendorId = kVendor, .productId = kProduct, .superSpeed = false}, std::move(unit)) {}

bool SimBootloader::AskedToLeave() const {
  const auto lock = Lock();
  return askedToLeave_;
}

void SimBootloader::OnReset() {
  Controller::OnReset();
  askedToLeave_ = false;
}

Outcome SimBootloader::OnRequest(const Request& request, std::span<uint8_t> data) {
  constexpr uint8_t kReqWriteRam = 0xA0;
  constexpr uint8_t kReqLeave = 0xE0;
  constexpr size_t kRamWindow = 0x10008000;
  if (request.code == kReqWriteRam && !request.in) {
    const size_t address = size_t{request.index} << 16 | request.value;
    if (address < kRamWindow) return kRefused;
    return MemoryOf(Store::Flash).Write(address - kRamWindow, data) ? kAccepted : kRefused;
  }
  if (request.code == kReqLeave && !request.in) {
    askedToLeave_ = true;
    return kAccepted;
  }
  return Controller::OnRequest(request, data);
}

std::span<const AccessoryProduct> AccessoryProducts() {
  static constexpr AccessoryProduct kProducts[] = {{kLightSourceProduct, "LED light source"},
                                                   {kUpdaterProduct, "firmware-update device"},
                                                   {kFocuserProduct, "focuser"},
                                                   {kFilterWheelProduct, "filter wheel"},
                                                   {SimBootloader::kProduct, "a camera in its boot loader (04b4)"}};
  return kProducts;
}

std::shared_ptr<Controller> MakeAccessory(uint16_t productId, UnitOptions unit) {
  switch (productId) {
    case kFilterWheelProduct: return std::make_shared<SimFilterWheel>(std::move(unit));
    case kFocuserProduct: return std::make_shared<SimFocuser>(std::move(unit));
    case kLightSourceProduct: return std::make_shared<SimLightSource>(std::move(unit));
    case kUpdaterProduct: return std::make_shared<SimUpdater>(std::move(unit));
    case SimBootloader::kProduct: return std::make_shared<SimBootloader>(std::move(unit));
    default: return nullptr;
  }
}

}  // namespace orvex::sim

#include "sdk/usb/accessories/accessories.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/byte_io.h"
#include "sdk/base/implcfg.h"
#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/pipeline/eeprom_settings.h"
#include "sdk/platform/clock.h"

namespace orvex {
namespace {

/// The request that carries the commands of the focuser and the filter wheel.
constexpr uint8_t kAccessoryCommand = 0x0D;

// Commands.
constexpr uint16_t kCmdReset = 1;
constexpr uint16_t kCmdRun = 2;    ///< The wheel's target slot; the focuser's start (1) or stop (0).
constexpr uint16_t kCmdSteps = 3;  ///< The wheel's direction; the focuser's step count.
constexpr uint16_t kCmdSlotsOrDirection = 4;
constexpr uint16_t kCmdFocuserOpen = 5;
constexpr uint16_t kCmdMoveFlagOrWheelOpen = 6;
constexpr uint16_t kCmdMoveSpeed = 7;
constexpr uint16_t kCmdMaximum = 8;
constexpr uint16_t kCmdFocuserSetup = 9;
constexpr uint16_t kCmdReverse = 0x10;
constexpr uint16_t kCmdSync = 0xFF00;
constexpr uint16_t kCmdFocuserStart = 0xFF01;

// Constant arguments.
constexpr uint16_t kFocuserOpenArgument = 0x50;
constexpr uint16_t kFocuserSetupArgument = 0x14;
constexpr uint16_t kWheelOpenArgument = 0x105;
constexpr uint16_t kMoveSpeedArgument = 100;

// Registers.
constexpr uint16_t kRegTemperatureSource = 0;
constexpr uint16_t kRegPosition = 1;
constexpr uint16_t kRegMoving = 2;
constexpr uint16_t kRegSensor = 9;
constexpr uint16_t kRegThermistor = 0x10;
constexpr uint16_t kNoPosition = 0xFFFF;

struct Identification {
  uint16_t chipIdRegister;
  uint16_t chipId;
  uint16_t versionRegister;
};
constexpr Identification kLightSource{0xFFFF, 0x326A, 0xFEFF};
constexpr Identification kUpdater{0xFF00, 0x331B, 0xFE00};
constexpr uint32_t kChipIdPollMs = 100;
constexpr uint32_t kChipIdTimeoutMs = 2000;

constexpr uint8_t kLightEndpoint = 2;
constexpr uint8_t kFocuserEndpoint = 1;

constexpr uint8_t kFokarVersion = 2;
constexpr uint32_t kFokarStoreLimit = 128;
constexpr uint8_t kWheelVersion = 1;
constexpr uint32_t kWheelStoreLimit = 192;
constexpr uint32_t kWheelSlotCounts[] = {5, 7, 8};

constexpr uint64_t kTemperatureCacheMs = 2000;

/// A setting of the focuser's record: where it is, and what it may hold.
struct Setting {
  uint32_t FokarRecord::*field;
  uint32_t minimum;
  uint32_t maximum;
  uint32_t fallback;
};
constexpr Setting kMode{&FokarRecord::mode, 0, 0, 0};
constexpr Setting kMaximum{&FokarRecord::maximum, 0, 65000, 60000};
constexpr Setting kSetting11{&FokarRecord::setting11, 0, 5000, 1000};
constexpr Setting kSetting9{&FokarRecord::setting9, 0, 1000, 100};
constexpr Setting kSetting15{&FokarRecord::setting15, 0, 255, 0};
constexpr Setting kReserved{&FokarRecord::reserved, 1, 100, 100};

// The focuser's actions.
enum Action : int {
  kMove = 1,
  kGetPosition = 2,
  kSync = 3,
  kSetReverse = 5,
  kGetReverse = 6,
  kSetMode = 7,
  kGetMode = 8,
  kSet9 = 9,
  kGet9 = 10,
  kSet11 = 11,
  kGet11 = 12,
  kSetMoveFlag = 13,
  kGetMoveFlag = 14,
  kSet15 = 15,
  kGet15 = 16,
  kGetTemperature = 20,
  kIsMoving = 22,
  kStop = 23,
  kSetMaximum = 27,
  kGetMaximum = 28,
  kRangeMin = 253,
  kRangeMax = 254,
  kRangeDefault = 255,
};

/// The setting that a store or query action names, or null.
const Setting* SettingOf(int action) {
  switch (action) {
    case kSetMode:
    case kGetMode: return &kMode;
    case kSet9:
    case kGet9: return &kSetting9;
    case kSet11:
    case kGet11: return &kSetting11;
    case kSet15:
    case kGet15: return &kSetting15;
    case kSetMaximum:
    case kGetMaximum: return &kMaximum;
    default: return nullptr;
  }
}

Bytes Serialise(const FokarRecord& record) {
  ByteWriter out;
  for (const uint32_t word : {record.mode, record.maximum, record.setting11, record.setting9, record.setting15,
                              record.reserved, record.position}) {
    out.Le<uint32_t>(word);
  }
  out.U8(record.reverse).U8(record.moveFlag).Zeros(2);
  return out.Take();
}

FokarRecord Deserialise(ByteSpan data) {
  ByteReader in(data);
  FokarRecord record;
  record.mode = in.Le<uint32_t>();
  record.maximum = in.Le<uint32_t>();
  record.setting11 = in.Le<uint32_t>();
  record.setting9 = in.Le<uint32_t>();
  record.setting15 = in.Le<uint32_t>();
  record.reserved = in.Le<uint32_t>();
  record.position = in.Le<uint32_t>();
  record.reverse = in.U8();
  record.moveFlag = in.U8();
  for (const Setting* setting : {&kMode, &kMaximum, &kSetting11, &kSetting9, &kSetting15, &kReserved}) {
    uint32_t& value = record.*(setting->field);
    value = std::clamp(value, setting->minimum, setting->maximum);
  }
  return record;
}

/// The span of the focuser's thermistor table, in whole degrees Celsius.
constexpr int kColdestCelsius = -30;
constexpr int kHottestCelsius = 80;
constexpr size_t kThermistorSteps = kHottestCelsius - kColdestCelsius;
/// A value for each degree of the span, then 0.
using ThermistorValues = std::array<float, kThermistorSteps + 2>;

/// Resistance in kΩ of the focuser's 10 kΩ NTC thermistor at -30 °C to +80 °C, in steps of 1 °C, then 0. The
/// calibration points are those of the part's data sheet; the degrees between them are interpolated in log R, in
/// which the curve is nearly straight.
const ThermistorValues& ThermistorTable() {
  struct Point {
    int celsius;
    double kiloOhm;
  };
  static constexpr Point kPoints[] = {{-30, 175.2876}, {-29, 165.0387}, {-28, 155.4330}, {0, 32.7421}, {20, 12.5005},
                                      {25, 10.0},      {30, 8.0512},    {79, 1.2884},    {80, 1.2471}};
  static_assert(kPoints[0].celsius == kColdestCelsius && std::end(kPoints)[-1].celsius == kHottestCelsius);
  static const ThermistorValues table = [] {
    ThermistorValues values{};
    for (size_t p = 0; p + 1 < std::size(kPoints); ++p) {
      const Point& from = kPoints[p];
      const Point& to = kPoints[p + 1];
      for (int celsius = from.celsius; celsius <= to.celsius; ++celsius) {
        const double share = double(celsius - from.celsius) / (to.celsius - from.celsius);
        const double log = std::log(from.kiloOhm) + share * (std::log(to.kiloOhm) - std::log(from.kiloOhm));
        const int index = celsius - kPoints[0].celsius;
        values[static_cast<size_t>(index)] = static_cast<float>(std::exp(log));
      }
    }
    return values;
  }();
  return table;
}

/// In degrees Celsius, from the 12-bit ADC reading of the thermistor's divider.
double ThermistorCelsius(uint16_t adc) {
  constexpr int kFullScale = 4095;
  const ThermistorValues& table = ThermistorTable();
  const float r = 10.0F * static_cast<float>(adc) / static_cast<float>(kFullScale - adc);
  if (r > table.front()) return kColdestCelsius;
  if (r < table[kThermistorSteps]) return kHottestCelsius;
  for (size_t i = 0; i < kThermistorSteps; ++i) {
    if (table[i] >= r && r >= table[i + 1]) {
      return (table[i] - r) / (table[i] - table[i + 1]) + static_cast<double>(i) + kColdestCelsius;
    }
  }
  return kHottestCelsius;
}

/// In degrees Celsius, from the digital sensor's 11-bit reading in eighths of a degree.
double SensorCelsius(uint16_t word) {
  int eighths = (word >> 5) & 0x7FF;
  if (eighths & 0x400) eighths -= 0x800;
  return eighths * 0.125;
}

}  // namespace

std::unique_ptr<Cam> MakeAccessory(const Model& model, std::string_view id, const Implcfg& config) {
  const std::string_view code = model.modelCode;
  if (code == "LEDLIGHTSOURCE") return std::make_unique<CLedLightSource>(id, model, config);
  if (code == "FwUpdater") return std::make_unique<CFwUpdater>(id, model, config);
  if (code == "Fokar01") return std::make_unique<CFokar01>(id, model, config);
  if (code == "FILTERWHEEL") return std::make_unique<CFilterWheel>(id, model, config);
  return nullptr;
}

AccessoryDevice::AccessoryDevice(std::string_view id, const Model& model, const Implcfg& config, uint8_t endpoint)
    : CUsb(id, model, config, endpoint) {}

HRESULT AccessoryDevice::bFpgaVersion(uint16_t& version) {
  if (!version_) return E_NOTIMPL;
  version = *version_;
  return S_OK;
}

void AccessoryDevice::EnableIsp() {
  IspEnWB();
  IspEnMatrix();
}

HRESULT AccessoryDevice::SendCommand(uint16_t code, uint16_t argument) {
  return VenWrite(kAccessoryCommand, Scramble(code), Scramble(argument));
}

HRESULT AccessoryDevice::ReadAccessory(uint16_t address, uint16_t& value) { return bReadFPGA(address, value); }

HRESULT AccessoryDevice::AwaitChipId(uint16_t address, uint16_t expected, bool direct) {
  const uint64_t started = GetClock().NowMs();
  for (;;) {
    Sleep(kChipIdPollMs);
    uint16_t id = 0;
    if (FAILED(direct ? bReadFPGA(address, id) : ReadRegister(address, id))) id = 0;
    if (id == expected || HasPrivateFlag(PrivateFlag::kNoSettings)) return S_OK;
    if (GetClock().NowMs() - started >= kChipIdTimeoutMs) {
      LOG_ERROR("OpenUSB", "chipid timeout, chipid = 0x%04hx, id = 0x%04hx", id, expected);
      return E_GEN_FAILURE;
    }
    LOG_DEBUG("OpenUSB", "chipid mismatch, chipid = 0x%04hx, id = 0x%04hx", id, expected);
  }
}

CLedLightSource::CLedLightSource(std::string_view id, const Model& model, const Implcfg& config)
    : AccessoryDevice(id, model, config, kLightEndpoint) {}

HRESULT CLedLightSource::OpenUSB() {
  const auto lock = Lock();
  RETURN_IF_FAILED(bOpenUSB(true));
  RETURN_IF_FAILED(AwaitChipId(kLightSource.chipIdRegister, kLightSource.chipId, true));
  uint16_t version = 0;
  RETURN_IF_FAILED(bReadFPGA(kLightSource.versionRegister, version));
  version_ = version;
  return S_OK;
}

CFwUpdater::CFwUpdater(std::string_view id, const Model& model, const Implcfg& config)
    : AccessoryDevice(id, model, config, kLightEndpoint) {}

HRESULT CFwUpdater::OpenUSB() {
  const auto lock = Lock();
  RETURN_IF_FAILED(bOpenUSB(false));
  // A camera in its boot loader has no FPGA to wait for. The ids are those of the opened device, whatever the form of
  // the path it was found by.
  if (IsBootDevice()) return S_OK;
  RETURN_IF_FAILED(AwaitChipId(kUpdater.chipIdRegister, kUpdater.chipId, false));
  uint16_t version = 0;
  RETURN_IF_FAILED(ReadRegister(kUpdater.versionRegister, version));
  version_ = version;
  return S_OK;
}

CFokar01::CFokar01(std::string_view id, const Model& model, const Implcfg& config)
    : AccessoryDevice(id, model, config, kFocuserEndpoint) {
  legacyClose_ = false;
}

CFokar01::~CFokar01() { StoreIfChanged(); }

HRESULT CFokar01::OpenUSB() {
  const auto lock = Lock();
  recordLoaded_ = false;
  RETURN_IF_FAILED(bOpenUSB(false));
  if (const EepromSettings stored = LoadEEPROMCfg(*this);
      stored.version >= kFokarVersion && stored.data.size() >= FokarRecord::kSize) {
    record_ = Deserialise(ByteSpan(stored.data).first(FokarRecord::kSize));
    recordLoaded_ = true;
  }
  opened_ = record_;

  SendCommand(kCmdFocuserOpen, kFocuserOpenArgument);
  SendCommand(kCmdFocuserSetup, kFocuserSetupArgument);
  SendCommand(kCmdFocuserStart, 0);
  SendCommand(kCmdReverse, record_.reverse);
  SendCommand(kCmdMaximum, static_cast<uint16_t>(record_.maximum));
  RETURN_IF_FAILED(SendCommand(kCmdSync, static_cast<uint16_t>(record_.position)));
  return ReadPosition();
}

void CFokar01::StoreIfChanged() {
  const auto lock = Lock();
  if (!HasHandle() || record_ == opened_) return;
  const Bytes data = Serialise(record_);
  if (SaveEEPROMCfg(*this, kFokarVersion, data, kFokarStoreLimit)) opened_ = record_;
}

void CFokar01::bNewClose() {
  StoreIfChanged();
  CUsb::bNewClose();
}

HRESULT CFokar01::ReadPosition() {
  uint16_t position = 0;
  RETURN_IF_FAILED(ReadAccessory(kRegPosition, position));
  record_.position = position;
  return S_OK;
}

HRESULT CFokar01::SetNewPosition(int target) {
  if (target < 0 || static_cast<uint32_t>(target) > record_.maximum) {
    LOG_DEBUG("SetNewPosition", "target position out of range");
    return E_INVALIDARG;
  }
  // A position that could not be read must not become the start of a move.
  RETURN_IF_FAILED(ReadPosition());
  const int distance = target - static_cast<int>(record_.position);
  if (distance == 0) return SendCommand(kCmdRun, 0);

  const bool towardsZero = (distance < 0) != (record_.reverse != 0);
  // The motor starts only with the whole move in place.
  RETURN_IF_FAILED(SendCommand(kCmdSlotsOrDirection, towardsZero ? 1 : 0));
  RETURN_IF_FAILED(SendCommand(kCmdSteps, static_cast<uint16_t>(std::abs(distance))));
  RETURN_IF_FAILED(SendCommand(kCmdMoveSpeed, kMoveSpeedArgument));
  RETURN_IF_FAILED(SendCommand(kCmdMoveFlagOrWheelOpen, record_.moveFlag));
  return SendCommand(kCmdRun, 1);
}

HRESULT CFokar01::Temperature(int* out) {
  const uint64_t now = GetClock().NowMs();
  if (temperature_ && now - temperature_->takenMs <= kTemperatureCacheMs) {
    *out = temperature_->tenths;
    return S_OK;
  }

  uint16_t source = 0;
  RETURN_IF_FAILED(ReadAccessory(kRegTemperatureSource, source));
  constexpr uint16_t kAdcSaturated = 0xFEB;
  uint16_t adc = kAdcSaturated;
  if (source != 0) RETURN_IF_FAILED(ReadAccessory(kRegThermistor, adc));
  double celsius = 0;
  if (source == 0 || adc >= kAdcSaturated) {
    uint16_t word = 0;
    RETURN_IF_FAILED(ReadAccessory(kRegSensor, word));
    celsius = SensorCelsius(word);
  } else {
    celsius = ThermistorCelsius(adc);
  }

  constexpr int kAbsoluteZeroTenths = -2730;
  const int tenths = static_cast<int>(celsius * 10);
  if (tenths <= kAbsoluteZeroTenths) return E_FAIL;
  temperature_ = Reading{now, tenths};
  *out = tenths;
  return S_OK;
}

HRESULT CFokar01::Range(int action, int value, int* out) const {
  int answer = 0;
  if (value == kSetReverse || value == kGetReverse || value == kSetMoveFlag || value == kGetMoveFlag) {
    answer = 0;
  } else if (const Setting* setting = SettingOf(value)) {
    answer = static_cast<int>(action == kRangeMin   ? setting->minimum
                              : action == kRangeMax ? setting->maximum
                                                    : setting->fallback);
  } else {
    return E_INVALIDARG;
  }
  if (!out) return S_FALSE;
  *out = answer;
  return S_OK;
}

HRESULT CFokar01::Fokar(int action, int value, int* out) {
  const auto lock = Lock();
  const auto answer = [out](int result) {
    if (!out) return S_FALSE;
    *out = result;
    return S_OK;
  };
  const auto store = [](uint32_t& field, uint32_t newValue, const Setting& range) {
    if (newValue < range.minimum || newValue > range.maximum) return E_INVALIDARG;
    if (field == newValue) return S_FALSE;
    field = newValue;
    return S_OK;
  };
  const auto storeFlag = [](uint8_t& flag, bool on) {
    if (flag == (on ? 1 : 0)) return S_FALSE;
    flag = on ? 1 : 0;
    return S_OK;
  };
  // A negative value is out of every range; the cast keeps it so.
  const auto asked = static_cast<uint32_t>(value);

  switch (action) {
    case kMove: return SetNewPosition(value);
    case kGetPosition:
      if (!out) return S_FALSE;
      RETURN_IF_FAILED(ReadPosition());
      return answer(static_cast<int>(record_.position));
    case kSync:
      if (value < 0 || asked > record_.maximum) return E_INVALIDARG;
      RETURN_IF_FAILED(SendCommand(kCmdSync, static_cast<uint16_t>(value)));
      return ReadPosition();
    case kSetReverse: record_.reverse = value != 0 ? 1 : 0; return SendCommand(kCmdReverse, record_.reverse);
    case kGetReverse: return answer(record_.reverse);
    case kSetMode: return store(record_.mode, asked, kMode);
    case kGetMode: return answer(static_cast<int>(record_.mode));
    case kSet9: return store(record_.setting9, asked, kSetting9);
    case kGet9: return answer(static_cast<int>(record_.setting9));
    case kSet11: return store(record_.setting11, asked, kSetting11);
    case kGet11: return answer(static_cast<int>(record_.setting11));
    case kSetMoveFlag: return storeFlag(record_.moveFlag, value != 0);
    case kGetMoveFlag: return answer(record_.moveFlag);
    case kSet15: return store(record_.setting15, asked, kSetting15);
    case kGet15: return answer(static_cast<int>(record_.setting15));
    case kGetTemperature: return out ? Temperature(out) : S_FALSE;
    case kIsMoving: {
      if (!out) return S_FALSE;
      uint16_t moving = 0;
      RETURN_IF_FAILED(ReadAccessory(kRegMoving, moving));
      return answer(moving != 0 ? 1 : 0);
    }
    case kStop: SendCommand(kCmdSteps, 0); return SendCommand(kCmdRun, 0);
    case kSetMaximum: {
      const HRESULT stored = store(record_.maximum, asked, kMaximum);
      if (stored != S_OK) return stored;
      return SendCommand(kCmdMaximum, static_cast<uint16_t>(record_.maximum));
    }
    case kGetMaximum: return answer(static_cast<int>(record_.maximum));
    case kRangeMin:
    case kRangeMax:
    case kRangeDefault: return Range(action, value, out);
    default: return E_INVALIDARG;
  }
}

CFilterWheel::CFilterWheel(std::string_view id, const Model& model, const Implcfg& config)
    : AccessoryDevice(id, model, config, kFocuserEndpoint) {
  legacyClose_ = false;
}

HRESULT CFilterWheel::OpenUSB() {
  const auto lock = Lock();
  recordLoaded_ = false;
  RETURN_IF_FAILED(bOpenUSB(false));
  if (const EepromSettings stored = LoadEEPROMCfg(*this); stored.version >= kWheelVersion && stored.data.size() >= 4) {
    const uint32_t count = LoadLe<uint32_t>(stored.data.data());
    if (std::ranges::count(kWheelSlotCounts, count) != 0) {
      recordLoaded_ = true;
      SetSlot(static_cast<int>(count), false);
    }
  }
  RETURN_IF_FAILED(SendCommand(kCmdMoveFlagOrWheelOpen, kWheelOpenArgument));
  return ResetFilter();
}

HRESULT CFilterWheel::ResetFilter() {
  LOG_DEBUG("ResetFilter");
  target_ = 0;
  SendCommand(kCmdReset, 1);
  return SendCommand(kCmdReset, 1);
}

HRESULT CFilterWheel::SetPosition(int value) {
  const auto lock = Lock();
  if (value == -1) return ResetFilter();
  const int slot = value & 0xFF;
  const int direction = (value >> 8) & 1;
  LOG_DEBUG("SetPosition", "slot = %hhu, dir = %hhu", static_cast<uint8_t>(slot), static_cast<uint8_t>(direction));
  if (slot >= slots_) return E_INVALIDARG;
  if (slot == target_) return S_FALSE;
  RETURN_IF_FAILED(SendCommand(kCmdSteps, static_cast<uint16_t>(direction)));
  RETURN_IF_FAILED(SendCommand(kCmdRun, static_cast<uint16_t>(slot)));
  target_ = slot;
  return S_OK;
}

int CFilterWheel::GetPosition() {
  const auto lock = Lock();
  uint16_t word = 0;
  RETURN_IF_FAILED(ReadAccessory(kRegPosition, word));
  if (word == kNoPosition) return kMoving;
  return (word >> 8) == target_ ? target_ : kMoving;
}

HRESULT CFilterWheel::SetSlot(int count, bool store) {
  const auto lock = Lock();
  LOG_DEBUG("SetSlot", "%d", count);
  slots_ = count;
  target_ = 0;
  if (store) {
    Bytes record(4);
    StoreLe(record.data(), static_cast<uint32_t>(count));
    SaveEEPROMCfg(*this, kWheelVersion, record, kWheelStoreLimit);
  }
  return SendCommand(kCmdSlotsOrDirection, static_cast<uint16_t>(count));
}

}  // namespace orvex

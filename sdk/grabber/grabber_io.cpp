// IO lines, the serial port, the EEPROM and the flash of a frame-grabber camera, each a feature of its register map.

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/grabber/grabber_device.h"

namespace orvex::grabber {
namespace {

enum class Scope : uint8_t { PerLine, Shared };

struct IoFeature {
  uint32_t type;
  std::string_view name;
  Scope scope;
};

// Even types write, odd types read.
constexpr IoFeature kIoFeatures[] = {
    {1, "SupportedMode", Scope::PerLine},
    {3, "GPIODir", Scope::PerLine},
    {4, "GPIODir", Scope::PerLine},
    {5, "IOFormat", Scope::PerLine},
    {6, "IOFormat", Scope::PerLine},
    {7, "OutputInverter", Scope::PerLine},
    {8, "OutputInverter", Scope::PerLine},
    {9, "InputActivation", Scope::Shared},
    {10, "InputActivation", Scope::Shared},
    {11, "DebouncerTime", Scope::PerLine},
    {12, "DebouncerTime", Scope::PerLine},
    {13, "TriggerSource", Scope::PerLine},
    {14, "TriggerSource", Scope::PerLine},
    {15, "TriggerDelay", Scope::PerLine},
    {16, "TriggerDelay", Scope::PerLine},
    {17, "BurstCounter", Scope::Shared},
    {18, "BurstCounter", Scope::Shared},
    {19, "CounterSource", Scope::Shared},
    {20, "CounterSource", Scope::Shared},
    {21, "CounterValue", Scope::Shared},
    {22, "CounterValue", Scope::Shared},
    {24, "ResetCounter", Scope::PerLine},
    {25, "PWMFreq", Scope::PerLine},
    {26, "PWMFreq", Scope::PerLine},
    {27, "PWMDutyRatio", Scope::PerLine},
    {28, "PWMDutyRatio", Scope::PerLine},
    {29, "PWMSource", Scope::Shared},
    {30, "PWMSource", Scope::Shared},
    {31, "OutputMode", Scope::PerLine},
    {32, "OutputMode", Scope::PerLine},
    {33, "StrobeDelayMode", Scope::PerLine},
    {34, "StrobeDelayMode", Scope::PerLine},
    {35, "StrobeDelayTime", Scope::PerLine},
    {36, "StrobeDelayTime", Scope::PerLine},
    {37, "StrobeDuration", Scope::PerLine},
    {38, "StrobeDuration", Scope::PerLine},
    {39, "UserValue", Scope::PerLine},
    {40, "UserValue", Scope::PerLine},
    {41, "UARTEnable", Scope::PerLine},
    {42, "UARTEnable", Scope::PerLine},
    {43, "UARTBaudrate", Scope::PerLine},
    {44, "UARTBaudrate", Scope::PerLine},
    {45, "UARTLineMode", Scope::PerLine},
    {46, "UARTLineMode", Scope::PerLine},
    {47, "ExpoActiveMode", Scope::Shared},
    {48, "ExpoActiveMode", Scope::Shared},
    {49, "ExpoStartLine", Scope::PerLine},
    {50, "ExpoStartLine", Scope::PerLine},
    {51, "ExpoEndLine", Scope::Shared},
    {52, "ExpoEndLine", Scope::Shared},
    {53, "ExpoEvtActiveMode", Scope::Shared},
    {54, "ExpoEvtActiveMode", Scope::Shared},
    {55, "OutputCounterValue", Scope::Shared},
    {56, "OutputCounterValue", Scope::Shared},
    {58, "OutputPause", Scope::PerLine},
    {59, "InputState", Scope::PerLine},
    {61, "UserPulseHigh", Scope::PerLine},
    {62, "UserPulseHigh", Scope::PerLine},
    {63, "UserPulseLow", Scope::PerLine},
    {64, "UserPulseLow", Scope::PerLine},
    {65, "UserPulseNumber", Scope::PerLine},
    {66, "UserPulseNumber", Scope::PerLine},
    {67, "ExternalTriggerNumber", Scope::PerLine},
    {69, "DebouncerTriggerNumber", Scope::PerLine},
    {71, "EffectiveTriggerNumber", Scope::PerLine},
};

/// The delay types, which the software trigger line takes from a feature of its own.
constexpr uint32_t kTriggerDelayRead = 15, kTriggerDelayWrite = 16;
constexpr uint32_t kSoftwareTriggerLine = 4;
constexpr uint32_t kTriggerSourceWrite = 14;
/// The port count of one transfer: a producer takes no more at once.
constexpr uint32_t kMaxTransfer = 0xFFFF;

enum class FlashAction : uint32_t {
  ZoneSize = 0,
  EraseBlock = 1,
  RwBlock = 2,
  Status = 3,
  Read = 4,
  Write = 5,
  Erase = 6,
  EraseTime = 84
};
constexpr uint32_t kDefaultEraseBlock = 65536, kDefaultRwBlock = 1024;
constexpr int kEraseTimeMs = 3000;

}  // namespace

HRESULT GrabberDevice::IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const auto found = std::ranges::find(kIoFeatures, type, &IoFeature::type);
  if (found == std::end(kIoFeatures)) return E_INVALIDARG;
  if (!camera->hasNode(found->name)) return E_NOTIMPL;
  std::string_view name = found->name;
  uint32_t index = found->scope == Scope::Shared ? 0 : line * camera->ioInc();
  if ((type == kTriggerDelayRead || type == kTriggerDelayWrite) && line == kSoftwareTriggerLine) {
    name = "SoftwareTriggerDelay";
    index = 0;
  }
  const TLNode* node = camera->findNode(name);
  if (type % 2 == 0) {
    if (!node) return NotImplemented("TLWriteIntegral", name);
    return WriteIntegral<int32_t>(RemoteWrite(), *node, static_cast<int32_t>(value), index);
  }
  if (!out) return E_POINTER;
  if (!node) return E_NOTIMPL;
  return TLReadIntegral(RemoteRead(), camera.get(), name, *out, index);
}

HRESULT GrabberDevice::SetTriggerSource(uint8_t source) { return IoControl(0, kTriggerSourceWrite, source, nullptr); }

int GrabberDevice::MoveBlock(bool write, std::string_view name, uint64_t address, void* data, uint32_t length) {
  uint32_t moved = 0;
  auto* bytes = static_cast<uint8_t*>(data);
  const TLPort port = write ? RemoteWrite() : RemoteRead();
  while (moved < length) {
    const uint32_t part = std::min(length - moved, kMaxTransfer);
    uint64_t count = part;
    if (const HRESULT hr = port(address + moved, bytes + moved, &count); FAILED(hr)) {
      LOG_DEBUG(write ? "TLWriteData" : "TLReadData", "%.*s, hr = 0x%08x, length = %u, addr = 0x%llx",
                static_cast<int>(name.size()), name.data(), static_cast<unsigned>(hr), part,
                static_cast<unsigned long long>(address + moved));
      return hr;
    }
    moved += static_cast<uint32_t>(std::min<uint64_t>(count, part));
    if (count == part) continue;
    // A short write lost data; a short read returns what came.
    LOG_DEBUG(write ? "TLWriteData" : "TLReadData", "%.*s, outlen = %u, length = %u, addr = 0x%llx",
              static_cast<int>(name.size()), name.data(), static_cast<unsigned>(count), part,
              static_cast<unsigned long long>(address));
    if (write) return kWrongByteCount;
    break;
  }
  return static_cast<int>(moved);
}

int GrabberDevice::bWriteUART(std::span<const uint8_t> data) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const TLNode* node = camera->findNode("UART");
  if (!node) return E_NOTIMPL;
  const auto length = static_cast<uint32_t>(data.size() & kMaxTransfer);
  const int moved = MoveBlock(true, "UART", node->address, const_cast<uint8_t*>(data.data()), length);
  return moved < 0 ? moved : S_OK;
}

int GrabberDevice::bReadUART(std::span<uint8_t> buffer) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const TLNode* node = camera->findNode("UART");
  if (!node) return E_NOTIMPL;
  return MoveBlock(false, "UART", node->address, buffer.data(), static_cast<uint32_t>(buffer.size() & kMaxTransfer));
}

int GrabberDevice::bEEPROMSize() {
  int32_t size = 0;
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  RETURN_IF_FAILED(TLReadIntegral(RemoteRead(), camera.get(), "EEPROMLength", size));
  return size;
}

int GrabberDevice::TransferEeprom(bool write, uint32_t address, void* data, size_t length) {
  const int size = bEEPROMSize();
  if (size < 0) return size;
  if (size == 0) return E_NOTIMPL;
  // A range may end at the last byte; it may not pass it.
  if (address >= static_cast<uint32_t>(size) || length > static_cast<uint32_t>(size) - address) return E_INVALIDARG;
  const auto camera = Description();
  const TLNode* node = camera ? camera->findNode("EEPROMAddress") : nullptr;
  if (!node) return E_NOTIMPL;
  return MoveBlock(write, "EEPROMAddress", node->address + address, data, static_cast<uint32_t>(length));
}

int GrabberDevice::bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) {
  return TransferEeprom(false, address, buffer.data(), buffer.size());
}

int GrabberDevice::bWrEEPROM(uint32_t address, std::span<const uint8_t> data) {
  return TransferEeprom(true, address, const_cast<uint8_t*>(data.data()), data.size());
}

int GrabberDevice::BlockSize(std::string_view name, uint32_t fallback) {
  const auto camera = Description();
  if (!camera->hasNode(name)) return static_cast<int>(fallback);
  uint32_t value = 0;
  RETURN_IF_FAILED(TLReadIntegral(RemoteRead(), camera.get(), name, value));
  return value == 0 ? E_FAIL : static_cast<int>(value);
}

int GrabberDevice::bRwcFlash(uint32_t action, uint32_t address, uint32_t length, void* data) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const int zone = FlashZone(camera.get(), static_cast<FlashZoneKind>(action >> 24));
  if (zone < 0) return E_INVALIDARG;
  const uint32_t increment = camera->flashZoneInc();
  const auto zoneIndex = static_cast<uint32_t>(zone) * increment;
  const TLPort read = RemoteRead();
  switch (static_cast<FlashAction>(action & 0xFFFFFF)) {
    case FlashAction::ZoneSize: {
      uint32_t size = 0;
      RETURN_IF_FAILED(TLReadIntegral(read, camera.get(), "FlashZoneSize", size, zoneIndex));
      return static_cast<int>(size);
    }
    case FlashAction::EraseBlock: return BlockSize("FlashEBlock", kDefaultEraseBlock);
    case FlashAction::RwBlock: return BlockSize("FlashRwBlock", kDefaultRwBlock);
    case FlashAction::Status: {
      uint32_t status = 0;
      RETURN_IF_FAILED(TLReadIntegral(read, camera.get(), "FlashStatus", status));
      return status != 0 ? E_PENDING : S_OK;
    }
    case FlashAction::Read:
    case FlashAction::Write: {
      if (!data) return E_INVALIDARG;
      RETURN_IF_FAILED(FlashCheckSize(zone, address, length, camera.get(), read, increment));
      uint32_t base = 0;
      RETURN_IF_FAILED(TLReadIntegral(read, camera.get(), "FlashZoneAddress", base, zoneIndex));
      const bool write = (action & 0xFFFFFF) == static_cast<uint32_t>(FlashAction::Write);
      return MoveBlock(write, write ? "FlashWrite" : "FlashRead", uint64_t{base} + address, data, length);
    }
    case FlashAction::Erase: {
      const int block = BlockSize("FlashEBlock", kDefaultEraseBlock);
      if (block < 0) return block;
      if (address % static_cast<uint32_t>(block) != 0 || length % static_cast<uint32_t>(block) != 0) {
        LOG_DEBUG("FlashCheckEBlock", "invalidarg, block = %d, addr = %u, len = %u", block, address, length);
        return E_INVALIDARG;
      }
      RETURN_IF_FAILED(FlashCheckSize(zone, address, length, camera.get(), read, increment));
      return FlashZoneErase(read, RemoteWrite(), camera.get(), zone, address, length, increment);
    }
    case FlashAction::EraseTime: return kEraseTimeMs;
  }
  return E_INVALIDARG;
}

}  // namespace orvex::grabber

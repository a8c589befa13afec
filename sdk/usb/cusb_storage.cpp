#include <algorithm>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/usb/cusb.h"

namespace orvex {
namespace {

/// A request carries 16 bits of an EEPROM address.
constexpr uint32_t kEepromAddressSpace = 0x10000;

constexpr uint32_t kMaxDefectBlock = 0x400000;
/// The serial number and the record of the reserved area, which the stored length does not count.
constexpr uint32_t kDefectBlockTail = 48;

constexpr uint32_t kFlashBlock = 1024;
constexpr uint32_t kFlashEraseUnit = 0x10000;
constexpr int kFlashTimeBudgetMs = 3000;

constexpr uint16_t kFlashWriteGo = 0x2100;
constexpr uint16_t kFlashEraseGo = 0x2300;
constexpr Reg32 kFlashEraseAddress{0x2700, 0x2500};
constexpr Reg32 kFlashEraseLength{0x2C00, 0x2900};
constexpr uint16_t kFlashBusy = 0x2E00;
constexpr Reg32 kFlashWriteAddress{0x3500, 0x3300};
constexpr uint16_t kFlashBufferIndex = 0x3700;

constexpr bool Fits(uint32_t address, size_t length, uint32_t size) {
  return address <= size && length <= size - address;
}

}  // namespace

CUsb::FlashZone CUsb::ReservedEeprom() const {
  const auto lock = Lock();
  return reservedEeprom_;
}

void CUsb::SetReservedEeprom(uint32_t length, uint32_t address) {
  const auto lock = Lock();
  reservedEeprom_ = {address, length};
}

int CUsb::bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) {
  const FlashZone reserved = ReservedEeprom();
  if (!Fits(address, buffer.size(), reserved.size ? reserved.size : kEepromAddressSpace)) return E_INVALIDARG;
  if (reserved.size) return bDPRead(reserved.address + address, buffer);
  return ReadBlocks("bRdEEPROM", bEEPROMReadReq(), address, buffer);
}

int CUsb::bWrEEPROM(uint32_t address, std::span<const uint8_t> data) {
  const FlashZone reserved = ReservedEeprom();
  if (!Fits(address, data.size(), reserved.size ? reserved.size : kEepromAddressSpace)) return E_INVALIDARG;
  if (reserved.size) return bDPWrite(reserved.address + address, data);
  return WriteBlocks("bWrEEPROM", bEEPROMWriteReq(), address, data);
}

int CUsb::bEEPROMSize() {
  if (const FlashZone reserved = ReservedEeprom(); reserved.size) return static_cast<int>(reserved.size);
  uint16_t size = 0;
  RETURN_IF_FAILED(QueryWord(request::kEepromSize, 0, 0, size, Failures::Ignore));
  return size;
}

int CUsb::bReadDefect(std::span<uint8_t> buffer) {
  LOG_DEBUG("bReadDefect", "%u", static_cast<unsigned>(buffer.size()));
  return bDPRead(0, buffer);
}

int CUsb::bWriteDefect(std::span<const uint8_t> block) {
  LOG_DEBUG("bWriteDefect", "%u", static_cast<unsigned>(block.size()));
  return bDPWrite(0, block);
}

int CUsb::bReadDefectBlock(std::vector<uint8_t>& block) {
  const auto lock = Lock();
  std::array<uint8_t, sizeof(uint32_t)> head{};
  if (bDPRead(0, head) != static_cast<int>(head.size())) return 0;
  const auto length = LoadLe<uint32_t>(head.data());
  LOG_DEBUG("bReadDefect", "%u", length);
  if (length == 0 || length > kMaxDefectBlock) return 0;

  block.resize(std::min(length + kDefectBlockTail, kMaxDefectBlock));
  const int received = bReadDefect(block);
  RETURN_IF_FAILED(received);
  return static_cast<size_t>(received) == block.size() ? received : 0;
}

int CUsb::bRwcFlash(uint32_t action, uint32_t address, uint32_t length, void* data) {
  const std::span<const FlashZone> zones = FlashZones();
  const uint32_t zoneNumber = action >> 24;
  const FlashZone zone = zoneNumber < zones.size() ? zones[zoneNumber] : FlashZone{};

  switch (const auto what = static_cast<FlashAction>(action & 0xFFFFFF)) {
    case FlashAction::ZoneSize: return static_cast<int>(zone.size);
    case FlashAction::EraseUnit: return kFlashEraseUnit;
    case FlashAction::BlockSize: return kFlashBlock;
    case FlashAction::Busy: return bFlashBusy();
    case FlashAction::TimeBudget: return kFlashTimeBudgetMs;
    case FlashAction::Read:
    case FlashAction::Write:
    case FlashAction::Erase: return AccessFlash(what, zone, address, length, static_cast<uint8_t*>(data));
  }
  return E_INVALIDARG;
}

int CUsb::AccessFlash(FlashAction action, const FlashZone& zone, uint32_t address, uint32_t length, uint8_t* data) {
  const bool erase = action == FlashAction::Erase;
  const uint32_t unit = erase ? kFlashEraseUnit : kFlashBlock;
  if (address % unit != 0 || length % unit != 0 || (!erase && (!data || length > kFlashBlock))) {
    if (action == FlashAction::Read) {
      LOG_ERROR("bRwcFlash", "bad, addr = %u, len = %u, p = %p", address, length, static_cast<void*>(data));
    } else {
      LOG_ERROR("bRwcFlash", "bad, addr = %u, len = %u", address, length);
    }
    return E_INVALIDARG;
  }
  if (address >= zone.size || !Fits(address, length, zone.size)) {
    LOG_ERROR("bRwcFlash", "out of range, addr = %u, len = %u, size = %u", address, length, zone.size);
    return E_INVALIDARG;
  }

  const uint32_t absolute = zone.address + address;
  if (erase) return bFlashErase(absolute, length);
  return action == FlashAction::Read ? bFlashRead(absolute, {data, length}) : bFlashWrite(absolute, {data, length});
}

HRESULT CUsb::bFlashBusy() {
  uint16_t busy = 0;
  RETURN_IF_FAILED(ReadRegister(kFlashBusy, busy));
  return busy ? E_PENDING : S_OK;
}

HRESULT CUsb::bFlashWrite(uint32_t address, std::span<const uint8_t> block) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteRegTable({{kFlashWriteAddress.low, address}, {kFlashWriteAddress.high, address >> 16}}));
  RETURN_IF_FAILED(SendWhole({.request = request::kWriteBlock, .index = kFlashBufferIndex}, block));
  return Write(kFlashWriteGo, 1);
}

HRESULT CUsb::bFlashErase(uint32_t address, uint32_t length) {
  return bWriteRegBulk({{kFlashEraseAddress.low, address},
                        {kFlashEraseAddress.high, address >> 16},
                        {kFlashEraseLength.low, length},
                        {kFlashEraseLength.high, length >> 16},
                        {kFlashEraseGo, 1}});
}

}  // namespace orvex

// The EEPROM, the flash and the defect table of a network camera.

#include <algorithm>

#include "sdk/gige/device/network_device.h"

namespace orvex::gige {
namespace {

constexpr uint8_t kDefectZone = 1;
/// These two hold firmware. They have parameters of their own, and no size.
constexpr uint8_t kSecondFirmwareZone = 3;
constexpr uint8_t kFirmwareZone = 255;
constexpr int kEraseBudgetMs = 3000;
constexpr uint32_t kLongestDefectBlock = 0x400000;

constexpr bool IsFirmware(uint8_t zone) { return zone == kFirmwareZone || zone == kSecondFirmwareZone; }

}  // namespace

int GImpl::bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) {
  const uint32_t size = record_.eepromSize;
  if (size == 0) {
    LOG_DEBUG("bRdEEPROM", "zero, eeprom = %u", size);
    return E_NOTIMPL;
  }
  if (address >= size) {
    LOG_DEBUG("bRdEEPROM", "out of range, addr = %u, eeprom = %u", address, size);
    return E_INVALIDARG;
  }
  if (!buffer.data()) return E_INVALIDARG;

  const auto total = static_cast<uint32_t>(std::min<size_t>(buffer.size(), size - address));
  for (uint32_t done = 0; done < total; done += kBlockBytes) {
    const uint32_t piece = std::min<uint32_t>(total - done, kBlockBytes);
    const int result =
        ReadBlock({.para = Para::EepromRead, .value = {piece, address + done}, .extraMs = ReadTimeMs(piece)},
                  buffer.subspan(done, piece));
    if (result == static_cast<int>(piece)) continue;
    LOG_ERROR("bRdEEPROM", "hr = 0x%08x", result);
    return result < 0 ? result : static_cast<int>(done) + result;
  }
  LOG_DEBUG("bRdEEPROM", "ok, %u", total);
  return static_cast<int>(total);
}

int GImpl::bWrEEPROM(uint32_t address, std::span<const uint8_t> data) {
  const uint32_t size = record_.eepromSize;
  const auto total = static_cast<uint32_t>(data.size());
  if (size == 0) {
    LOG_DEBUG("bWrEEPROM", "zero, eeprom = %u", size);
    return E_NOTIMPL;
  }
  if (address >= size || data.size() > size - address) {
    LOG_DEBUG("bWrEEPROM", "out of range, addr = %u, bufferlen = %u, eeprom = %u", address, total, size);
    return E_INVALIDARG;
  }
  if (!data.data()) return E_INVALIDARG;

  for (uint32_t done = 0; done < total; done += kBlockBytes) {
    const uint32_t piece = std::min<uint32_t>(total - done, kBlockBytes);
    const HRESULT result = Put({.para = Para::EepromWrite,
                                .value = {piece, address + done},
                                .data = {&data[done], &data[done] + piece},
                                .extraMs = WriteTimeMs(piece)});
    if (SUCCEEDED(result)) continue;
    LOG_ERROR("bWrEEPROM", "hr = 0x%08x", result);
    return result;
  }
  LOG_DEBUG("bWrEEPROM", "ok, %u", total);
  return static_cast<int>(total);
}

int GImpl::bRwcFlash(uint32_t actionWord, uint32_t address, uint32_t length, void* data) {
  const auto zone = static_cast<uint8_t>(actionWord >> 24);
  const bool isListed = zone < record_.flashZones.size();
  switch (const auto action = static_cast<FlashAction>(actionWord & 0xFFFFFF)) {
    case FlashAction::ZoneSize: return isListed ? static_cast<int>(record_.flashZones[zone]) : E_INVALIDARG;
    case FlashAction::EraseUnit: return static_cast<int>(record_.eraseBlock);
    case FlashAction::BlockSize: return kBlockBytes;
    case FlashAction::TimeBudget: return kEraseBudgetMs;

    case FlashAction::Busy: {
      if (!isListed && !IsFirmware(zone)) return E_INVALIDARG;
      bool busy = false;
      RETURN_IF_FAILED(Get(IsFirmware(zone) ? Para::FirmwareBusy : Para::FlashBusy, busy));
      return busy ? E_PENDING : S_OK;
    }

    case FlashAction::Read:
    case FlashAction::Write:
      if (!data || address % kBlockBytes != 0 || length > kBlockBytes) {
        LOG_ERROR("bRwcFlash", "bad, addr = %u, len = %u, p = %p", address, length, data);
        return E_INVALIDARG;
      }
      return TransferFlashPage(action, zone, address, {static_cast<uint8_t*>(data), length});

    case FlashAction::Erase:
      if (IsFirmware(zone)) return Put(Para::FirmwareErase, {0, 0, zone == kSecondFirmwareZone});
      if (!IsInZone(zone, address, length, record_.eraseBlock)) return E_INVALIDARG;
      return Put(InZone(Para::FlashErase, zone), {address, length});
  }
  return E_INVALIDARG;
}

int GImpl::TransferFlashPage(FlashAction action, uint8_t zone, uint32_t address, std::span<uint8_t> page) {
  constexpr size_t kReadMsPerPage = 5;
  if (!IsFirmware(zone) && !IsInZone(zone, address, static_cast<uint32_t>(page.size()), kBlockBytes))
    return E_INVALIDARG;
  // The datagram always holds a whole page, so an empty write would fill one with zeros.
  if (page.empty()) return E_INVALIDARG;

  if (action == FlashAction::Write) {
    return Put({IsFirmware(zone) ? Para::FirmwareWrite : InZone(Para::FlashWrite, zone),
                {address},
                {page.begin(), page.end()}});
  }
  return ReadBlock({.para = IsFirmware(zone) ? Para::FirmwareRead : InZone(Para::FlashRead, zone),
                    .value = {address},
                    .extraMs = static_cast<uint16_t>(page.size() * kReadMsPerPage / kBlockBytes)},
                   page);
}

bool GImpl::IsInZone(uint8_t zone, uint32_t address, uint32_t length, uint32_t unit) const {
  if (zone >= record_.flashZones.size()) {
    LOG_ERROR("bRwcFlash", "bad, zone = %u", unsigned{zone});
  } else if (address % unit != 0 || length % unit != 0) {
    LOG_ERROR("bRwcFlash", "bad, addr = %u, len = %u", address, length);
  } else if (const uint32_t size = record_.flashZones[zone]; address >= size || length > size - address) {
    LOG_ERROR("bRwcFlash", "out of range, addr = %u, len = %u, size = %u", address, length, size);
  } else {
    return true;
  }
  return false;
}

bool GImpl::DefectsAreInFlash() const {
  return record_.flashZones.size() > kDefectZone && record_.flashZones[kDefectZone] != 0;
}

void GImpl::PutDeviceData(std::span<const uint8_t> block) {
  if (open_) camera_->PutDeviceData(block);
}

int GImpl::bReadDefectBlock(std::vector<uint8_t>& block) {
  block = camera_->DeviceData();
  if (!block.empty()) return static_cast<int>(block.size());

  const bool inFlash = DefectsAreInFlash();
  if (!inFlash && record_.eepromSize == 0) {
    LOG_DEBUG("bReadDefect", "zero, eeprom = %u", record_.eepromSize);
    return E_NOTIMPL;
  }

  // The block begins with its own length.
  for (uint32_t length = kBlockBytes, done = 0; done < length; done += kBlockBytes) {
    const uint32_t piece = inFlash ? kBlockBytes : std::min<uint32_t>(length - done, kBlockBytes);
    block.resize(done + piece);
    const std::span page = std::span(block).subspan(done);
    const int read = inFlash ? TransferFlashPage(FlashAction::Read, kDefectZone, done, page) : bRdEEPROM(done, page);
    if (read != static_cast<int>(piece)) return 0;

    length = LoadLe<uint32_t>(block.data());
    if (length == 0 || length > kLongestDefectBlock || (!inFlash && length > record_.eepromSize)) {
      LOG_DEBUG("bReadDefect", "bad, want = %u, eeprom = %u", length, record_.eepromSize);
      return 0;
    }
  }
  block.resize(LoadLe<uint32_t>(block.data()));
  return static_cast<int>(block.size());
}

}  // namespace orvex::gige

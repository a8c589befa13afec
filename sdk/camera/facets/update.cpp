// The steps of a firmware update: vendor requests on USB devices, flash actions on all others.
#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/camera/facets.h"

namespace orvex {
namespace {

// Vendor requests.
constexpr uint8_t kReadFirmware = 0x28;
constexpr uint8_t kWriteFirmware = 0x29;
constexpr uint8_t kWriteFlash = 0x31;
constexpr uint8_t kReadFlash = 0x32;
constexpr uint8_t kEraseFlash = 0x33;
constexpr uint8_t kFlashStatus = 0x34;
constexpr uint8_t kSelectFlash = 0x35;
constexpr uint8_t kWriteBootRam = 0xA0;
constexpr uint8_t kReboot = 0xFE;

constexpr uint32_t kBootRamAddress = 0x10008000;
constexpr uint32_t kFirmwarePiece = 64;
constexpr uint32_t kGrabberWriteUnit = 128;
/// These two zones are erased whole.
constexpr unsigned kWholeZones[] = {3, 255};
/// A zone's size counts units of 64 KiB from this bit on.
constexpr int kZoneUnitShift = 16;

constexpr uint32_t kWritePollMs = 10;
constexpr uint32_t kErasePollMs = 100;
constexpr uint32_t kRebootDelayMs = 30;

constexpr uint16_t Low(uint32_t word) { return static_cast<uint16_t>(word); }
constexpr uint16_t High(uint32_t word) { return static_cast<uint16_t>(word >> 16); }

/// Both return the number of bytes moved, or a failure.
int RequestIn(Cam& device, uint8_t request, uint16_t value, uint16_t index, std::span<uint8_t> reply) {
  return device.RawVenReq({.in = true, .request = request, .value = value, .index = index}, false, reply);
}

int RequestOut(Cam& device, uint8_t request, uint16_t value, uint16_t index, std::span<const uint8_t> data = {}) {
  // One function serves both directions, and only reads the data in this one.
  const std::span<uint8_t> bytes(const_cast<uint8_t*>(data.data()), data.size());
  return device.RawVenReq({.in = false, .request = request, .value = value, .index = index}, false, bytes);
}

HRESULT ResultOf(int moved) { return moved < 0 ? moved : S_OK; }

int Flash(Cam& device, FlashAction action, unsigned zone, uint32_t address = 0, uint32_t length = 0,
          const void* data = nullptr) {
  return device.bRwcFlash(FlashWord(action, static_cast<uint8_t>(zone)), address, length, const_cast<void*>(data));
}

HRESULT WaitUntilIdle(IUpdate& update, Clock& clock, unsigned zone, uint32_t pollMs, uint64_t limitMs) {
  const uint64_t start = clock.NowMs();
  for (;;) {
    clock.SleepMs(pollMs);
    const HRESULT busy = update.Busy(zone);
    if (busy == S_OK || (FAILED(busy) && busy != E_PENDING)) return busy;
    if (clock.NowMs() - start > limitMs) return RPC_E_TIMEOUT;
  }
}

HRESULT WritePiece(const CameraParts& camera, unsigned zone, std::span<const uint8_t> data, uint32_t offset) {
  Cam& device = camera.device;
  if (!camera.model.IsUsb()) {
    return Flash(device, FlashAction::Write, zone, offset, static_cast<uint32_t>(data.size()), data.data());
  }
  if (!device.IsBootDevice()) return RequestOut(device, kWriteFlash, 0, Low(offset), data);
  return RequestOut(device, kWriteBootRam, Low(kBootRamAddress + offset), High(kBootRamAddress + offset), data);
}

/// Moves `data` through `transfer` in pieces. The result is its length when all of it was moved, 0 when a piece fell
/// short, or a failure.
template <typename Byte, typename Transfer>
HRESULT InFirmwarePieces(std::span<Byte> data, Transfer transfer) {
  for (uint32_t offset = 0; offset < data.size(); offset += kFirmwarePiece) {
    const std::span<Byte> piece = data.subspan(offset, std::min<size_t>(kFirmwarePiece, data.size() - offset));
    const int moved = transfer(offset, piece);
    RETURN_IF_FAILED(moved);
    if (static_cast<size_t>(moved) != piece.size()) return 0;
  }
  return static_cast<HRESULT>(data.size());
}

}  // namespace

HRESULT UpdateFacet::Write(unsigned zone, const void* data, unsigned length, unsigned offset) {
  if (!data) return E_POINTER;
  const uint32_t pieceLength = camera_.model.Has(ModelFlag::Grabber) ? kGrabberWriteUnit : length;
  if (length == 0 || length % pieceLength != 0) return E_INVALIDARG;

  for (uint32_t done = 0; done < length; done += pieceLength) {
    RETURN_IF_FAILED(WritePiece(camera_, zone, BytesAt(data, length).subspan(done, pieceLength), offset + done));
    const int limitMs = Flash(camera_.device, FlashAction::TimeBudget, 0);
    RETURN_IF_FAILED(limitMs);
    RETURN_IF_FAILED(WaitUntilIdle(*this, camera_.clock, zone, kWritePollMs, static_cast<uint64_t>(limitMs)));
  }
  return S_OK;
}

HRESULT UpdateFacet::Busy(unsigned zone) {
  if (!camera_.model.IsUsb()) return Flash(camera_.device, FlashAction::Busy, zone);
  uint8_t busy = 0;
  const int moved = RequestIn(camera_.device, kFlashStatus, 0, 0, {&busy, 1});
  // A boot loader writes to its RAM, and need not know the request.
  if (moved < 0 && !camera_.device.IsBootDevice()) return moved;
  return busy != 0 ? E_PENDING : S_OK;
}

HRESULT UpdateFacet::FpgaMode(unsigned mode) {
  if (!camera_.model.IsUsb()) return E_NOTIMPL;
  return ResultOf(RequestOut(camera_.device, kSelectFlash, 0, static_cast<uint8_t>(mode)));
}

HRESULT UpdateFacet::DeviceReset() { return camera_.device.bDeviceReset(); }

HRESULT UpdateFacet::Reboot() {
  if (!camera_.model.IsUsb()) return E_NOTIMPL;
  camera_.clock.SleepMs(kRebootDelayMs);
  return ResultOf(RequestOut(camera_.device, kReboot, 0, 0));
}

HRESULT UpdateFacet::Read(unsigned zone, void* buffer, unsigned length, unsigned offset) {
  if (!buffer) return E_POINTER;
  if (!camera_.model.IsUsb()) return Flash(camera_.device, FlashAction::Read, zone, offset, length, buffer);
  return std::max(RequestIn(camera_.device, kReadFlash, 0, Low(offset), BytesAt(buffer, length)), 0);
}

HRESULT UpdateFacet::Erase(unsigned zone, unsigned sector) {
  Cam& device = camera_.device;
  if (camera_.model.IsUsb()) {
    uint8_t status = 0;
    return ResultOf(RequestIn(device, kEraseFlash, 0, static_cast<uint8_t>(sector), {&status, 1}));
  }

  const int unit = std::ranges::count(kWholeZones, zone) != 0 ? 0 : Flash(device, FlashAction::EraseUnit, 0);
  RETURN_IF_FAILED(unit);
  const auto length = static_cast<uint32_t>(unit);
  RETURN_IF_FAILED(Flash(device, FlashAction::Erase, zone, sector * length, length));

  const int zoneSize = Flash(device, FlashAction::ZoneSize, zone);
  const int msPerUnit = Flash(device, FlashAction::TimeBudget, 0);
  RETURN_IF_FAILED(std::min(zoneSize, msPerUnit));
  const uint64_t limitMs = static_cast<uint64_t>(msPerUnit) * static_cast<uint64_t>(zoneSize >> kZoneUnitShift);
  return WaitUntilIdle(*this, camera_.clock, zone, kErasePollMs, limitMs);
}

HRESULT UpdateFacet::fw_Write(unsigned length, const void* data) {
  if (!camera_.model.IsUsb()) return E_NOTIMPL;
  if (!data) return E_POINTER;
  LOG_DEBUG("fw_Write", "%u", length);
  return InFirmwarePieces(BytesAt(data, length), [this](uint32_t offset, std::span<const uint8_t> piece) {
    return RequestOut(camera_.device, kWriteFirmware, Low(offset), 0, piece);
  });
}

HRESULT UpdateFacet::fw_Read(unsigned length, void* buffer) {
  if (!camera_.model.IsUsb()) return E_NOTIMPL;
  if (!buffer) return E_POINTER;
  LOG_DEBUG("fw_Read", "%u", length);
  return InFirmwarePieces(BytesAt(buffer, length), [this](uint32_t offset, std::span<uint8_t> piece) {
    return RequestIn(camera_.device, kReadFirmware, Low(offset), High(offset), piece);
  });
}

HRESULT UpdateFacet::ProgramFpga(uint8_t action, const void* image, OrvexProgressCallback progress, void* context) {
  return image ? camera_.device.ProgramFpga(action, image, progress, context) : E_POINTER;
}

}  // namespace orvex

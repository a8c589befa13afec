#include "sdk/camera/device_session.h"

#include "sdk/base/log.h"
#include "sdk/platform/debugger.h"

namespace orvex {
namespace {

constexpr uint32_t kGigeTimeoutNever = 1;
constexpr uint32_t kGigeTimeoutAlways = 2;

constexpr uint32_t kRestPollMs = 10;
constexpr uint64_t kRestLimitMs = 1000;

HRESULT CheckEepromTransfer(uint32_t address, uint32_t offset, const void* data, size_t length) {
  if (!data) return E_POINTER;
  const bool wraps = address < offset || length > UINT32_MAX - address;
  return length == 0 || wraps ? E_INVALIDARG : S_OK;
}

}  // namespace

HRESULT DeviceSession::EnsureOpen() {
  if (const HRESULT result = parts_.device.OpenResult(); result != E_UNEXPECTED) return result;

  const std::lock_guard lock(openMutex_);
  if (parts_.device.OpenResult() == E_UNEXPECTED && SUCCEEDED(Open())) StartAutofocus();
  return parts_.device.OpenResult();
}

HRESULT DeviceSession::Open() {
  const HRESULT result = parts_.model.IsUsb() ? parts_.device.OpenUSB() : parts_.device.acquire(frames_);
  parts_.device.SetOpenResult(result);
  if (SUCCEEDED(result) && parts_.model.IsNetwork()) ApplyGigeTimeout();
  return result;
}

void DeviceSession::StartAutofocus() {
  if (parts_.cfg.disableAf || !parts_.model.Has(ModelFlag::AutoFocus) || ownedAutofocus_) return;

  if (parts_.model.Has(ModelFlag::Heartbeat)) {
    if (!parts_.model.IsAccessory()) parts_.settings.hardwareEvents = true;
    for (const uint16_t event : {Autofocus::kLensEvent, Autofocus::kMotorEvent}) parts_.device.bSetHwEvent(event, true);
  }
  ownedAutofocus_ = parts_.device.MakeAutofocus(*this, parts_.clock);
  autofocus_ = ownedAutofocus_.get();
}

void DeviceSession::Close() {
  if (autofocus_.exchange(nullptr)) {
    LOG_DEBUG("fini", "<--");
    ownedAutofocus_.reset();
    LOG_DEBUG("fini", "-->");
  }
  parts_.device.release();
}

HRESULT DeviceSession::ApplyGigeTimeout() {
  const uint32_t mode = parts_.settings.gigeTimeout;
  const bool extended = mode == kGigeTimeoutAlways || (mode != kGigeTimeoutNever && IsDebuggerAttached());
  return parts_.device.bSetName("gigetimeout", nullptr, extended);
}

void DeviceSession::RestAutofocus() {
  Autofocus* lens = autofocus();
  if (!lens) return;

  const uint32_t failedBefore = FailedRequests();
  LOG_DEBUG("stop", "begin to wait af, old = %u", failedBefore);
  lens->AF_Set_Mode(Autofocus::kModeRest, false, 0, 0);

  // A camera that has stopped answering will never report that its lens is at rest.
  const uint64_t start = parts_.clock.NowMs();
  while (!lens->IsAtRest() && FailedRequests() <= failedBefore + 1) {
    if (parts_.clock.NowMs() - start >= kRestLimitMs) {
      LOG_DEBUG("stop", "end to wait af, timeout");
      break;
    }
    parts_.clock.SleepMs(kRestPollMs);
  }
  LOG_DEBUG("stop", "end to wait af, old = %u, new = %u", failedBefore, FailedRequests());
}

uint32_t DeviceSession::FailedRequests() const {
  return parts_.device.GetUsbCounters().value_or(UsbCounters{}).failedRequests;
}

uint32_t DeviceSession::EepromAddress(EepromArea area, uint32_t offset) const {
  return parts_.model.IsUsb() ? static_cast<uint32_t>(area) + offset : offset;
}

HRESULT DeviceSession::ReadEeprom(EepromArea area, uint32_t offset, std::span<uint8_t> buffer) {
  const uint32_t address = EepromAddress(area, offset);
  RETURN_IF_FAILED(CheckEepromTransfer(address, offset, buffer.data(), buffer.size()));
  RETURN_IF_FAILED(EnsureOpen());
  return parts_.device.bRdEEPROM(address, buffer);
}

HRESULT DeviceSession::WriteEeprom(EepromArea area, uint32_t offset, std::span<const uint8_t> data) {
  const uint32_t address = EepromAddress(area, offset);
  RETURN_IF_FAILED(CheckEepromTransfer(address, offset, data.data(), data.size()));
  RETURN_IF_FAILED(EnsureOpen());
  return parts_.device.bWrEEPROM(address, data);
}

EepromAccess DeviceSession::ConfigEeprom() {
  return {
      .read = [this](uint32_t at, std::span<uint8_t> data) { return ReadEeprom(EepromArea::Application, at, data); },
      .write = [this](uint32_t at,
                      std::span<const uint8_t> data) { return WriteEeprom(EepromArea::Application, at, data); },
  };
}

}  // namespace orvex

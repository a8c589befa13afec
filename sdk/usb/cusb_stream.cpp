#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/platform/event.h"
#include "sdk/usb/cusb.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex {
namespace {

constexpr uint32_t kMaxEndpointNumber = 15;

/// The level-range mode that moves the area and changes nothing else.
constexpr uint16_t kKeepLevelRangeMode = 0xFFFF;

/// How long the frame hold is given to take or leave, and how long the device's frame memory to drain once flushed.
constexpr uint32_t kFrameHoldSettleMs = 1;
constexpr uint32_t kFlushDrainMs = 30;

}  // namespace

HRESULT CUsb::StartTransfer() {
  const auto lock = Lock();
  failedRequests_ = 0;
  if (Supports(Capability::TriggerMix) && GetTriggerMode() == TriggerMode::External) {
    RETURN_IF_FAILED(Write(reg::kTriggerMix, GetTriggerMix()));
  }
  if (!bIsNewProtocol()) return bLegacyInit(LegacyStep::Start);
  LOG_DEBUG("bNewStart");
  return Command(request::kStart);
}

void CUsb::StopTransfer() {
  const auto lock = Lock();
  if (bIsNewProtocol()) {
    LOG_DEBUG("bNewStop");
    Command(request::kStop);
    return;
  }
  if (GetModel().Has(ModelFlag::Fan)) bSetFan(0);
  if (GetModel().HasAll(ModelFlag::Tec | ModelFlag::TecOnOff)) bSetTec(false);
  bNewClose();
}

bool CUsb::ResetPipe() { return reader_ && reader_->ResetPipe(); }

int CUsb::UsbGrabFrame(std::span<uint8_t> frame, std::optional<std::chrono::milliseconds> timeout, const Event& stop) {
  if (!reader_) return kGrabFailed;
  GrabLimits limits{.timeout = timeout, .retries = GetModel().fieldCount};
  const std::chrono::milliseconds silence(GetNoPacketTimeout());
  if (silence.count() != 0 && IsVideoMode()) {
    limits.timeout = std::min(silence, timeout.value_or(silence));
    limits.silenceIsFault = true;
  }
  return reader_->Read(frame, limits, stop);
}

std::optional<UsbCounters> CUsb::GetUsbCounters() const {
  const auto lock = Lock();
  UsbCounters counters = reader_ ? reader_->Counters() : UsbCounters{};
  counters.failedRequests = failedRequests_;
  return counters;
}

HRESULT CUsb::VenFlush() { return VenWrite(request::kFlush, 0, 0); }

HRESULT CUsb::bPause(bool pause) {
  if (!bIsNewProtocol()) return S_FALSE;
  LOG_DEBUG("bPause", "%d", pause);
  return Command(request::kPause, pause, pause);
}

HRESULT CUsb::bFlush() { return FlushWithHold(reg::kFifoHold); }

HRESULT CUsb::FlushWithHold(uint16_t holdRegister) {
  const auto lock = Lock();
  LOG_DEBUG("bFlush");
  RETURN_IF_FAILED(Write(holdRegister, 1));
  Sleep(kFrameHoldSettleMs);
  // The hold is released even when the flush fails, or no frame would ever come again.
  FirstFailure result;
  result += VenFlush();
  Sleep(kFlushDrainMs);
  result += Write(holdRegister, 0);
  Sleep(kFrameHoldSettleMs);
  return result;
}

HRESULT CUsb::bSetRealtime(bool newestOnly) { return Write(reg::kRealtime, newestOnly); }

HRESULT CUsb::bReload(uint32_t /*value*/) { return ReloadWith(reg::kReload); }

HRESULT CUsb::ReloadWith(uint16_t reloadRegister) {
  if (IsVideoMode()) return Write(reloadRegister, 0);
  return WriteRegTable({{reloadRegister, 0}, {reloadRegister, 1}});
}

Rect CUsb::bAdjustRoi(const Rect& roi) {
  if (!GetModel().Has(ModelFlag::HardwareRoi)) return {};
  return {roi.left & ~1, roi.top & ~1, (roi.right + 1) & ~1, (roi.bottom + 1) & ~1};
}

template <typename WriteWindow>
HRESULT CUsb::WriteRoiWith(WriteWindow writeWindow) {
  FirstFailure result;
  {
    const auto lock = Lock();
    const bool measuresLevels = GetModel().Has(ModelFlag::HardwareLevelRange);
    if (measuresLevels) result += bEnableLevelRange(false);
    result += writeWindow();
    if (measuresLevels) {
      result += bWriteLevelRange(kKeepLevelRangeMode, nullptr, nullptr);
      result += bEnableLevelRange(true);
    }
  }
  bEvtCallback(ORVEX_EVENT_ROI);
  return result;
}

HRESULT CUsb::bWriteRoi(const Rect& roi) {
  LOG_DEBUG("bWriteRoi", "%d, %d, %d, %d", roi.left, roi.top, roi.right, roi.bottom);
  return WriteRoiWith([&] { return bSetRoi(roi); });
}

HRESULT CUsb::bWriteRoi(std::span<const Rect> regions, const Rect& merged) {
  LOG_DEBUG("bWriteRoi", "real = [%d, %d, %d, %d]", merged.left, merged.top, merged.right, merged.bottom);
  for (unsigned i = 0; i < regions.size(); ++i) {
    const Rect& roi = regions[i];
    LOG_DEBUG("bWriteRoi", "%u = [%d, %d, %d, %d]", i, roi.left, roi.top, roi.right, roi.bottom);
  }
  return WriteRoiWith([&] { return bSetRoiN(regions, merged); });
}

int CUsb::bReadPipe(uint32_t pipe, std::span<uint8_t> buffer, Event& stop) {
  const std::shared_ptr<UsbTransport> transport = Transport();
  if (!transport) return E_UNEXPECTED;
  if (pipe > kMaxEndpointNumber) return E_INVALIDARG;
  const auto endpoint = static_cast<uint8_t>(pipe | kEndpointIn);
  const std::unique_ptr<BulkRead> read = transport->NewRead(endpoint, buffer.size(), ReadUse::Pipe);
  if (!read) return E_OUTOFMEMORY;
  if (const TransferStatus status = read->Submit(); status != TransferStatus::Complete) {
    return status == TransferStatus::NoDevice ? E_GEN_FAILURE : E_INVALIDARG;
  }

  std::optional<TransferResult> result;
  while (!(result = read->Reap(kReapSlice))) {
    if (!stop.IsSet()) continue;
    LOG_DEBUG("bReadPipe", "cancel");
    read->Cancel();
  }
  if (result->status == TransferStatus::Complete) {
    std::ranges::copy(result->data, buffer.begin());
    return static_cast<int>(result->data.size());
  }

  if (result->status == TransferStatus::Stall && !stop.IsSet()) {
    LOG_DEBUG("bReadPipe", "clear halt = %u", pipe);
    transport->ClearHalt(endpoint);
  }
  LOG_DEBUG("bReadPipe", "status = %d(%s)", static_cast<int>(result->status), TransferStatusName(result->status));
  return E_UNEXPECTED;
}

int CUsb::bWritePipe(uint32_t pipe, std::span<const uint8_t> data) {
  LOG_VERBOSE("bWritePipe", "%u, %p, %u", pipe, static_cast<const void*>(data.data()),
              static_cast<unsigned>(data.size()));
  const std::shared_ptr<UsbTransport> transport = Transport();
  if (!transport) return E_UNEXPECTED;
  // With the direction bit this would be a read into the caller's constant data.
  if (pipe > kMaxEndpointNumber) return E_INVALIDARG;
  return transport->BulkWrite(static_cast<uint8_t>(pipe), data);
}

HRESULT CUsb::bFeedPipe(uint32_t pipe) {
  LOG_VERBOSE("bFeedPipe", "%u", pipe);
  return Command(request::kFeedPipe, static_cast<uint16_t>(pipe));
}

}  // namespace orvex

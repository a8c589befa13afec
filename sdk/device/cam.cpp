/*
 * Holds state that a device shares with the camera object, such as regions, delays and the event
 * callback. `SetRoi` and `SetRoiN` store a region and mark it pending, and `bUpdateRoi` later
 * clears the mark and writes the region to the device. Regions and the callback are guarded by
 * `stateMutex_`, which is not recursive and is held only to compare, copy or change them, not
 * during device writes or callbacks; the delays are plain atomics.
 */
#include "sdk/device/cam.h"

#include <algorithm>
#include <utility>

#include "sdk/base/log.h"
#include "sdk/base/model.h"

namespace orvex {

Cam::Cam(const Model* model, const Implcfg* config) : model_(model), config_(config) {}

Cam::~Cam() { LOG_DEBUG("~Cam"); }

HRESULT Cam::StartStream(uint8_t resolution) {
  Host().InitPipeLineStep1(resolution);
  return S_OK;
}

Capabilities Cam::bQueryCaps() const {
  Capabilities caps;
  if (model_ && model_->Has(ModelFlag::Qelvo)) caps.Add(Capability::HwDefect);
  return caps;
}

bool Cam::IsEpf() {
  for (uint8_t resolution = 0; resolution < model_->previewCount; ++resolution) {
    if (!bEpfList(resolution).empty()) return true;
  }
  return false;
}

bool Cam::IsFormatAvailable(PixelFormat format, uint8_t resolution) {
  const std::vector<PixelFormat> excluded = bEpfList(resolution);
  return std::ranges::find(excluded, format) == excluded.end();
}

Size Cam::GetResolution() const {
  if (model_->previewCount == 0) return {};  // An accessory.
  // Until a host is attached, the model's default resolution stands in for the current one.
  const ResolutionRecord& record = model_->resolutionTable[host_ ? host_->ResolutionIndex() : model_->defres];
  return {static_cast<int32_t>(record.width), static_cast<int32_t>(record.height)};
}

Size Cam::GetBinSize() const {
  const Size size = GetResolution();
  // Copied once, so that both factors come from the same setting even if another thread changes
  // it.
  const HardwareBin bin = hardwareBin_;
  return {BinnedLength(size.width, bin.x), BinnedLength(size.height, bin.y)};
}

RoiState Cam::GetRoi() const {
  const std::lock_guard lock(stateMutex_);
  return roi_;
}

Rect Cam::RequestedRoi() const {
  const std::lock_guard lock(stateMutex_);
  return roi_.requested;
}

Rect Cam::EffectiveRoi() const {
  const std::lock_guard lock(stateMutex_);
  return roi_.effective;
}

void Cam::SetRoi(const Rect& requested, const Rect& effective) {
  const std::lock_guard lock(stateMutex_);
  // Drops any list and grid, so that `bUpdateRoi` takes the single-region path.
  roi_ = {};
  roi_.requested = requested;
  roi_.effective = effective;
  roiPending_ = true;
}

bool Cam::SetRoiN(const Rect& merged, std::span<const Rect> regions) {
  const Rect whole = Rect::FromSize(GetBinSize());
  const auto spelledOut = [&](const Rect& region) { return region.IsNull() ? whole : region; };

  const std::lock_guard lock(stateMutex_);
  if (std::ranges::equal(regions, roi_.list)) return false;
  // A null region means the whole binned frame. On a 1920 x 1080 frame a stored null region equals
  // a new one of that full size, so nothing is marked for writing.
  if (regions.size() == 1 && roi_.list.size() == 1 && spelledOut(regions[0]) == spelledOut(roi_.list[0])) return false;
  roi_.requested = merged;
  roi_.effective = merged;
  roi_.list.assign(regions.begin(), regions.end());
  roiPending_ = true;
  return true;
}

void Cam::SetRoiGrid(std::vector<Range> columns, std::vector<Range> rows) {
  const std::lock_guard lock(stateMutex_);
  roi_.columns = std::move(columns);
  roi_.rows = std::move(rows);
}

void Cam::ClearRoi() {
  const std::lock_guard lock(stateMutex_);
  roi_ = {};
  roiPending_ = false;
}

HRESULT Cam::bUpdateRoi() {
  // Cleared first, so that a region stored during the write stays pending.
  roiPending_ = false;
  // A copy, so the device write runs without `stateMutex_`.
  const RoiState roi = GetRoi();
  return roi.list.empty() ? bWriteRoi(roi.effective) : bWriteRoi(roi.list, roi.effective);
}

HRESULT Cam::SetDelay(HRESULT (DeviceOperations::*send)(uint32_t), std::atomic<uint32_t>& kept, uint32_t delay) {
  if (!Supports(Capability::Delay)) return E_NOTIMPL;
  RETURN_IF_FAILED((this->*send)(delay));
  // Reached only after the device accepted the value, so the getters keep the old one on failure.
  kept = delay;
  return S_OK;
}

HRESULT Cam::SetExpoPreDelay(uint32_t delay) { return SetDelay(&Cam::bSetExposurePreDelay, expoPreDelay_, delay); }
HRESULT Cam::SetExpoPostDelay(uint32_t delay) { return SetDelay(&Cam::bSetExposurePostDelay, expoPostDelay_, delay); }
HRESULT Cam::SetLinePreDelay(uint32_t delay) { return SetDelay(&Cam::bSetLinePreDelay, linePreDelay_, delay); }
HRESULT Cam::SetLinePostDelay(uint32_t delay) { return SetDelay(&Cam::bSetLinePostDelay, linePostDelay_, delay); }

void Cam::ResetDelays() {
  // Clears only the remembered values; nothing is sent to the device.
  expoPreDelay_ = 0;
  expoPostDelay_ = 0;
  linePreDelay_ = 0;
  linePostDelay_ = 0;
}

void Cam::SetEventCallback(EventCallback callback) {
  const std::lock_guard lock(stateMutex_);
  eventCallback_ = std::move(callback);
}

void Cam::bEvtCallback(uint32_t event, std::span<const uint8_t> data) {
  LOG_DEBUG("bEvtCallback", "evt = 0x%x", event);
  EventCallback callback;
  {
    const std::lock_guard lock(stateMutex_);
    // Called through a copy after the lock is gone: a callback that asks for the region or sets a
    // new callback would otherwise deadlock.
    callback = eventCallback_;
  }
  if (callback) callback(event, data);
}

}  // namespace orvex

#include "sdk/camera/still_taker.h"

#include <algorithm>

#include "sdk/base/log.h"

namespace orvex {
namespace {

// The depths of the two images that a buffer provider may ask for.
constexpr int kProvidedBits = 24;
constexpr int kProvidedWideBits = 48;

}  // namespace

size_t RotatableImageBytes(Size size, int bitsPerPixel) {
  return std::max(PaddedRowBytes(size.width, bitsPerPixel) * static_cast<size_t>(size.height),
                  PaddedRowBytes(size.height, bitsPerPixel) * static_cast<size_t>(size.width));
}

void StillTaker::Add(const StillRequest& request) {
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  // During a long exposure no frame would wake the pipeline thread for some time; and a video frame may hold it
  // waiting for a record that only a pull would free.
  state_.intake.pool().frameEvent().Set();
  state_.back.Wake();
}

void StillTaker::Clear() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
}

std::optional<StillRequest> StillTaker::Next() const {
  const std::lock_guard lock(mutex_);
  return requests_.empty() ? std::nullopt : std::optional(requests_.front());
}

void StillTaker::CountOne() {
  const std::lock_guard lock(mutex_);
  if (--requests_.front().count == 0) requests_.pop_front();
}

void StillTaker::Drop() {
  const std::lock_guard lock(mutex_);
  requests_.pop_front();
}

bool StillTaker::IsServedByStream(const StillRequest& request) const {
  if (request.resolution != parts_.pipeline.GetResIndex()) return false;
  // A camera with nothing to switch would go on sending its window while a whole frame is awaited.
  const bool canSwitch = parts_.model.stillCount != 0 || parts_.device.IsSupportEnIsp();
  return !canSwitch || StillUsesIsp(request) == StreamUsesIsp();
}

bool StillTaker::StreamUsesIsp() const {
  const Implcfg& cfg = parts_.cfg;
  if (cfg.ispEnable == 1 || cfg.ispEnable == -1) return cfg.ispEnable == 1;
  return !cfg.raw || cfg.rawNegative;
}

bool StillTaker::StillUsesIsp(const StillRequest& request) const {
  return !(request.raw && parts_.model.Has(ModelFlag::Isp) && parts_.device.IsSupportEnIsp());
}

void StillTaker::still_grab(const StillRequest& request) {
  LOG_DEBUG("still_grab", "size = %hhu, num = %u", request.resolution, request.count);
  if (!grabber_.Interrupt()) {
    Drop();
    return;
  }
  state_.intake.pool().Flush();

  const uint8_t videoResolution = parts_.pipeline.GetResIndex();
  const bool isp = StillUsesIsp(request);
  // At an unchanged size, stills left in the device's memory could pass for video frames.
  const bool flushDevice = isp != StreamUsesIsp() && request.resolution == videoResolution;
  LOG_DEBUG("still_grab", "res = %hhu, isp = %s, enter", request.resolution, BoolText(isp));
  parts_.device.SwitchResolution(request.resolution, true, request.raw);

  std::optional<OutgoingFrame> last;
  for (uint32_t left = request.count; left > 0 && state_.pipelineGate.IsRunning(); --left) {
    std::optional<OutgoingFrame> frame = Provide(request);
    const int result = frame ? Grab(request, *frame) : kGrabNothing;
    if (frame && result <= 0) {
      state_.back.Recycle(std::move(frame->record));
      frame.reset();
      if (result < 0 && result != kGrabNoPacket) state_.Fail(result);
      // Only a flush or a stop ends a grab with nothing, and the still is still wanted. A device that sent nothing in
      // time has had its chance: asking again would keep video waiting for as long as it stays silent.
      if (result != kGrabNoPacket) break;
    }
    CountOne();
    if (left == 1) {
      last = std::move(frame);
    } else if (frame) {
      delivery_.Deliver(std::move(*frame));
    }
  }

  // Video need not wait while the application deals with the last still.
  end_to_still_grab(videoResolution, flushDevice);
  if (last) delivery_.Deliver(std::move(*last));
}

std::optional<OutgoingFrame> StillTaker::Provide(const StillRequest& request) {
  const ResolutionRecord& resolution = parts_.model.resolutionTable[request.resolution];
  const ControlState control = parts_.pipeline.State();
  const bool raw = request.raw || parts_.cfg.raw;

  OutgoingFrame frame;
  frame.kind = FrameKind::Still;
  frame.size = {static_cast<int32_t>(resolution.width), static_cast<int32_t>(resolution.height)};
  frame.requestContext = request.context;

  if (delivery_.HasProvider()) {
    frame.caller = delivery_.AskProvider(FrameKind::Still, control.pixelFormat);
    frame.bitsPerPixel = frame.caller.wide ? kProvidedWideBits : kProvidedBits;
    if (raw ? !frame.caller.raw : !frame.caller.image && !frame.caller.wide) return std::nullopt;
  } else {
    frame.bitsPerPixel = BitsPerPixel(control.rgbMode);
    const size_t rawBytes = frame.size.Area() * static_cast<size_t>(parts_.pipeline.MaxBytesPerPixel());
    std::optional<BackRecord> record =
        state_.back.TakeStillRecord(std::max(rawBytes, RotatableImageBytes(frame.size, frame.bitsPerPixel)));
    if (!record) return std::nullopt;
    frame.record = std::move(*record);
  }
  frame.record.raw = raw;
  return frame;
}

int StillTaker::Grab(const StillRequest& request, OutgoingFrame& frame) {
  BackRecord& record = frame.record;
  const bool provided = delivery_.HasProvider();
  void* image = nullptr;
  void* raw = frame.caller.raw;
  if (record.raw) {
    if (!provided) raw = record.buffer.data();
  } else if (provided) {
    image = frame.caller.wide ? frame.caller.wide : frame.caller.image;
    frame.caller.image = image;
  } else {
    image = record.buffer.data();
  }

  const StillResult still = parts_.pipeline.GrabStill(image, raw, StillUsesIsp(request), image ? frame.bitsPerPixel : 0,
                                                      state_.stopEvent, request.resolution);
  if (still.result <= 0) {
    LOG_ERROR("still_grab", "ret = %d", still.result);
    // A silent device is reported as it is for video, and the stream goes on.
    if (still.result == kGrabNoPacket) state_.notifier.EvtCallback(ORVEX_EVENT_NO_PACKET_TIMEOUT);
    return still.result;
  }
  LOG_DEBUG("still_grab", "ret = %d", still.result);

  record.info = still.info;
  record.format = still.format.value_or(parts_.pipeline.GetPixelFormat());
  frame.fourCc = parts_.RawFourCC(record.format);
  if (raw) parts_.pipeline.PadRawSamples(raw, record.format, frame.size);
  return still.result;
}

void StillTaker::end_to_still_grab(uint8_t videoResolution, bool flushDevice) {
  LOG_DEBUG("end_to_still_grab", "oldRes = %hhu, ddrflush = %d", videoResolution, flushDevice);
  parts_.device.SwitchResolution(videoResolution, false, false);
  if (parts_.model.IsUsb() && parts_.model.Has(ModelFlag::HardwareRoi)) parts_.device.bUpdateRoi();

  if (flushDevice && parts_.model.Has(ModelFlag::Ddr)) {
    LOG_DEBUG("end_to_still_grab", "ddrflush");
    parts_.device.bFlush();
  }
  grabber_.ResetNoFrameTimer();
  grabber_.Resume();
}

}  // namespace orvex

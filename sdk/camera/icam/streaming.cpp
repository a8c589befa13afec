// Starting and stopping, pulling frames, triggers and stills.
#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"

namespace orvex {

// Passes an application's streaming calls on to the part of the camera that does the work. Start,
// stop, pause, flush, triggers and snaps go to the stream, while pulled images come from the frame
// queues. Self trigger, real-time mode and the processing callbacks live in the pipeline, so their
// getters read its state and nothing is cached here. What is decided here is which arguments are
// refused, and with which code.
HRESULT BaseImpl::StartPullModeWithCallback(OrvexDataCallback dataV1, OrvexDataCallbackV2 dataV2,
                                            OrvexDataCallbackV4 dataV4, void* /*reserved*/,
                                            OrvexDataCallbackExt dataExt, OrvexBufferCallback provider,
                                            void* dataContext, OrvexEventCallback event, OrvexEventCallbackExt eventExt,
                                            void* eventContext, void* window, unsigned message) {
  return camera_.stream.Start(
      {.extended = dataExt, .v4 = dataV4, .v2 = dataV2, .v1 = dataV1, .provider = provider, .context = dataContext},
      {.extended = eventExt, .plain = event, .context = eventContext, .window = window, .message = message});
}

HRESULT BaseImpl::Stop(bool closing) { return camera_.stream.Stop(closing); }

HRESULT BaseImpl::Pause(bool pause) { return camera_.stream.Pause(pause); }

HRESULT BaseImpl::Flush() { return camera_.stream.Flush(ORVEX_FLUSH_DEVICE | ORVEX_FLUSH_QUEUES); }

// Differs from `pull_stillimage` only in the frame kind, so video and still frames are asked for
// separately with the same target layout.
HRESULT BaseImpl::pull_image(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) {
  return Frames().Pull(FrameKind::Video, waitMs, {image, bits, rowPitch, info});
}

HRESULT BaseImpl::pull_stillimage(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) {
  return Frames().Pull(FrameKind::Still, waitMs, {image, bits, rowPitch, info});
}

HRESULT BaseImpl::PullImagePtr() { return S_OK; }

HRESULT BaseImpl::PutImagePtr() { return S_OK; }

HRESULT BaseImpl::Trigger(unsigned short count) { return camera_.stream.Trigger(count); }

HRESULT BaseImpl::TriggerSync(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) {
  return camera_.stream.TriggerSync(waitMs, {image, bits, rowPitch, info});
}

HRESULT BaseImpl::put_SelfTrigger(const OrvexSelfTrigger* settings) {
  // The model is checked before the pointer, so a camera without self trigger answers E_NOTIMPL
  // even when `settings` is null.
  if (!model_.Has(ModelFlag::SelfTrigger)) return E_NOTIMPL;
  return settings ? pipeline_.SetSelfTrigger(*settings) : E_POINTER;
}

HRESULT BaseImpl::get_SelfTrigger(OrvexSelfTrigger* settings) {
  return model_.Has(ModelFlag::SelfTrigger) ? WriteRequired(settings, pipeline_.State().selfTrigger) : E_NOTIMPL;
}

HRESULT BaseImpl::Snap(unsigned resolution, unsigned count, unsigned raw, uint64_t requestContext) {
  // Only the low byte of `raw` counts: 1 asks for raw, while 0x100 is cut to 0 and does not.
  return camera_.stream.Snap(resolution, count, static_cast<uint8_t>(raw) != 0, requestContext);
}

HRESULT BaseImpl::put_RealTime(int level) {
  LOG_DEBUG("put_RealTime", "%d", level);
  // Must come before `std::abs`, which has no defined result for the smallest int.
  if (level < -ORVEX_REALTIME_DROP_OLDEST || level > ORVEX_REALTIME_DROP_OLDEST) return E_INVALIDARG;
  // The sign is dropped, so -1 and 1 select the same mode and `get_RealTime` reports 1 for both.
  const auto mode = static_cast<uint32_t>(std::abs(level));
  if (mode == pipeline_.State().realTime) return S_FALSE;

  pipeline_.PutRealTime(mode);
  // `SetDdrRealtime` is given no level, so the mode is stored in the pipeline first. Without DDR
  // or a running stream, storing it is all that happens.
  return model_.Has(ModelFlag::Ddr) && camera_.stream.IsStarted() ? camera_.stream.SetDdrRealtime() : S_OK;
}

HRESULT BaseImpl::get_RealTime(int* level) { return WriteRequired(level, pipeline_.State().realTime); }

HRESULT BaseImpl::get_FrameRate(unsigned* frames, unsigned* milliseconds, unsigned* total) {
  // One wanted value is enough. `get_FrameRateStats` has no such check and returns S_OK even if
  // all its pointers are null.
  if (!frames && !milliseconds && !total) return E_POINTER;
  return get_FrameRateStats(frames, milliseconds, total, nullptr, nullptr);
}

HRESULT BaseImpl::get_FrameRateStats(unsigned* frames, unsigned* milliseconds, unsigned* total, unsigned* passedFrames,
                                     unsigned* passedTotal) {
  const FrameRateStats stats = camera_.intake.rate().Stats(milliseconds != nullptr);
  WriteIfWanted(frames, stats.frames);
  WriteIfWanted(milliseconds, stats.milliseconds);
  WriteIfWanted(total, stats.total);
  WriteIfWanted(passedFrames, stats.passedFrames);
  WriteIfWanted(passedTotal, stats.passedTotal);
  return S_OK;
}

void BaseImpl::put_AuxCallback(OrvexAuxCallback callback, void* context) {
  camera_.stream.SetAuxCallback({callback, context});
}

void BaseImpl::put_Demosaic(OrvexDemosaicCallback callback, void* context) {
  pipeline_.SetDemosaicCallback(callback, context);
}

void BaseImpl::put_Process(OrvexProcessCallback callback, void* context) {
  pipeline_.SetProcessCallback(callback, context);
}

HRESULT BaseImpl::SetHwEvent(unsigned type, int enable) {
  return device_->bSetHwEvent(static_cast<uint16_t>(type), enable != 0);
}

}  // namespace orvex

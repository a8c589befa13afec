// The exports that start, pause and stop a camera.

#include "sdk/api/streaming.h"

#include "sdk/api/forward.h"

using namespace orvex;

HRESULT orvex::StartCamera(OrvexHandle h, const Listeners& listeners) {
  return Forward(&ICam::StartPullModeWithCallback, h, listeners.dataV1, listeners.dataV2, listeners.dataV4,
                 /*reserved=*/nullptr, /*dataExt=*/nullptr, /*provider=*/nullptr, listeners.dataContext,
                 listeners.event, listeners.eventExt, listeners.eventContext, listeners.window, listeners.message);
}

namespace {

void IgnoreEvent(unsigned /*event*/, void* /*context*/) {}

}  // namespace

extern "C" {

HRESULT Orvex_StartPullModeWithCallback(OrvexHandle h, OrvexEventCallback callback, void* context) noexcept {
  LOG_API("Api_StartPullModeWithCallback", "%p, %p, %p", h, callback, context);
  // It is the presence of an event callback that makes the camera queue its frames.
  return StartCamera(h, {.event = callback ? callback : IgnoreEvent, .eventContext = context});
}

HRESULT DllStartPullModeWithCallback(OrvexHandle h, OrvexEventCallback callback, void* context) noexcept {
  return Orvex_StartPullModeWithCallback(h, callback, context);
}

HRESULT DllStartPullModeWithCallbackExt(OrvexHandle h, OrvexEventCallbackExt callback, void* context) noexcept {
  LOG_API("DllStartPullModeWithCallbackExt", "%p, %p, %p", h, callback, context);
  if (!callback) return E_INVALIDARG;
  return StartCamera(h, {.eventExt = callback, .eventContext = context});
}

HRESULT Orvex_StartPushMode(OrvexHandle h, OrvexDataCallback callback, void* context) noexcept {
  LOG_API("Api_StartPushMode", "%p, %p, %p", h, callback, context);
  if (!callback) return E_INVALIDARG;
  return StartCamera(h, {.dataV1 = callback, .dataContext = context});
}

HRESULT Orvex_StartPushModeV2(OrvexHandle h, OrvexDataCallbackV2 callback, void* context) noexcept {
  LOG_API("Api_StartPushModeV2", "%p, %p, %p", h, callback, context);
  if (!callback) return E_INVALIDARG;
  return StartCamera(h, {.dataV2 = callback, .dataContext = context});
}

HRESULT Orvex_StartPushModeV3(OrvexHandle h, OrvexDataCallbackV2 callback, void* context,
                              OrvexEventCallback eventCallback, void* eventContext) noexcept {
  LOG_API("Api_StartPushModeV3", "%p, %p, %p, %p, %p", h, callback, context, eventCallback, eventContext);
  if (!callback) return E_INVALIDARG;
  return StartCamera(
      h, {.dataV2 = callback, .dataContext = context, .event = eventCallback, .eventContext = eventContext});
}

HRESULT Orvex_StartPushModeV4(OrvexHandle h, OrvexDataCallbackV4 callback, void* context,
                              OrvexEventCallback eventCallback, void* eventContext) noexcept {
  LOG_API("Api_StartPushModeV4", "%p, %p, %p, %p, %p", h, callback, context, eventCallback, eventContext);
  if (!callback) return E_INVALIDARG;
  return StartCamera(
      h, {.dataV4 = callback, .dataContext = context, .event = eventCallback, .eventContext = eventContext});
}

HRESULT Orvex_Pause(OrvexHandle h, int pause) noexcept {
  LOG_API("Api_Pause", "%p, %d", h, pause);
  return Forward(&ICam::Pause, h, pause != 0);
}

HRESULT Orvex_Stop(OrvexHandle h) noexcept {
  LOG_API("Api_Stop", "%p", h);
  if (!h) return E_INVALIDARG;
  // Whatever else went wrong, the camera is stopped afterwards. After this refusal it still streams.
  const HRESULT result = CameraOf(h)->Stop(/*closing=*/false);
  return result == RPC_E_WRONG_THREAD ? result : S_OK;
}

}  // extern "C"

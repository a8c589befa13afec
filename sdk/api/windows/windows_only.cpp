// The exports that the Windows library alone has, or has in a form of its own.

#include <algorithm>

#include "sdk/api/forward.h"
#include "sdk/api/streaming.h"
#include "sdk/core/camera_id.h"
#include "sdk/core/windows/device_nodes.h"
#include "sdk/usb/windows/windows_usb_id.h"

using namespace orvex;

extern "C" {

HRESULT Orvex_StartPullModeWithWndMsg(OrvexHandle h, void* window, unsigned message) noexcept {
  LOG_API("Api_StartPullModeWithWndMsg", "%p, %p, %u", h, window, message);
  if (!window || message == 0) return E_INVALIDARG;
  return StartCamera(h, {.window = window, .message = message});
}

HRESULT Orvex_put_TempTintInit(OrvexHandle h, OrvexTempTintCallback callback, void* context) noexcept {
  LOG_API("Api_put_TempTintInit", "%p, %p, %p", h, callback, context);
  return Forward(&ICam::AwbOnce, h, callback, context);
}

HRESULT Orvex_put_ProcessMode(OrvexHandle, unsigned) noexcept { return S_OK; }

HRESULT Orvex_get_ProcessMode(OrvexHandle, unsigned* mode) noexcept {
  if (mode) *mode = 0;
  return S_OK;
}

HRESULT HandleST4PlusGuide(OrvexHandle h, unsigned direction, unsigned durationMs) noexcept {
  return Orvex_ST4PlusGuide(h, direction, durationMs);
}

HRESULT HandleST4PlusGuideState(OrvexHandle h) noexcept { return Orvex_ST4PlusGuideState(h); }

int DllParseToPidVid(const OrvexChar* id, unsigned short* vendorId, unsigned short* productId) noexcept {
  return vendorId && productId && ParseUsbPath(TextOf(id), *vendorId, *productId);
}

void DllDumpStack(const OrvexChar* id, OrvexChar* const buffers[ORVEX_MAX_STACK_DEPTH]) noexcept {
  if (!id || !*id || !buffers) return;
  const std::vector<std::string> chain = DescribeUsbParents(TrimCamId(TextOf(id)));
  for (size_t i = 0; i < std::min<size_t>(chain.size(), ORVEX_MAX_STACK_DEPTH) && buffers[i]; ++i) {
    // No more than the text is written, for callers whose buffers are sized by experience.
    const size_t room = std::min<size_t>(ToWide(chain[i]).size() + 1, ORVEX_MAX_STACK_TEXT);
    CopyText(std::span(buffers[i], room), chain[i]);
  }
}

}  // extern "C"

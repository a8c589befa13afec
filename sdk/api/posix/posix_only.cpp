// The exports that the POSIX libraries alone have, or have in a form of their own.

#include "sdk/api/forward.h"
#include "sdk/core/hot_plug.h"
#include "sdk/usb/usb_id.h"

using namespace orvex;

extern "C" {

void Orvex_HotPlug(OrvexNotifyCallback callback, void* context) noexcept {
  LOG_API("Api_HotPlug", "%p, %p", callback, context);
  HotPlug(callback, context);
}

int DllParseToPidVid(const OrvexChar* id, unsigned short* vendorId, unsigned short* productId) noexcept {
  const std::optional<UsbId> parsed = ParseUsbId(TextOf(id));
  if (!parsed || parsed->descriptor || !vendorId || !productId) return 0;
  *vendorId = parsed->vid;
  *productId = parsed->pid;
  return 1;
}

}  // extern "C"

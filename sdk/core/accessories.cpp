#include "sdk/core/accessories.h"

#include <memory>
#include <mutex>

#include "include/orvex/constants.h"
#include "sdk/base/model.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/guide_box.h"
#include "sdk/usb/accessories/lens_table.h"
#include "sdk/usb/cusb.h"

namespace orvex {
namespace {

/// The process's one guider: a camera's port or a guide box. A program may guide from several threads, so the
/// connection is locked.
struct Guider {
  std::mutex mutex;
  std::unique_ptr<CUsb> usb;
  std::unique_ptr<GuideBox> box;
};

Guider& TheGuider() {
  static Guider guider;
  return guider;
}

}  // namespace

const char* LensName(uint16_t lensId) {
  const LensEntry* lens = FindLens(lensId);
  return lens ? lens->name : nullptr;
}

bool ConnectGuider(std::span<const CameraIdentity> devices) {
  Guider& guider = TheGuider();
  const std::lock_guard lock(guider.mutex);
  if (guider.usb || guider.box) return true;
  for (const CameraIdentity& device : devices) {
    if (!device.model || !device.model->IsUsb() || (device.model->flags & ORVEX_FLAG_ST4) == 0) continue;
    auto usb = std::make_unique<CUsb>(device.id);
    if (FAILED(usb->NewHandle())) continue;
    guider.usb = std::move(usb);
    return true;
  }
  guider.box = OpenGuideBox();
  return guider.box != nullptr;
}

bool ConnectGuider() { return ConnectGuider(ListDevices()); }

void DisconnectGuider() {
  Guider& guider = TheGuider();
  const std::lock_guard lock(guider.mutex);
  if (guider.usb) guider.usb->DelHandle();
  guider.usb.reset();
  guider.box.reset();
}

int SendGuidePulse(unsigned direction, unsigned durationMs) {
  Guider& guider = TheGuider();
  const std::lock_guard lock(guider.mutex);
  if (guider.usb) return guider.usb->bST4PlusGuide(direction, durationMs);
  const std::optional<GuidePulseReport> pulse = MakeGuidePulse(direction, durationMs);
  return guider.box && pulse && guider.box->Send(*pulse) ? 1 : 0;
}

bool IsGuidePulseRunning() {
  Guider& guider = TheGuider();
  const std::lock_guard lock(guider.mutex);
  if (guider.usb) return guider.usb->bST4GuideState() > 0;
  GuideStateReport state{kGuideStateReportId};
  return guider.box && guider.box->Query(state) && state[1] != 0;
}

}  // namespace orvex

#include "sdk/camera/base_impl.h"

#include <utility>

#include "sdk/base/log.h"
#include "sdk/camera/device_report.h"
#include "sdk/camera/geometry_control.h"
#include "sdk/camera/io_lines.h"
#include "sdk/camera/stored_settings.h"

namespace orvex {
namespace {

/// What `AddRef` and `Release` answer: never 0, for only `Close` ends a camera.
constexpr unsigned long kReferenceCount = 2;

}  // namespace

BaseImpl::BaseImpl(const Model& model, std::unique_ptr<Implcfg> cfg, std::unique_ptr<Cam> device, Clock& clock)
    : model_(model),
      cfg_(std::move(cfg)),
      device_(std::move(device)),
      pipeline_(model, *cfg_, *device_, clock),
      settings_(model),
      camera_({model, *cfg_, *device_, pipeline_, settings_, clock}, *this),
      thermometer_(camera_, camera_.session) {
  LOG_DEBUG("BaseImpl");
}

BaseImpl::~BaseImpl() {
  camera_.stream.Stop(true);
  // Closing the device may still raise events, and the application has finished with this camera.
  camera_.notifier.InstallHooks({});
  camera_.session.Close();
  LOG_DEBUG("~BaseImpl");
}

void BaseImpl::FirstOpen() {
  const HRESULT opened = camera_.session.EnsureOpen();
  LOG_DEBUG("FirstOpen", "hropen = 0x%08x", opened);

  if (SUCCEEDED(opened) && !HasPrivateFlag(PrivateFlag::kNoSettings)) {
    pipeline_.PlbFirstOpen1();
    if (!model_.IsAccessory()) {
      LogDeviceInfo(camera_);
      if (cfg_->HasTree()) {
        cfg_->init_eeprom(camera_.session.ConfigEeprom());
        RestoreStillSize(camera_);
        camera_.presets.load();
      }
      pipeline_.PlbFirstOpen2();
      RestoreRoi(camera_);
      RestoreIoLines(camera_);
    }
  }
  device_->bFirstOpen();
}

void BaseImpl::Close() {
  // A thread of the camera cannot wait for itself to end, and the object must not go from under it.
  if (FAILED(camera_.stream.CheckWrongThread())) return;
  LOG_DEBUG("close", "<--");
  delete this;
  LOG_DEBUG("close", "-->");
}

HRESULT BaseImpl::QueryInterface(const InterfaceId& id, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const auto offer = [&]<typename Interface>(Interface* face) {
    if (id == Interface::kId) *object = face;
  };
  offer(static_cast<IObject*>(this));
  offer(static_cast<ICam*>(this));
  offer(static_cast<IStillImage*>(&stillImage_));
  offer(static_cast<ISerialNumber*>(&serialNumber_));
  offer(static_cast<IInternal*>(&internal_));
  offer(static_cast<IPreset*>(&preset_));
  offer(static_cast<IVersion*>(&version_));
  offer(static_cast<IST4*>(&st4_));
  offer(static_cast<IUpdate*>(&update_));
  offer(static_cast<IFrameAccess*>(&frameAccess_));
  offer(static_cast<IFrameRender*>(&frameRender_));
  return *object ? S_OK : E_NOINTERFACE;
}

unsigned long BaseImpl::AddRef() { return kReferenceCount; }

unsigned long BaseImpl::Release() { return kReferenceCount; }

}  // namespace orvex

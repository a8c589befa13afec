/*
 * Turns the text of an id into a camera object. `OpenCamera` and `OpenByIndex` settle which device
 * is meant and pass its id to `OpenImpl`, which splits off the parameters and chooses between
 * `OpenUsb` and `OpenOther`. Whichever way the device is found, `NewCamera` builds the object from
 * a configuration store and a device part. A null result is passed back up unchanged.
 */
#include "sdk/core/open.h"

#include <memory>

#include "sdk/base/implcfg.h"
#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"
#include "sdk/core/camera_id.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/transports.h"
#include "sdk/models/factory.h"
#include "sdk/usb/usb_devices.h"

namespace orvex {
namespace {

// Indexed by `TransportKind`, so the names must stay in the order of that enumeration.
constexpr const char* kOpenerNames[] = {"new_gcam", "new_pcicam", "new_cticam"};
// The order in which a serial number or name is looked up; unlike the listing order, it has GenTL
// before PCIe.
constexpr TransportKind kLookupOrder[] = {TransportKind::Gige, TransportKind::GenTl, TransportKind::Pcie};

/// `makeDevice` builds the device part over the camera's configuration store.
template <typename MakeDevice>
ICam* NewCamera(const char* logName, const Model& model, std::string_view param, MakeDevice makeDevice) {
  // The store comes first because `makeDevice` receives a reference to it. Moving the pointer into
  // the camera later leaves the store at the same address, so the device may go on using it.
  auto config = std::make_unique<Implcfg>(model, param);
  std::unique_ptr<Cam> device = makeDevice(*config);
  if (!device) {
    LOG_ERROR(logName, "notimpl, %s", model.modelCode);
    return nullptr;
  }
  auto camera = std::make_unique<BaseImpl>(model, std::move(config), std::move(device));
  // The outcome is not looked at here, and the object is returned either way.
  camera->FirstOpen();
  // From here on the caller owns the camera.
  ICam* handle = camera.release();
  LOG_DEBUG(logName, "h = %p", static_cast<void*>(handle));
  return handle;
}

ICam* OpenUsb(const std::string& camId, std::string_view param) {
  const std::optional<UsbIdentity> identity = ParseUsbDeviceId(camId);
  if (!identity) {
    LOG_ERROR("OpenUsb", "failed to parse id, %s", camId.c_str());
    return nullptr;
  }
  const Model* model = FindUsbModel(identity->vid, identity->pid);
  if (!model) return nullptr;
  LOG_DEBUG("OpenUsb", "%s, %s", model->displayName, model->modelCode);
  return NewCamera("OpenUsb", *model, param, [&](Implcfg& config) { return MakeUsbDevice(*model, camId, config); });
}

ICam* OpenThrough(TransportKind kind, std::string_view camId, std::string_view param) {
  const std::shared_ptr<CameraTransport> transport = RunningTransport(kind);
  // A transport that is not running and an id it does not know both end in null.
  const std::optional<CameraIdentity> camera = transport ? transport->Find(camId) : std::nullopt;
  if (!camera) return nullptr;
  return NewCamera(kOpenerNames[static_cast<size_t>(kind)], *camera->model, param,
                   [&](Implcfg& config) { return transport->MakeDevice(*camera, config); });
}

/// A USB device tells its serial number or name only when it is opened, so each is opened briefly until one matches.
ICam* OpenUsbMatching(HRESULT (*read)(std::string_view id, std::string& text), std::string_view wanted,
                      std::string_view param) {
  for (const CameraIdentity& device : EnumTopHalf()) {
    std::string text;
    // A device that cannot be read is passed over. The first match decides, even if opening it
    // then gives null.
    if (read(device.id, text) == S_OK && text == wanted) return OpenUsb(device.id, param);
  }
  return nullptr;
}

bool IsSelector(std::string_view camId) { return camId.starts_with(kSerialPrefix) || camId.starts_with(kNamePrefix); }

ICam* OpenHelper(const std::string& mode) {
  const std::vector<CameraIdentity> devices = ListDevices();
  if (devices.empty()) {
    LOG_ERROR("OpenHelper", "no device");
    return nullptr;
  }
  // The mode is put back in front of the id, so that `OpenImpl` sees the same form as when the
  // application names the device itself.
  return OpenImpl(mode + devices.front().id);
}

}  // namespace

ICam* OpenCamera(std::string_view id) {
  const std::string text(id);
  LOG_API("Api_Open", "%s", text.c_str());
  return text.empty() || text == "@" || text == "$" ? OpenHelper(text) : OpenImpl(text);
}

ICam* OpenByIndex(unsigned index) {
  LOG_API("Api_OpenByIndex", "%u", index);
  const std::vector<CameraIdentity> devices = ListDevices();
  if (index >= devices.size()) {
    LOG_DEBUG("Api_OpenByIndex", "out of range, %u", index);
    return nullptr;
  }
  return OpenImpl(devices[index].id);
}

ICam* OpenImpl(std::string_view id) {
  LOG_DEBUG("OpenImpl", "%s", std::string(id).c_str());
  const auto [camId, param] = SplitCamId(id);
  LOG_DEBUG("OpenImpl", "camId = %s, param = %s", camId.c_str(), param.c_str());

  ICam* camera = nullptr;
  // An id that is empty once the parameters are split off matches neither branch and opens
  // nothing.
  if (TransportOfId(camId) || IsSelector(camId)) {
    camera = OpenOther(camId, param);
  } else if (!camId.empty()) {
    camera = OpenUsb(camId, param);
  }

  if (camera) {
    LOG_ERROR("OpenImpl", "h = %p", static_cast<void*>(camera));
  } else {
    LOG_ERROR("OpenImpl", "h = nullptr");
  }
  return camera;
}

ICam* OpenOther(std::string_view camId, std::string_view param) {
  // An id in a transport's own form goes to that transport alone, with no search elsewhere if it
  // fails.
  if (const std::optional<TransportKind> kind = TransportOfId(camId)) return OpenThrough(*kind, camId, param);
  if (!IsSelector(camId)) return nullptr;
  // The transports are asked before USB, where devices have to be opened to be compared. They get
  // the selector with its prefix, while the USB search gets only the text behind it.
  for (const TransportKind kind : kLookupOrder) {
    if (ICam* camera = OpenThrough(kind, camId, param)) return camera;
  }
  if (camId.starts_with(kSerialPrefix)) return OpenUsbMatching(ReadSnByPath, camId.substr(kSerialPrefix.size()), param);
  return OpenUsbMatching(ReadNameByPath, camId.substr(kNamePrefix.size()), param);
}

}  // namespace orvex

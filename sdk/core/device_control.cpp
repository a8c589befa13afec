#include "sdk/core/device_control.h"

#include "common/scope_exit.h"
#include "sdk/core/camera_id.h"
#include "sdk/core/open.h"
#include "sdk/core/transports.h"
#include "sdk/usb/usb_devices.h"

namespace orvex {
namespace {

HRESULT WriteNameAndClose(ICam& camera, const std::string& name) {
  const ScopeExit close([&] { camera.Close(); });
  int openResult = S_OK;
  camera.get_Option(ORVEX_OPTION_OPEN_RESULT, &openResult);
  RETURN_IF_FAILED(openResult);
  return camera.set_Name("name", name.c_str(), 0);
}

/// Takes a text from the transport that knows the camera, or else from the USB device.
HRESULT ReadText(std::string_view id, std::string CameraIdentity::*field,
                 HRESULT (*readFromUsb)(std::string_view, std::string&), std::string& text) {
  const std::string camId = TrimCamId(id);
  if (camId.empty()) return E_INVALIDARG;
  const std::optional<CameraIdentity> identity = FindTransportCamera(camId);
  if (!identity) return readFromUsb(camId, text);
  text = *identity.*field;
  return S_OK;
}

}  // namespace

HRESULT EnableById(std::string_view id, bool on) {
  if (id.empty()) return E_INVALIDARG;
  const std::string camId = TrimCamId(id);
  if (camId.empty() || IsNetworkId(camId)) return E_NOTIMPL;
  return EnableUsbDevice(camId, on);
}

HRESULT ReplugById(std::string_view id) {
  if (id.empty()) return E_INVALIDARG;
  const std::string camId = TrimCamId(id);
  if (camId.empty() || IsNetworkId(camId)) return E_NOTIMPL;
  return TransportOfId(camId) == TransportKind::GenTl ? cticam_replug(camId) : ReplugUsbDevice(camId);
}

HRESULT WriteNameById(std::string_view id, const std::string& name) {
  const std::string camId = TrimCamId(id);
  if (camId.empty()) return E_INVALIDARG;
  if (ICam* camera = OpenOther(camId, "")) return WriteNameAndClose(*camera, name);
  if (name.size() >= ORVEX_MAX_TEXT) return E_INVALIDARG;
  return WriteNameByPath(camId, name);
}

HRESULT ReadNameById(std::string_view id, std::string& name) {
  return ReadText(id, &CameraIdentity::userName, ReadNameByPath, name);
}

HRESULT ReadSnById(std::string_view id, std::string& serial) {
  return ReadText(id, &CameraIdentity::serialNumber, ReadSnByPath, serial);
}

HRESULT IsBusyById(std::string_view id) {
  const std::string camId = TrimCamId(id);
  if (camId.empty()) return E_INVALIDARG;
  const std::optional<TransportKind> transport = TransportOfId(camId);
  if (transport == TransportKind::Gige) return gige_busy(camId);
  if (transport == TransportKind::GenTl) return cticam_busy(camId);
  if (transport == TransportKind::Pcie) return pcicam_busy(camId);
  return IsUsbDeviceBusy(camId) ? E_BUSY : S_OK;
}

}  // namespace orvex

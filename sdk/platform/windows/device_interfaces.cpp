#include "sdk/platform/windows/device_interfaces.h"

#include <windows.h>

#include <setupapi.h>

#include "common/scope_exit.h"
#include "common/utf.h"
#include "sdk/platform/module.h"

namespace orvex {
namespace {

struct SetupApi {
  Module module = Module::Load("SetupAPI.dll");
  decltype(&SetupDiGetClassDevsW) getClassDevices = nullptr;
  decltype(&SetupDiEnumDeviceInterfaces) enumInterfaces = nullptr;
  decltype(&SetupDiGetDeviceInterfaceDetailW) getDetail = nullptr;
  decltype(&SetupDiDestroyDeviceInfoList) destroyList = nullptr;
  bool bound = module.Resolve("SetupDiGetClassDevsW", getClassDevices) &&
               module.Resolve("SetupDiEnumDeviceInterfaces", enumInterfaces) &&
               module.Resolve("SetupDiGetDeviceInterfaceDetailW", getDetail) &&
               module.Resolve("SetupDiDestroyDeviceInfoList", destroyList);
};

const SetupApi& Api() {
  static const SetupApi api;
  return api;
}

/// The system's record, with room for its path.
struct InterfaceDetail {
  DWORD size = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  wchar_t path[514] = {};
};

}  // namespace

bool BindSetupApi() { return Api().bound; }

std::vector<std::string> ListDeviceInterfaces(const GUID& interfaceClass) {
  const SetupApi& api = Api();
  if (!api.bound) return {};
  const HDEVINFO devices =
      api.getClassDevices(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (devices == INVALID_HANDLE_VALUE) return {};
  const ScopeExit destroy([&] { api.destroyList(devices); });

  std::vector<std::string> paths;
  SP_DEVICE_INTERFACE_DATA entry{.cbSize = sizeof entry};
  for (DWORD index = 0; api.enumInterfaces(devices, nullptr, &interfaceClass, index, &entry); ++index) {
    InterfaceDetail detail;
    auto* record = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(&detail);
    if (api.getDetail(devices, &entry, record, sizeof detail, nullptr, nullptr)) {
      paths.push_back(ToUtf8(FieldText(detail.path)));
    }
  }
  return paths;
}

}  // namespace orvex

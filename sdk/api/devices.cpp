// The exports that find, open and close cameras.

#include "sdk/api/forward.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/open.h"
#include "sdk/core/transports.h"
#include "sdk/models/model_table.h"

using namespace orvex;

namespace {

ChangeCallback Bind(OrvexNotifyCallback callback, void* context) {
  if (!callback) return {};
  return [callback, context] { callback(context); };
}

/// The list ends at a null pointer or an empty text.
std::optional<std::vector<std::string>> ProducerPaths(const OrvexChar* const* producers) {
  if (!producers) return std::nullopt;
  std::vector<std::string> paths;
  for (; *producers && **producers; ++producers) paths.push_back(TextOf(*producers));
  return paths;
}

}  // namespace

extern "C" {

unsigned Orvex_EnumV2(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) noexcept { return EnumDevices(entries); }
unsigned DllEnumV2(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) noexcept { return EnumDevices(entries); }
unsigned Orvex_EnumWithName(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) noexcept { return EnumWithName(entries); }
unsigned DllEnumCamera(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) noexcept { return EnumCameras(entries); }
unsigned Orvex_Enum(OrvexLegacyDeviceEntry entries[ORVEX_MAX_DEVICES]) noexcept { return EnumLegacy(entries); }

OrvexHandle Orvex_Open(const OrvexChar* id) noexcept { return HandleOf(OpenCamera(TextOf(id))); }
OrvexHandle DllOpen(const OrvexChar* id) noexcept { return Orvex_Open(id); }
OrvexHandle Orvex_OpenByIndex(unsigned index) noexcept { return HandleOf(OpenByIndex(index)); }

void Orvex_Close(OrvexHandle h) noexcept {
  LOG_API("Api_Close", "%p", h);
  if (h) CameraOf(h)->Close();
}

const OrvexModelDescriptor* Orvex_get_Model(unsigned short vendorId, unsigned short productId) noexcept {
  return FindModelByPid(vendorId, productId);
}

const OrvexModelDescriptor* const* Orvex_all_Model() noexcept { return AllModels(); }

HRESULT Orvex_GigeEnableV2(OrvexNotifyCallback callback, void* context, const char* options) noexcept {
  return gige_init(TextOf(options), Bind(callback, context));
}

HRESULT Orvex_GigeEnable(OrvexNotifyCallback callback, void* context) noexcept {
  return Orvex_GigeEnableV2(callback, context, nullptr);
}

HRESULT DllGigeEnable(OrvexNotifyCallback callback, void* context) noexcept {
  return Orvex_GigeEnable(callback, context);
}

HRESULT DllInitPci(OrvexNotifyCallback callback, void* context, const void*, const void*) noexcept {
  return pcicam_init(Bind(callback, context));
}

HRESULT Orvex_PciEnable(OrvexNotifyCallback callback, void* context, const void* reserved1,
                        const void* reserved2) noexcept {
  return DllInitPci(callback, context, reserved1, reserved2);
}

HRESULT DllInitCti(const OrvexChar* const* producers, OrvexNotifyCallback callback, void* context,
                   const void*) noexcept {
  return cticam_init(ProducerPaths(producers), Bind(callback, context));
}

HRESULT Orvex_CtiEnable(OrvexNotifyCallback callback, void* context, const OrvexChar* const* producers,
                        const void* reserved) noexcept {
  return DllInitCti(producers, callback, context, reserved);
}

}  // extern "C"

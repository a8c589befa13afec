// The exports on an open camera that check or reshape their arguments, or go by another name than their operation.

#include <algorithm>

#include "sdk/api/forward.h"
#include "sdk/api/library_options.h"

using namespace orvex;

namespace {

constexpr unsigned short kShortestFlashPeriodMs = 500;
constexpr char kUserNameKey[] = "name";

/// The other zones hold the firmware and the factory's tables.
constexpr bool IsApplicationZone(unsigned action) {
  const unsigned zone = action / ORVEX_FLASH_ZONE(1);
  return zone == 0 || zone == 2;
}

HRESULT Snap(OrvexHandle h, unsigned resolution, unsigned count, bool raw) {
  return Forward(&ICam::Snap, h, resolution, count, raw, uint64_t{0});
}

}  // namespace

extern "C" {

const OrvexModelDescriptor* Orvex_query_Model(OrvexHandle h) noexcept {
  return h ? CameraOf(h)->query_Model() : nullptr;
}

HRESULT Orvex_Snap(OrvexHandle h, unsigned resolution) noexcept {
  LOG_API("Api_Snap", "%p, %u", h, resolution);
  return Snap(h, resolution, 1, false);
}

HRESULT Orvex_SnapN(OrvexHandle h, unsigned resolution, unsigned count) noexcept {
  LOG_API("Api_SnapN", "%p, %u, %u", h, resolution, count);
  return Snap(h, resolution, count, false);
}

HRESULT Orvex_SnapR(OrvexHandle h, unsigned resolution, unsigned count) noexcept {
  LOG_API("Api_SnapR", "%p, %u, %u", h, resolution, count);
  return Snap(h, resolution, count, true);
}

HRESULT Orvex_put_SelfTrigger(OrvexHandle h, const OrvexSelfTrigger* settings) noexcept {
  LOG_API("Api_put_SelfTrigger", "%p", h);
  return settings ? Forward(&ICam::put_SelfTrigger, h, settings) : E_INVALIDARG;
}

HRESULT Orvex_get_SelfTrigger(OrvexHandle h, OrvexSelfTrigger* settings) noexcept {
  return settings ? Forward(&ICam::get_SelfTrigger, h, settings) : E_INVALIDARG;
}

HRESULT Orvex_get_RawFormat(OrvexHandle h, unsigned* fourcc, unsigned* bitsPerPixel) noexcept {
  if (!fourcc && !bitsPerPixel) return E_INVALIDARG;
  return Forward(&ICam::get_RawFormat, h, fourcc, bitsPerPixel);
}

HRESULT Orvex_put_AutoExpoEnable(OrvexHandle h, int mode) noexcept {
  LOG_API("Api_put_AutoExpoEnable", "%p, %d", h, mode);
  if (mode < ORVEX_AUTOEXPO_OFF || mode > ORVEX_AUTOEXPO_ONCE) return E_INVALIDARG;
  return Forward(&ICam::put_AutoExpoEnable, h, mode);
}

HRESULT Orvex_AwbOnePush(OrvexHandle h, OrvexTempTintCallback callback, void* context) noexcept {
  return Orvex_AwbOnce(h, callback, context);
}

HRESULT Orvex_AbbOnePush(OrvexHandle h, OrvexBlackBalanceCallback callback, void* context) noexcept {
  return Orvex_AbbOnce(h, callback, context);
}

HRESULT Orvex_FfcOnePush(OrvexHandle h) noexcept { return Orvex_FfcOnce(h); }
HRESULT Orvex_DfcOnePush(OrvexHandle h) noexcept { return Orvex_DfcOnce(h); }

HRESULT Orvex_put_Option(OrvexHandle h, unsigned option, int value) noexcept {
  LOG_API("Api_put_Option", "%p, 0x%02x, %d", h, option, value);
  return h ? CameraOf(h)->put_Option(option, value) : GlobalOpton(option, value);
}

HRESULT Orvex_get_Option(OrvexHandle h, unsigned option, int* value) noexcept {
  return h ? CameraOf(h)->get_Option(option, value) : GetGlobalOption(option, value);
}

HRESULT DllIspEnable(OrvexHandle h, int value) noexcept {
  return Forward(&ICam::put_Option, h, ORVEX_OPTION_ISP, value);
}

HRESULT Orvex_export_Cfg(OrvexHandle h, const char* destination) noexcept {
  LOG_API("Api_export_Cfg", "%p, %s", h, TextOf(destination).c_str());
  return Forward(&ICam::export_Cfg, h, destination);
}

HRESULT Orvex_set_Name(OrvexHandle h, const char* name) noexcept {
  LOG_API("Api_set_Name", "%p, %s", h, TextOf(name).c_str());
  return Forward(&ICam::set_Name, h, kUserNameKey, name, 0);
}

HRESULT Orvex_query_Name(OrvexHandle h, char name[ORVEX_MAX_TEXT]) noexcept {
  return Forward(&ICam::query_Name, h, kUserNameKey, name, 0);
}

HRESULT DllReadPtr(OrvexHandle h, const char* key, int extra, void* value) noexcept {
  if (!key || !value) return E_POINTER;
  return h ? CameraOf(h)->query_Name(key, value, extra) : ReadLibraryValue(key, *static_cast<int*>(value));
}

HRESULT DllWritePtr(OrvexHandle h, const char* key, int value, const void* data) noexcept {
  if (!key) return E_POINTER;
  if (!h) return WriteLibraryValue(key, value);
  return data ? CameraOf(h)->set_Name(key, data, value) : E_POINTER;
}

HRESULT Orvex_put_LEDState(OrvexHandle h, unsigned short led, unsigned short state, unsigned short periodMs) noexcept {
  LOG_API("Api_put_LEDState", "%p, %hu, %hu, %hu", h, led, state, periodMs);
  if (state == ORVEX_LED_FLASHING) periodMs = std::max(periodMs, kShortestFlashPeriodMs);
  return Forward(&ICam::put_LEDState, h, led, state, periodMs);
}

HRESULT Orvex_rwc_Flash(OrvexHandle h, unsigned action, unsigned address, unsigned length, void* buffer) noexcept {
  LOG_API("Api_rwc_Flash", "%p, 0x%08x, 0x%08x, %u, %p", h, action, address, length, buffer);
  if (!IsApplicationZone(action)) return E_INVALIDARG;
  return Forward(&ICam::rwc_Flash, h, action, address, length, buffer);
}

HRESULT Orvex_Fokar(OrvexHandle h, int action, int value, int* out) noexcept {
  // Even actions are queries, which applications poll.
  if (action % 2 != 0) LOG_API("Api_Fokar", "%p, %d, %d", h, action, value);
  return Forward(&ICam::Fokar, h, action, value, out);
}

}  // extern "C"

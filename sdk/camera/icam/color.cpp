// White balance, black balance and colour.
#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"

namespace orvex {
namespace {

/// The largest black-balance offset: the range of the model's shallowest deep format while a deep one is in use.
uint32_t BlackBalanceLimit(const CameraParts& camera) {
  if (camera.model.maxBitDepth <= 8 || !IsDeep(camera.pipeline.GetPixelFormat())) return 1U << 8;
  int depth = 16;
  for (const PixelFormatTraits& format : kPixelFormatTraits) {
    if ((camera.model.flags & format.modelFlag) != 0 && format.bitDepth > 8)
      depth = std::min<int>(depth, format.bitDepth);
  }
  return 1U << depth;
}

/// Why the RGB gains cannot be read or written through `gain`, if they cannot.
HRESULT CheckGainAccess(const CameraParts& camera, const int* gain) {
  if (camera.model.IsMono()) return E_NOTIMPL;
  if (!gain) return E_POINTER;
  return camera.cfg.tempTint ? E_NOTIMPL : S_OK;
}

/// Why a one-shot white balance in the mode that `tempTint` names cannot be made, if it cannot.
HRESULT CheckAwb(const CameraCore& camera, const char* logName, bool tempTint) {
  if (camera.model.IsMono()) return E_NOTIMPL;
  if (!camera.stream.IsStarted()) return E_UNEXPECTED;
  LOG_DEBUG(logName);
  return camera.cfg.tempTint == tempTint ? S_OK : E_NOTIMPL;
}

}  // namespace

HRESULT BaseImpl::put_WhiteBalanceGain(const int gain[3]) {
  RETURN_IF_FAILED(CheckGainAccess(camera_, gain));
  return pipeline_.SetWhiteBalanceGain({gain[0], gain[1], gain[2]});
}

HRESULT BaseImpl::get_WhiteBalanceGain(int gain[3]) {
  RETURN_IF_FAILED(CheckGainAccess(camera_, gain));
  WbGains biased{};
  RETURN_IF_FAILED(camera_.ReadEngine(&biased, &EngineSettings::wbGain));
  std::ranges::transform(biased, gain, [](int32_t value) { return value - kRgbGainBias; });
  return S_OK;
}

HRESULT BaseImpl::put_TempTint(int temperature, int tint) {
  return model_.IsMono() ? E_NOTIMPL : pipeline_.SetTempTint(temperature, tint);
}

HRESULT BaseImpl::get_TempTint(int* temperature, int* tint) {
  if (model_.IsMono()) return E_NOTIMPL;
  if (!temperature && !tint) return E_POINTER;
  if (!cfg_->tempTint) return E_NOTIMPL;
  const std::optional<EngineSettings> engine = pipeline_.Settings();
  if (!engine) return E_UNEXPECTED;
  WriteIfWanted(temperature, engine->wbTemp);
  WriteIfWanted(tint, engine->wbTint);
  return S_OK;
}

HRESULT BaseImpl::AwbOnce(OrvexTempTintCallback callback, void* context) {
  RETURN_IF_FAILED(CheckAwb(camera_, "AwbOnce", true));
  return pipeline_.AwbOnce(Callback<OrvexTempTintCallback>{callback, context});
}

HRESULT BaseImpl::AwbInit(OrvexWhiteBalanceCallback callback, void* context) {
  RETURN_IF_FAILED(CheckAwb(camera_, "AwbInit", false));
  return pipeline_.AwbInit([this, callback, context](const WbGains& gains) {
    camera_.notifier.EvtCallback(ORVEX_EVENT_WB_GAIN);
    if (callback) callback(gains.data(), context);
  });
}

HRESULT BaseImpl::AbbOnce(OrvexBlackBalanceCallback callback, void* context) {
  if (!camera_.stream.IsStarted()) return E_UNEXPECTED;
  LOG_DEBUG("AbbOnce");
  return pipeline_.AbbOnce([this, callback, context](const BlackOffsets& offsets) {
    camera_.notifier.EvtCallback(ORVEX_EVENT_BLACK_BALANCE);
    if (callback) callback(offsets.data(), context);
  });
}

HRESULT BaseImpl::put_BlackBalance(const unsigned short offset[3]) {
  if (!offset) return E_POINTER;
  const BlackOffsets offsets{offset[0], offset[1], offset[2]};
  const auto [lowest, highest] = std::ranges::minmax(offsets);
  if ((model_.IsMono() && lowest != highest) || highest > BlackBalanceLimit(camera_)) return E_INVALIDARG;
  return pipeline_.SetBlackBalance(offsets);
}

HRESULT BaseImpl::get_BlackBalance(unsigned short offset[3]) {
  if (!offset) return E_POINTER;
  BlackOffsets offsets{};
  RETURN_IF_FAILED(camera_.ReadEngine(&offsets, &PlSettings::blackLevel));
  std::ranges::copy(offsets, offset);
  return S_OK;
}

HRESULT BaseImpl::put_AWBAuxRect(const OrvexRect* rect) {
  if (model_.IsMono()) return E_NOTIMPL;
  return rect ? pipeline_.SetAWBRect(FromApi(*rect)) : E_POINTER;
}

HRESULT BaseImpl::get_AWBAuxRect(OrvexRect* rect) { return model_.IsMono() ? E_NOTIMPL : get_AuxRect(rect); }

HRESULT BaseImpl::put_ABBAuxRect(const OrvexRect* rect) {
  return rect ? pipeline_.SetABBRect(FromApi(*rect)) : E_POINTER;
}

HRESULT BaseImpl::get_ABBAuxRect(OrvexRect* rect) { return camera_.ReadAuxRect(rect, AuxRect::BlackBalance); }

HRESULT BaseImpl::put_InitWBGain(const unsigned short gain[3]) {
  if (model_.IsMono()) return E_NOTIMPL;
  if (!gain) return E_POINTER;
  pipeline_.PutInitWbGain({gain[0], gain[1], gain[2]});
  return S_OK;
}

HRESULT BaseImpl::put_ColorMatrix(const double matrix[9]) {
  if (model_.IsMono()) return E_NOTIMPL;
  pipeline_.PutColorMatrix(matrix);
  return S_OK;
}

HRESULT BaseImpl::put_Hue(int hue) { return model_.IsMono() ? E_NOTIMPL : pipeline_.SetHue(hue); }

HRESULT BaseImpl::get_Hue(int* hue) { return model_.IsMono() ? E_NOTIMPL : camera_.ReadEngine(hue, &PlSettings::hue); }

HRESULT BaseImpl::put_Saturation(int saturation) {
  return model_.IsMono() ? E_NOTIMPL : pipeline_.SetSaturation(saturation);
}

HRESULT BaseImpl::get_Saturation(int* saturation) {
  return model_.IsMono() ? E_NOTIMPL : camera_.ReadEngine(saturation, &PlSettings::saturation);
}

HRESULT BaseImpl::put_Brightness(int brightness) {
  return model_.IsMono() ? E_NOTIMPL : pipeline_.SetBrightness(brightness);
}

HRESULT BaseImpl::get_Brightness(int* brightness) {
  return model_.IsMono() ? E_NOTIMPL : camera_.ReadEngine(brightness, &PlSettings::brightness);
}

HRESULT BaseImpl::put_Chrome(int on) { return model_.IsMono() ? E_NOTIMPL : pipeline_.SetMonochrome(on != 0); }

HRESULT BaseImpl::get_Chrome(int* on) {
  if (on && model_.IsMono()) {
    *on = 1;
    return S_FALSE;
  }
  return camera_.ReadEngine(on, [](const EngineSettings& engine) { return engine.monochrome != 0; });
}

HRESULT BaseImpl::get_MonoMode() { return model_.IsMono() ? S_OK : S_FALSE; }

HRESULT BaseImpl::put_ChromeCallback(OrvexNotifyCallback callback, void* context) {
  camera_.notifier.observers().Set(&Notifier::Observers::chrome, {callback, context});
  return S_OK;
}

}  // namespace orvex

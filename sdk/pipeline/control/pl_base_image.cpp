// The settings that shape the image: balance, colour, tone, levels and presentation.

#include <cstdio>
#include <limits>

#include "sdk/pipeline/color_temperature.h"
#include "sdk/pipeline/control/control_support.h"
#include "sdk/pipeline/engine/color_tables.h"
#include "sdk/pipeline/engine/histograms.h"
#include "sdk/pipeline/engine/tone_curves.h"

namespace orvex {
namespace {

constexpr size_t kWideCurveEntries = 65536;

/// Checks and logs a slider's new value.
HRESULT CheckSlider(const char* name, int value, Bounds bounds) {
  if (!bounds.Contains(value)) {
    LOG_ERROR(name, "out of range, %d, [%d, %d]", value, bounds.min, bounds.max);
    return E_INVALIDARG;
  }
  LOG_DEBUG(name, "%d", value);
  return S_OK;
}

/// Changes some of the engine's flags; S_FALSE when they stay as they were.
template <typename Change>
HRESULT EditFlags(const std::shared_ptr<Engine>& engine, const Change& change) {
  return Edit(engine, [&](EngineSettings& settings) {
    const uint32_t before = settings.flags;
    change(settings);
    return settings.flags == before ? S_FALSE : S_OK;
  });
}

HRESULT SetMirror(const std::shared_ptr<Engine>& engine, uint8_t direction, bool on) {
  return Edit(engine, [&](EngineSettings& settings) {
    if (((settings.mirrorDirection & direction) != 0) == on) return S_FALSE;
    settings.mirrorDirection ^= direction;
    return S_OK;
  });
}

template <typename Value>
HRESULT SetPseudo(const std::shared_ptr<Engine>& engine, Value PlSettings::*field, Value value, bool valid) {
  if (!engine) return E_UNEXPECTED;
  if (engine->Config().outputMode == RgbMode::Rgb48) return E_NOTIMPL;
  return valid ? Store(engine, field, value) : E_INVALIDARG;
}

template <typename Entry>
SharedTable CopyTable(const Entry* table, int bitDepth) {
  return table ? std::make_shared<const ToneTable>(table, table + (size_t{1} << bitDepth)) : nullptr;
}

SharedTable CopyCurve(const uint8_t* narrow, const uint16_t* wide, int bitDepth) {
  if (bitDepth == 8) return CopyTable(narrow, bitDepth);
  if (!wide) return nullptr;
  const std::span<const uint16_t, kWideCurveEntries> curve(wide, kWideCurveEntries);
  return std::make_shared<const ToneTable>(SubsampleCurve16(curve, bitDepth));
}

}  // namespace

std::string DescribeLevels(const uint16_t* low, const uint16_t* high) {
  char text[96];
  std::snprintf(text, sizeof text, "low = (%hu, %hu, %hu, %hu), high = (%hu, %hu, %hu, %hu)", low[0], low[1], low[2],
                low[3], high[0], high[1], high[2], high[3]);
  return text;
}

HRESULT PlBase::SetTempTint(int temperature, int tint) {
  if (!cfg_.tempTint) {
    LOG_ERROR("SetTempTint", "notimpl");
    return E_NOTIMPL;
  }
  const TempTint light{temperature, tint};
  if (!light.InRange()) {
    LOG_ERROR("SetTempTint", "out of range, %d, %d, [%d, %d], [%d, %d]", temperature, tint, kMinTemperature,
              kMaxTemperature, kMinTint, kMaxTint);
    return E_INVALIDARG;
  }
  LOG_DEBUG("SetTempTint", "%d, %d", temperature, tint);
  if (model_.IsMono()) return E_NOTIMPL;
  LOG_DEBUG("PL_SetWhiteBalanceTempTint", "%d, %d", temperature, tint);
  const HRESULT result = Edit(Live(), [&](EngineSettings& settings) {
    if (light == TempTint{settings.wbTemp, settings.wbTint}) return S_FALSE;
    settings.wbTemp = temperature;
    settings.wbTint = tint;
    settings.wbGain = TempTintToGain(light);
    return S_OK;
  });
  if (result == S_OK) PublishWhiteBalance();
  return result;
}

HRESULT PlBase::SetWhiteBalanceGain(const WbGains& gains) {
  if (cfg_.tempTint || model_.IsMono()) return E_NOTIMPL;
  LOG_DEBUG("PL_SetWhiteBalanceGain", "%d, %d, %d", gains[0], gains[1], gains[2]);
  WbGains biased = gains;
  for (int32_t& gain : biased) gain = std::clamp(gain, kRgbGainBounds.min, kRgbGainBounds.max) + kRgbGainBias;
  RETURN_IF_FAILED(Edit(Live(), [&](EngineSettings& settings) { StoreRgbGains(settings, biased); }));
  PublishWhiteBalance();
  return S_OK;
}

void PlBase::PublishWhiteBalance() {
  const auto engine = Live();
  SaveWhiteBalance(cfg_, engine->Config(), engine->Settings().Get());
  SendIspWhiteBalance();
}

HRESULT PlBase::SetBlackBalance(const BlackOffsets& offsets) {
  LOG_DEBUG("PL_SetBlackBalance", "%d, %d, %d", offsets[0], offsets[1], offsets[2]);
  RETURN_IF_FAILED(Store(Live(), &PlSettings::blackLevel, offsets));
  SendIspBlackBalance();
  return S_OK;
}

HRESULT PlBase::SetAwbContinuous(int32_t interval) {
  if (model_.IsMono()) return E_NOTIMPL;
  const HRESULT result = Store(Live(), &PlSettings::awbContinuous, interval);
  LOG_DEBUG("PL_SetAwbContinuous", "%s%d", result == S_FALSE ? "sfalse, " : "", interval);
  return result;
}

HRESULT PlBase::AwbOnce(std::function<void(int, int)> done) {
  if (!cfg_.tempTint || model_.IsMono()) return E_NOTIMPL;
  links_.Set(&Links::tempTintDone, std::move(done));
  return RequestBalance("PL_AwbOnce", &Engine::RequestWhiteBalance);
}

HRESULT PlBase::AwbInit(std::function<void(const WbGains&)> done) {
  if (cfg_.tempTint || model_.IsMono()) return E_NOTIMPL;
  links_.Set(&Links::wbGainDone, std::move(done));
  return RequestBalance("PL_AwbInit", &Engine::RequestWhiteBalance);
}

HRESULT PlBase::AbbOnce(std::function<void(const BlackOffsets&)> done) {
  links_.Set(&Links::blackBalanceDone, std::move(done));
  return RequestBalance("PL_AbbOnce", &Engine::RequestBlackBalance);
}

HRESULT PlBase::RequestBalance(const char* logName, void (Engine::*request)()) {
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  LOG_DEBUG(logName);
  (*engine.*request)();
  return S_OK;
}

void PlBase::PutInitWbGain(const WbGains& gains) {
  state_.Set(&ControlState::wbGain, gains);
  FlushWbGain();
}

void PlBase::EnableWbGain(bool on) {
  if (state_.Change(&ControlState::wbGainEnable, on)) FlushWbGain();
}

void PlBase::FlushWbGain() {
  const ControlState state = State();
  if (state.wbGain[0] <= 0) return;
  Store(Live(), &EngineSettings::initWbGain, state.wbGainEnable ? state.wbGain : kUnityGains);
  SendIspWhiteBalance();
}

void PlBase::PutColorMatrix(const double* matrix) {
  Matrix3 values = DefaultColorMatrix(model_);
  if (matrix) std::copy_n(matrix, values.size(), values.begin());
  // A model without a matrix has zeros, which could not take the place of one that the caller set before.
  if (!matrix && values == Matrix3{}) values = kIdentityMatrix;
  state_.Set(&ControlState::colorMatrix, values);
  FlushColorMatrix();
}

void PlBase::EnableColorMatrix(bool on) {
  if (state_.Change(&ControlState::colorMatrixEnable, on)) FlushColorMatrix();
}

void PlBase::FlushColorMatrix() {
  const ControlState state = State();
  if (!(state.colorMatrix[0] > std::numeric_limits<float>::epsilon())) return;
  const Matrix3 matrix = state.colorMatrixEnable ? NormalizeColorMatrix(state.colorMatrix) : kIdentityMatrix;
  Store(Live(), &EngineSettings::colorMatrix, matrix);
  SendIspMatrix();
}

HRESULT PlBase::SetHue(int hue) {
  RETURN_IF_FAILED(CheckSlider("SetHue", hue, kHueBounds));
  return PL_SetHSB(&PlSettings::hue, hue);
}

HRESULT PlBase::SetSaturation(int saturation) {
  RETURN_IF_FAILED(CheckSlider("SetSaturation", saturation, kSaturationBounds));
  return PL_SetHSB(&PlSettings::saturation, saturation);
}

HRESULT PlBase::SetBrightness(int brightness) {
  RETURN_IF_FAILED(CheckSlider("SetBrightness", brightness, kBrightnessBounds));
  return PL_SetHSB(&PlSettings::brightness, brightness);
}

HRESULT PlBase::PL_SetHSB(int32_t PlSettings::*slider, int value) {
  if (model_.IsMono()) return E_NOTIMPL;
  const auto engine = Live();
  const HRESULT result = Store(engine, slider, value);
  if (result != S_OK) return OkUnlessFailed(result);
  const EngineSettings settings = engine->Settings().Get();
  LOG_DEBUG("PL_SetHSB", "%d, %d, %d", settings.hue, settings.saturation, settings.brightness);
  slider == &PlSettings::brightness ? SendIspTone() : SendIspMatrix();
  return S_OK;
}

HRESULT PlBase::SetContrast(int contrast) {
  RETURN_IF_FAILED(CheckSlider("SetContrast", contrast, kContrastBounds));
  return PL_SetContrastGamma(&PlSettings::contrast, contrast);
}

HRESULT PlBase::SetGamma(int gamma) {
  RETURN_IF_FAILED(CheckSlider("SetGamma", gamma, GammaBounds()));
  return PL_SetContrastGamma(&PlSettings::gamma, gamma);
}

HRESULT PlBase::PL_SetContrastGamma(int32_t PlSettings::*slider, int value) {
  const auto engine = Live();
  const HRESULT result = Store(engine, slider, value);
  if (result != S_OK) return result;
  const EngineSettings settings = engine->Settings().Get();
  LOG_DEBUG("PL_SetContrastGamma", "%d, %d", settings.contrast, settings.gamma);
  SendIspTone();
  return S_OK;
}

HRESULT PlBase::SetMonochrome(bool on) {
  if (model_.IsMono()) return E_NOTIMPL;
  LOG_DEBUG("SetMonochrome", "%d", on);
  RETURN_IF_FAILED(Store(Live(), &PlSettings::monochrome, on));
  LOG_DEBUG("PL_SetMono", "%d", on);
  Notify(&PlHooks::chrome);
  return S_OK;
}

HRESULT PlBase::SetProcessMode(uint8_t mode) { return OkUnlessFailed(Store(Live(), &PlSettings::processMode, mode)); }

CurveKind PlBase::GetCurve() const {
  const auto settings = Settings();
  return settings && model_.curve ? settings->Curve() : CurveKind::None;
}

HRESULT PlBase::SetCurve(CurveKind kind) {
  LOG_DEBUG("PL_SetCurve", "%d", static_cast<int>(kind));
  const HRESULT result = EditFlags(Live(), [&](PlSettings& settings) { StoreCurve(settings, kind); });
  if (result == S_OK) SendIspTone();
  return result;
}

void PlBase::SetLinearTables(const uint8_t* narrow, const uint16_t* wide) {
  links_.Set(&Links::linear, {narrow, wide});
  FlushCallerTables();
}

void PlBase::SetCurveTables(const uint8_t* narrow, const uint16_t* wide) {
  links_.Set(&Links::curve, {narrow, wide});
  FlushCallerTables();
}

/// The engine gets copies, so the caller may free a table as soon as it has installed the next.
void PlBase::FlushCallerTables() {
  const auto engine = Live();
  if (!engine) return;
  const EngineConfig& config = engine->Config();
  const CallerTable linear = links_.Get(&Links::linear);
  const CallerTable curve = links_.Get(&Links::curve);
  const int depth = config.SampleDepth();
  Store(engine, &EngineSettings::linearTable,
        depth > 8 ? CopyTable(linear.wide, depth) : CopyTable(linear.narrow, depth));
  if (Store(engine, &EngineSettings::curveTable, CopyCurve(curve.narrow, curve.wide, config.ToneDepth())) == S_OK) {
    SendIspTone();
  }
}

HRESULT PlBase::SetLevelRange(const uint16_t* low, const uint16_t* high) {
  if (!low || !high) return E_POINTER;
  return Edit(Live(), [&](EngineSettings& settings) {
    for (size_t channel = 0; channel < settings.levelLow.size(); ++channel) {
      const auto from = static_cast<uint8_t>(low[channel]);
      const auto to = static_cast<uint8_t>(high[channel]);
      settings.levelLow[channel] = from < to ? from : kLowestLevels[channel];
      settings.levelHigh[channel] = from < to ? to : kHighestLevels[channel];
    }
  });
}

HRESULT PlBase::SetLevelRangeV2(int16_t mode, const Rect* area, const uint16_t* low, const uint16_t* high) {
  if (model_.Has(ModelFlag::HardwareLevelRange)) return SetDeviceLevelRange(mode, area, low, high);
  if (mode == kLevelRangeManual) return SetLevelRange(low, high);
  if (mode != kLevelRangeOnce) return E_INVALIDARG;
  LevelRangeAuto();
  return S_OK;
}

HRESULT PlBase::SetDeviceLevelRange(int16_t mode, const Rect* area, const uint16_t* low, const uint16_t* high) {
  const bool givesLevels = mode == kLevelRangeManual || mode == kLevelRangeOff;
  if (mode < kLevelRangeOff || mode > kLevelRangeContinuous) return E_INVALIDARG;
  if (area && !Rect::FromSize(device_.GetBinSize()).Contains(*area)) return E_INVALIDARG;
  if (givesLevels) RETURN_IF_FAILED(SetLevelRange(low, high));
  if (area) state_.Set(&ControlState::levelRangeRoi, *area);
  const auto code = static_cast<uint16_t>(mode);
  if (mode == kLevelRangeRoiOnly) return IsReady() ? device_.bWriteLevelRange(code, area, nullptr) : S_FALSE;

  state_.Set(&ControlState::levelRangeMode, mode);
  if (givesLevels) {
    cfg_.putLevelRange(code, low, high);
    LOG_DEBUG("SetLevelRangeV2", "%hu, %s", code, DescribeLevels(low, high).c_str());
    DeviceLevels levels;
    for (size_t channel = 0; channel < levels.low.size(); ++channel) {
      levels.low[channel] = mode == kLevelRangeOff ? kLowestLevels[channel] : low[channel];
      levels.high[channel] = mode == kLevelRangeOff ? kHighestLevels[channel] : high[channel];
    }
    return IsReady() ? device_.bWriteLevelRange(kLevelRangeManual, area, &levels) : S_FALSE;
  }

  LOG_DEBUG("SetLevelRangeV2", "%hu", code);
  if (IsReady()) RETURN_IF_FAILED(device_.bWriteLevelRange(code, area, nullptr));
  if (mode == kLevelRangeOnce) {
    levelRangeReports_ = 0;
  } else {
    cfg_.putLevelRange(code, nullptr, nullptr);
  }
  return S_OK;
}

void PlBase::LevelRangeAuto() {
  const auto engine = Live();
  if (!engine || model_.Has(ModelFlag::HardwareLevelRange)) return;
  const auto [low, high] = CalcLevelRangeAuto(engine->LastHistograms());
  SetLevelRange(AllChannels(low).data(), AllChannels(high).data());
}

HRESULT PlBase::SetVignetEnable(bool on) { return OkUnlessFailed(Store(Live(), &PlSettings::vignetEnable, on)); }

HRESULT PlBase::SetVignetAmount(double amount) {
  return Edit(Live(), [&](EngineSettings& settings) {
    settings.vignetAmount = amount;
    ClampVignetting(settings);
  });
}

HRESULT PlBase::SetVignetMidPoint(double midPoint) {
  return Edit(Live(), [&](EngineSettings& settings) {
    settings.vignetMidPoint = midPoint;
    ClampVignetting(settings);
  });
}

HRESULT PlBase::GetDemosaic(DemosaicUse use, int& method) const {
  const auto settings = Settings();
  if (!settings) return E_UNEXPECTED;
  if (use == DemosaicUse::Both && settings->videoDemosaic != settings->stillDemosaic) return E_INVALIDARG;
  method = use == DemosaicUse::Still ? settings->stillDemosaic : settings->videoDemosaic;
  return S_OK;
}

HRESULT PlBase::SetDemosaic(int method, DemosaicUse use) {
  return Edit(Live(), [&](EngineSettings& settings) {
    if (!kDemosaicBounds.Contains(method)) return E_INVALIDARG;
    if (use == DemosaicUse::Both && settings.videoDemosaic == method && settings.stillDemosaic == method)
      return S_FALSE;
    if (use != DemosaicUse::Still) settings.videoDemosaic = static_cast<uint8_t>(method);
    if (use != DemosaicUse::Video) settings.stillDemosaic = static_cast<uint8_t>(method);
    return S_OK;
  });
}

HRESULT PlBase::SetUSM(uint32_t packed, bool force) {
  Sharpening usm{static_cast<uint16_t>(packed), static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
  if (usm.strength > Sharpening::kMaxStrength || usm.radius > Sharpening::kMaxRadius) return E_INVALIDARG;
  if (usm.radius == 0) usm.radius = Sharpening::kDefaultRadius;
  LOG_DEBUG("SetUSM", "strength = %d, radius = %d, threshold = %d", usm.strength, usm.radius, usm.threshold);
  const auto lock = device_.Lock();
  if (!state_.Change(&ControlState::sharpening, usm) && !force) {
    LOG_DEBUG("SetUSM", "sfalse");
    return S_FALSE;
  }
  cfg_.putUShort("UsmStrength", usm.strength);
  cfg_.putByte("UsmRadius", usm.radius);
  cfg_.putByte("UsmThreshold", usm.threshold);
  if (!device_.Supports(Capability::Sharpen)) return OkUnlessFailed(Store(Live(), &EngineSettings::sharpening, usm));
  return IsReady() ? device_.bSetSharpen(usm.strength, usm.radius, usm.threshold) : S_FALSE;
}

HRESULT PlBase::SetHFlip(bool on) { return SetMirror(Live(), kMirrorLeftRight, on); }
HRESULT PlBase::SetVFlip(bool on) { return SetMirror(Live(), kMirrorTopBottom, on); }

HRESULT PlBase::SetRotate(int degrees) {
  LOG_DEBUG("PL_SetRotate", "%d", degrees);
  return EditFlags(Live(), [&](PlSettings& settings) { StoreRotation(settings, degrees); });
}

bool PlBase::IsRotated90() const {
  const auto settings = Settings();
  return settings && settings->Rotation() % 180 != 0;
}

HRESULT PlBase::SetNegative(bool on) {
  LOG_DEBUG("SetNegative", "%d", on);
  LOG_DEBUG("PL_SetNegative", "%d", on);
  return Edit(Live(), [&](EngineSettings& settings) { StoreFlag(settings, PlFlagNegative, on); });
}

HRESULT PlBase::SetPseudoStart(uint32_t color) {
  LOG_DEBUG("SetPseudoStart", "0x%08x", color);
  return SetPseudo(Live(), &PlSettings::pseudoStart, color | kPseudoColorSet, color <= kPseudoColorMask);
}

HRESULT PlBase::SetPseudoEnd(uint32_t color) {
  LOG_DEBUG("SetPseudoEnd", "0x%08x", color);
  return SetPseudo(Live(), &PlSettings::pseudoEnd, color | kPseudoColorSet, color <= kPseudoColorMask);
}

HRESULT PlBase::SetPseudoEnable(int map) {
  LOG_DEBUG("SetPseudoEnable", "%hhu", static_cast<uint8_t>(map));
  return SetPseudo(Live(), &PlSettings::pseudoEnable, static_cast<int8_t>(map), kPseudoBounds.Contains(map));
}

}  // namespace orvex

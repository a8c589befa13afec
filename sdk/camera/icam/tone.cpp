// Tone, level range, histograms and vignetting.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"

namespace orvex {
namespace {

// Checks tone, level range, histogram and vignetting requests and hands them to the pipeline, then
// reads the values back from the engine's settings. Getters that go through `ReadEngine` return
// its result, whereas `get_LevelRangeV2` falls back to default settings when the engine has none.
// Vignetting has two forms: the integer methods convert their steps and call the floating-point
// ones, so both share one stored value.
constexpr int kOneHistogram = 1;
constexpr int kEveryHistogram = 3;

// The integer forms of the vignetting parameters.
constexpr double kAmountPerDegree = 0.6;
// The inverse of the conversion in `put_VignetAmountInt`: 180 / (pi * 0.6). It must change
// together with `kAmountPerDegree`, or amounts no longer read back as set.
constexpr double kStepsPerAmount = 95.4929658551372;
constexpr double kMidPointPerStep = 0.0025;
// The inverse of `kMidPointPerStep`, 1 / 0.0025, and must change with it.
constexpr double kStepsPerMidPoint = 400;

/// Toward zero, except that a value within rounding of a whole number is that number: a whole number of steps that
/// was set reads back as set.
int WholeSteps(double steps) {
  constexpr double kRounding = 1e-9;
  const double nearest = std::round(steps);
  // A product such as 9.9999999999 becomes 10, where plain truncation would give 9. Values further
  // off are cut: 2.7 gives 2 and -2.7 gives -2.
  return static_cast<int>(std::abs(steps - nearest) < kRounding ? nearest : std::trunc(steps));
}

/// A camera with deep formats needs a table for each depth, or none.
bool IsHalfAPair(const Model& model, const void* narrow, const void* wide) {
  // With a maximum depth of 12, one table alone is a half pair, while two tables or two nulls
  // pass. At a maximum depth of 8 the test is always false, so a missing table is not reported.
  return model.maxBitDepth > 8 && (narrow == nullptr) != (wide == nullptr);
}

}  // namespace

HRESULT BaseImpl::put_Contrast(int contrast) { return pipeline_.SetContrast(contrast); }

HRESULT BaseImpl::get_Contrast(int* contrast) { return camera_.ReadEngine(contrast, &PlSettings::contrast); }

HRESULT BaseImpl::put_Gamma(int gamma) { return pipeline_.SetGamma(gamma); }

HRESULT BaseImpl::get_Gamma(int* gamma) { return camera_.ReadEngine(gamma, &PlSettings::gamma); }

HRESULT BaseImpl::put_Negative(int on) { return pipeline_.SetNegative(on != 0); }

HRESULT BaseImpl::get_Negative(int* on) {
  return camera_.ReadEngine(on, [](const EngineSettings& engine) { return engine.Has(PlFlagNegative); });
}

HRESULT BaseImpl::put_Linear(const unsigned char* narrow, const unsigned short* wide) {
  if (IsHalfAPair(model_, narrow, wide)) return E_POINTER;
  pipeline_.SetLinearTables(narrow, wide);
  return S_OK;
}

HRESULT BaseImpl::put_Curve(const unsigned char* narrow, const unsigned short* wide) {
  // Lack of curve support is reported before the tables are looked at, so such a model answers
  // E_NOTIMPL whatever the pointers are.
  if (model_.curve == 0) return E_NOTIMPL;
  if (IsHalfAPair(model_, narrow, wide)) return E_POINTER;
  pipeline_.SetCurveTables(narrow, wide);
  return S_OK;
}

HRESULT BaseImpl::put_LevelRange(const unsigned short low[4], const unsigned short high[4]) {
  // Has to precede the log line, which reads all four entries of both arrays.
  if (!low || !high) return E_POINTER;
  LOG_DEBUG("put_LevelRange", "low = %hu, %hu, %hu, %hu; high = %hu, %hu, %hu, %hu", low[0], low[1], low[2], low[3],
            high[0], high[1], high[2], high[3]);
  return pipeline_.SetLevelRange(low, high);
}

HRESULT BaseImpl::get_LevelRange(unsigned short low[4], unsigned short high[4]) {
  if (!low || !high) return E_POINTER;
  // Settings are checked here because `get_LevelRangeV2` would succeed with default levels when
  // there are none.
  return pipeline_.Settings() ? get_LevelRangeV2(nullptr, nullptr, low, high) : E_UNEXPECTED;
}

HRESULT BaseImpl::put_LevelRangeV2(unsigned short mode, const OrvexRect* area, const unsigned short low[4],
                                   const unsigned short high[4]) {
  const Rect measured = area ? FromApi(*area) : Rect{};
  const int step = device_->bLevelRangeCount();
  // Both vertical edges must lie on a multiple of the device's step. With a step of 4, an area
  // from 8 to 24 passes and one from 8 to 26 is refused. Top and bottom are not checked here.
  if (measured.left % step != 0 || measured.right % step != 0) return E_INVALIDARG;
  return pipeline_.SetLevelRangeV2(static_cast<int16_t>(mode), area ? &measured : nullptr, low, high);
}

HRESULT BaseImpl::get_LevelRangeV2(unsigned short* mode, OrvexRect* area, unsigned short low[4],
                                   unsigned short high[4]) {
  // On other models `mode` and `area` are left untouched although the call succeeds, so a caller
  // should set them beforehand.
  if (model_.Has(ModelFlag::HardwareLevelRange)) {
    const ControlState control = pipeline_.State();
    WriteIfWanted(mode, control.levelRangeMode);
    WriteIfWanted(area, ToApi(control.levelRangeRoi));
  }
  const EngineSettings engine = pipeline_.Settings().value_or(EngineSettings{});
  if (low) std::ranges::copy(engine.levelLow, low);
  if (high) std::ranges::copy(engine.levelHigh, high);
  return S_OK;
}

HRESULT BaseImpl::LevelRangeAuto() {
  // Needs a running stream; before `Start` the request is refused and is not kept for later.
  if (!camera_.stream.IsStarted()) return E_UNEXPECTED;
  LOG_DEBUG("LevelRangeAuto");
  pipeline_.LevelRangeAuto();
  return S_OK;
}

HRESULT BaseImpl::GetHistogram(OrvexHistogramCallback callback, void* context) {
  // The count handed to the hook is picked at the time of this call, from the histogram setting as
  // it stands then.
  return internal_.SetHistogramHook(callback, context, settings_.histogram ? kEveryHistogram : kOneHistogram);
}

HRESULT BaseImpl::GetHistogramV2(OrvexHistogramCallbackV2 callback, void* context) {
  pipeline_.SetHistogramStreamCallback(callback, context);
  return S_OK;
}

HRESULT BaseImpl::put_VignetEnable(int on) { return pipeline_.SetVignetEnable(on != 0); }

HRESULT BaseImpl::get_VignetEnable(int* on) {
  return camera_.ReadEngine(on, [](const EngineSettings& engine) { return engine.vignetEnable != 0; });
}

HRESULT BaseImpl::put_VignetAmount(double amount) {
  // NaN is stopped here because it compares false with every limit, so a range check could let it
  // through. Infinities are left to the pipeline.
  return std::isnan(amount) ? E_INVALIDARG : pipeline_.SetVignetAmount(amount);
}

HRESULT BaseImpl::get_VignetAmount(double* amount) { return camera_.ReadEngine(amount, &PlSettings::vignetAmount); }

HRESULT BaseImpl::put_VignetMidPoint(double midPoint) {
  return std::isnan(midPoint) ? E_INVALIDARG : pipeline_.SetVignetMidPoint(midPoint);
}

HRESULT BaseImpl::get_VignetMidPoint(double* midPoint) {
  return camera_.ReadEngine(midPoint, &PlSettings::vignetMidPoint);
}

HRESULT BaseImpl::put_VignetAmountInt(int amount) {
  // A step is 0.6 degrees, and the stored amount is in radians. For 100 steps that is 60 degrees,
  // or about 1.0472, which `get_VignetAmountInt` multiplies by 95.493 to reach 100 again.
  return put_VignetAmount(amount * std::numbers::pi / 180 * kAmountPerDegree);
}

HRESULT BaseImpl::get_VignetAmountInt(int* amount) {
  double exact = 0;
  // On failure this returns before the write, so the caller's `amount` keeps its old value.
  RETURN_IF_FAILED(get_VignetAmount(&exact));
  WriteIfWanted(amount, WholeSteps(exact * kStepsPerAmount));
  return S_OK;
}

// 200 steps become 0.5, and `get_VignetMidPointInt` turns 0.5 * 400 back into 200.
HRESULT BaseImpl::put_VignetMidPointInt(int midPoint) { return put_VignetMidPoint(midPoint * kMidPointPerStep); }

HRESULT BaseImpl::get_VignetMidPointInt(int* midPoint) {
  double exact = 0;
  RETURN_IF_FAILED(get_VignetMidPoint(&exact));
  WriteIfWanted(midPoint, WholeSteps(exact * kStepsPerMidPoint));
  return S_OK;
}

}  // namespace orvex

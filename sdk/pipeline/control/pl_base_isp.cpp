// The measuring rectangles, and the share of the work that a device's own image processor does. Each Send function
// reads the settings under the device's lock, so whichever thread sends last sends the newest.

#include "sdk/pipeline/control/control_support.h"
#include "sdk/pipeline/engine/color_tables.h"
#include "sdk/pipeline/engine/tone_curves.h"

namespace orvex {
namespace {

// Both sides are tested against this, so 4 x 4 is the smallest rectangle accepted and 4 x 3 is
// refused.
constexpr int kShortestRectSide = 4;
constexpr std::array kAuxRects{AuxRect::Exposure, AuxRect::WhiteBalance, AuxRect::BlackBalance};

}  // namespace

HRESULT PlBase::SetAERect(const Rect& rect) { return SetAuxRect(AuxRect::Exposure, rect); }
HRESULT PlBase::SetAWBRect(const Rect& rect) { return SetAuxRect(AuxRect::WhiteBalance, rect); }
HRESULT PlBase::SetABBRect(const Rect& rect) { return SetAuxRect(AuxRect::BlackBalance, rect); }

// Sets all three rectangles, the black balance one too. The first failure ends the loop, and
// rectangles already set keep the new value. An unchanged rectangle gives S_FALSE, which does not
// count as a failure and is reported as S_OK.
HRESULT PlBase::SetAEAWBRect(const Rect& rect) {
  for (const AuxRect which : kAuxRects) RETURN_IF_FAILED(SetAuxRect(which, rect));
  return S_OK;
}

// The rectangle is in pixels of the engine's configured frame and must lie wholly inside it.
// Without an engine there is no frame to test against, hence E_UNEXPECTED.
HRESULT PlBase::SetAuxRect(AuxRect which, const Rect& rect) {
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  const Size frame = engine->Config().size;
  if (rect.IsEmpty() || !Rect::FromSize(frame).Contains(rect)) return E_INVALIDARG;
  if (rect.Width() < kShortestRectSide || rect.Height() < kShortestRectSide) return E_INVALIDARG;
  const HRESULT result = Edit(engine, [&](EngineSettings& settings) {
    if (settings.RectPx(which) == rect) return S_FALSE;
    StoreRect(settings, which, rect, frame);
    return S_OK;
  });
  // Sent even when the stored rectangle was already the same. FlushAuxRect reads the settings
  // again, so this must follow the edit.
  FlushAuxRect(which);
  return result;
}

// A mono camera gets just the exposure rectangle, as the two colour ones are skipped for it.
void PlBase::FlushAuxRects() {
  for (const AuxRect which : kAuxRects) {
    if (which == AuxRect::Exposure || !model_.IsMono()) FlushAuxRect(which);
  }
}

void PlBase::FlushAuxRect(AuxRect which) {
  const auto lock = device_.Lock();
  const ControlState state = State();
  // Packed frames cannot be metered before they are unpacked, so those devices measure exposure even without an ISP.
  const bool metersPacked = which == AuxRect::Exposure && state.deviceReady && model_.Has(ModelFlag::AnyPackedRaw);
  const auto settings = Settings();
  if (!settings || !(state.ispReady || metersPacked)) return;
  if (which == AuxRect::BlackBalance && !device_.Supports(Capability::BlackBalance)) return;

  const Rect delivered = device_.EffectiveRoi();
  // A null region means that the whole binned frame is delivered. Otherwise the region is turned
  // to match the displayed image, the form in which the rectangles are stored.
  const Rect area = delivered.IsNull() ? Rect::FromSize(device_.GetBinSize()) : AsDisplayed(delivered);
  const Rect& rect = settings->RectPx(which);
  // A rectangle that sticks out of the delivered area is not sent, so the device keeps its last
  // one. This test also keeps the subtractions below from going negative before they are cast to
  // unsigned.
  if (!area.Contains(rect)) return;
  // The window's y counts up from the bottom of the area. With an area from 200 to 800 and a
  // rectangle from 300 to 450, y is 800 - 450 = 350 and the height is 150.
  const IspWindow window{.x = static_cast<uint16_t>(rect.left - area.left),
                         .width = static_cast<uint16_t>(rect.Width()),
                         .y = static_cast<uint16_t>(area.bottom - rect.bottom),
                         .height = static_cast<uint16_t>(rect.Height())};
  // Indexed by the value of AuxRect, so the enumerators must stay in the order exposure, white
  // balance, black balance, counted from 0.
  constexpr std::array kSend{&Cam::bIspSetAERect, &Cam::bIspSetAWBRect, &Cam::bIspSetABBRect};
  (device_.*kSend[static_cast<size_t>(which)])(window);
}

// Mirrors top and bottom for an upside-down image. In a frame 1000 high, rows 100 to 400 become
// rows 600 to 900, and left and right stay.
Rect PlBase::AsDisplayed(const Rect& delivered) const {
  if (!state_.Get(&ControlState::upsideDown)) return delivered;
  const int32_t height = device_.GetBinHeight();
  return {delivered.left, height - delivered.bottom, delivered.right, height - delivered.top};
}

// Neutral tables go out first, then the Send functions replace those that the device is to apply.
// It uses Live() unchecked, so an engine must exist.
void PlBase::InitIspTables() {
  if (!model_.Has(ModelFlag::Isp)) return;
  // Whatever the processor is not to do, it gets the neutral form of.
  const bool bypassed = !IsIspAllowed(cfg_);
  if (bypassed || !Options().ispWB) device_.bIspSetWB(kUnityGains);
  if (bypassed) device_.bIspSetBB(BlackOffsets{});
  if (bypassed || !Options().ispMatrix) device_.bIspSetMatrix(kIdentityMatrix);
  if (const EngineConfig config = Live()->Config(); !config.HostAppliesTone() && (bypassed || !Options().ispGamma)) {
    device_.bIspSetGamma(CalcLut(config.IspDepth(), {}), static_cast<uint8_t>(config.IspDepth()));
  }
  SendIspMatrix();
  SendIspTone();
  SendIspWhiteBalance();
  if (Settings()->blackLevel != BlackOffsets{}) SendIspBlackBalance();
}

// Gives null until ispReady is set and while the processor is not allowed, which turns the Send
// functions that ask it into no-ops.
std::shared_ptr<Engine> PlBase::EngineForIsp() const {
  return state_.Get(&ControlState::ispReady) && IsIspAllowed(cfg_) ? Live() : nullptr;
}

void PlBase::SendIspWhiteBalance() {
  const auto engine = EngineForIsp();
  if (!engine || !Options().ispWB) return;
  const auto lock = device_.Lock();
  device_.bIspSetWB(EffectiveGains(engine->Settings().Get()).ForDevice());
}

void PlBase::SendIspBlackBalance() {
  const auto engine = EngineForIsp();
  if (!engine || !engine->Config().DeviceSubtractsBlack()) return;
  const auto lock = device_.Lock();
  device_.bIspSetBB(engine->Settings().Get(&PlSettings::blackLevel));
}

void PlBase::SendIspMatrix() {
  const auto engine = EngineForIsp();
  if (!engine || !Options().ispMatrix) return;
  const auto lock = device_.Lock();
  Matrix3 matrix;
  // Coefficients are fixed-point with kColorCoefBits fraction bits, so 1 << kColorCoefBits becomes
  // 1.0.
  std::ranges::transform(CombinedColorCoef(engine->Settings().Get()), matrix.begin(),
                         [](int32_t coef) { return static_cast<double>(coef) / (1 << kColorCoefBits); });
  device_.bIspSetMatrix(matrix);
}

void PlBase::SendIspTone() {
  const auto engine = EngineForIsp();
  if (!engine || engine->Config().HostAppliesTone() || !Options().ispGamma) return;
  const auto lock = device_.Lock();
  const EngineSettings settings = engine->Settings().Get();
  const int depth = engine->Config().IspDepth();
  // Stays default-constructed when neither the model nor the device has a curve. The table is then
  // made from the tone settings without a selected curve.
  ToneTable curve;
  if (model_.curve || device_.Supports(Capability::IspCurve)) {
    curve = SelectCurve(settings.Curve(), settings.curveTable, depth);
  }
  device_.bIspSetGamma(CalcLut(depth, ToneSettings::Of(settings), curve), static_cast<uint8_t>(depth));
}

}  // namespace orvex

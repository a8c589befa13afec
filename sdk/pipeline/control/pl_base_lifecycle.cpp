// The life of the control and of its engines: creation, start, and changes of the stream's form.

#include <algorithm>

#include "sdk/pipeline/control/control_support.h"
#include "sdk/pipeline/control/pl_base_host.h"
#include "sdk/pipeline/defects/defect_store.h"
#include "sdk/platform/system_info.h"

namespace orvex {
namespace {

// Used when the configured histogram rate is 0 and cfg_.god is set. A rate set in the options wins
// over it.
constexpr uint32_t kGodHistogramRate = 6;
/// A device with this many formats is only told whether the new one is deep.
constexpr size_t kTwoFormats = 2;

// Moves offsets from one sample depth to another. From 10 to 12 bits, 100 becomes 400; from 12 to
// 8 bits, 100 becomes 6, rounded down. Shifting left first keeps the low bits, and a 16-bit offset
// shifted by up to 16 still fits in 32 bits. Larger results stop at 0xFFFF.
BlackOffsets Rescale(BlackOffsets offsets, int fromDepth, int toDepth) {
  for (uint16_t& offset : offsets) {
    offset = static_cast<uint16_t>(std::min(uint32_t{offset} << toDepth >> fromDepth, uint32_t{0xFFFF}));
  }
  return offsets;
}

}  // namespace

PlBase::PlBase(const Model& model, Implcfg& cfg, Cam& device, Clock& clock)
    : model_(model),
      cfg_(cfg),
      device_(device),
      clock_(clock),
      state_(DefaultControlState(model)),
      host_(std::make_unique<Host>(*this)),
      defects_(std::make_unique<DefectStore>(model, device, clock)) {
  LOG_DEBUG("PlBase");
  device_.AttachHost(*host_);
}

PlBase::~PlBase() { LOG_DEBUG("~PlBase"); }

ControlState PlBase::State() const { return state_.Get(); }

// Returns a copy, so later changes in the engine do not show in it. It is empty while there is no
// engine, which callers must test.
std::optional<EngineSettings> PlBase::Settings() const {
  const auto engine = Live();
  return engine ? std::optional(engine->Settings().Get()) : std::nullopt;
}

PixelFormat PlBase::GetPixelFormat() const { return state_.Get(&ControlState::pixelFormat); }
uint8_t PlBase::GetResIndex() const { return state_.Get(&ControlState::resIndex); }
size_t PlBase::GetFormatSwitchMode() const { return state_.Get(&ControlState::pixelFormatCount); }
bool PlBase::IsSupportHdr() const { return state_.Get(&ControlState::pixelFormats).HasHdr(); }
bool PlBase::Is16BitPipeline() const { return model_.maxBitDepth > 8 && IsDeep(GetPixelFormat()); }
bool PlBase::IsReady() const { return state_.Get(&ControlState::deviceReady); }

bool PlBase::IsFormatSupported(PixelFormat format) const {
  return state_.Get(&ControlState::pixelFormats).Contains(format);
}

int PlBase::MaxBytesPerPixel() const {
  const PixelFormatSet formats = state_.Get(&ControlState::pixelFormats);
  int most = 0;
  for (size_t index = 0; index < formats.Count(); ++index) most = std::max(most, BytesPerPixel(*formats.At(index)));
  return most;
}

// A null region stands for the whole binned size. The mask drops the method bits of the binning
// byte and leaves the factor.
Size PlBase::GetRoiSize() const {
  const Rect roi = device_.RequestedRoi();
  return BinnedSize(roi.IsNull() ? device_.GetBinSize() : roi.Extent(), device_.GetBinning() & kBinFactorMask);
}

size_t PlBase::WorkingMemory() const {
  const auto engine = Live();
  return engine ? engine->WorkingMemory() : 0;
}

// Puts a whole new immutable set in place instead of changing the old one. A thread that is inside
// RaiseEvent or Notify holds its own pointer and finishes with the set it fetched.
void PlBase::InstallHooks(PlHooks hooks) {
  links_.Set(&Links::hooks, std::make_shared<const PlHooks>(std::move(hooks)));
}

void PlBase::RaiseEvent(uint32_t event) const {
  LOG_DEBUG("EventProc", "0x%x", event);
  if (const auto hooks = links_.Get(&Links::hooks); hooks && hooks->event) hooks->event(event);
}

// The caller names the hook by a member pointer. Nothing happens when no set is installed or when
// that hook is empty.
void PlBase::Notify(std::function<void()> PlHooks::*hook) const {
  if (const auto hooks = links_.Get(&Links::hooks); hooks && *hooks.*hook) (*hooks.*hook)();
}

// Gathers what an engine is built from out of the state, the model, the device and the settings.
// PLInit compares the result with the live engine's form, so a state change takes effect in the
// engine at the next PLInit.
EngineConfig PlBase::MakeConfig(PixelFormat format) const {
  const ControlState state = State();
  EngineConfig config;
  config.pixelFormat = format;
  // Complementary-colour frames reach the engine converted to this order.
  const bool complementary = TraitsOf(format).formatClass == FormatClass::Complementary;
  if (state.bayerOrder < kBayerNone && !complementary) config.bayerOrder = static_cast<BayerOrder>(state.bayerOrder);
  config.outputMode = state.rgbMode;
  config.multiThread = state.multiThread;
  config.upsideDown = state.upsideDown;
  config.resIndex = state.resIndex;
  // An index beyond the model's list leaves the size at its default rather than asking the device.
  if (state.resIndex < model_.previewCount) config.size = device_.GetBinSize();
  config.model = &model_;
  config.capabilities = device_.bQueryCaps();
  config.expoRange = state.expoRange;
  config.tempTint = cfg_.tempTint;
  config.autoExpoDefault = cfg_.ae;
  config.histogramStreamRate = Options().frameRateHistogramV2;
  if (config.histogramStreamRate == 0 && cfg_.god) config.histogramStreamRate = kGodHistogramRate;
  return config;
}

// Builds an engine and makes it the live one, carrying over what must outlast the old engine: byte
// order, callbacks, the visible exposure rectangle and pending requests. On failure it returns
// false and the previous engine stays linked.
bool PlBase::PLNew(const EngineConfig& config, const PlSettings& block) {
  const ControlState state = State();
  LOG_DEBUG("PLNew", "pixelformat = %hhu, rgb = %u(%s), bgr = %c, upsizedown = %c", CodeOf(config.pixelFormat),
            static_cast<unsigned>(config.outputMode), RgbModeName(config.outputMode), state.colorBgr ? 'y' : 'n',
            config.upsideDown ? 'y' : 'n');
  const std::shared_ptr<Engine> previous = Live();
  EngineSettings settings;
  ApplySettings(config, block, settings);
  settings.colorBgr = state.colorBgr;
  settings.callbacks = links_.Get(&Links::callbacks);
  settings.callbackGate = callbackGate_;
  settings.showAeRect = previous && previous->Settings().Get(&EngineSettings::showAeRect);
  // A device with Sharpen does this work itself, so the engine is given the state's sharpening
  // just when that capability is missing.
  if (!config.capabilities.Has(Capability::Sharpen)) settings.sharpening = state.sharpening;

  const std::shared_ptr<Engine> engine = PL_New(config, settings, *host_, clock_);
  if (!engine) return false;
  // Done before the new engine is linked, so whoever fetches it from there finds the requests
  // already in it.
  if (previous) engine->InheritRequests(*previous);
  links_.Set(&Links::engine, engine);
  PL_SetAutoExpoRange(state.aeLimits);
  FlushWbGain();
  FlushColorMatrix();
  FlushCallerTables();
  return true;
}

// Replaces the engine when the stream's form has changed. True means that a new engine is in
// place, which SwitchPipeline takes as the sign to run InitPipeLineStep2. False covers no engine,
// an unchanged form and a failed build.
bool PlBase::PLInit(PixelFormat newFormat, bool preload) {
  LOG_DEBUG("PLInit", "newformat = %hhu(%s), prestload = %s", CodeOf(newFormat), PixelFormatName(newFormat),
            BoolText(preload));
  ForgetPreciseFit();
  const std::shared_ptr<Engine> previous = Live();
  if (!previous) return false;
  const EngineConfig& old = previous->Config();
  const EngineConfig config = MakeConfig(newFormat);
  // Just the StreamForm part is compared, so a difference in the other fields of the configuration
  // does not rebuild the engine.
  if (static_cast<const StreamForm&>(config) == old) return false;

  PlSettings block = previous->Settings().Get();
  // The exchange stands first so that the flag is used up even when preload is true; otherwise it
  // would act on a later, unrelated change. After a preset, the store already holds the offsets
  // for the new format, so they are loaded and the old engine's offsets are not carried over.
  if (presetChangedFormat_.exchange(false) || preload) {
    block.blackLevel = LoadBlackBalance(cfg_, model_, newFormat);
  } else {
    // The offsets are saved in the old format's depth before they are rescaled. Going from 8 to 12
    // bits, an offset of 10 is saved as 10 and goes on as 160.
    SaveBlackBalance(cfg_, model_, old.pixelFormat, block.blackLevel);
    block.blackLevel = Rescale(block.blackLevel, old.SampleDepth(), config.SampleDepth());
  }
  SaveSettings(cfg_, old, block);
  state_.Set(&ControlState::pixelFormat, newFormat);
  LOG_DEBUG("PL_SetBlackBalance", "%d, %d, %d", block.blackLevel[0], block.blackLevel[1], block.blackLevel[2]);
  return PLNew(config, block);
}

void PlBase::InitPipeLineStep1(uint8_t res) {
  // Must come before PLInit, because MakeConfig reads the resolution index and the exposure range
  // from the state.
  state_.Update([&](ControlState& state) {
    state.deviceReady = true;
    state.resIndex = res;
    state.expoRange = ExposureLimits(model_, res);
  });
  const Size size = device_.GetResolution();
  const HardwareBin bin = device_.GetHardwareBin();
  LOG_DEBUG("InitPipeLineStep1", "res = %hhu, %d x %d, bin = %hhux%hhu", res, size.width, size.height, bin.x, bin.y);
  PLInit(GetPixelFormat(), false);
  const auto settings = Settings();
  if (!settings) return;

  if (cfg_.IsExpoOnTrigger() && model_.Has(ModelFlag::AnyTrigger) && device_.IsVideoMode()) {
    PL_SetExpoTime(ReadModeExpoTime(false, State().expoRange.def));
  }
  if (model_.Has(ModelFlag::Isp)) device_.EnableIsp();
  if (device_.Supports(Capability::AntiShutter)) PSetAntiShutter(settings->antiShutter);
  SendDefectSwitch(*settings);
  if (device_.Supports(Capability::DynamicDefect)) device_.bSetDynamicDefect(settings->defectT1, settings->defectT2);
  if (device_.Supports(Capability::MechanicalShutter)) device_.bSetMechanicalShutter(State().mechanicalShutter);
  // Devices that are not USB get their exposure here. USB devices get it in InitPipeLineStep2,
  // after the processor's tables.
  if (!model_.IsUsb()) CallExpoBoth();
}

// Gives the engine its workers and sends the device the settings held by the control. It also runs
// after a format change that rebuilt the engine, since the new engine has no workers set and the
// device must match it.
void PlBase::InitPipeLineStep2() {
  LOG_DEBUG("InitPipeLineStep2");
  const auto engine = Live();
  if (!engine) return;
  const Capabilities caps = device_.bQueryCaps();
  // Must be set before InitIspTables and FlushAuxRects, which check it and would otherwise send
  // nothing for most devices with a processor.
  state_.Set(&ControlState::ispReady, model_.Has(ModelFlag::Isp));
  const ControlState state = State();
  const EngineSettings settings = engine->Settings().Get();

  if (caps.Has(Capability::Readout)) device_.bSetReadoutMode(state.readoutMode);
  SendFrameRate();
  if (caps.Has(Capability::Denoise) && state.denoise != 0) {
    LOG_DEBUG("PSetDenoise", "%hhu", state.denoise);
    device_.bSetDenoise(state.denoise);
  }
  SetUSM(state.sharpening.Packed(), true);

  // At least one worker is used even if the processor count comes back as 0. The log counts the
  // extra threads, so 8 workers are logged as 7.
  const unsigned workers = engine->Config().multiThread ? std::max(ProcessorCount(), 1U) : 1;
  LOG_DEBUG("PL_Start", "thread = %u", workers - 1);
  engine->SetWorkers(static_cast<int>(workers));

  SetAutoExpoEnable(settings.autoExpoEnable);
  if (caps.Has(Capability::HwPercent)) SetHwPercent(settings.aePercent);
  if (state.testPattern != 0) device_.bSetTestPattern(static_cast<uint16_t>(state.testPattern));
  if (caps.Has(Capability::HdrKb)) {
    device_.bSetHdrKb(state.hdrK, state.hdrB);
    device_.bSetHdrThreshold(state.hdrThreshold);
  }
  if (caps.Has(Capability::GlobalReset)) device_.bSetGlobalReset(state.globalReset);

  InitIspTables();
  if (model_.IsUsb()) CallExpoBoth();
  FlushBlackLevel();
  SetTECTarget(state.tecTarget);
  SetFan(state.fan);
  // Read afresh instead of from the copy above, so a change made since that copy, for instance by
  // the two calls before it, counts.
  SetTec(State().tec);
  SetHeat(state.heat);
  SetLightSource(state.lightSource);
  PSetCG(GetCG());
  FlushAuxRects();
  RestoreLevelRange();
  RestoreAeLimits();
  if (caps.Has(Capability::TailLight)) device_.bSetTaillight(state.taillight);
  if (caps.Has(Capability::AutoExposure)) PL_InitAE();
}

// Drops to one worker but keeps the engine and its settings. InitPipeLineStep2 raises the number
// again.
void PlBase::PL_Stop() {
  LOG_DEBUG("PL_Stop");
  state_.Set(&ControlState::preciseRestored, false);
  if (const auto engine = Live()) engine->SetWorkers(1);
}

void PlBase::SetInterrupted(bool interrupted) {
  if (const auto engine = Live()) engine->SetInterrupted(interrupted);
}

void PlBase::SetRes(uint8_t res) {
  // The index and range are changed in one update, so no reader sees the new resolution with the
  // old limits. PLInit comes last, as it builds the configuration from that index.
  LOG_DEBUG("SetRes", "res = %hhu", res);
  state_.Update([&](ControlState& state) {
    state.resIndex = res;
    state.expoRange = ExposureLimits(model_, res);
    // With a settings file each resolution keeps its own rate; one without a rate runs at its fastest.
    if (cfg_.HasTree()) {
      state.preciseChosen = 0;
      state.preciseRestored = false;
    }
  });
  if (cfg_.HasTree()) RestorePrecise();
  PLInit(GetPixelFormat(), false);
}

// Switches the engine first and the device second. An unsupported format gives E_INVALIDARG; the
// present format, or a camera with a single one, gives S_FALSE. With apply false, a device that is
// not a grabber is not told, and the choice is just kept.
HRESULT PlBase::PutPixelFormat(PixelFormat newFormat, bool apply) {
  LOG_DEBUG("PutPixelFormat", "newformat = %hhu(%s)", CodeOf(newFormat), PixelFormatName(newFormat));
  const PixelFormat oldFormat = GetPixelFormat();
  if (!IsFormatSupported(newFormat)) return E_INVALIDARG;
  if (newFormat == oldFormat || GetFormatSwitchMode() < kTwoFormats) return S_FALSE;
  SwitchPipeline(newFormat, false, apply);
  if (!apply && !model_.IsGrabber()) return S_OK;
  const HRESULT sent = SendPixelFormat(oldFormat);
  if (FAILED(sent)) {
    // The device may have taken part of the change: both go back to the old format, which the frames still have.
    SwitchPipeline(oldFormat, false, apply);
    // The argument is the format being left, here the new one, as the state already holds the old
    // one again. This result is dropped so that the caller gets the first failure.
    SendPixelFormat(newFormat);
  }
  // Only now does the device report the limits of the format it streams in.
  if (apply && !model_.IsGrabber()) {
    RefitPrecise();
    SettleRestoredPrecise();
  }
  return sent;
}

// Puts a format that is already in the state, as LoadPreset leaves it, into effect. The argument
// is the format that the device is to leave.
void PlBase::PresetPixelFormat(PixelFormat oldFormat) {
  LOG_DEBUG("PresetPixelFormat", "oldformat = %hhu(%s)", CodeOf(oldFormat), PixelFormatName(oldFormat));
  const auto engine = Live();
  const PixelFormat format = GetPixelFormat();
  const size_t formats = GetFormatSwitchMode();
  if (!engine || formats < kTwoFormats || !IsFormatSupported(format)) return;
  // With two formats nothing is left to do if the engine already has this one. With more formats
  // the device is told even then.
  if (formats == kTwoFormats && engine->Config().pixelFormat == format) return;
  SwitchPipeline(format, true, true);
  SendPixelFormat(oldFormat);
}

// Prefers the format stored for this resolution, then a choice from the supported set based on the
// model's default. It changes the state alone, not the engine.
void PlBase::EpfPixelFormat(uint8_t res) {
  LOG_DEBUG("EpfPixelFormat", "res = %u", unsigned{res});
  const PixelFormat format = StoredPixelFormat(res).value_or(State().pixelFormats.Choose(model_.defpixelformat));
  state_.Set(&ControlState::pixelFormat, format);
  LOG_DEBUG("EpfPixelFormat", "res = %u, pixelformat = %s", unsigned{res}, PixelFormatName(format));
}

// When not started, the format is just stored and the precise rate restored. When started, a
// changed form also rebuilds the engine and runs InitPipeLineStep2. If the form is the same or the
// build fails, neither the restore nor that step runs.
void PlBase::SwitchPipeline(PixelFormat newFormat, bool preload, bool started) {
  LOG_DEBUG("SwitchPipeline", "newformat = %hhu(%s), prestload = %s, bStarted = %s", CodeOf(newFormat),
            PixelFormatName(newFormat), BoolText(preload), BoolText(started));
  cfg_.putByte(PixelFormatKey(GetResIndex()), CodeOf(newFormat));
  const bool restarts = started && PLInit(newFormat, preload);
  if (!started) ForgetPreciseFit();
  // PLInit sets this too, but not when it returns early, and it is not called at all when the
  // stream is not started.
  state_.Set(&ControlState::pixelFormat, newFormat);
  if (restarts || !started) RestorePrecise();
  if (restarts) InitPipeLineStep2();
}

// The state must already hold the new format, since a two-format device is told the depth from
// there. If the device refuses, the black level is left alone.
HRESULT PlBase::SendPixelFormat(PixelFormat oldFormat) {
  RETURN_IF_FAILED(GetFormatSwitchMode() == kTwoFormats ? device_.bSetPixelFormat(IsDeep(GetPixelFormat()))
                                                        : device_.bSwitchPixelFormat(oldFormat));
  FlushBlackLevel();
  return S_OK;
}

void PlBase::SetRGB(RgbMode mode) {
  LOG_DEBUG("SetRGB", "%d(%s)", static_cast<int>(mode), RgbModeName(mode));
  // A value that ToRgbMode does not accept is ignored without an error.
  if (ToRgbMode(static_cast<uint32_t>(mode))) state_.Set(&ControlState::rgbMode, mode);
}

// Kept in the state as well as in the live engine, because PLNew takes it from the state for the
// next engine.
void PlBase::SetByteOrder(bool bgr) {
  LOG_DEBUG("SetByteOrder", "%d", bgr);
  state_.Set(&ControlState::colorBgr, bgr);
  if (Store(Live(), &EngineSettings::colorBgr, bgr) == S_OK)
    LOG_DEBUG("PL_SetByteOrder", "ColorBGR = %s", BoolText(bgr));
}

void PlBase::PutThreadPriority(uint32_t priority) {
  state_.Set(&ControlState::threadPriority, priority);
  device_.PutThreadPriority(priority);
}

// This and upsideDown reach the engine through MakeConfig, so they do not change a running one.
void PlBase::PutMultiThread(bool on) { state_.Set(&ControlState::multiThread, on); }
void PlBase::PutUpsideDown(bool on) { state_.Set(&ControlState::upsideDown, on); }
void PlBase::PutZeroPadding(bool on) { state_.Set(&ControlState::zeroPadding, on); }
void PlBase::PutRealTime(uint32_t mode) { state_.Set(&ControlState::realTime, mode); }
void PlBase::PutDdrDepth(int32_t depth) { state_.Set(&ControlState::ddrDepth, depth); }

}  // namespace orvex

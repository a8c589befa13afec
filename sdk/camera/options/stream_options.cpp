// Options that shape the stream: its threads and queues, its rate, its format and its triggers.
#include <algorithm>
#include <limits>

#include "sdk/base/options.h"
#include "sdk/camera/options/cells.h"

namespace orvex {
namespace option {
namespace {

// The lower limit of two timeouts: the packet timeout gets it through its row's range, the frame
// timeout through a test in its setter.
constexpr int32_t kShortestTimeoutMs = 500;
// Stands for no upper limit in a row that needs only a lower one, since no int32_t exceeds it.
constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
// The front pool's capacity caps both the frontend and the backend deque.
constexpr int32_t kLongestDeque = FrontPool::kMaxBuffers;
constexpr int32_t kHighestFrameRateLimit = 63;

/// Rebuilds a running stream around `change`.
HRESULT Restarted(CameraCore& camera, const char* word, const std::function<HRESULT()>& change) {
  // Returns early when the restart fails, so the "ok" line is written only once the change has
  // gone through. The failure code reaches the caller without a line from here.
  RETURN_IF_FAILED(camera.stream.Restart(change));
  return Logged(S_OK, word, "ok");
}

// ---- Threads and queues ----

HRESULT PutNoFrameTimeout(CameraCore& camera, int32_t value) {
  // Two special values are let through before the minimum applies, which a single row range could
  // not express. So 0 and the automatic value pass, 499 answers E_INVALIDARG and 500 is accepted.
  const bool named = value == 0 || value == CameraSettings::kAutomaticTimeout;
  if (!named && value < kShortestTimeoutMs) return Logged(E_INVALIDARG, "noframe timeout", "invalidarg", value);
  LogAccepted("noframe timeout", value);
  return Store<&CameraSettings::noFrameTimeout>(camera, value);
}

// The new priority is stored before the stream applies it, since ApplyThreadPriority is handed no
// value of its own. The row admits only 0 to 3, so the cast cannot turn a negative number into a
// huge one.
HRESULT PutThreadPriority(CameraCore& camera, int32_t value) {
  camera.pipeline.PutThreadPriority(static_cast<uint32_t>(value));
  camera.stream.ApplyThreadPriority();
  return S_OK;
}

// The depth is stored in either state, but a stopped camera answers S_FALSE because nothing has
// been applied yet. While started, the caller gets the result of the realtime call.
HRESULT PutDdrDepth(CameraCore& camera, int32_t value) {
  camera.pipeline.PutDdrDepth(value);
  return camera.stream.IsStarted() ? camera.stream.SetDdrRealtime() : S_FALSE;
}

// One of the two known bits is enough. Other bits beside it are not rejected and are passed on to
// the stream.
HRESULT Flush(CameraCore& camera, int32_t flags) {
  if ((flags & (ORVEX_FLUSH_DEVICE | ORVEX_FLUSH_QUEUES)) == 0)
    return Logged(E_INVALIDARG, "flush", "invalidarg", flags);
  LogAccepted("flush", flags);
  return camera.stream.Flush(static_cast<uint32_t>(flags));
}

// The front queue's figures come from the intake and the back queue's from the stream's back end,
// so the two overflow counts are separate.
HRESULT GetFreeFrontBuffers(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.intake.FreeCount());
}

HRESULT GetFrontOverflows(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.intake.pool().Overflows());
}

HRESULT GetWaitingFrames(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.stream.back().WaitingVideo());
}

HRESULT GetBackOverflows(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.stream.back().Overflows());
}

// The counters are optional, and their presence is what makes the packet count readable at all.
bool CountsPackets(CameraCore& camera) { return camera.device.GetUsbCounters().has_value(); }

// Dereferences the optional without testing it, so it must stay behind the CountsPackets gate that
// its row names.
HRESULT GetPackets(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.device.GetUsbCounters()->packets);
}

// ---- Frame rate ----

HRESULT GetFrameRateLimit(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.intake.rate().Target());
}

// The row gives no range, so the limits are tested here: 0 and 63 are accepted, -1 and 64 are
// refused. The test has to come before the cast, which would turn -1 into a very large rate.
HRESULT PutFrameRateLimit(CameraCore& camera, int32_t value) {
  if (value < 0 || value > kHighestFrameRateLimit) {
    LOG_DEBUG(kPutOption, "framerate, out of range, %d, [1, %d]", value, kHighestFrameRateLimit);
    return E_INVALIDARG;
  }
  LOG_DEBUG(kPutOption, "framerate = %d", value);
  camera.intake.rate().SetFrameRate(static_cast<uint32_t>(value));
  return S_OK;
}

// Counts the frames that did not pass. With 100 in total and 97 passed the answer is 3; taking the
// smaller of the two first keeps it at 0 should the passed count ever be the larger.
HRESULT GetLimitedFrames(CameraCore& camera, int32_t& value) {
  const FrameRateStats stats = camera.intake.rate().Stats();
  return WriteRequired(&value, stats.total - std::min(stats.total, stats.passedTotal));
}

// The lower end is at least 1, even when the device reports 0. Both ends are worked out on each
// call and can change with the camera's state, so they should be asked for afresh.
Option::Bounds PreciseRange(CameraCore& camera) {
  return {static_cast<int32_t>(std::max(camera.device.bGetMinFrameRate(), 1U)),
          static_cast<int32_t>(camera.pipeline.CalcPrecise())};
}

// The template argument picks the end, so one getter serves both the minimum and the maximum row.
// A stopped camera answers E_UNEXPECTED and the caller's value is left as it was.
template <int32_t Option::Bounds::*kEnd>
HRESULT GetPreciseLimit(CameraCore& camera, int32_t& value) {
  return camera.stream.IsStarted() ? WriteRequired(&value, PreciseRange(camera).*kEnd) : E_UNEXPECTED;
}

/// From now on the rate follows this setting, not the speed level.
template <auto kOperation>
HRESULT PutPrecise(CameraCore& camera, int32_t value) {
  // The mark is set before the call and does not depend on how the call turns out.
  camera.pipeline.MarkPreciseSet(true);
  return Call<kOperation>(camera, value);
}

/// After a change made while stopped the rate shown is the old mode's: asking for it chooses it for the new one.
HRESULT PutPreciseRate(CameraCore& camera, int32_t value) {
  // Equality with the stored rate is not enough to answer S_FALSE, so the row leaves out
  // kIfChanged and the pipeline decides whether the rate is really in force.
  constexpr char kWord[] = "precise framerate";
  if (camera.pipeline.IsPreciseInForce(static_cast<uint32_t>(value))) return Logged(S_FALSE, kWord, "sfalse", value);
  LogAccepted(kWord, value);
  return PutPrecise<&PlBase::SetPreciseLoose>(camera, value);
}

/// A streaming device takes the new bandwidth's limits at once, and the rate follows them.
HRESULT PutBandwidth(CameraCore& camera, int32_t value) {
  // The refit has to follow the new bandwidth and is skipped if that was refused. Its own outcome
  // is not part of the answer.
  const HRESULT result = PutPrecise<&PlBase::SetBandwidthLoose>(camera, value);
  if (SUCCEEDED(result) && camera.stream.IsStarted()) camera.pipeline.RefitPrecise();
  return result;
}

// Narrower than the gate of the precise rate rows: a grabber with that flag has a precise rate but
// no bandwidth option.
bool HasBandwidth(CameraCore& camera) {
  return camera.model.Has(ModelFlag::PreciseFrameRate) && !camera.model.IsGrabber();
}

// ---- The form of the frames ----

HRESULT GetRaw(CameraCore& camera, int32_t& value) {
  // Folds two settings into one number: 0 for no raw, 1 for raw and -1 for negative raw. The
  // negative setting shows only while raw is on.
  value = camera.cfg.raw;
  if (camera.cfg.raw && camera.cfg.rawNegative) value = -1;
  return S_OK;
}

HRESULT PutRaw(CameraCore& camera, int32_t value) {
  // Brings the request to -1, 0 or 1 before it is compared. A put of 5 becomes 1, or -1 when the
  // raw2 option is set, and 0 stays 0 either way. Without this step, repeating the 5 would never
  // count as unchanged.
  value = Options().raw2 && value > 0 ? -1 : std::clamp(value, -1, 1);
  int32_t current = 0;
  GetRaw(camera, current);
  if (value == current) return Logged(S_FALSE, "raw", "sfalse", value);

  // Going from one kind of raw frame to the other needs no other buffers.
  if ((value != 0) != camera.cfg.raw) {
    // Reached only when raw is turned on or off, as from 0 to -1. A failure returns before the
    // negative setting below is touched.
    const HRESULT result = camera.stream.WhileStopped([&] { return Call<&Implcfg::PutRaw>(camera, value); });
    if (FAILED(result)) return Logged(result, "raw", "unexpected");
  }
  // Runs for every accepted change, so turning raw off also clears the negative setting.
  camera.cfg.PutRawNegative(value < 0);
  LOG_DEBUG(kPutOption, "raw = %d", value);
  return S_OK;
}

// Whether the camera is started is asked inside the callback, at the moment of the change, and not
// when the restart is requested.
HRESULT ChangePixelFormat(CameraCore& camera, const char* word, PixelFormat format) {
  return Restarted(camera, word, [&] { return camera.pipeline.PutPixelFormat(format, camera.stream.IsStarted()); });
}

// Besides gating the bit depth row, this decides whether deep RGB modes are allowed.
bool HasDeepFormats(CameraCore& camera) { return camera.model.maxBitDepth > 8; }

HRESULT GetBitDepth(CameraCore& camera, int32_t& value) { return camera.self.get_BitDepth(&value); }

// Turns a shallow or deep request into a concrete pixel format: the first in the list that
// qualifies. Any value but 0 means deep. A model with Raw12 and Raw10 gets Raw12 if the device can
// deliver it, and Raw10 otherwise.
HRESULT PutBitDepth(CameraCore& camera, int32_t deep) {
  using enum PixelFormat;
  // The search stops at the first match, so the order is the preference: deeper formats first, and
  // each unpacked form before its packed one. The arrays are static, so the span below refers to
  // storage that outlasts the call.
  static constexpr PixelFormat kDeepestFirst[] = {Raw16,  Raw14, Raw14Pack, Raw12,    Raw12Pack,
                                                  Gmcy12, Raw11, Raw10,     Raw10Pack};
  static constexpr PixelFormat kShallow[] = {Raw8, Gmcy8};

  const std::span<const PixelFormat> candidates = deep ? std::span<const PixelFormat>(kDeepestFirst) : kShallow;
  const auto format = std::ranges::find_if(candidates, [&](PixelFormat candidate) {
    // The model's flags are tested first. Only deep formats must also be available at the current
    // video resolution; for the 8-bit ones the flag is enough.
    return (camera.model.flags & TraitsOf(candidate).modelFlag) != 0 &&
           (!deep || camera.device.IsFormatAvailable(candidate, camera.stream.VideoResolution()));
  });
  // No candidate qualified. The number logged is kPixelFormatCount, one past the highest format
  // code, not the caller's value.
  if (format == candidates.end()) return Logged(E_INVALIDARG, "bitdepth", "invalidarg", kPixelFormatCount);
  // Compares formats, not depths. With Raw10 in force and Raw12 on offer, a deep request still
  // moves to Raw12; only a repeat of that answers S_FALSE.
  if (*format == camera.pipeline.GetPixelFormat()) return Logged(S_FALSE, "bitdepth", "sfalse", deep);
  LogAccepted("bitdepth", deep);
  return ChangePixelFormat(camera, "bitdepth", *format);
}

// The checks run from the lasting to the momentary: support by the camera, the switch mode, the
// calling thread, then availability. All of them precede the accepted line and the restart, so a
// refused format leaves the stream running as it was.
HRESULT PutPixelFormat(CameraCore& camera, int32_t code) {
  const auto format = static_cast<PixelFormat>(code);
  if (!camera.pipeline.IsFormatSupported(format)) return Logged(E_NOTIMPL, "pixel format", "not support", code);
  if (camera.pipeline.GetFormatSwitchMode() == 1) return Logged(S_FALSE, "pixel format", "sfalse");
  RETURN_IF_FAILED(camera.stream.CheckWrongThread());
  // Availability is tested only while started; on a stopped camera, a supported format is accepted
  // without it.
  if (camera.stream.IsStarted() && !camera.CheckFormatAvailable(format, kPutOption)) return E_NOTIMPL;
  LogAccepted("pixel format", code);
  return ChangePixelFormat(camera, "pixel format", format);
}

// A deep mode needs a sensor of more than 8 bits, and a mode with one component is refused on a
// color camera. Both answer E_NOTIMPL before the stream is stopped.
HRESULT PutRgbMode(CameraCore& camera, int32_t value) {
  const auto mode = static_cast<RgbMode>(value);
  if ((IsDeep(mode) && !HasDeepFormats(camera)) || (Components(mode) == 1 && IsColor(camera))) {
    return Logged(E_NOTIMPL, "rgb", "notimpl");
  }
  const HRESULT result = camera.stream.WhileStopped([&] { return Call<&PlBase::SetRGB>(camera, value); });
  if (FAILED(result)) return Logged(result, "rgb", "unexpected");
  // Written after the change, so the line means that the mode was really set. The row carries
  // kOwnLog for this reason.
  LOG_DEBUG(kPutOption, "rgb = %d(%s)", value, RgbModeName(mode));
  return S_OK;
}

// The low four bits hold the factor and the next four the method; anything above the low byte is
// ignored. Factors 1 to 8 are valid, while 0 and 9 answer E_INVALIDARG.
HRESULT PutBinning(CameraCore& camera, int32_t value) {
  constexpr int32_t kLargestFactor = 8;
  const int32_t factor = value & 0x0F;
  // With a factor of 1 there is nothing to combine, so the method is replaced by the plain sum.
  // All requests for factor 1 thus give the same code and compare as equal below.
  const int32_t method = factor == 1 ? ORVEX_BINNING_SUM : value & 0xF0;
  const bool known =
      method == ORVEX_BINNING_SUM || method == ORVEX_BINNING_AVERAGE || method == ORVEX_BINNING_SUM_UNCLAMPED;
  if (factor == 0 || factor > kLargestFactor || !known) return Logged(E_INVALIDARG, "binning", "invalidarg", value);
  // Only raw frames have room for a sum beyond the bit depth.
  if (method == ORVEX_BINNING_SUM_UNCLAMPED && !camera.cfg.raw) return Logged(E_NOTIMPL, "binning", "notimpl");

  // The cleaned code is what gets compared and stored. The row has no kIfChanged, because the
  // caller's raw value may differ from the code for the same binning.
  const auto code = static_cast<uint8_t>(factor | method);
  if (code == camera.device.GetBinning()) {
    LOG_DEBUG(kPutOption, "binning, sfalse, 0x%08x", unsigned{code});
    return S_FALSE;
  }
  LOG_DEBUG(kPutOption, "binning = 0x%08x", unsigned{code});
  // The new binning and the reset of the calibrations belong to one restart. The callback itself
  // cannot report a failure, so only the restart can.
  return Restarted(camera, "binning", [&] {
    camera.device.PutBinning(code);
    camera.pipeline.ResetCalibrations();
    return S_OK;
  });
}

// The row limits the angle to 0 through 270, so this test leaves just 0, 90, 180 and 270; 45 is
// refused here.
HRESULT PutRotation(CameraCore& camera, int32_t degrees) {
  if (degrees % 90 != 0) return Logged(E_INVALIDARG, "rotate", "invalidarg", degrees);
  LogAccepted("rotate", degrees);
  const auto rotate = [&] { return camera.pipeline.SetRotate(degrees); };

  // No frame of the old shape may be left for an application that has just resized its buffer.
  if ((degrees % 180 != 0) != camera.pipeline.IsRotated90()) return Restarted(camera, "rotate", rotate);
  // Reached when width and height keep their places, as from 0 to 180 or from 90 to 270. The
  // running stream is then kept.
  RETURN_IF_FAILED(rotate());
  return Logged(S_OK, "rotate", "ok");
}

// ---- Triggers ----

HRESULT GetTrigger(CameraCore& camera, int32_t& value) {
  // The device holds the mixed mode as external plus a separate flag, and this joins them again.
  // It is the reverse of the split in PutTrigger, which lets the unchanged test compare like with
  // like.
  value = static_cast<int32_t>(camera.device.GetTriggerMode());
  if (value == ORVEX_TRIGGERMODE_EXTERNAL && camera.device.GetTriggerMix()) value = ORVEX_TRIGGERMODE_MIXED;
  return S_OK;
}

// A mixed request arrives with the external mode, so it has to pass both the mix test and the
// external one. A missing self trigger answers E_INVALIDARG, the other missing features E_NOTIMPL.
HRESULT CheckTriggerMode(CameraCore& camera, TriggerMode mode, bool mixed) {
  const Model& model = camera.model;
  if (mode == TriggerMode::Self && !model.Has(ModelFlag::SelfTrigger)) return E_INVALIDARG;
  if (mixed && (model.ioLineCount == 0 || !camera.device.Supports(Capability::TriggerMix))) {
    return Logged(E_NOTIMPL, "trigger", "mix not support");
  }
  if (mode == TriggerMode::External && !model.Has(ModelFlag::TriggerExternal)) {
    return Logged(E_NOTIMPL, "trigger", "external not support");
  }
  // A model without any trigger flag is let through with just a log line, so the software refusal
  // concerns only models that have some trigger but not that one.
  if (!model.Has(ModelFlag::AnyTrigger)) {
    LOG_DEBUG(kPutOption, "simulated trigger");
  } else if (mode == TriggerMode::Software && !model.Has(ModelFlag::TriggerSoftware)) {
    return Logged(E_NOTIMPL, "trigger", "software not support");
  }
  return S_OK;
}

// Splits the mixed value into external mode plus a flag and checks it before the restart, so a
// refused mode does not interrupt a running stream.
HRESULT PutTrigger(CameraCore& camera, int32_t value) {
  const bool mixed = value == ORVEX_TRIGGERMODE_MIXED;
  const TriggerMode mode = mixed ? TriggerMode::External : static_cast<TriggerMode>(value);
  RETURN_IF_FAILED(CheckTriggerMode(camera, mode, mixed));
  LogAccepted("trigger", value);
  return Restarted(camera, "trigger", [&] {
    // Has to be read before the new mode is stored, because bSetTrigger below needs the mode being
    // left.
    const TriggerMode previous = camera.device.GetTriggerMode();
    camera.intake.rate().Reset();
    camera.device.PutTriggerMode(mode);
    camera.device.PutTriggerMix(mixed);
    if (camera.cfg.IsExpoOnTrigger() && camera.model.Has(ModelFlag::AnyTrigger)) camera.pipeline.ReapplyExpoTime();
    camera.stream.SetDdrRealtime();
    // Only a started camera has the switch sent to the device here. On a stopped one the stored
    // mode and flag are all that changes.
    return camera.stream.IsStarted() ? camera.device.bSetTrigger(previous) : S_OK;
  });
}

// Refused with E_UNEXPECTED while the device is in video mode, so a trigger mode has to be chosen
// first.
HRESULT Reload(CameraCore& camera, int32_t value) {
  if (camera.device.IsVideoMode()) return Logged(E_UNEXPECTED, "reload", "unexpected");
  LOG_DEBUG(kPutOption, "reload");
  return Call<&Cam::bReload>(camera, value);
}

// Makes a read of the reload option succeed wherever its gate does, leaving the caller's value
// unchanged.
HRESULT GetNothing(CameraCore& /*camera*/, int32_t& /*value*/) { return S_OK; }

// A read never succeeds, but the code tells two cases apart: E_NOTIMPL where the reset exists and
// can only be put, E_INVALIDARG where it does not. The row's read gate is Always so that both
// cases get here.
HRESULT RefuseTimestampReset(CameraCore& camera, int32_t& /*value*/) {
  return camera.device.Supports(Capability::ResetSeqTimestamp) ? E_NOTIMPL : E_INVALIDARG;
}

// The number is one more than the count of stored exposure times: an empty list reads as 1, which
// is also the least that can be put, and 254 entries read as 255.
HRESULT GetSequencerNumber(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.pipeline.GetLists().sequencerExpoTimes.size() + 1);
}

// Here the size is the number itself, with nothing added, so an empty list reads as 0, which is
// also the least that can be put.
HRESULT GetTimedTriggerNumber(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.pipeline.GetLists().timedTriggers.size());
}

// Shared by the rate and both of its limits, so the three are present on the same models.
constexpr Option::Gate kHasPreciseRate = Flag<ModelFlag::PreciseFrameRate>;

constexpr OptionTexts kThreadPriorityTexts{.outOfRange = "thread priority, invalidarg"};
constexpr OptionTexts kCallbackThreadTexts{.sfalse = "callback thread, sfase, %d"};
// Replaces the whole line after the function name, so the option's word does not appear in it.
constexpr OptionTexts kPreciseTexts{.outOfRange = "out of range, %d, [%d, %d]", .outOfRangeIsError = true};
constexpr OptionTexts kTriggerTexts{.sfalse = "trigger, sfalse"};
// The format is unsigned and the row has no range, so a negative value would be logged as a large
// positive one. The pre delay text below behaves the same way.
constexpr OptionTexts kSeqTimestampModeTexts{.accepted = "mode seq timestamp = %u"};
constexpr OptionTexts kPreDelayTexts{.accepted = "exposure pre delay = %u"};

// clang-format off
constexpr Option kOptions[] = {
    {ORVEX_OPTION_NO_FRAME_TIMEOUT, "noframe timeout", Always, {},
     Read<&CameraSettings::noFrameTimeout>, PutNoFrameTimeout, kIfChanged | kOwnLog},
    {ORVEX_OPTION_NO_PACKET_TIMEOUT, "nopacket timeout", Always, Between<kShortestTimeoutMs, kLargest>,
     Read<&Cam::GetNoPacketTimeout>, Call<&Cam::PutNoPacketTimeout>, kIfChanged | kLogValueOnly},
    {ORVEX_OPTION_THREAD_PRIORITY, "thread priority", Always, Between<0, 3>,
     Read<&ControlState::threadPriority>, PutThreadPriority, kIfChanged, {}, E_INVALIDARG, &kThreadPriorityTexts},
    {ORVEX_OPTION_MULTITHREAD, "multithread", Always, {},
     Read<&ControlState::multiThread>, Call<&PlBase::PutMultiThread>, kIfChanged | kWhileStopped},
    {ORVEX_OPTION_CALLBACK_THREAD, "callback thread", Always, {},
     Read<&CameraSettings::callbackThread>, Store<&CameraSettings::callbackThread>, kSwitch | kIfChanged | kWhileStopped,
     {}, E_INVALIDARG, &kCallbackThreadTexts},
    {ORVEX_OPTION_FRONTEND_DEQUE_LENGTH, "frontend deque length", Always, Between<2, kLongestDeque>,
     Read<&CameraSettings::frontLength>, Store<&CameraSettings::frontLength>, kIfChanged | kWhileStopped},
    {ORVEX_OPTION_BACKEND_DEQUE_LENGTH, "backend deque length", Always, Between<2, kLongestDeque>,
     Read<&CameraSettings::backLength>, Store<&CameraSettings::backLength>, kIfChanged | kWhileStopped},
    {ORVEX_OPTION_DDR_DEPTH, "ddr depth", Flag<ModelFlag::CcdInterlaced | ModelFlag::HardwareRoi | ModelFlag::Mono>,
     Between<-1, 1>, Read<&ControlState::ddrDepth>, PutDdrDepth, kIfChanged, Always},
    {ORVEX_OPTION_FLUSH, "flush", Always, {}, {}, Flush, kOwnLog},
    ReadOnly(ORVEX_OPTION_FRONTEND_FREE, Always, GetFreeFrontBuffers),
    ReadOnly(ORVEX_OPTION_BACKEND_QUEUED, Always, GetWaitingFrames),
    ReadOnly(ORVEX_OPTION_FRONTEND_OVERFLOW, Always, GetFrontOverflows, E_INVALIDARG),
    ReadOnly(ORVEX_OPTION_BACKEND_OVERFLOW, Always, GetBackOverflows, E_INVALIDARG),
    ReadOnly(ORVEX_OPTION_PACKET_COUNT, CountsPackets, GetPackets),

    {ORVEX_OPTION_FRAMERATE, "framerate", Always, {}, GetFrameRateLimit, PutFrameRateLimit, kOwnLog},
    {ORVEX_OPTION_PRECISE_FRAMERATE, "precise framerate", kHasPreciseRate, PreciseRange,
     Read<&ControlState::precise>, PutPreciseRate, kOwnLog, {}, E_INVALIDARG, &kPreciseTexts},
    {ORVEX_OPTION_BANDWIDTH, "bandwidth", HasBandwidth, Between<1, 100>,
     Read<&ControlState::bandwidth>, PutBandwidth, kIfChanged},
    ReadOnly(ORVEX_OPTION_MAX_PRECISE_FRAMERATE, kHasPreciseRate, GetPreciseLimit<&Option::Bounds::max>),
    ReadOnly(ORVEX_OPTION_MIN_PRECISE_FRAMERATE, kHasPreciseRate, GetPreciseLimit<&Option::Bounds::min>),
    ReadOnly(ORVEX_OPTION_LIMITED_FRAMES, Always, GetLimitedFrames, E_INVALIDARG),

    {ORVEX_OPTION_RAW, "raw", Always, {}, GetRaw, PutRaw, kOwnLog},
    {ORVEX_OPTION_BITDEPTH, "bitdepth", HasDeepFormats, {}, GetBitDepth, PutBitDepth, kOwnLog},
    {ORVEX_OPTION_PIXEL_FORMAT, "pixel format", Always, Between<0, kPixelFormatCount - 1>,
     Read<&PlBase::GetPixelFormat>, PutPixelFormat, kIfChanged | kLogValueOnly | kOwnLog},
    {ORVEX_OPTION_RGB, "rgb", Always, Between<ORVEX_RGB_24, ORVEX_RGB_64>,
     Read<&ControlState::rgbMode>, PutRgbMode, kIfChanged | kLogInvalid | kOwnLog},
    {ORVEX_OPTION_BINNING, "binning", Always, {}, Read<&Cam::GetBinning>, PutBinning, kOwnLog},
    {ORVEX_OPTION_ROTATE, "rotate", Always, Between<0, 270>, Read<&EngineSettings::Rotation>, PutRotation,
     kLogInvalid | kOwnLog},
    {ORVEX_OPTION_UPSIDE_DOWN, "upside down", Always, {},
     Read<&ControlState::upsideDown>, Call<&PlBase::PutUpsideDown>, kSwitch | kIfChanged | kWhileStopped},
    {ORVEX_OPTION_BYTE_ORDER, "byteorder", Always, {},
     Read<&ControlState::colorBgr>, Call<&PlBase::SetByteOrder>, kSwitch | kIfChanged | kRestarts},
    {ORVEX_OPTION_ZERO_PADDING, "zero padding", Always, {},
     Read<&ControlState::zeroPadding>, Call<&PlBase::PutZeroPadding>, kSwitch | kIfChanged},

    {ORVEX_OPTION_TRIGGER, "trigger", Always, Between<ORVEX_TRIGGERMODE_VIDEO, ORVEX_TRIGGERMODE_SELF>,
     GetTrigger, PutTrigger, kIfChanged | kLogInvalid | kOwnLog, {}, E_INVALIDARG, &kTriggerTexts},
    {ORVEX_OPTION_RELOAD, "reload", Can<Capability::Reload>, {}, GetNothing, Reload, kOwnLog},
    {ORVEX_OPTION_TRIGGER_CANCEL_MODE, "trigger cancel mode", Can<Capability::TriggerCancelMode>, {},
     Read<&ControlState::triggerCancelMode>, Call<&PlBase::SetTriggerCancelMode>, kLowByte | kIfChanged},
    {ORVEX_OPTION_SEQUENCER, "sequencer onoff", Can<Capability::Sequencer>, {},
     Ask<&Cam::bGetSequencer>, Call<&Cam::bSetSequencer>},
    {ORVEX_OPTION_SEQUENCER_NUMBER, "sequencer number", Can<Capability::Sequencer>, Between<1, 255>,
     GetSequencerNumber, Call<&PlBase::SetSequencerNumber>, kRangeFirst},
    {ORVEX_OPTION_EXPOSURE_PRE_DELAY, "exposure pre delay", Can<Capability::Delay>, {},
     Read<&Cam::GetExpoPreDelay>, Call<&Cam::SetExpoPreDelay>, {}, {}, E_INVALIDARG, &kPreDelayTexts},
    {ORVEX_OPTION_EXPOSURE_POST_DELAY, "exposure post delay", Can<Capability::Delay>, {},
     Read<&Cam::GetExpoPostDelay>, Call<&Cam::SetExpoPostDelay>},
    {ORVEX_OPTION_LINE_PRE_DELAY, "line pre delay", Can<Capability::Delay>, {},
     Read<&Cam::GetLinePreDelay>, Call<&Cam::SetLinePreDelay>},
    {ORVEX_OPTION_LINE_POST_DELAY, "line post delay", Can<Capability::Delay>, {},
     Read<&Cam::GetLinePostDelay>, Call<&Cam::SetLinePostDelay>},
    {ORVEX_OPTION_RESET_SEQ_TIMESTAMP, "reset seq timestamp", Can<Capability::ResetSeqTimestamp>, {},
     RefuseTimestampReset, Call<&Cam::bResetSeqTimestamp>, kLogComma, Always},
    {ORVEX_OPTION_SEQ_TIMESTAMP_MODE, "mode seq timestamp", kHasTimestamps, {},
     Read<&ControlState::seqTimestampMode>, Call<&PlBase::SetModeSeqTimestamp>, kIfChanged, {}, E_INVALIDARG,
     &kSeqTimestampModeTexts},
    {ORVEX_OPTION_TIMED_TRIGGER_NUMBER, "timed trigger num", Can<Capability::TimedTrigger>, Between<0, kLargest>,
     GetTimedTriggerNumber, Call<&PlBase::SetTimedTriggerNum>, kLogInvalid, kHasTimestamps},
};
// clang-format on

}  // namespace
}  // namespace option

// Hands out a view of the constant table without copying it; the table lives as long as the
// program.
std::span<const Option> StreamOptions() { return option::kOptions; }

}  // namespace orvex

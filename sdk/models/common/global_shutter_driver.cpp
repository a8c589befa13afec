#include "sdk/models/common/global_shutter_driver.h"

#include "sdk/base/model.h"
#include "sdk/usb/first_failure.h"

namespace orvex {
namespace {

// Of the sensors of `kMdl25SensorMap`.
constexpr PortReg kTriggerEnable{0x1006, 0x00};
constexpr PortReg kExposureMode{0x1004, 0x30};
constexpr uint8_t kExposedByLines = 0x31;
constexpr uint8_t kExposedByPulse = 0x33;
constexpr PortReg kConversionGain{0x1007, 0x10};

constexpr int kCounterBits = 24;
constexpr int kWindowBits = 13;
constexpr int kGainBits = 9;

constexpr uint16_t kStepGainHigh = 0xEC42;
constexpr double kEarlyTrailerTicksPerUs = 103.846;
constexpr RegPair kStop[] = {kSensorStandby.Set(1), WaitMs(10)};

ModelTraits TraitsOf(const GlobalShutterModel& model, uint32_t lineLength) {
  return {.chipId = {.reg = model.board.chipId, .value = model.chipId},
          .versionRegister = model.board.version,
          .hasFwLevel = model.hasFwLevel,
          .lineLength = lineLength,
          .caps = model.caps,
          .roi = model.roi,
          .stop = kStop};
}

/// These boards take the rest of a frame's last packet in the high byte.
RegList FramePackingWithHighRest(uint32_t frameBytes) {
  const RegList packing = FramePacking(frameBytes);
  const HwTriple& rest = packing.Steps().front();
  return RegList{{rest.address, rest.value << 8}}.Append(packing.Steps().subspan(1));
}

}  // namespace

GlobalShutterDriver::GlobalShutterDriver(const DriverArgs& args, const GlobalShutterModel& model,
                                         const InitialTiming& initial)
    : TriggeredDriver(args, TraitsOf(model, initial.lineLength),
                      model.send == Send::Triples ? HaltBy::Pause : HaltBy::FrameEngine),
      model_(model),
      sensor_(model.sensor),
      board_(model.board),
      window_(initial.window),
      vmaxMin_(initial.vmaxMin),
      readoutLines_(initial.readoutLines),
      shutter_{.vmax = 0, .startLine = initial.startLine} {}

Capabilities GlobalShutterDriver::bQueryCaps() const {
  Capabilities caps = SensorDriver::bQueryCaps();
  for (const LaterCaps& later : model_.laterCaps) {
    if (FpgaVersion() >= later.firstVersion) caps = caps | later.caps;
  }
  return caps;
}

TrailerLayout GlobalShutterDriver::Trailer() const {
  return FpgaVersion() >= model_.roundClockFrom ? TrailerLayout{}
                                                : TrailerLayout{.ticksPerUs = kEarlyTrailerTicksPerUs};
}

RegList GlobalShutterDriver::Held(const RegList& writes) const {
  return RegList{sensor_.hold.Set(1)}.Append(writes).Add(sensor_.hold.Set(0));
}

RegList GlobalShutterDriver::SensorWindow(int32_t x, int32_t y, Size size) const {
  RegList list;
  for (PortReg field = sensor_.window; const int32_t value : {x, y, size.width, size.height}) {
    list.Add(field, value, kWindowBits);
    field.offset += 2;
  }
  return list;
}

RegList GlobalShutterDriver::ShutterWrites() const {
  return RegList()
      .Add(sensor_.startLine, shutter_.startLine, kCounterBits)
      .Add(sensor_.vmax, shutter_.vmax, kCounterBits);
}

uint32_t GlobalShutterDriver::FrameLines(uint32_t rate) const {
  return std::max(FrameReciprocal(model_.clock, lineLength_, rate), vmaxMin_);
}

uint32_t GlobalShutterDriver::LinesToTicks(uint32_t lines, double clock) const {
  return static_cast<uint32_t>(static_cast<uint64_t>(lineLength_ * ClkPerUs() * lines / clock));
}

uint32_t GlobalShutterDriver::WaitTime(uint32_t readout, uint32_t guard, uint32_t time) const {
  const uint64_t exposure = Ticks(time);
  return readout > exposure + guard ? static_cast<uint32_t>(readout - exposure) : guard;
}

HRESULT GlobalShutterDriver::bSetExpoGain(uint16_t gain) {
  return WriteAtOnce(Held(RegList().Add(sensor_.gain, DecibelTenths(gain), kGainBits)));
}

HRESULT GlobalShutterDriver::bSetCG(uint8_t mode) {
  return GetModel().Has(ModelFlag::ConversionGain) ? Write(kConversionGain.Set(mode != 0)) : E_NOTIMPL;
}

HRESULT GlobalShutterDriver::bSetRoi(const Rect& roi) {
  FirstFailure result;
  result += WriteRoi(WindowOf(roi));
  result += bSetBandwidth(Settings().bandwidth, true);
  return result;
}

HRESULT GlobalShutterDriver::WriteFrameTiming() {
  const bool deep = Is16BitPipeline();
  const uint32_t bytes = FrameBytes(window_, deep);
  FirstFailure result;
  if (HasFrameMemory()) result += WriteFrameMemory(model_.send, LayOutMemory(bytes));
  result += WriteRegTable(FpgaVersion() >= model_.framePackingFrom
                              ? FramePackingWithHighRest(bytes)
                              : LinePacking(window_, deep, board_.packedLine, board_.packedFrame));
  return result;
}

HRESULT GlobalShutterDriver::bSetRealtime(bool newestOnly) {
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): without frame memory the board has no register for it to set
  return HasFrameMemory() ? SensorDriver::bSetRealtime(newestOnly) : CUsb::bSetRealtime(newestOnly);
}

HRESULT GlobalShutterDriver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  const TimingLimits limits = Limits();
  vmaxMin_ = limits.frameLines;
  FirstFailure result;
  result += WriteFrameTiming();
  lineLength_ = LineLengthAt(limits.lineLength, percent);
  result += Write(model_.send, Held(RegList().Add(sensor_.lineLength, lineLength_, 16)).Append(AfterLineLength()));
  if (reapplyRate) result += Host().SetPrecise(Settings().precise);
  return result;
}

uint32_t GlobalShutterDriver::bGetMaxFrameRate() {
  const auto lock = Lock();
  return IsLoopTriggered() ? MaxLoopRate(readoutLines_, lineLength_, model_.clock)
                           : FrameReciprocal(model_.clock, lineLength_, vmaxMin_);
}

HRESULT GlobalShutterDriver::WriteDepthAndTable(const RegList& table) {
  if (TakesTriples()) return bWriteHwBulk(RegList{{reg::kDeepOutput, Is16BitPipeline()}}.Append(table));
  RETURN_IF_FAILED(WriteDeepOutput());
  return Write(model_.send, table);
}

HRESULT GlobalShutterDriver::bSetPixelFormat(bool /*deep*/) { return SwitchDepth(Is16BitPipeline()); }

HRESULT GlobalShutterDriver::SwitchDepth(uint16_t code) {
  const auto lock = Lock();
  FirstFailure result;
  result += WriteRegTable({{reg::kFifoHold, 1}, WaitMs(1)});
  result += VenFlush();
  Sleep(1);
  result += Write(reg::kDeepOutput, code);
  result += bSetBandwidth(Settings().bandwidth, true);
  return result += Write(reg::kFifoHold, 0);
}

// In video the strobe delays are measured against the shutter, and so must follow it.
RegList GlobalShutterDriver::StrobeDelay0() const {
  return RegList().Add(reg::kStrobeDelay0,
                       IsVideoMode() ? StrobeLeadTicks(strobeDelay0_, shutter_, lineLength_, model_.clock, ClkPerUs())
                                     : Ticks(strobeDelay0_));
}

RegList GlobalShutterDriver::StrobeDelay1() const {
  return RegList().Add(reg::kStrobeDelay1,
                       IsVideoMode() ? StrobeLagTicks(strobeDelay1_, shutter_, lineLength_, model_.clock, ClkPerUs())
                                     : Ticks(strobeDelay1_));
}

RegList GlobalShutterDriver::StrobeWrites() const {
  return RegList().Add(reg::kExpoStartLine, shutter_.startLine).Append(StrobeDelay0()).Append(StrobeDelay1());
}

HRESULT GlobalShutterDriver::WriteStrobeDelay0(uint32_t microseconds) {
  strobeDelay0_ = microseconds;
  return model_.sendStrobe ? Write(*model_.sendStrobe, StrobeDelay0()) : CIoUsb::WriteStrobeDelay0(microseconds);
}

HRESULT GlobalShutterDriver::WriteStrobeDelay1(uint32_t microseconds) {
  strobeDelay1_ = microseconds;
  return model_.sendStrobe ? Write(*model_.sendStrobe, StrobeDelay1()) : CIoUsb::WriteStrobeDelay1(microseconds);
}

HRESULT GlobalShutterDriver::RewriteStrobeDelays() {
  FirstFailure result;
  result += WriteStrobeDelay0(strobeDelay0_);
  result += WriteStrobeDelay1(strobeDelay1_);
  return result;
}

RegList GlobalShutterDriver::TriggerSwitch(bool on, bool withExposureMode) const {
  RegList mode{kTriggerEnable.Set(on)};
  if (withExposureMode) mode.Add(kExposureMode.Set(on ? kExposedByPulse : kExposedByLines));
  return RegList{kSensorStandby.Set(1), sensor_.masterStop.Set(1)}.Append(Held(mode)).Add(kSensorStandby.Set(0));
}

HRESULT GlobalShutterDriver::WriteTriggerMode(bool on) {
  RETURN_IF_FAILED(Write(model_.send, TriggerSwitch(on)));
  return WriteRegTable({WaitMs(10), sensor_.masterStop.Set(0), {reg::kTriggerArm, on}});
}

HRESULT GlobalShutterDriver::bSetTrigger(TriggerMode /*previous*/) { return SwitchTrigger(true); }

HRESULT GlobalShutterDriver::SwitchTrigger(bool arm) {
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  Sleep(10);
  if (IsVideoMode()) {
    result += bFlush();
    result += Resume();
    result += ClearTriggerExtras();
    result += Host().CallExpoBoth();
    return result += WriteTriggerMode(false);
  }

  if (arm) result += WriteTriggerMode(true);
  result += SelectTriggerInput();
  result += Host().CallExpoBoth();
  result += bFlush();
  Sleep(10);
  return result += Resume();
}

HRESULT GlobalShutterDriver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count == kTriggerContinuous && Supports(Capability::LoopTrigger)) return FireTrigger(model_.sendPulse, count);
  return TriggerOrRunFreely(count, model_.sendPulse, model_.cancel);
}

// The first frames after a switch to trigger mode are not sound, so the driver takes them itself and flushes them.
HRESULT GlobalShutterDriver::Prime(uint32_t time, const RegList& pulse) {
  RETURN_IF_FAILED(bSetExpoTime(time));
  return Write(model_.sendPulse, pulse);
}

HRESULT GlobalShutterDriver::BypassIspForStill(bool still) {
  const auto lock = Lock();
  FirstFailure result;
  // A still is the whole frame. The camera object writes its region again afterwards.
  if (still && window_ != GetResolution()) result += WriteRoi(Rect::FromSize(GetResolution()));
  result += bIspEn(!still && IsIspConfiguredOn());
  return result += bFlush();
}

HRESULT GlobalShutterDriver::Remode(uint8_t resolution, const std::function<HRESULT()>& writeMode,
                                    const std::function<HRESULT()>& expose) {
  Host().SetResolutionIndex(resolution);
  FirstFailure result;
  result += WriteRegTable({kSensorStandby.Set(1), WaitMs(10)});
  result += writeMode();
  result += bSetBandwidth(Settings().bandwidth, false);
  result += expose();
  return result += WriteRegTable({kSensorStandby.Set(0), WaitMs(10), sensor_.masterStop.Set(0)});
}

HRESULT GlobalShutterDriver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  return Write(model_.send, RegList{{reg::kSequencerSlot, index}}.Add(board_.stepExposure, Ticks(TimedPart(time))));
}

HRESULT GlobalShutterDriver::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  RegList list{{reg::kSequencerSlot, index}};
  if (model_.clearsStepGainHigh) list.Add(kStepGainHigh, 0);
  return Write(model_.send, list.Add(board_.stepGain, DecibelTenths(gain) + 1));
}

HRESULT GlobalShutterDriver::bGetTemperature(int16_t& temperature) {
  const auto highByte = static_cast<uint16_t>(model_.temperature + 1);
  return ReadSensorRegs({sensor_.temperatureLatch, sensor_.temperatureRelease, model_.temperature, highByte},
                        temperature);
}

HRESULT GlobalShutterDriver::bSetSharpen(int strength, int /*radius*/, int /*threshold*/) {
  if (!model_.filters) return E_NOTIMPL;
  const Filters& filters = *model_.filters;
  const int level = strength / filters.sharpenDivisor;
  return Write(filters.sendSharpen, {{filters.sharpen[0], level}, {filters.sharpen[1], level}});
}

HRESULT GlobalShutterDriver::bSetDenoise(uint8_t level) {
  return model_.filters ? bWriteRegBulk(DenoiseRegisters(model_.filters->denoise, level)) : E_NOTIMPL;
}

}  // namespace orvex

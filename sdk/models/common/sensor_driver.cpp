/*
 * Carries out what the camera families share: opening the board, starting and stopping the stream,
 * reading frames with their trailers, and running triggers, cooler and thermometer. An open
 * settles the board's identity and FPGA version before the family's own steps run, since those may
 * choose by the version. Some state links the methods: `WriteFrameMemory` records the depth that
 * `bSetRealtime` later restores, and `bSensorEnable` records the gate state by which
 * `ReadSensorReg` decides whether to wake the controller first.
 */
#include "sdk/models/common/sensor_driver.h"

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/platform/clock.h"
#include "sdk/usb/registers.h"

namespace orvex {
namespace {

constexpr uint8_t kFrameEndpoint = 1;
constexpr uint32_t kChipIdTimeoutMs = 2000;
/// What a frame may take beyond the longest exposure.
constexpr uint32_t kFrameSlackMs = 3000;

constexpr RegPair kCoolerPause = WaitMs(kCoolerPauseMs);
constexpr uint16_t kTecVoltage = 0x4600;
constexpr uint16_t kLegacyTecVoltage = 0x7200;

constexpr double kThermometerZero = 246.312;
constexpr double kThermometerSlope = 0.304;

}  // namespace

SensorDriver::SensorDriver(const DriverArgs& args, const ModelTraits& traits)
    : CUsb(args.id, args.model, args.config, kFrameEndpoint),
      CIoUsb(*this, traits.clockPerUs, true),
      traits_(traits),
      lineLength_(traits.lineLength) {}

HRESULT SensorDriver::OpenUSB() {
  const auto lock = Lock();
  RETURN_IF_FAILED(bOpenUSB(true));
  if (traits_.chipId.reg != 0) RETURN_IF_FAILED(WaitForChipId());
  if (traits_.hasFwLevel) ReadFwLevel();
  // Without a version register `fpgaVersion_` stays 0, so every comparison by version then sees
  // the lowest one.
  if (traits_.versionRegister != 0) {
    uint16_t version = 0;
    RETURN_IF_FAILED(ReadRegister(traits_.versionRegister, version));
    fpgaVersion_ = version;
  }
  return OnOpened();
}

// The FPGA is still being configured when the USB controller first answers.
HRESULT SensorDriver::WaitForChipId() {
  const ChipId& expected = traits_.chipId;
  const uint64_t started = GetClock().NowMs();
  for (;;) {
    Sleep(expected.pollMs);
    uint16_t id = 0;
    const bool answered = SUCCEEDED(ReadRegister(expected.reg, id));
    // The flag lets any board pass, even one whose id could not be read, but only after one poll.
    // The id is judged before the time, so a right answer that comes late still counts.
    if ((answered && id == expected.value) || HasPrivateFlag(PrivateFlag::kNoSettings)) return S_OK;
    if (GetClock().NowMs() - started >= kChipIdTimeoutMs) {
      LOG_ERROR("OpenUSB", "chipid timeout, chipid = 0x%04hx, id = 0x%04hx", id, expected.value);
      return E_GEN_FAILURE;
    }
    LOG_DEBUG("OpenUSB", "chipid mismatch, chipid = 0x%04hx, id = 0x%04hx", id, expected.value);
  }
}

HRESULT SensorDriver::StartStream(uint8_t resolution) {
  const auto lock = Lock();
  Host().InitPipeLineStep1(resolution);
  return InitSensor();
}

void SensorDriver::StopStream() {
  const auto lock = Lock();
  StopSensor();
}

void SensorDriver::StopSensor() { WriteRegTable(RegList(traits_.stop)); }

void SensorDriver::EnableIsp() {
  IspEnWB();
  IspEnMatrix();
}

int SensorDriver::GrabRaw(FrontBuffer& frame, Size size, Event& stop) {
  const TrailerLayout layout = Trailer();
  if (frame.roiActive && frame.frameRectActive) size = frame.frameRect.Extent();
  const size_t samples =
      CalcFrameSize(frame.format, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
  const size_t length = samples + layout.length;
  // `data` may start some way into the buffer, so the bytes before it count against the capacity
  // too. The trailer needs room behind the samples, as both arrive in one transfer.
  if (static_cast<size_t>(frame.data - frame.buffer) + length > frame.capacity) {
    LOG_ERROR("GrabRaw", "buffer too small, %u < %u", frame.capacity, static_cast<unsigned>(length));
    return kGrabFailed;
  }
  frame.trailerLength = layout.length;

  // Any other result is passed on before the trailer is parsed, so sequence number and time stamp
  // are set only for a frame that arrived.
  if (const int result = UsbGrabFrame({frame.data, length}, FrameTimeout(), stop); result != kGrabFrame) return result;

  const std::span<const uint8_t> trailer(frame.data + samples, layout.length);
  const auto ticks = static_cast<double>(LoadLe<uint64_t>(&trailer[layout.clockAt]));
  frame.info.flag |= ORVEX_FRAMEINFO_SEQ | ORVEX_FRAMEINFO_TIMESTAMP;
  frame.info.seq = LoadLe<uint32_t>(&trailer[layout.sequenceAt]);
  // The division drops fractions of a microsecond: at 100 ticks per microsecond, 250 ticks give 2.
  frame.info.timestamp = static_cast<uint64_t>(ticks / layout.ticksPerUs);
  ReadTrailer(frame, trailer);
  return kGrabFrame;
}

std::optional<std::chrono::milliseconds> SensorDriver::FrameTimeout() const {
  if (!IsVideoMode()) return std::nullopt;
  // The longest exposure is in microseconds and the timeout in milliseconds: a maximum of
  // 2,000,000 gives 2000 + 3000 = 5000 ms. It is the limit of the resolution, not the exposure now
  // set, so a change of exposure does not alter the timeout.
  return std::chrono::milliseconds(GetModel().ExposureAt(Resolution()).max / 1000 + kFrameSlackMs);
}

HRESULT SensorDriver::bFpgaVersion(uint16_t& version) {
  version = fpgaVersion_;
  return S_OK;
}

uint32_t SensorDriver::bGetLineLength() {
  const auto lock = Lock();
  return lineLength_;
}

HRESULT SensorDriver::bSetRealtime(bool newestOnly) {
  if (traits_.realtime == RealtimeBy::Flag) return CUsb::bSetRealtime(newestOnly);
  const auto lock = Lock();
  // Leaving the mode puts back the depth of the last `WriteFrameMemory`, which is 0 until a layout
  // has been written.
  return Write(reg::kBufferFrames, newestOnly ? 0U : bufferFrames_);
}

HRESULT SensorDriver::bSetSequencer(bool on) {
  if (!Supports(Capability::Sequencer)) return E_NOTIMPL;
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(reg::kSequencerEnable, on));
  // The sequencer leaves the exposure and gain of its last step behind.
  if (!on) RETURN_IF_FAILED(Host().CallExpoBoth());
  return S_OK;
}

HRESULT SensorDriver::bSetFan(uint16_t speed) {
  const auto lock = Lock();
  const CoolerMap& cooler = traits_.cooler;
  Sleep(kCoolerPauseMs);
  // Any speed but 0 just switches the fan on. This does not bring back a cooler that was switched
  // off with the fan; `bSetTec` does that.
  if (speed != 0) return Write(cooler.fanOn, 0);
  // The cooler must not run without the fan.
  RETURN_IF_FAILED(bSensorEnable(false));
  return WriteRegTable({kCoolerPause, {cooler.fanOff, 0}, kCoolerPause, {cooler.tecOff, 0}});
}

HRESULT SensorDriver::bSetTec(bool on) {
  if (!GetModel().Has(ModelFlag::Tec)) return E_NOTIMPL;
  const auto lock = Lock();
  const CoolerMap& cooler = traits_.cooler;
  // The gate is closed before anything is switched, and opens again only after fan, cooler and
  // power have been written in that order. If one of these writes fails, or the cooler is being
  // switched off, it stays closed.
  RETURN_IF_FAILED(bSensorEnable(false));
  if (!on) return WriteRegTable({kCoolerPause, {cooler.tecOff, 0}});
  RETURN_IF_FAILED(WriteRegTable({kCoolerPause,
                                  {cooler.fanOn, 0},
                                  kCoolerPause,
                                  {cooler.tecOn, 0},
                                  kCoolerPause,
                                  {cooler.tecPower, cooler.power},
                                  kCoolerPause}));
  return bSensorEnable(true);
}

HRESULT SensorDriver::bSetTecTarget(int32_t target) {
  if (!GetModel().Has(ModelFlag::Tec)) return E_NOTIMPL;
  return WriteRegTable({kCoolerPause, {traits_.cooler.target, target}});
}

int SensorDriver::bGetTecVoltage() {
  const auto lock = Lock();
  uint16_t voltage = 0;
  // The result is wider than the register, so -1 for a failed read cannot be mistaken for a
  // reading, not even 0xFFFF.
  return SUCCEEDED(ReadSensorReg(bIsNewProtocol() ? kTecVoltage : kLegacyTecVoltage, voltage)) ? voltage : -1;
}

// Both conditions are needed: a camera of 8 bits keeps sending one byte a sample even when a deep
// format is set.
bool SensorDriver::Is16BitPipeline() const { return GetModel().maxBitDepth > 8 && IsDeep(Settings().pixelFormat); }

bool SensorDriver::IsFastLink() const {
  return GetModel().Has(ModelFlag::Usb30 | ModelFlag::Usb32 | ModelFlag::Usb32OverUsb30);
}

uint32_t SensorDriver::Precise() {
  const uint32_t chosen = Settings().precise;
  return chosen != 0 ? chosen : std::max(bGetMaxFrameRate(), 1U);
}

HRESULT SensorDriver::WriteDeepOutput() { return Write(reg::kDeepOutput, Is16BitPipeline()); }

HRESULT SensorDriver::WriteFrameMemory(Send how, const FrameMemory& memory) {
  // The full depth is remembered even while only the newest frame is kept, so that
  // `bSetRealtime(false)` has a value to return to.
  bufferFrames_ = memory.frames;
  return Write(how, memory.Registers(GetRealtime()));
}

HRESULT SensorDriver::ArmTriggerSource() {
  // Software mode overrides the source that was chosen, without changing the stored choice; the
  // other modes use that choice.
  return PutTriggerSource(GetTriggerMode() == TriggerMode::Software ? kSoftwareTriggerSource : GetTriggerSource());
}

HRESULT SensorDriver::PulseTrigger(Send how) {
  if (GetTriggerSource() != kSoftwareTriggerSource && !GetTriggerMix()) return S_OK;
  // The leading 0 ensures a change from 0 to 1 whatever the register held before, and the last 0
  // leaves it ready for the next pulse.
  return Write(how, {{reg::kTriggerPulse, 0}, {reg::kTriggerPulse, 1}, {reg::kTriggerPulse, 0}});
}

HRESULT SensorDriver::FireTrigger(Send how, uint16_t count) {
  // "Without end" is not a burst length to come back to, so it is not remembered.
  RETURN_IF_FAILED(count == kTriggerContinuous ? Write(reg::kBurstCount, count) : SetBurstCounter(count));
  // The pulse comes last because the burst it starts must find its count already written.
  return PulseTrigger(how);
}

HRESULT SensorDriver::ReadSensorRegs(const Thermometer& thermometer, int16_t& temperature) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteRegTable({thermometer.latch, thermometer.release}));
  uint16_t low = 0;
  uint16_t high = 0;
  RETURN_IF_FAILED(ReadRegister(thermometer.lowByte, low));
  RETURN_IF_FAILED(ReadRegister(thermometer.highByte, high));
  const int raw = (high & 0xFF) << 8 | (low & 0xFF);
  // A higher reading means a colder sensor. For example, high byte 0x02 and low byte 0xBC make
  // 700, and 246.312 - 700 * 0.304 = 33.512 degrees, which is stored as 335.
  temperature = static_cast<int16_t>(static_cast<int32_t>((kThermometerZero - raw * kThermometerSlope) * 10));
  return S_OK;
}

HRESULT SensorDriver::ReadSensorReg(uint16_t address, uint16_t& value) {
  // The wake-up consists of two writes to the very register that is read next, each followed by a
  // pause. It is skipped while the gate is open.
  if (!sensorEnabled_) RETURN_IF_FAILED(WriteRegTable({{address, 0}, WaitMs(1), {address, 0}, WaitMs(1)}));
  return ReadRegister(address, value);
}

bool SensorDriver::ReadTaggedRecord(uint32_t address, std::string_view tag, std::span<uint8_t> record, uint32_t gap) {
  Bytes found(tag.size());
  bRdEEPROM(address, found);
  if (!std::ranges::equal(found, AsBytes(tag))) return false;
  // The record is touched only once the tag matches. With a tag of 4 bytes at 0x100 and a gap of
  // 2, it is read from 0x106. A read of fewer bytes than asked for also gives false, and `record`
  // must then not be used.
  return bRdEEPROM(address + static_cast<uint32_t>(tag.size()) + gap, record) == static_cast<int>(record.size());
}

HRESULT SensorDriver::bSensorEnable(bool on) {
  // This holds the state last asked for, and is set before the write is tried.
  sensorEnabled_ = on;
  return WriteRegTable({kCoolerPause, {traits_.cooler.gate, on}, WaitMs(100)});
}

}  // namespace orvex

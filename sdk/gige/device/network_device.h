#pragma once

#include <atomic>
#include <memory>

#include "sdk/device/cam.h"
#include "sdk/gige/device/frame_timing.h"
#include "sdk/gige/network_camera.h"

namespace orvex::gige {

/// The device part of a network camera. Every operation is a get or a put of a parameter, and the camera's own
/// description of itself decides which of them exist.
class GImpl final : public Cam, public CIo, private FrameSink {
 public:
  GImpl(std::shared_ptr<GCam> camera, const Model& model, const Implcfg& config);
  ~GImpl() override { release(); }

  // Life cycle and streaming: network_device.cpp.
  HRESULT acquire(FrontBufferSource& frames) override;
  void release() override;
  HRESULT StartStream(uint8_t resolution) override;
  HRESULT bStartStream() override { return Put(Para::StartStream, {1}); }
  uint32_t bExtraBytes() override { return kBaskets; }
  HRESULT bEng(std::span<FrontBuffer* const> frames) override;
  HRESULT cycle(std::span<FrontBuffer* const> frames) override;
  bool interrupt_grab(bool enter) override;
  void StopStream() override;
  void PutThreadPriority(uint32_t priority) override { PutEngine(EngineSetting::ThreadPriority, priority); }
  HRESULT bPause(bool pause) override;
  HRESULT bFlush() override;
  HRESULT bSetRealtime(bool newestOnly) override;
  Capabilities bQueryCaps() const override;
  std::string SerialNumber() const override { return record_.serial; }

  // Settings that are passed on as they are.
  HRESULT bDeviceReset() override { return Put(Para::DeviceReset, {1}); }
  HRESULT bIspEn(bool on) override { return Put(Para::IspEnable, {on}); }
  HRESULT bSetExpoTime(uint32_t time) override { return Put(Para::ExpoTime, {time}); }
  HRESULT bSetExpoGain(uint16_t gain) override { return Put(Para::ExpoGain, {gain}); }
  HRESULT bSetExpoBoth(uint32_t time, uint16_t gain) override { return Put(Para::ExpoBoth, {time, gain}); }
  HRESULT bSetSpeed(uint16_t level) override { return Put(Para::Speed, {level}); }
  HRESULT bTrigger(uint16_t count) override { return Put(Para::Trigger, {count}); }
  HRESULT bSetBinSkip() override { return Put(Para::BinSkip, {Host().Settings().skip}); }
  HRESULT bSetHdrThreshold(uint16_t threshold) override { return Put(Para::HdrThreshold, {threshold}); }
  HRESULT bSetDefectHw(bool on) override { return Put(Para::Defect, {on ? 2U : 0U}); }
  HRESULT bSetDynamicDefect(int32_t t1, int32_t t2) override { return Put(Para::DynamicDefect, {Word(t1), Word(t2)}); }
  HRESULT bSetLane(uint8_t count) override { return Put(Para::Lane, {count}); }
  HRESULT bSetVoltageBias(uint16_t bias) override { return Put(Para::VoltageBias, {bias}); }
  HRESULT bSetAntiBlooming(uint8_t level) override { return Put(Para::AntiBlooming, {level}); }
  HRESULT bWriteReg(uint16_t address, uint16_t value) override { return Put(Para::WriteRegister, {address, value}); }
  HRESULT bSetAEMode(uint8_t mode) override { return Put(Para::AeMode, {mode}); }
  HRESULT bSetAETarget(uint16_t target) override { return Put(Para::AeTarget, {target}); }
  HRESULT bSetAEPolicy(uint8_t policy) override { return Put(Para::AePolicy, {policy}); }
  HRESULT bSetAETimeRange(uint32_t min, uint32_t max) override { return Put(Para::AeTimeRange, {min, max}); }
  HRESULT bSetAEGainRange(uint16_t min, uint16_t max) override { return Put(Para::AeGainRange, {min, max}); }
  HRESULT bSetAEThreshold(uint8_t threshold) override { return Put(Para::AeThreshold, {threshold}); }
  HRESULT bSetAEPeak(uint8_t peak) override { return Put(Para::AePeak, {peak}); }
  HRESULT bSetAEDamp(uint16_t time, uint16_t gain) override { return Put(Para::AeDamp, {time, gain}); }
  HRESULT bSetAEOverThreshold(uint16_t threshold) override { return Put(Para::AeOverThreshold, {threshold}); }
  HRESULT bSetAEOverPolicy(uint16_t policy) override { return Put(Para::AeOverPolicy, {policy}); }
  HRESULT bSetHz(uint8_t mainsCode) override { return Put(Para::Hz, {mainsCode}); }

  // The same, for a camera that announces the parameter.
  HRESULT bSetHeat(uint16_t level) override { return PutAnnounced(Para::Heat, {level}); }
  HRESULT bSetFan(uint16_t speed) override { return PutAnnounced(Para::Fan, {speed}); }
  HRESULT bSetTecTarget(int32_t target) override { return PutAnnounced(Para::TecTarget, {Word(target)}); }
  HRESULT bSetTecVoltageMax(uint16_t voltage) override { return PutAnnounced(Para::TecVoltage, {voltage}); }
  HRESULT bSetBlackLevel(uint16_t level) override { return PutAnnounced(Para::BlackLevel, {level}); }
  HRESULT bSetSharpen(int strength, int, int) override { return PutAnnounced(Para::Sharpen, {Word(strength)}); }
  HRESULT bSetDenoise(uint8_t level) override { return PutAnnounced(Para::Denoise, {level}); }
  HRESULT bSetHwPercent(uint8_t percent) override { return PutAnnounced(Para::HwPercent, {percent}); }
  HRESULT bSetAntiShutter(uint8_t mode) override { return PutAnnounced(Para::AntiShutter, {mode}); }
  HRESULT bSetGlobalReset(bool on) override { return PutAnnounced(Para::GlobalReset, {on}); }
  HRESULT bSetSequencer(bool on) override { return PutAnnounced(Para::Sequencer, {on}); }
  HRESULT bSetTestPattern(uint16_t pattern) override { return PutAnnounced(Para::TestPattern, {pattern}); }
  HRESULT bSetBitRange(uint8_t range) override { return PutAnnounced(Para::BitRange, {range}); }
  HRESULT bSetModeSeqTimestamp(uint32_t mode) override { return PutAnnounced(Para::ModeSeqTimestamp, {mode}); }
  HRESULT bResetSeqTimestamp(uint32_t which) override { return PutAnnounced(Para::ResetSeqTimestamp, {which}); }
  HRESULT bResetSensor() override { return PutAnnounced(Para::ResetSensor, {1}); }
  HRESULT bSetLowPower(bool on) override { return PutAnnounced(Para::LowPower, {on}); }
  HRESULT bSetReadoutMode(uint8_t mode) override { return PutAnnounced(Para::ReadoutMode, {mode}); }
  HRESULT bSetTaillight(bool on) override { return PutAnnounced(Para::TailLight, {on}); }
  HRESULT bSetCDS(uint8_t mode) override { return PutAnnounced(Para::Cds, {mode}); }
  HRESULT bSetTriggerCancelMode(uint8_t mode) override { return PutAnnounced(Para::TriggerCancelMode, {mode}); }
  HRESULT bSetMechanicalShutter(uint8_t mode) override { return PutAnnounced(Para::MechanicalShutter, {mode}); }
  HRESULT bSetLineLength(uint32_t ticks) override { return PutAnnounced(Para::LineLength, {ticks}); }
  HRESULT bSetHdrGain(uint16_t high, uint16_t low) override { return PutAnnounced(Para::HdrGain, {high, low}); }
  HRESULT bSetXY(uint32_t x, uint32_t y) override { return PutAnnounced(Para::XY, {x, y}); }

  // Settings and readings with rules of their own: network_settings.cpp.
  HRESULT bSetTec(bool on) override;
  HRESULT bSetLightSource(uint16_t level) override;
  HRESULT bSetLEDState(uint16_t led, uint16_t state, uint16_t period) override;
  HRESULT bSetHdrKb(uint16_t k, uint16_t b) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetLowNoise(bool apply) override;
  HRESULT bResetDefect() override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bSetExposurePreDelay(uint32_t delay) override { return PutDelay(Para::ExpoPreDelay, delay); }
  HRESULT bSetExposurePostDelay(uint32_t delay) override { return PutDelay(Para::ExpoPostDelay, delay); }
  HRESULT bSetLinePreDelay(uint32_t delay) override { return PutDelay(Para::LinePreDelay, delay); }
  HRESULT bSetLinePostDelay(uint32_t delay) override { return PutDelay(Para::LinePostDelay, delay); }
  HRESULT bGetSequencer(bool& on) override;
  HRESULT bSetSequencerNumber(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;
  int bGetHwEvent(uint16_t type) override;
  HRESULT bSetHwEvent(uint16_t type, bool on) override;
  HRESULT bGetTemperature(int16_t& temperature) override;
  int bGetTecVoltage() override;
  HRESULT bGetPower(int32_t& milliwatts) override { return Get(Para::Power, milliwatts); }
  HRESULT bGetChamberHT(int32_t& reading) override { return GetAnnounced(Para::ChamberHT, reading); }
  HRESULT bGetEnvHT(int32_t& reading) override { return GetAnnounced(Para::EnvHT, reading); }
  HRESULT bGetUptime(uint32_t& milliseconds) override { return GetAnnounced(Para::Uptime, milliseconds); }
  uint32_t bGetLineTime() override { return AnnouncedOrZero(Para::LineTime); }
  uint32_t bGetLineLength() override { return AnnouncedOrZero(Para::LineLength); }
  HRESULT bReadReg(uint16_t address, uint16_t& value) override;
  int bGetValueD() override;

  HRESULT bIspSetWB(std::span<const int32_t, 3> gains) override;
  HRESULT bIspSetBB(std::span<const uint16_t, 3> offsets) override;
  HRESULT bIspSetMatrix(std::span<const double, 9> matrix) override;
  HRESULT bIspSetGamma(std::span<const uint16_t> table, uint8_t bitDepth) override;
  HRESULT bIspSetAERect(const IspWindow& window) override { return PutWindow("bIspSetAERect", Para::AeRect, window); }
  HRESULT bIspSetAWBRect(const IspWindow& window) override {
    return PutWindow("bIspSetAWBRect", Para::AwbRect, window);
  }
  HRESULT bIspSetABBRect(const IspWindow& window) override {
    return PutWindow("bIspSetABBRect", Para::AbbRect, window);
  }
  std::vector<int16_t> bIspOffset() override { return {record_.ispOffsets.begin(), record_.ispOffsets.end()}; }

  uint32_t bGetMaxFrameRate() override { return Timing().MaxFrameRate(); }
  uint32_t bGetMinFrameRate() override { return Timing().MinFrameRate(); }
  HRESULT bSetFrameRate(uint32_t precise) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint8_t bGetOverclockMax() override;
  HRESULT bSetOverclock(uint8_t level) override;
  std::vector<uint8_t> bLaneList() override { return record_.lanes; }
  std::vector<PixelFormat> bPixelFormatList() override;
  std::vector<PixelFormat> bEpfList(uint8_t resolution) override;

  Rect bAdjustRoi(const Rect& roi) override;
  HRESULT bCalcRoiN(Rect& merged, std::span<const Rect> regions) override;
  using Cam::bWriteRoi;
  HRESULT bWriteRoi(std::span<const Rect> regions, const Rect& merged) override;

  // IO lines and the UART: io_parameters.cpp.
  CIo* Io() override { return this; }
  std::unique_ptr<Autofocus> MakeAutofocus(IAF& camera, Clock& clock) override;
  HRESULT IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) override;
  HRESULT SetTriggerSource(uint8_t source) override;
  int UartWrite(std::span<const uint8_t> data) override { return bWriteUART(data); }
  int UartRead(std::span<uint8_t> buffer) override { return bReadUART(buffer); }
  int bWriteUART(std::span<const uint8_t> data) override;
  int bReadUART(std::span<uint8_t> buffer) override;

  // EEPROM, flash and the defect table: network_storage.cpp.
  int bEEPROMSize() override { return static_cast<int>(std::min<uint32_t>(record_.eepromSize, INT32_MAX)); }
  int bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) override;
  int bWrEEPROM(uint32_t address, std::span<const uint8_t> data) override;
  int bRwcFlash(uint32_t action, uint32_t address, uint32_t length, void* data) override;
  int bReadDefect(std::span<uint8_t> buffer) override { return DefectsAreInFlash() ? E_NOTIMPL : bRdEEPROM(0, buffer); }
  int bWriteDefect(ByteSpan block) override { return DefectsAreInFlash() ? E_NOTIMPL : bWrEEPROM(0, block); }
  int bReadDefectBlock(std::vector<uint8_t>& block) override;
  void PutDeviceData(std::span<const uint8_t> block) override;

  // Named values: network_names.cpp.
  int bQueryName(std::string_view key, void* value, int size) override;
  HRESULT bSetName(std::string_view key, const void* value, int size) override;

 private:
  static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

  uint32_t FreeCount() const override { return frames_->FreeCount(); }
  FrontBuffer* Take(FrontBuffer* wanted) override { return frames_->Take(wanted); }
  void Done(FrontBuffer& frame, uint32_t length) override;
  uint32_t WaitPercent() const;
  /// Null unless this object has the session: that of another opener is not ours to touch.
  std::shared_ptr<GEng> Engine() const { return open_ ? camera_->Engine() : nullptr; }
  void PutEngine(EngineSetting setting, uint32_t value);

  // These give E_UNEXPECTED without a session.
  HRESULT Put(GCmd command) { return open_ ? camera_->channel().put(std::move(command)) : E_UNEXPECTED; }
  HRESULT Put(Para para, Words value) { return Put(GCmd{para, value}); }
  HRESULT WriteBlock(Para para, ByteSpan data, uint16_t extraMs = 0);
  /// Copies what fits of a reply, and returns the reply's whole length.
  int ReadBlock(GCmd command, std::span<uint8_t> buffer);
  HRESULT GetWord(Para para, uint32_t argument, uint32_t& value);
  template <typename Number>
  HRESULT Get(Para para, Number& value) {
    uint32_t word = 0;
    RETURN_IF_FAILED(open_ ? camera_->channel().GetCached(para, word) : E_UNEXPECTED);
    value = static_cast<Number>(word);
    return S_OK;
  }

  bool Announces(Para para) const { return record_.find_param(para) != nullptr; }
  HRESULT PutIf(bool supported, Para para, Words value) { return supported ? Put(para, value) : E_NOTIMPL; }
  HRESULT PutAnnounced(Para para, Words value) { return PutIf(Announces(para), para, value); }
  HRESULT PutDelay(Para para, uint32_t delay) { return PutIf(Supports(Capability::Delay), para, {delay}); }
  HRESULT PutWindow(const char* logName, Para para, const IspWindow& window);
  template <typename Number>
  HRESULT GetAnnounced(Para para, Number& value) {
    return Announces(para) ? Get(para, value) : E_NOTIMPL;
  }
  uint32_t AnnouncedOrZero(Para para);

  FrameTiming Timing() const;
  void ResendFrameRate();

  bool DefectsAreInFlash() const;
  int TransferFlashPage(FlashAction action, uint8_t zone, uint32_t address, std::span<uint8_t> page);
  bool IsInZone(uint8_t zone, uint32_t address, uint32_t length, uint32_t unit) const;
  int QueryNumber(std::string_view key, uint32_t& number);

  const std::shared_ptr<GCam> camera_;
  const DiscoveryRecord& record_;
  FrontBufferSource* frames_ = nullptr;
  std::atomic<bool> open_ = false;
  std::atomic<int> waitPercent_ = -1;  ///< The camera's own, when it is 0 to 100.
};

}  // namespace orvex::gige

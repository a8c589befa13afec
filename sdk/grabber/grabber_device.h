#pragma once

// The device part of a frame-grabber camera: every operation reads or writes a named feature of the camera's register
// map, and writes of the image geometry are repeated on the grabber so that both agree.

#include <array>
#include <memory>
#include <mutex>
#include <span>

#include "sdk/device/cam.h"
#include "sdk/grabber/manager.h"
#include "sdk/grabber/slot_lock.h"
#include "sdk/grabber/stream_engine.h"

namespace orvex::grabber {

/// The name that "PixelFormat" takes for a format and mosaic order, or empty for a format without one.
std::string_view PixelFormatName(PixelFormat format, uint8_t bayer);

/// Writes the entry `entry` of the enumeration `name` of `map`.
HRESULT WriteEntry(const TLPort& write, const TLXml& map, std::string_view name, std::string_view entry);

/// The "ConversionGain" entry of a mode on a model with `flags`, or empty when the model has no conversion gain.
std::string_view ConversionGainEntry(uint8_t mode, uint64_t flags);
/// The colour matrix as the camera takes it: each coefficient times 1023, cut toward zero to 16 bits, little-endian.
std::array<uint8_t, 18> ColourMatrixBlock(std::span<const double, 9> matrix);
/// The bytes of a gamma table of `bitDepth` bits: one byte an entry up to 8 bits, two above.
size_t GammaTableBytes(uint8_t bitDepth);
/// The Camera Link tap configuration of a tap geometry value at `bits` a sample, such as "MEDIUM_4T8".
std::string TapConfiguration(uint32_t tapValue, int bits);

/// Takes a camera's stream engine out under `mutex`, so that the engine can end outside the lock.
template <typename Engine>
std::shared_ptr<Engine> TakeEngine(std::mutex& mutex, std::shared_ptr<Engine>& engine) {
  const std::lock_guard lock(mutex);
  return std::move(engine);
}

/// Logs the end of a stream engine, or that there was none.
void LogStreamStop(const void* engine);

/// Ends a camera's stream engine: the engine stops once no frame callback holds it.
template <typename Engine>
void EndEngine(std::mutex& mutex, std::shared_ptr<Engine>& engine) {
  LogStreamStop(TakeEngine(mutex, engine).get());
}

/// A camera driven by the features of its description, through the ports of its transport.
class GrabberDevice : public Cam, public CIo {
 public:
  GrabberDevice(const Model& model, const Implcfg& config, Clock& clock) : Cam(&model, &config), clock_(clock) {}

  /// Writes the format, the binning and the region of interest, unless another object may be streaming.
  HRESULT bFirstOpen() override;
  HRESULT StartStream(uint8_t resolution) override;
  uint32_t bExtraBytes() override { return 0; }
  HRESULT bStartStream() override { return S_FALSE; }
  Capabilities bQueryCaps() const override;
  std::string SerialNumber() const override;

  HRESULT bDeviceReset() override { return WriteCommand("DeviceReset"); }
  HRESULT bIspEn(bool on) override { return WriteBool("ISP", on); }
  HRESULT bSetExpoTime(uint32_t time) override { return put_integral<uint32_t>("ExposureTime", time); }
  HRESULT bSetExpoGain(uint16_t gain) override { return put_integral<uint16_t>("Gain", gain); }
  uint32_t bActualExpoTime(uint32_t time) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetBlacklevelAuto(bool on) override { return WriteBool("BlacklevelAutoadjust", on); }
  HRESULT bSetLowNoise(bool apply) override;
  HRESULT bSetFpncHw(int32_t mode) override { return put_integral<int32_t>("FPNCEnable", mode); }
  HRESULT bGetScanDirection(int32_t& direction) override { return ReadInto("ScanDirection", direction); }
  HRESULT bSetScanDirection(int32_t direction) override { return put_integral<int32_t>("ScanDirection", direction); }
  std::vector<uint8_t> bLaneList() override;
  int bUserSetCount() override;
  HRESULT bUserSetLoad(int index) override { return UserSet(index, "UserSetLoad"); }
  HRESULT bUserSetSave(int index) override { return UserSet(index, "UserSetSave"); }
  int bGetHwEvent(uint16_t type) override;
  HRESULT bSetHwEvent(uint16_t type, bool on) override;
  int bQueryName(std::string_view key, void* value, int size) override;
  HRESULT bSetName(std::string_view key, const void* value, int size) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetHeat(uint16_t level) override { return put_integral<uint16_t>("Heat", level); }
  HRESULT bSetTec(bool on) override { return WriteBool("TECEnable", on); }
  HRESULT bSetTecTarget(int32_t target) override { return put_integral<int32_t>("TECTarget", target); }
  HRESULT bSetFan(uint16_t speed) override { return put_integral<uint16_t>("Fan", speed); }
  HRESULT bSetBlackLevel(uint16_t level) override { return put_integral<uint16_t>("BlackLevel", level); }
  HRESULT bGetTemperature(int16_t& temperature) override;
  HRESULT bPause(bool pause) override { return put_integral<int32_t>("Pause", pause ? 1 : 0); }
  HRESULT bFlush() override { return WriteCommand("Flush"); }
  HRESULT bSetRealtime(bool newestOnly) override { return WriteBool("Realtime", newestOnly); }
  uint32_t bGetMaxFrameRate() override { return ReadOrZero("MaxFrameRate"); }
  uint32_t bGetMinFrameRate() override { return ReadOrZero("MinFrameRate"); }
  HRESULT bSetFrameRate(uint32_t precise) override { return put_integral<uint32_t>("AcquisitionFrameRate", precise); }
  HRESULT bSetGlobalReset(bool on) override { return WriteBool("GlobalReset", on); }
  HRESULT bSetDefectHw(bool on) override { return WriteBool("DPCEnable", on); }
  HRESULT bSetLowPower(bool on) override { return WriteBool("LowPower", on); }
  HRESULT bSetTaillight(bool on) override { return WriteBool("TailLight", on); }
  // The camera takes every level up to its maximum, not only on and off.
  HRESULT bSetCDS(uint8_t mode) override { return put_integral<uint8_t>("CDS", mode); }
  HRESULT bSetAntiBlooming(uint8_t level) override { return put_integral<uint8_t>("AntiBlooming", level); }
  HRESULT bSetLane(uint8_t count) override { return put_integral<uint8_t>("Lane", count); }
  HRESULT bSetVoltageBias(uint16_t bias) override { return put_integral<uint16_t>("VoltageBias", bias); }
  HRESULT bSetTestPattern(uint16_t pattern) override { return put_integral<int32_t>("TestPattern", pattern); }
  HRESULT bSetBitRange(uint8_t range) override { return put_integral<uint8_t>("BitRange", range); }

  // IO lines, the serial port, the EEPROM and the flash: grabber_io.cpp.
  CIo* Io() override { return this; }
  HRESULT IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) override;
  HRESULT SetTriggerSource(uint8_t source) override;
  int UartWrite(std::span<const uint8_t> data) override { return bWriteUART(data); }
  int UartRead(std::span<uint8_t> buffer) override { return bReadUART(buffer); }
  int bWriteUART(std::span<const uint8_t> data) override;
  int bReadUART(std::span<uint8_t> buffer) override;
  int bEEPROMSize() override;
  int bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) override;
  int bWrEEPROM(uint32_t address, std::span<const uint8_t> data) override;
  int bRwcFlash(uint32_t action, uint32_t address, uint32_t length, void* data) override;

  HRESULT bSetAntiShutter(uint8_t on) override { return WriteBool("AntiShutter", on != 0); }
  HRESULT bSetMechanicalShutter(uint8_t on) override { return WriteBool("MechanicalShutter", on != 0); }
  HRESULT bSetReadoutMode(uint8_t mode) override { return WriteEnum("ReadoutMode", mode != 0 ? "ITR" : "IWR"); }
  HRESULT bSetHwPercent(uint8_t percent) override { return put_integral<uint8_t>("HwPercent", percent); }
  HRESULT bSetOverclock(uint8_t level) override { return put_integral<uint8_t>("OverClock", level); }
  uint8_t bGetOverclockMax() override;
  HRESULT bSetLightSource(uint16_t level) override { return put_integral<uint16_t>("LightSource", level); }
  HRESULT bSetTecVoltageMax(uint16_t voltage) override { return put_integral<uint32_t>("TecVoltage", voltage); }
  int bGetTecVoltage() override;
  HRESULT bSetHdrThreshold(uint16_t threshold) override { return put_integral<uint16_t>("HdrThreshold", threshold); }
  HRESULT bSetHdrKb(uint16_t k, uint16_t b) override { return Pair<uint16_t>("HdrK", k, "HdrB", b); }
  HRESULT bSetDynamicDefect(int32_t t1, int32_t t2) override {
    return Pair<int32_t>("DynamicDefectT1", t1, "DynamicDefectT2", t2);
  }
  HRESULT bResetDefect() override { return Supports(Capability::HwDefect) ? WriteCommand("ResetDefect") : E_NOTIMPL; }
  HRESULT bSetExposurePreDelay(uint32_t delay) override { return PutDelay("ExposurePreDelay", delay); }
  HRESULT bSetExposurePostDelay(uint32_t delay) override { return PutDelay("ExposurePostDelay", delay); }
  HRESULT bSetLinePreDelay(uint32_t delay) override { return PutDelay("LinePreDelay", delay); }
  HRESULT bSetLinePostDelay(uint32_t delay) override { return PutDelay("LinePostDelay", delay); }
  HRESULT bSetLineLength(uint32_t ticks) override { return put_integral<uint32_t>("LineLength", ticks); }
  uint32_t bGetLineTime() override { return ReadOrResult("LineTime"); }
  uint32_t bGetLineLength() override { return ReadOrResult("LineLength"); }
  HRESULT bGetUptime(uint32_t& milliseconds) override { return ReadInto("Uptime", milliseconds); }
  HRESULT bGetPower(int32_t& milliwatts) override { return ReadInto("Power", milliwatts); }
  HRESULT bGetChamberHT(int32_t& reading) override { return ReadInto("ChamberHT", reading); }
  HRESULT bGetEnvHT(int32_t& reading) override { return ReadInto("EnvHT", reading); }
  HRESULT bSetSequencer(bool on) override { return put_integral<int32_t>("SequencerMode", on ? 1 : 0); }
  HRESULT bGetSequencer(bool& on) override;
  HRESULT bSetSequencerNumber(uint16_t count) override { return put_integral<uint32_t>("SequencerNumber", count); }
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;
  HRESULT bSetAEMode(uint8_t mode) override { return put_integral<uint8_t>("AEMode", mode); }
  HRESULT bSetAETarget(uint16_t target) override { return put_integral<uint16_t>("AETarget", target); }
  HRESULT bSetAEPolicy(uint8_t policy) override { return put_integral<uint8_t>("AEPolicy", policy); }
  HRESULT bSetAETimeRange(uint32_t min, uint32_t max) override {
    return Pair<uint32_t>("AETimeMin", min, "AETimeMax", max);
  }
  HRESULT bSetAEGainRange(uint16_t min, uint16_t max) override {
    return Pair<uint16_t>("AEGainMin", min, "AEGainMax", max);
  }
  HRESULT bSetAEThreshold(uint8_t threshold) override { return put_integral<uint8_t>("AEThreshold", threshold); }
  HRESULT bSetAEPeak(uint8_t peak) override { return put_integral<uint8_t>("AEPeak", peak); }
  // The second name is the one that cameras register.
  HRESULT bSetAEDamp(uint16_t time, uint16_t gain) override {
    return Pair<uint16_t>("AEDampTime", time, "AEDamoGain", gain);
  }
  HRESULT bSetAEOverThreshold(uint16_t threshold) override {
    return put_integral<uint16_t>("AEOverThreshold", threshold);
  }
  HRESULT bSetAEOverPolicy(uint16_t policy) override { return put_integral<uint16_t>("AEOverPolicy", policy); }
  HRESULT bSetHz(uint8_t mainsCode) override { return put_integral<uint8_t>("HZ", mainsCode); }
  HRESULT bSetLEDState(uint16_t led, uint16_t state, uint16_t period) override;
  HRESULT bIspSetWB(std::span<const int32_t, 3> gains) override;
  HRESULT bIspSetBB(std::span<const uint16_t, 3> offsets) override;
  HRESULT bIspSetMatrix(std::span<const double, 9> matrix) override;
  HRESULT bIspSetGamma(std::span<const uint16_t> table, uint8_t bitDepth) override;
  HRESULT bIspSetAERect(const IspWindow& window) override { return WriteWindow("bIspSetAERect", "AeRect", window); }
  HRESULT bIspSetAWBRect(const IspWindow& window) override { return WriteWindow("bIspSetAWBRect", "AwbRect", window); }
  HRESULT bIspSetABBRect(const IspWindow& window) override { return WriteWindow("bIspSetABBRect", "AbbRect", window); }
  HRESULT bSetSharpen(int strength, int radius, int threshold) override;
  HRESULT bSetDenoise(uint8_t level) override;

  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSwitchPixelFormat(PixelFormat previous) override;
  std::vector<PixelFormat> bPixelFormatList() override;
  Rect bAdjustRoi(const Rect& roi) override;
  using Cam::bWriteRoi;
  HRESULT bWriteRoi(const Rect& roi) override;
  std::vector<const char*> bBinValues() override;
  std::vector<const char*> bBinMethods() override;
  HRESULT bSetBinning() override;

  HRESULT WritePixelFormat();
  HRESULT WriteRoi();
  HRESULT WriteBinning();

  /// A camera feature write, repeated on the grabber's feature of that name.
  template <typename T>
  HRESULT put_integral(std::string_view name, T value, uint32_t index = 0);
  HRESULT WriteEnum(std::string_view name, std::string_view entry);
  HRESULT WriteBool(std::string_view name, bool on);
  HRESULT WriteCommand(std::string_view name);

 protected:
  /// The camera's ports, and the grabber's where the transport has one (null otherwise).
  virtual TLPort RemoteRead() const = 0;
  virtual TLPort RemoteWrite() const = 0;
  virtual TLPort DeviceWrite() const { return nullptr; }
  virtual TLPort DeviceRead() const { return nullptr; }
  /// Whether a mirrored write is read back from the grabber and logged: only a diagnosis, its value changes nothing.
  bool ReadsBack() const;
  virtual std::shared_ptr<TLCamXml> Description() const = 0;
  virtual std::shared_ptr<TLXml> GrabberMap() const { return nullptr; }
  virtual const VendorFlags& Vendor() const;
  /// Whether a stream engine is held.
  virtual bool Streaming() const = 0;
  /// Whether the camera's ports are open, so that its settings are ours to write.
  virtual bool Opened() const = 0;
  uint32_t ReadOrZero(std::string_view name);
  /// The value, or the failed read's result in its place.
  uint32_t ReadOrResult(std::string_view name);
  template <typename T>
  HRESULT ReadInto(std::string_view name, T& value);
  /// Two writes, the second only when the first succeeded.
  template <typename T>
  HRESULT Pair(std::string_view first, T a, std::string_view second, T b) {
    RETURN_IF_FAILED(put_integral<T>(first, a));
    return put_integral<T>(second, b);
  }
  HRESULT PutDelay(std::string_view name, uint32_t delay) {
    return Supports(Capability::Delay) ? put_integral<uint32_t>(name, delay) : E_NOTIMPL;
  }
  /// Writes a block of bytes at a feature's address.
  HRESULT WriteData(std::string_view name, ByteSpan data);
  HRESULT WriteWindow(const char* logName, std::string_view name, const IspWindow& window);
  HRESULT UserSet(int index, std::string_view command);
  /// Carries the camera's tap geometry over to a Camera Link grabber of the producers that need it.
  HRESULT WriteTapGeometry();
  /// The frame that the grabber receives: the partial region of interest, else the binned frame.
  Size GrabberFrame() const;
  /// Moves a block through the camera port in transfers that a producer takes: the bytes moved, or a failure. A
  /// short write fails; a short read ends with what came.
  int MoveBlock(bool write, std::string_view name, uint64_t address, void* data, uint32_t length);
  int TransferEeprom(bool write, uint32_t address, void* data, size_t length);
  int BlockSize(std::string_view name, uint32_t fallback);
  static HRESULT NotImplemented(const char* kind, std::string_view name);

  Clock& clock_;
};

/// A camera behind a GenTL producer.
class CtiImpl final : public GrabberDevice {
 public:
  CtiImpl(std::shared_ptr<CtiCam> device, const Model& model, const Implcfg& config, Clock& clock);
  ~CtiImpl() override;

  HRESULT acquire(FrontBufferSource& frames) override;
  void release() override;
  /// A Camera Link grabber of the producers that need it is told that the camera scans areas, then as for any.
  HRESULT bFirstOpen() override;
  HRESULT bEng(std::span<FrontBuffer* const> frames) override;
  HRESULT cycle(std::span<FrontBuffer* const> frames) override;
  bool interrupt_grab(bool enter) override;
  void StopStream() override;
  void PutThreadPriority(uint32_t priority) override;
  int bQueryName(std::string_view key, void* value, int size) override;

 private:
  /// Ports that read the handles of the moment, null ones included.
  TLPort RemoteRead() const override;
  TLPort RemoteWrite() const override;
  TLPort DeviceWrite() const override;
  TLPort DeviceRead() const override;
  std::shared_ptr<TLCamXml> Description() const override;
  std::shared_ptr<TLXml> GrabberMap() const override { return record_->deviceModule; }
  const VendorFlags& Vendor() const override { return record_->module->vendor(); }
  bool Streaming() const override { return Engine() != nullptr; }
  bool Opened() const override { return remote_.load() != nullptr; }
  std::shared_ptr<CtiEng> Engine() const;
  bool IsCxp() const;
  void onframe(FrontBuffer& frame);

  const std::shared_ptr<CtiCam> record_;
  mutable std::mutex mutex_;
  std::shared_ptr<CtiCam> device_;
  std::shared_ptr<CtiEng> engine_;
  FrontBufferSource* frames_ = nullptr;
  SlotHold hold_;
  std::atomic<gentl::DEV_HANDLE> handle_{nullptr};
  std::atomic<gentl::PORT_HANDLE> remote_{nullptr};
  std::atomic<uint32_t> frameCount_{0};
};

}  // namespace orvex::grabber

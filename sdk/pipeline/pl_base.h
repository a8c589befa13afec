#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/base/result.h"
#include "sdk/device/front_buffer.h"
#include "sdk/pipeline/calibration_kind.h"
#include "sdk/pipeline/control_state.h"
#include "sdk/pipeline/engine_settings.h"
#include "sdk/pipeline/guarded.h"
#include "sdk/pipeline/video_frame.h"
#include "sdk/platform/aligned_buffer.h"
#include "sdk/platform/clock.h"
#include "sdk/platform/event.h"

namespace orvex {

class Cam;
class DefectStore;
class Engine;
class Implcfg;
struct EngineConfig;
template <typename Value, typename Sent>
struct DeviceFeature;

/// How the pipeline tells the camera object what happened. Any member may be empty. They are called on whichever
/// thread caused the news, with no lock held but one that a device driver took before it called us.
struct PlHooks {
  /// An ORVEX_EVENT_* without data: white balance, calibration progress, level range, exposure converged or failed.
  std::function<void(uint32_t event)> event;
  std::function<void()> exposure;  ///< A new exposure time or gain went to the device.
  std::function<void()> chrome;    ///< Monochrome output was switched.
};

/// Which demosaicing method an operation means.
enum class DemosaicUse { Both = 0, Video = 1, Still = 2 };

/// The processing control of one camera. It keeps every setting, validates it, stores it, sends the device its part,
/// and owns the engine that turns raw frames into images. Setters and getters are safe on any thread; the operations
/// that replace the engine need the stream to be stopped.
///
/// Setters answer S_OK, S_FALSE when the value was only stored or did not change, E_INVALIDARG, E_NOTIMPL without the
/// feature, E_UNEXPECTED without an engine, or the device's failure.
class PlBase {
 public:
  PlBase(const Model& model, Implcfg& cfg, Cam& device, Clock& clock = SystemClock());
  ~PlBase();

  // ---- Reading ----

  /// A copy of the settings that the control itself keeps.
  ControlState State() const;
  /// A copy of the engine's settings; nothing before the first open, and for accessories.
  std::optional<EngineSettings> Settings() const;

  PixelFormat GetPixelFormat() const;
  uint8_t GetResIndex() const;
  bool IsFormatSupported(PixelFormat format) const;
  /// Below 2 the format cannot be switched.
  size_t GetFormatSwitchMode() const;
  bool IsSupportHdr() const;
  bool Is16BitPipeline() const;
  /// The most that a pixel of any supported format takes once unpacked.
  int MaxBytesPerPixel() const;
  /// The size of the frames that reach the engine: the region or the whole frame, after binning.
  Size GetRoiSize() const;
  /// From the defect area or the transport; empty when the device has none.
  std::string SerialNumber() const;
  /// Bytes that the engine holds for images and bands; its tables and calibrations are not counted.
  size_t WorkingMemory() const;

  // ---- Life cycle ----

  void InstallHooks(PlHooks hooks);
  /// The two steps of the first open; the stored configuration is loaded between them.
  void PlbFirstOpen1();
  void PlbFirstOpen2();
  /// Makes a new engine when anything that the present one was made for has changed, and says whether it did.
  bool PLInit(PixelFormat newFormat, bool preload);
  /// The device is about to stream at resolution `res`.
  void InitPipeLineStep1(uint8_t res);
  /// The device streams: sends it every stored setting and starts the workers.
  void InitPipeLineStep2();
  void PL_Stop();
  /// While set, a frame in the engine is abandoned at its next stage.
  void SetInterrupted(bool interrupted);
  /// Writes the lasting settings into the configuration store.
  void FlushCfg();

  // ---- The form of the stream ----

  /// Selects a resolution with its exposure range and runs `PLInit`. With a settings file the precise frame rate
  /// becomes the one it keeps for the new resolution, if any.
  void SetRes(uint8_t res);
  HRESULT PutPixelFormat(PixelFormat newFormat, bool apply);
  /// Brings engine and device into line after `LoadPreset` has changed the format.
  void PresetPixelFormat(PixelFormat oldFormat);
  /// Takes the format remembered for a resolution, on devices whose formats depend on it.
  void EpfPixelFormat(uint8_t res);
  // These three take effect with the next engine.
  void SetRGB(RgbMode mode);
  void PutMultiThread(bool on);
  void PutUpsideDown(bool on);
  void SetByteOrder(bool bgr);
  void PutZeroPadding(bool on);
  void PutThreadPriority(uint32_t priority);
  void PutRealTime(uint32_t mode);
  void PutDdrDepth(int32_t depth);

  // ---- Frames ----

  void InitFrameInfo(FrontBuffer& frame);
  /// Reads one frame from the device; the result is a kGrab* code.
  int GrabFrame(FrontBuffer& frame, Size size, Event& stop);
  /// Repairs the listed defects of a frame that is not packed, then runs automatic exposure on it.
  void DoAutoExposure(FrontBuffer& frame);
  /// Repairs the listed defects of an unpacked frame that has not been cut to its region yet.
  void CalDefectFrame(FrontBuffer& frame);
  /// Removes the zero offset and bins in software. `size` is the frame's before binning.
  void RemoveZeroOffset(FrontBuffer& frame, Size size);
  /// Shifts deep samples into the top bits when zero padding is on. Only for raw frames on their way to the caller:
  /// call it last, after any `ProcessVideo`. `size` is the frame's after binning.
  void PadRawSamples(void* samples, PixelFormat format, Size size) const;
  /// Runs a frame of any depth through the engine. False when there is no engine or the format cannot be shown.
  bool ProcessVideo(const VideoFrame& frame);
  /// Reads a frame at resolution `res` and makes a still of it. `outputBits` 0 asks for the raw frame in `image`;
  /// `image` and `rawCopy` may be null.
  StillResult GrabStill(void* image, void* rawCopy, bool isp, int outputBits, Event& stop, uint8_t res);
  bool ProcessStillBuffer(void* raw, void* image, void* rawCopy, int outputBits, Size size);

  void SetProcessCallback(OrvexProcessCallback callback, void* context);
  void SetDemosaicCallback(OrvexDemosaicCallback callback, void* context);
  /// `mode` 1 asks for one histogram, 3 for one with every frame.
  void SetHistogramCallback(OrvexHistogramCallback callback, void* context, uint32_t mode);
  void SetHistogramStreamCallback(OrvexHistogramCallbackV2 callback, void* context);

  // ---- Exposure ----

  HRESULT SetExpoTime(uint32_t microseconds);
  HRESULT SetExpoGain(uint16_t percent);
  /// The time that the device is given: rounded to the mains period and to what the sensor can do.
  uint32_t GetAlignedExpoTime() const;
  HRESULT GetRealExpoTime(uint32_t& microseconds) const;
  HRESULT ExpoTime(bool force);
  // These send the present values to the device again.
  HRESULT CallExpoTime();
  HRESULT CallExpoGain();
  HRESULT CallExpoBoth();
  /// Restores the exposure time of the present trigger mode, when the configuration keeps one for each.
  void ReapplyExpoTime();
  /// Stores the exposure time of trigger or of video mode, and applies it if the device is in that mode.
  HRESULT PutModeExpoTime(bool trigger, uint32_t time);
  HRESULT SetLightFrequency(uint32_t frequency);

  HRESULT SetAutoExpoEnable(uint32_t mode);
  HRESULT SetAutoExpoTarget(uint8_t target);
  HRESULT SetAePolicy(uint8_t policy);
  HRESULT SetAePercent(uint8_t percent);
  HRESULT SetAeThreshold(uint32_t threshold);
  HRESULT SetAeThldTrigger(uint32_t threshold);
  HRESULT SetExpoTimeDamp(uint16_t perMille);
  HRESULT SetExpoGainDamp(uint16_t perMille);
  HRESULT SetOverPolicy(uint32_t policy);
  HRESULT SetMaxAutoExpoTimeGain(uint32_t time, uint16_t gain);
  HRESULT SetMinAutoExpoTimeGain(uint32_t time, uint16_t gain);
  /// Stores limits that the caller has checked, and gives the engine those of them that fit its ranges.
  HRESULT SetAutoExpoRange(const AeLimits& limits);
  void PutAeInTrigger(bool on);
  /// -1 before any result, 1 once converged, otherwise 0; 0 without an engine.
  int32_t GetAeConverged() const;
  HRESULT ShowAeRect(bool on);

  HRESULT SetAERect(const Rect& rect);
  HRESULT SetAWBRect(const Rect& rect);
  HRESULT SetABBRect(const Rect& rect);
  /// Sets all three.
  HRESULT SetAEAWBRect(const Rect& rect);
  void FlushAuxRects();

  // ---- Colour and tone ----

  HRESULT SetTempTint(int temperature, int tint);
  /// RGB-gain mode: clamps to -127..127.
  HRESULT SetWhiteBalanceGain(const WbGains& gains);
  HRESULT SetBlackBalance(const BlackOffsets& offsets);
  HRESULT SetAwbContinuous(int32_t interval);
  // Each is served by the next frame, and `done` is called once. AwbInit reports gains in -127..127.
  HRESULT AwbOnce(std::function<void(int temperature, int tint)> done);
  HRESULT AwbInit(std::function<void(const WbGains&)> done);
  HRESULT AbbOnce(std::function<void(const BlackOffsets&)> done);
  void PutInitWbGain(const WbGains& gains);
  void EnableWbGain(bool on);
  /// Null restores the model's.
  void PutColorMatrix(const double* matrix);
  void EnableColorMatrix(bool on);

  HRESULT SetHue(int hue);
  HRESULT SetSaturation(int saturation);
  HRESULT SetBrightness(int brightness);
  HRESULT SetContrast(int contrast);
  HRESULT SetGamma(int gamma);
  HRESULT SetMonochrome(bool on);
  HRESULT SetProcessMode(uint8_t mode);
  CurveKind GetCurve() const;
  HRESULT SetCurve(CurveKind kind);
  // The tables stay the caller's and must live until they are replaced.
  void SetLinearTables(const uint8_t* narrow, const uint16_t* wide);
  void SetCurveTables(const uint8_t* narrow, const uint16_t* wide);

  /// Four levels each. Sets the engine's levels only.
  HRESULT SetLevelRange(const uint16_t* low, const uint16_t* high);
  HRESULT SetLevelRangeV2(int16_t mode, const Rect* area, const uint16_t* low, const uint16_t* high);
  void LevelRangeAuto();

  HRESULT SetVignetEnable(bool on);
  HRESULT SetVignetAmount(double amount);
  HRESULT SetVignetMidPoint(double midPoint);
  HRESULT GetDemosaic(DemosaicUse use, int& method) const;
  HRESULT SetDemosaic(int method, DemosaicUse use);
  /// As `Sharpening::Packed`.
  HRESULT SetUSM(uint32_t packed, bool force);

  // ---- Presentation ----

  HRESULT SetHFlip(bool on);
  HRESULT SetVFlip(bool on);
  HRESULT SetRotate(int degrees);
  bool IsRotated90() const;
  HRESULT SetNegative(bool on);
  HRESULT SetPseudoStart(uint32_t color);
  HRESULT SetPseudoEnd(uint32_t color);
  HRESULT SetPseudoEnable(int map);

  // ---- Calibration ----

  /// Averages the next frames into a new table.
  HRESULT CalibrateOnce(CalibrationKind kind);
  /// 0 off, 1 on, 0xFFFFFFFF discards the table, 0xFF0000nn averages nn frames in a capture.
  HRESULT SetCalibrationStatus(CalibrationKind kind, uint32_t value);
  HRESULT GetCalibrationStatus(CalibrationKind kind, uint32_t& status) const;
  /// Discards all three tables.
  void ResetCalibrations();
  HRESULT ExportCalibration(CalibrationKind kind, const std::filesystem::path& path) const;
  HRESULT ImportCalibration(CalibrationKind kind, const std::filesystem::path& path);

  // ---- Defective pixels ----

  HRESULT InitDefect();
  void DefectClear();
  /// The positions in each of the device's tables; nothing while the tables are not loaded.
  std::optional<std::vector<std::vector<OrvexPoint>>> DefectPositions() const;
  /// Replaces the device's tables. `length` is the size of its defect area, 0 for the usual one.
  HRESULT WrDefect(const DefectTables* tables, uint32_t length);
  HRESULT SetDefectEanble(bool on);
  HRESULT SetDefectHW(bool on);
  HRESULT SetDefectSW(bool on);
  HRESULT SetDynamicDefect(uint16_t t1, uint16_t t2);

  // ---- Frame rate ----

  HRESULT tSetSpeed(uint16_t speed, bool force);
  /// The highest precise frame rate that the device allows now.
  uint32_t CalcPrecise() const;
  HRESULT SetPrecise(uint32_t precise);
  HRESULT SetPreciseLoose(uint32_t precise);
  HRESULT SetBandwidthLoose(uint32_t percent);
  HRESULT ApplyPrecise();
  /// Fits the rate in force to the limits that the device reports now: the chosen rate within them, else the fastest.
  void RefitPrecise();
  /// Once the mode the stream runs in is settled: a rate from earlier settings that equals its fastest was written
  /// because it was in force, and the rate follows the fastest from then on.
  void SettleRestoredPrecise();
  /// The rate is the one in force and was fitted to the mode; after a change made while stopped it is the old mode's.
  bool IsPreciseInForce(uint32_t precise) const;
  /// The limits are about to change while the device stands still: the rate in force no longer fits them.
  void ForgetPreciseFit();
  /// From now on the rate follows the fastest that the mode allows.
  void ForgetPreciseChoice();
  void MarkPreciseSet(bool on);

  // ---- Cooling and light ----

  HRESULT SetFan(uint16_t speed);
  HRESULT SetTec(bool on);
  HRESULT SetTECTarget(int32_t target);
  HRESULT SetTecVoltageMax(uint32_t voltage);
  HRESULT GetTemperature(int16_t& temperature);
  HRESULT SetHeat(uint16_t level);
  HRESULT SetLightSource(uint16_t level);
  HRESULT SetTaillight(bool on);

  // ---- The sensor ----

  /// The black level at the depth of the present pixel format.
  uint16_t CalcBlackLevel() const;
  HRESULT PutBlackLevel(uint32_t level);
  /// At the model's greatest bit depth.
  HRESULT SetBlackLevel(uint32_t level);
  HRESULT SetBlacklevelAuto(bool on);
  uint8_t GetCG() const;
  HRESULT SetCG(uint8_t gain);
  bool GetLowNoise() const;
  HRESULT SetLowNoise(bool on, bool apply);
  HRESULT SetBinSkipMode(bool skip);
  HRESULT SetHighFullwell(bool on);
  HRESULT SetLowPower(bool on);
  void PutLowPowerExpoTime(uint32_t time);
  HRESULT SetReadoutMode(uint8_t mode);
  HRESULT SetTriggerCancelMode(uint8_t mode);
  HRESULT SetMechanicalShutter(uint8_t mode);
  HRESULT SetAntiShutter(uint8_t on);
  HRESULT SetDenoise(uint8_t strength);
  HRESULT SetTestPattern(int32_t pattern);
  HRESULT SetGlobalReset(bool on);
  HRESULT SetOverclock(uint8_t level);
  HRESULT SetBitRange(uint8_t range);
  HRESULT SetModeSeqTimestamp(uint8_t mode);
  HRESULT SetCDS(uint8_t level);
  HRESULT SetZeroOffset(bool on);
  HRESULT SetAntiBlooming(uint8_t level);
  HRESULT SetVoltageBias(uint16_t bias);
  /// k << 16 | b, or -1 for the defaults.
  HRESULT SetHdrKb(int32_t packed);
  /// -1 for the default.
  HRESULT SetHdrThreshold(int32_t threshold);
  /// On entry 0xFF000000 asks for the number of lanes, 0xFE0000nn for lane nn, anything else for the index in force.
  HRESULT GetLane(int32_t& query) const;
  HRESULT SetLane(int32_t index);
  HRESULT SetSelfTrigger(const SelfTrigger& trigger);

  // ---- Sequencer, motors and timed triggers ----

  struct Lists {
    std::vector<uint32_t> sequencerExpoTimes;  ///< Step 1 first: step 0 is the main exposure.
    std::vector<uint16_t> sequencerExpoGains;
    std::vector<int32_t> motorPositions;
    std::vector<uint64_t> timedTriggers;  ///< Nanoseconds since 1970.
  };
  Lists GetLists() const;
  HRESULT SetSequencerNumber(uint32_t steps);
  HRESULT SetSequencerExpotime(uint32_t step, uint32_t time);
  HRESULT SetSequencerExpogain(uint32_t step, uint16_t gain);
  HRESULT SetMotorNumber(uint32_t motors);
  HRESULT SetMotorPos(uint32_t motor, int32_t position);
  HRESULT SetTimedTriggerNum(uint32_t triggers);
  /// The low half comes first and is only stored.
  HRESULT SetTimedTriggerLow(uint32_t index, uint32_t low);
  HRESULT SetTimedTriggerHigh(uint32_t index, uint32_t high);

  // ---- Presets ----

  PresetRecord GetDefaultPreset() const;
  /// The present settings, without a name.
  PresetRecord CapturePreset() const;
  /// Applies a stored record, or the defaults for null. False without an engine or for an empty record. The record's
  /// pixel format reaches engine and device with `PresetPixelFormat`, or at the next start.
  bool LoadPreset(const PresetRecord* stored);

 private:
  class Host;

  struct CallerTable {
    const uint8_t* narrow = nullptr;
    const uint16_t* wide = nullptr;
  };

  /// The engine, and what the camera object and the application have left with the control.
  struct Links {
    std::shared_ptr<Engine> engine;
    std::shared_ptr<const PlHooks> hooks;
    std::function<void(int, int)> tempTintDone;
    std::function<void(const WbGains&)> wbGainDone;
    std::function<void(const BlackOffsets&)> blackBalanceDone;
    FrameCallbacks callbacks;
    CallerTable linear;
    CallerTable curve;
  };

  /// Whoever holds the result keeps that engine alive, even while another takes its place.
  std::shared_ptr<Engine> Live() const { return links_.Get(&Links::engine); }
  bool IsReady() const;
  void RaiseEvent(uint32_t event) const;
  void RaiseCalibrationEvent(CalibrationKind kind) const;
  void Notify(std::function<void()> PlHooks::*hook) const;

  // control/pl_base_lifecycle.cpp and pl_base_restore.cpp
  EngineConfig MakeConfig(PixelFormat format) const;
  bool PLNew(const EngineConfig& config, const PlSettings& block);
  void SwitchPipeline(PixelFormat newFormat, bool preload, bool started);
  HRESULT SendPixelFormat(PixelFormat oldFormat);
  std::string PixelFormatKey(uint8_t res) const;
  std::optional<PixelFormat> StoredPixelFormat(uint8_t res) const;
  std::optional<PixelFormat> UsablePixelFormat(uint32_t code, uint8_t res) const;
  void RestoreDeviceSettings();
  void RestorePrecise();
  /// Stores a chosen rate for the current resolution and a format.
  void StorePrecise(uint32_t precise, PixelFormat format);
  void RestoreLevelRange();
  void RestoreAeLimits();
  void SendSensorModes();

  // control/pl_base_exposure.cpp
  /// The time stored for trigger or video mode, else `def`.
  uint32_t ReadModeExpoTime(bool trigger, uint32_t def) const;
  HRESULT PL_SetExpoTime(uint32_t microseconds);
  HRESULT PL_SetAutoExpoRange(const AeLimits& wanted);
  void PL_InitAE();
  HRESULT ExpoGain(bool force);
  HRESULT ExpoBoth(Engine& engine, bool fromDevice);
  HRESULT PSetExpoTime(uint32_t microseconds);
  HRESULT PSetExpoGain(uint16_t percent);
  HRESULT PSetExpoBoth(uint32_t microseconds, uint16_t percent);
  HRESULT SetHwPercent(uint8_t percent);
  void FollowDeviceExposure(Engine& engine, FrontBuffer& frame, Size size);
  void SearchExposure(Engine& engine, const FrontBuffer& frame, const std::optional<Rect>& roi);

  // control/pl_base_image.cpp
  HRESULT RequestBalance(const char* logName, void (Engine::*request)());
  void PublishWhiteBalance();
  void FlushWbGain();
  void FlushColorMatrix();
  void FlushCallerTables();
  HRESULT PL_SetHSB(int32_t PlSettings::*slider, int value);
  HRESULT PL_SetContrastGamma(int32_t PlSettings::*slider, int value);
  HRESULT SetDeviceLevelRange(int16_t mode, const Rect* area, const uint16_t* low, const uint16_t* high);

  // control/pl_base_isp.cpp
  HRESULT SetAuxRect(AuxRect which, const Rect& rect);
  void FlushAuxRect(AuxRect which);
  /// A region of the device in the coordinates of the measuring rectangles.
  Rect AsDisplayed(const Rect& delivered) const;
  void InitIspTables();
  /// Null unless the device's image processor is running and wanted.
  std::shared_ptr<Engine> EngineForIsp() const;
  void SendIspWhiteBalance();
  void SendIspBlackBalance();
  void SendIspMatrix();
  void SendIspTone();

  // control/pl_base_frames.cpp
  template <typename Function>
  void InstallCallback(Callback<Function> FrameCallbacks::*which, Callback<Function> callback);
  void RepairListedDefects(FrontBuffer& frame, uint8_t res, bool isp, const Rect& area);
  void SendDefectSwitch(const EngineSettings& settings);
  void TakeDeviceLevels(uint8_t lowLevel, uint8_t highLevel);
  bool ProcessStill(const FrontBuffer& frame, void* image, void* rawCopy, int outputBits, Size size);

  // control/pl_base_features.cpp, pl_base_frame_rate.cpp and pl_base_presets.cpp
  template <typename Value, typename Sent>
  HRESULT Set(const DeviceFeature<Value, Sent>& feature, std::type_identity_t<Value> value, bool inRange = true);
  HRESULT FlushBlackLevel();
  HRESULT PSetCG(uint8_t gain);
  HRESULT PSetAntiShutter(uint8_t on);
  void SendFrameRate();
  uint32_t FixPrecise(uint32_t precise) const;
  HRESULT SetBandwidth(uint32_t percent, bool reapplyRate);
  void LoadPresetSettings(Engine& engine, const PresetRecord& record, PixelFormat format);
  void LoadPresetFeatures(const PresetRecord& record, const EngineSettings& settings, PixelFormat format);

  const Model& model_;
  Implcfg& cfg_;
  Cam& device_;
  Clock& clock_;

  Guarded<ControlState> state_;
  Guarded<Lists> lists_;
  /// The precise rates that this session wrote to the settings, by resolution and format. A rate written because it
  /// was in force, with nothing chosen, is no choice when it is read back.
  struct WrittenPrecise {
    uint32_t rate = 0;
    bool chosen = false;
  };
  Guarded<std::map<uint16_t, WrittenPrecise>> writtenPrecise_;
  const std::unique_ptr<Host> host_;
  const std::unique_ptr<DefectStore> defects_;
  Guarded<Links> links_;
  /// Shared with every engine's settings, so that an engine which outlives the control may still ask it.
  const std::shared_ptr<CallbackGate> callbackGate_ = std::make_shared<CallbackGate>();

  // What the device last accepted; guarded by the device's lock.
  uint32_t lastExpoTime_ = 0;
  uint16_t lastGain_ = 0;

  std::atomic<uint32_t> frameCount_ = 0;
  std::atomic<uint32_t> levelRangeReports_ = 0;  ///< Since the device was asked to find the levels once.
  std::atomic<bool> presetChangedFormat_ = false;
  AlignedBuffer stillBuffer_;
};

}  // namespace orvex

#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sdk/base/pixel_format.h"
#include "sdk/base/result.h"
#include "sdk/device/device_types.h"

namespace orvex {

class Event;

/// The features that a device may offer, each with the answer of a device that lacks it. A device overrides what it
/// supports. Callers have checked ranges and capabilities. An `int` result is a count or a value, or a failure when
/// negative.
class DeviceOperations {
 public:
  virtual ~DeviceOperations() = default;

  // Exposure and gain: microseconds and percent.
  virtual HRESULT bSetExpoTime(uint32_t /*time*/) { return E_NOTIMPL; }
  virtual HRESULT bSetExpoGain(uint16_t /*gain*/) { return E_NOTIMPL; }
  virtual HRESULT bSetExpoBoth(uint32_t /*time*/, uint16_t /*gain*/) { return E_NOTIMPL; }
  virtual uint32_t bActualExpoTime(uint32_t time) { return time; }
  virtual HRESULT bSetCG(uint8_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bGetDigitalGain(int32_t& /*gain*/) { return E_NOTIMPL; }
  virtual HRESULT bSetDigitalGain(int32_t /*gain*/) { return E_NOTIMPL; }
  virtual HRESULT bSetBlackLevel(uint16_t /*level*/) { return E_NOTIMPL; }
  virtual HRESULT bSetBlacklevelAuto(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAdOffset(uint16_t /*offset*/) { return E_NOTIMPL; }
  virtual HRESULT bSetZeroOffset(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHdrKb(uint16_t /*k*/, uint16_t /*b*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHdrThreshold(uint16_t /*threshold*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHdrGain(uint16_t /*high*/, uint16_t /*low*/) { return E_NOTIMPL; }

  // Automatic exposure that runs in the device.
  virtual HRESULT bSetAEMode(uint8_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAETarget(uint16_t /*target*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAEPolicy(uint8_t /*policy*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAETimeRange(uint32_t /*min*/, uint32_t /*max*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAEGainRange(uint16_t /*min*/, uint16_t /*max*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAEThreshold(uint8_t /*threshold*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAEPeak(uint8_t /*peak*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAEDamp(uint16_t /*time*/, uint16_t /*gain*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAEOverThreshold(uint16_t /*threshold*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAEOverPolicy(uint16_t /*policy*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHwPercent(uint8_t /*percent*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHz(uint8_t /*mainsCode*/) { return E_NOTIMPL; }

  // Frame rate, in tenths of a frame per second, and line timing.
  virtual HRESULT bSetSpeed(uint16_t /*level*/) { return E_NOTIMPL; }
  virtual uint32_t bGetMaxFrameRate() { return 0; }
  virtual uint32_t bGetMinFrameRate() { return 1; }
  virtual HRESULT bSetFrameRate(uint32_t /*precise*/) { return E_NOTIMPL; }
  /// With `reapplyRate` the frame rate is fitted to the new bandwidth at once.
  virtual HRESULT bSetBandwidth(uint8_t /*percent*/, bool /*reapplyRate*/) { return E_NOTIMPL; }
  virtual uint8_t bGetOverclockMax() { return 0; }
  virtual HRESULT bSetOverclock(uint8_t /*level*/) { return E_NOTIMPL; }
  virtual uint32_t bGetLineTime() { return 0; }
  virtual uint32_t bGetLineLength() { return 0; }
  virtual HRESULT bSetLineLength(uint32_t /*ticks*/) { return E_NOTIMPL; }
  virtual std::vector<uint8_t> bLaneList() { return {}; }
  virtual HRESULT bSetLane(uint8_t /*count*/) { return E_NOTIMPL; }

  // Pixel formats. A device with two formats is told the new depth, one with more the format it leaves.
  virtual HRESULT bSetPixelFormat(bool /*deep*/) { return S_OK; }
  virtual HRESULT bSwitchPixelFormat(PixelFormat /*previous*/) { return S_OK; }
  /// Formats beyond those of the model flags.
  virtual std::vector<PixelFormat> bPixelFormatList() { return {}; }
  /// Formats that a resolution does not offer.
  virtual std::vector<PixelFormat> bEpfList(uint8_t /*resolution*/) { return {}; }
  virtual HRESULT bSetBitRange(uint8_t /*range*/) { return E_NOTIMPL; }

  // Regions and binning.
  /// The smallest window on the device's grid that holds `roi`; all zero when the device cannot crop.
  virtual Rect bAdjustRoi(const Rect& /*roi*/) { return {}; }
  /// Checks a multi-region request and merges it into `merged`, which starts all zero.
  virtual HRESULT bCalcRoiN(Rect& /*merged*/, std::span<const Rect> /*regions*/) { return E_NOTIMPL; }
  virtual HRESULT bWriteRoi(const Rect& /*roi*/) { return E_NOTIMPL; }
  virtual HRESULT bWriteRoi(std::span<const Rect> /*regions*/, const Rect& /*merged*/) { return E_NOTIMPL; }
  virtual HRESULT bSetXY(uint32_t /*x*/, uint32_t /*y*/) { return E_NOTIMPL; }
  virtual HRESULT bGetRoiMode(int32_t* /*mode*/, uint32_t* /*a*/, uint32_t* /*b*/) { return E_NOTIMPL; }
  virtual HRESULT bSetRoiMode(int32_t /*mode*/, uint32_t /*a*/, uint32_t /*b*/) { return E_NOTIMPL; }
  /// The device reads the new mode from its host.
  virtual HRESULT bSetBinSkip() { return E_NOTIMPL; }
  /// Texts such as "2x2" and "Average" that live as long as the device; empty without hardware binning.
  virtual std::vector<const char*> bBinValues() { return {}; }
  virtual std::vector<const char*> bBinMethods() { return {}; }
  /// Applies `Cam::GetHardwareBin`.
  virtual HRESULT bSetBinning() { return E_NOTIMPL; }

  // Sensor modes.
  /// The device reads the mode from its host. Without `apply` a restart follows, which will program the sensor.
  virtual HRESULT bSetLowNoise(bool /*apply*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHighFullwell(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetLowPower(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetGlobalReset(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAntiShutter(uint8_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bSetAntiBlooming(uint8_t /*level*/) { return E_NOTIMPL; }
  virtual HRESULT bSetMechanicalShutter(uint8_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bSetReadoutMode(uint8_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bSetCDS(uint8_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bSetVoltageBias(uint16_t /*bias*/) { return E_NOTIMPL; }
  virtual HRESULT bGetScanDirection(int32_t& /*direction*/) { return E_NOTIMPL; }
  virtual HRESULT bSetScanDirection(int32_t /*direction*/) { return E_NOTIMPL; }
  virtual HRESULT bSetTestPattern(uint16_t /*pattern*/) { return E_NOTIMPL; }

  // Triggers and the sequencer.
  /// Applies the trigger mode that has just been stored.
  virtual HRESULT bSetTrigger(TriggerMode /*previous*/) { return S_OK; }
  /// `count` frames, or `kTriggerCancel` or `kTriggerContinuous`.
  virtual HRESULT bTrigger(uint16_t /*count*/) { return E_NOTIMPL; }
  virtual HRESULT bSetTriggerCancelMode(uint8_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bSetSelfTrigger(const SelfTrigger& /*settings*/) { return E_NOTIMPL; }
  virtual HRESULT bSetTimedTriggerNum(uint16_t /*count*/) { return E_NOTIMPL; }
  virtual HRESULT bSetTimedTrigger(uint16_t /*index*/, const TriggerTime& /*time*/) { return E_NOTIMPL; }
  virtual HRESULT bSetExposurePreDelay(uint32_t /*delay*/) { return E_NOTIMPL; }
  virtual HRESULT bSetExposurePostDelay(uint32_t /*delay*/) { return E_NOTIMPL; }
  virtual HRESULT bSetLinePreDelay(uint32_t /*delay*/) { return E_NOTIMPL; }
  virtual HRESULT bSetLinePostDelay(uint32_t /*delay*/) { return E_NOTIMPL; }
  virtual HRESULT bGetSequencer(bool& /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetSequencer(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetSequencerNumber(uint16_t /*count*/) { return E_NOTIMPL; }
  virtual HRESULT bSetSequencerExpoTime(uint16_t /*index*/, uint32_t /*time*/) { return E_NOTIMPL; }
  virtual HRESULT bSetSequencerExpoGain(uint16_t /*index*/, uint16_t /*gain*/) { return E_NOTIMPL; }
  virtual HRESULT bSetModeSeqTimestamp(uint32_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bResetSeqTimestamp(uint32_t /*which*/) { return E_NOTIMPL; }

  // The device's frame memory.
  virtual HRESULT bPause(bool /*pause*/) { return E_NOTIMPL; }
  virtual HRESULT bFlush() { return E_NOTIMPL; }
  virtual HRESULT bSetRealtime(bool /*newestOnly*/) { return E_NOTIMPL; }
  virtual HRESULT bReload(uint32_t /*value*/) { return E_NOTIMPL; }

  // The device's image processor.
  virtual HRESULT bIspEn(bool /*on*/) { return E_NOTIMPL; }
  /// Gains in steps of 1/256.
  virtual HRESULT bIspSetWB(std::span<const int32_t, 3> /*gains*/) { return E_NOTIMPL; }
  virtual HRESULT bIspSetBB(std::span<const uint16_t, 3> /*offsets*/) { return E_NOTIMPL; }
  virtual HRESULT bIspSetMatrix(std::span<const double, 9> /*matrix*/) { return E_NOTIMPL; }
  /// `table` has 2^`bitDepth` entries.
  virtual HRESULT bIspSetGamma(std::span<const uint16_t> /*table*/, uint8_t /*bitDepth*/) { return E_NOTIMPL; }
  virtual HRESULT bIspSetAERect(const IspWindow& /*window*/) { return E_NOTIMPL; }
  virtual HRESULT bIspSetAWBRect(const IspWindow& /*window*/) { return E_NOTIMPL; }
  virtual HRESULT bIspSetABBRect(const IspWindow& /*window*/) { return E_NOTIMPL; }
  /// How far the processor shifts the picture: an x and a y for each resolution.
  virtual std::vector<int16_t> bIspOffset() { return {}; }
  virtual HRESULT bSetSharpen(int /*strength*/, int /*radius*/, int /*threshold*/) { return E_NOTIMPL; }
  virtual HRESULT bSetDenoise(uint8_t /*level*/) { return E_NOTIMPL; }
  virtual HRESULT bSetFpncHw(int32_t /*mode*/) { return E_NOTIMPL; }
  virtual HRESULT bEnableLevelRange(bool /*on*/) { return E_NOTIMPL; }
  /// The left edge and the width of a level-range area are multiples of this.
  virtual int bLevelRangeCount() { return 4; }
  /// Without `area` the current region is measured; without `levels` the device finds them.
  virtual HRESULT bWriteLevelRange(uint16_t /*mode*/, const Rect* /*area*/, const DeviceLevels* /*levels*/) {
    return E_NOTIMPL;
  }

  // Defective pixels.
  virtual int bReadDefect(std::span<uint8_t> /*buffer*/) { return E_NOTIMPL; }
  /// Reads the whole stored block; 0 when there is none.
  virtual int bReadDefectBlock(std::vector<uint8_t>& /*block*/) { return 0; }
  virtual int bWriteDefect(std::span<const uint8_t> /*block*/) { return E_NOTIMPL; }
  virtual HRESULT bResetDefect() { return E_NOTIMPL; }
  virtual HRESULT bSetDefectHw(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetDynamicDefect(int32_t /*t1*/, int32_t /*t2*/) { return E_NOTIMPL; }

  // Cooling, heating and light. Temperatures are tenths of a degree Celsius.
  virtual HRESULT bGetTemperature(int16_t& /*temperature*/) { return E_NOTIMPL; }
  virtual HRESULT bSetTec(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bGetTecTarget(int32_t& /*target*/) { return E_NOTIMPL; }
  virtual HRESULT bSetTecTarget(int32_t /*target*/) { return E_NOTIMPL; }
  /// The voltage, E_NOTIMPL, or -1 when it could not be read.
  virtual int bGetTecVoltage() { return E_NOTIMPL; }
  virtual HRESULT bSetTecVoltageMax(uint16_t /*voltage*/) { return E_NOTIMPL; }
  virtual HRESULT bSetFan(uint16_t /*speed*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHeat(uint16_t /*level*/) { return E_NOTIMPL; }
  virtual HRESULT bGetChamberHT(int32_t& /*humidityAndTemperature*/) { return E_NOTIMPL; }
  virtual HRESULT bGetEnvHT(int32_t& /*humidityAndTemperature*/) { return E_NOTIMPL; }
  virtual HRESULT bGetPower(int32_t& /*milliwatts*/) { return E_NOTIMPL; }
  virtual HRESULT bSetLightSource(uint16_t /*level*/) { return E_NOTIMPL; }
  virtual HRESULT bSetTaillight(bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bSetLEDState(uint16_t /*led*/, uint16_t /*state*/, uint16_t /*period*/) { return E_NOTIMPL; }

  // Motors and guiding.
  virtual HRESULT bGetFocusPos(int32_t& /*position*/) { return E_NOTIMPL; }
  virtual HRESULT bSetFocusPos(int32_t /*position*/) { return E_NOTIMPL; }
  virtual uint16_t bCheckFocusPos() { return 0; }
  virtual HRESULT bSetMotorNumber(uint16_t /*count*/) { return E_NOTIMPL; }
  virtual HRESULT bSetMotorPos(uint16_t /*index*/, int32_t /*position*/) { return E_NOTIMPL; }
  virtual HRESULT bST4PlusGuide(uint32_t /*direction*/, uint32_t /*milliseconds*/) { return E_NOTIMPL; }
  /// 1 while a guide pulse runs, else 0.
  virtual int bST4GuideState() { return 0; }

  // Storage.
  virtual int bRdEEPROM(uint32_t /*address*/, std::span<uint8_t> /*buffer*/) { return E_NOTIMPL; }
  virtual int bWrEEPROM(uint32_t /*address*/, std::span<const uint8_t> /*data*/) { return E_NOTIMPL; }
  virtual int bEEPROMSize() { return E_NOTIMPL; }
  /// `action` is a `FlashWord`; `data` holds `length` bytes for a read or a write.
  virtual int bRwcFlash(uint32_t /*action*/, uint32_t /*address*/, uint32_t /*length*/, void* /*data*/) {
    return E_NOTIMPL;
  }
  virtual int bUserSetCount() { return 0; }
  virtual HRESULT bUserSetLoad(int /*index*/) { return E_NOTIMPL; }
  virtual HRESULT bUserSetSave(int /*index*/) { return E_NOTIMPL; }

  // Data channels and device events.
  /// Blocks until data arrives or `stop` is set.
  virtual int bReadPipe(uint32_t /*pipe*/, std::span<uint8_t> /*buffer*/, Event& /*stop*/) { return E_NOTIMPL; }
  virtual int bWritePipe(uint32_t /*pipe*/, std::span<const uint8_t> /*data*/) { return E_NOTIMPL; }
  /// Makes a blocked read of the pipe return.
  virtual HRESULT bFeedPipe(uint32_t /*pipe*/) { return E_NOTIMPL; }
  virtual int bReadUART(std::span<uint8_t> /*buffer*/) { return E_NOTIMPL; }
  virtual int bWriteUART(std::span<const uint8_t> /*data*/) { return E_NOTIMPL; }
  /// 1 when the event is enabled, 0 when it is not.
  virtual int bGetHwEvent(uint16_t /*type*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHwEvent(uint16_t /*type*/, bool /*on*/) { return E_NOTIMPL; }
  virtual HRESULT bGetHeartbeat(int32_t& /*milliseconds*/) { return E_NOTIMPL; }
  virtual HRESULT bSetHeartbeat(uint16_t /*milliseconds*/) { return E_NOTIMPL; }

  // Identity and maintenance.
  /// Named values. The key decides what `value` points at, and some keys answer in the result or take `size` as a
  /// value.
  virtual int bQueryName(std::string_view /*key*/, void* /*value*/, int /*size*/) { return E_NOTIMPL; }
  virtual HRESULT bSetName(std::string_view /*key*/, const void* /*value*/, int /*size*/) { return E_NOTIMPL; }
  /// The major number is the high byte.
  virtual HRESULT bFpgaVersion(uint16_t& /*version*/) { return E_NOTIMPL; }
  virtual HRESULT bGetUptime(uint32_t& /*milliseconds*/) { return E_NOTIMPL; }
  virtual HRESULT bReadReg(uint16_t /*address*/, uint16_t& /*value*/) { return E_NOTIMPL; }
  virtual HRESULT bWriteReg(uint16_t /*address*/, uint16_t /*value*/) { return E_NOTIMPL; }
  virtual HRESULT bDeviceReset() { return E_NOTIMPL; }
  virtual HRESULT bResetSensor() { return E_NOTIMPL; }
  /// The values behind four read-only options; the default means "not supported".
  virtual int bGetValueA() { return -1; }
  virtual int bGetValueB() { return -1; }
  virtual int bGetValueC() { return -1; }
  virtual int bGetValueD() { return 0; }
};

}  // namespace orvex

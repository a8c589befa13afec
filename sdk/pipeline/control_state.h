#pragma once

#include <cstdint>

#include "sdk/base/geometry.h"
#include "sdk/base/model.h"
#include "sdk/base/pixel_format.h"
#include "sdk/pipeline/engine_settings.h"

namespace orvex {

/// The values of `ControlState::levelRangeMode`.
inline constexpr int16_t kLevelRangeOff = -2;      ///< The levels are kept, but the device stretches nothing.
inline constexpr int16_t kLevelRangeRoiOnly = -1;  ///< Not a mode: only moves the device's measuring area.
inline constexpr int16_t kLevelRangeManual = 0;
inline constexpr int16_t kLevelRangeOnce = 1;
inline constexpr int16_t kLevelRangeContinuous = 2;

/// The range within which automatic exposure works. Microseconds and percent.
struct AeLimits {
  uint32_t maxTime = 0;
  uint32_t minTime = 0;
  uint16_t maxGain = 0;
  uint16_t minGain = 0;
};

/// The settings of a camera that outlive its engine: the form of the stream and the device's features.
struct ControlState {
  // The stream.
  uint8_t resIndex = 0;
  PixelFormat pixelFormat = PixelFormat::Raw8;
  PixelFormatSet pixelFormats;
  size_t pixelFormatCount = 0;      ///< A format that both the model and the device name counts twice.
  uint8_t bayerOrder = kBayerNone;  ///< A `BayerOrder`, or `kBayerNone`.
  RgbMode rgbMode = RgbMode::Rgb24;
  bool colorBgr = true;
  bool multiThread = true;
  bool upsideDown = true;  ///< Output rows are in the order of the raw buffer; otherwise reversed.
  bool zeroPadding = false;
  bool deviceReady = false;  ///< Until the device has started, setters only store their value.
  bool ispReady = false;     ///< Its image processor, if it has one, takes tables.
  uint32_t threadPriority = 0;
  uint32_t realTime = 0;
  int32_t ddrDepth = 0;

  // Exposure.
  ExposureRange expoRange;  ///< Of the current resolution.
  uint32_t triggerExpoTime = 0;
  uint32_t videoExpoTime = 0;
  AeLimits aeLimits;
  bool aeInTrigger = false;

  // Colour.
  bool wbGainEnable = true;
  bool colorMatrixEnable = true;
  WbGains wbGain{};  ///< The sensor's initial white balance; ignored unless red is positive.
  Matrix3 colorMatrix{};
  int16_t levelRangeMode = kLevelRangeManual;
  Rect levelRangeRoi;
  Sharpening sharpening;

  // Frame rate.
  uint16_t speed = 0;
  uint8_t bandwidth = 100;  ///< Percent.
  uint32_t precise = 0;     ///< Tenths of a frame per second: the rate in force.
  bool preciseMode = false;
  /// The rate the caller chose or the settings keep for this mode, kept as it was given; 0 runs at the fastest.
  uint32_t preciseChosen = 0;
  /// The rate in force was fitted to the mode the device streams in, not left over from an earlier one.
  bool preciseFitted = false;
  /// The chosen rate was read from settings that an earlier session wrote. Once the stream's mode is settled, a rate
  /// equal to its fastest is taken for the fastest that was in force then rather than for a choice.
  bool preciseRestored = false;

  // Cooling and light.
  uint16_t fan = 0;
  bool tec = false;
  int32_t tecTarget = 0;  ///< Tenths of a degree Celsius.
  uint32_t tecVoltageMax = 0;
  uint16_t heat = 0;
  uint16_t lightSource = 0;
  bool taillight = true;

  // The sensor.
  uint16_t blackLevel = 0;  ///< At the model's greatest bit depth.
  bool blacklevelAuto = false;
  bool skip = false;
  bool highFullwell = false;
  bool lowPower = false;
  uint32_t lowPowerTime = 0;
  bool globalReset = false;
  bool zeroOffset = false;
  bool defectHw = true;
  uint8_t readoutMode = 0;
  uint8_t triggerCancelMode = 0;
  uint8_t mechanicalShutter = 0;
  uint8_t denoise = 0;
  uint8_t overclock = 0;
  uint8_t bitRange = 0;
  uint8_t seqTimestampMode = 0;
  uint8_t cds = 0;
  uint8_t lane = 0;  ///< An index into the device's lane list.
  uint8_t antiBlooming = 0;
  int32_t testPattern = 0;
  uint16_t voltageBias = 0;
  uint16_t voltageBiasDefault = 0;
  uint16_t hdrK = 1;
  uint16_t hdrB = 0;
  uint16_t hdrThreshold = 0;
  uint16_t hdrKDefault = 1;
  uint16_t hdrBDefault = 0;
  uint16_t hdrThresholdDefault = 0;
  SelfTrigger selfTrigger{};
};

}  // namespace orvex

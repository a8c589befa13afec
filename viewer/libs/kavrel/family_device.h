#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include "include/orvex/constants.h"
#include "include/orvex/types.h"

namespace skylarq::kavrel {

/// Three families of UVC devices have numbered properties beyond the standard controls.
enum class UvcFamily { Fbs, His, Sam };

namespace fbs {
enum Property : unsigned {
  kColourMode = 1,  ///< 0 colour, 1 grey, 2 negative
  kFlipHorizontal = 3,
  kFlipVertical = 4,
  kMainsFrequency = 6,  ///< 0 50 Hz, 1 60 Hz, any other direct current
  kAutoExposure = 7,
  kBalanceMode = 8,
  kExposureMs = 12,
  kGain = 14,
  kSharpness = 65,  ///< 0..7
  kSaturation = 66,
  kContrast = 67,
  kTarget = 68,
  kRed = 69,
  kBlue = 71,
  kGamma = 72,
  kDenoise = 73,  ///< 0..7
};
}  // namespace fbs

namespace his {
/// From this generation on a his device switches automatic exposure through `kAutoExposure`; before, through the
/// standard exposure control.
constexpr int kSwitchingGeneration = 2;
/// From this generation on a his device has separate red, green and blue gains, hue and brightness, and gives itself
/// its own automatic exposure again on Defaults; above it, it may take another time than it was given.
constexpr int kNewerGeneration = 10;

enum Property : unsigned {
  kFlipHorizontal = 2,
  kFlipVertical = 3,
  kTarget = 4,
  kDenoise = 5,
  kPackedGains = 14,  ///< red in the low byte and blue in the next, before generation 10
  kBalanceMode = 16,
  kExposureMs = 17,
  kAutoExposure = 19,
  kGeneration = 20,
  kSharpness = 22,
  kSaturation = 23,
  kGamma = 24,
  kContrast = 25,
  kBrightness = 26,
  kMainsFrequency = 27,  ///< as ORVEX_HZ_*
  kRed = 28,
  kGreen = 29,
  kBlue = 30,
  kHue = 31,
  kGrey = 32,
  kFocus = 36,
  kBitRate = 50,
  kLightSource = 51,
};
}  // namespace his

namespace sam {
enum Property : unsigned {
  kGain = 5,
  kExposureUs = 6,
  kAutoExposure = 7,  ///< written only; the standard control tells the state
  kTarget = 8,
  kBalanceMode = 13,
  kRed = 18,
  kGreen = 19,
  kBlue = 20,
  kFlipVertical = 21,
  kFlipHorizontal = 22,
  kLevelsOnce = 25,
  kLevelsLow = 26,  ///< a byte each for blue, green, red and grey, from the low end
  kLevelsHigh = 27,
  kFlatField = 23,      ///< the status word of the flat field, as an SDK camera's; the frames of a capture go here too
  kFlatFieldOnce = 24,  ///< 1 takes the flat field with the frames set before
  kLightSource = 39,
};
}  // namespace sam

/// The property that holds a family's `BalanceMode`.
constexpr unsigned BalanceModeOf(UvcFamily family) {
  switch (family) {
    case UvcFamily::Fbs: return fbs::kBalanceMode;
    case UvcFamily::His: return his::kBalanceMode;
    case UvcFamily::Sam: break;
  }
  return sam::kBalanceMode;
}

/// The values of the `kBalanceMode` properties. Only sam devices know `kBalanceOnce`.
enum BalanceMode { kBalanceManual = 0, kBalanceGlobal = 1, kBalanceInArea = 2, kBalanceOnce = 3 };

/// The event codes of these devices.
enum OnceDone : unsigned {
  kWhiteBalanceDone = 0x1,
  kFlatFieldDone = 0x2,
  kLevelsDone = 0x4,
  kSnapPressed = 0x10,
  kFlipChanged = 0x20,
  kRecordPressed = 0x400,
};

struct PropertyRange {
  int minimum = 0;
  int maximum = 0;
  int initial = 0;
};

/// The standard controls that these devices have beside their numbered properties: the exposure of the camera
/// control and the gain of the video amplifier.
enum class Standard { Exposure, Gain };

/// How a standard control is set; read back as a set of bits.
enum StandardFlag : int { kFlagAuto = 1, kFlagManual = 2 };

struct StandardValue {
  int value = 0;
  int flags = kFlagManual;
};

/// The counts of red, green, blue and grey.
using Histograms = std::array<std::array<float, 256>, 4>;

/// The properties of one such device.
class FamilyDevice {
 public:
  virtual UvcFamily Family() const = 0;
  virtual std::optional<int> Get(unsigned id) = 0;
  virtual void Put(unsigned id, int value) = 0;
  /// Nothing when the device lacks the property. Fbs devices tell no ranges.
  virtual std::optional<PropertyRange> Range(unsigned id) = 0;

  /// Nothing when the device lacks the control.
  virtual std::optional<StandardValue> GetStandard(Standard /*control*/) { return std::nullopt; }
  virtual void PutStandard(Standard /*control*/, int /*value*/, int /*flags*/) {}
  virtual std::optional<PropertyRange> StandardRange(Standard /*control*/) { return std::nullopt; }

  virtual bool IsGrey() = 0;
  virtual bool IsNegative() = 0;
  virtual void SetNegative(bool on) = 0;
  /// Sam devices call `listener` for each frame, on the source's thread. An empty one ends that.
  virtual void SetHistogramListener(std::function<void(const Histograms&)> listener) = 0;

  /// Sam devices keep the flat field that they took in a file, and take one back from a file. A file of another
  /// video size than the device's is refused with ORVEX_E_INVALIDARG, and one that is no flat field with ORVEX_E_FAIL;
  /// a refused file leaves the device's flat field as it was.
  virtual HRESULT ExportFlatField(const std::filesystem::path& /*file*/) { return ORVEX_E_NOTIMPL; }
  virtual HRESULT ImportFlatField(const std::filesystem::path& /*file*/) { return ORVEX_E_NOTIMPL; }

 protected:
  ~FamilyDevice() = default;
};

}  // namespace skylarq::kavrel

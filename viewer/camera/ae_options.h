#pragma once

#include "include/orvex/icam.h"

class QWidget;

namespace skylarq::camera {

/// How automatic exposure works, as the camera keeps it. Times in milliseconds, percentages as the user types them.
struct AeOptions {
  enum class Over { Minimum = 0, Ratio = 1, Percent = 2 };

  int policy = 1;  ///< 0 leaves the gain to the user, 2 the time, 1 and 3 change both
  int maxTimeMs = 350;
  int maxGain = 0;
  int threshold = 5;
  bool peak = false;  ///< brightness from the brightest samples instead of the average
  int peakPercent = 1;
  int timeDamp = 0;
  int gainDamp = 0;
  Over over = Over::Minimum;
  int overPercent = 50;

  bool operator==(const AeOptions&) const = default;
};

/// The limits of what may be typed.
struct AeLimits {
  static constexpr int kMinTimeMs = 10, kMaxTimeMs = 5000;
  static constexpr int kMinGain = 100;
  static constexpr int kMinThreshold = 2, kMaxThreshold = 15;
  static constexpr int kMinPercent = 1, kMaxPercent = 99;
  static constexpr int kMaxDamp = 100;
  static constexpr int kMinOver = 2, kMaxOver = 100;
};

/// What "Defaults" shows, with `defaultMaxGain` as the SDK's default largest gain.
AeOptions DefaultAeOptions(int defaultMaxGain);

/// Reads the camera; what it cannot tell comes from the profile or the defaults. Without `policySupported` the
/// policy stays 1 and the largest gain is the default one.
AeOptions ReadAeOptions(orvex::ICam& camera, int defaultMaxGain, bool policySupported);
/// The two ways of showing the options: five pages, or one box of the policy, the range and the peak mode.
enum class AeFront { Sheet, Dialog };
/// As the profile chooses; the pages unless chosen otherwise.
AeFront ChosenAeFront();

/// Writes the options that `front` shows to the camera, and those that the profile remembers.
void WriteAeOptions(orvex::ICam& camera, const AeOptions& options, int defaultMaxGain, bool policySupported,
                    AeFront front = AeFront::Sheet);

/// The one box cannot show damping or the over-exposure policy, so under it they are off: when a camera opens, and
/// after a preset.
void HoldBasicAeOptions(orvex::ICam& camera);

/// The box of options, as the profile chooses it. True when the user pressed OK and the options were written.
bool RunAeOptions(QWidget* parent, orvex::ICam& camera, int defaultMaxGain, bool policySupported);

}  // namespace skylarq::camera

#pragma once

#include <cstdint>
#include <functional>

#include "sdk/pipeline/control_state.h"
#include "sdk/pipeline/engine_settings.h"

namespace orvex {

/// Above this brightness, out of 255, an image counts as overexposed.
inline constexpr int kOverExposed = 230;

/// Rounds an exposure time to whole half-periods of the mains, at least one and if possible within `expoMax`.
uint32_t AntiFlickerExpoTime(uint32_t time, uint8_t lightFrequency, uint32_t expoMax);

/// What the search must know of the camera.
struct AeCamera {
  AeLimits limits;
  uint32_t expoMax = 0;
  /// A frame that does not say how it was exposed counts as exposed by the present settings if it is the n-th since
  /// they were made. 0 never takes that for granted.
  uint32_t frameInterval = 0;
  /// The time that the sensor really uses when it is asked for one.
  std::function<uint32_t(uint32_t)> actualTime;
};

/// One frame's brightness, and its exposure if the device reports it.
struct AeMeasurement {
  int brightness = 0;
  uint32_t time = 0;
  uint16_t gain = 0;
};

/// The search for the exposure that gives the target brightness.
///
/// With one known brightness it scales the exposure by the ratio to the target. Once it has seen one on each side, it
/// interpolates between them. Under mains light the time moves in whole periods only, so when the two times are one
/// period apart it keeps the shorter and searches the gain in the same way. It starts again when the scene changes.
class AeSearch {
 public:
  enum class Result {
    Moving,    ///< The exposure may have changed.
    Stable,    ///< The brightness is within the threshold of the target.
    GaveUp,    ///< A single run cannot get nearer.
    NotReady,  ///< The frame was exposed before the last change.
  };

  /// Takes one step, which changes `settings.expoTime` and `settings.expoAGain`.
  Result Step(const AeMeasurement& frame, const AeCamera& camera, PlSettings& settings);

  /// Forgets the references. The next step waits until `framesSeen` has counted up to the frame interval.
  void Restart(uint32_t framesSeen);
  /// The threshold setting has changed.
  void Unsettle() { settled_ = false; }

 private:
  class Stepper;

  /// The values are logged as "aeStatus".
  enum class State { Idle = 0, Scaling = 1, Bracketed = 2, ScalingGain = 3, BracketedGain = 4 };

  struct Exposure {
    int64_t time = 0;
    int64_t gain = 0;
    bool operator==(const Exposure&) const = default;
  };

  struct Reference : Exposure {
    int brightness = 1;
  };

  /// While scaling only `dark` is known, and it may lie on either side of the target.
  struct Bracket {
    Reference dark;
    Reference bright;
  };

  State state_ = State::Idle;
  Bracket coarse_;
  Bracket fine_;  ///< Of the gain search.
  int lastBrightness_ = 0;
  uint32_t framesSeen_ = 0;
  /// Once converged, the image must drift by the trigger threshold before the search moves again.
  bool settled_ = false;
};

}  // namespace orvex

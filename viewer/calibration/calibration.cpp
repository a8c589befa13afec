/*
 * Holds the chosen magnification's resolution and the objectives, signals when either is set, and
 * scales the resolution for sampled captures.
 */
#include "viewer/calibration/calibration.h"

namespace skylarq {

void CurrentMagnification::Set(const QString& name, double resolution) {
  name_ = name;
  resolution_ = !name.isEmpty() && resolution > 0 ? resolution : 0;
  emit Changed();
}

void CurrentMagnification::SetObjectives(Objectives objectives) {
  objectives_ = std::move(objectives);
  emit ObjectivesChanged();
}

double CurrentMagnification::GetPixelResolution(int divisor, int multiplier) const {
  // At 4000 pixels per metre, divisor 2 and multiplier 1 give 2000.
  return divisor != 0 && multiplier != 0 ? resolution_ * multiplier / divisor : resolution_;
}

}  // namespace skylarq

#pragma once

// The published camera controls of video capture (the processing amplifier and the camera's exposure) over the
// camera's own operations.

#include <dshow.h>

#include "include/orvex/icam.h"

namespace orvex::dshow {

/// Set in the two hosts that validate capture devices, which expect every property of a colour camera.
extern bool testHostMode;

/// The exposure time in microseconds as the published unit, log base 2 of seconds, rounded up to a whole step.
long ExposureStep(unsigned microseconds);
/// The time of an exposure step; steps beyond what 32 bits hold give the nearest time they hold.
unsigned ExposureTime(long step);

// Each takes the camera or null; a null camera answers E_UNEXPECTED where it is needed.
HRESULT ProcAmpGetRange(ICam* camera, long property, long* minimum, long* maximum, long* step, long* initial,
                        long* caps);
HRESULT ProcAmpSet(ICam* camera, long property, long value, long flags);
HRESULT ProcAmpGet(ICam* camera, long property, long* value, long* flags);

HRESULT CameraControlGetRange(ICam* camera, long property, long* minimum, long* maximum, long* step, long* initial,
                              long* caps);
HRESULT CameraControlSet(ICam* camera, long property, long value, long flags);
HRESULT CameraControlGet(ICam* camera, long property, long* value, long* flags);

/// IAMCameraControl's operations bear the same names as IAMVideoProcAmp's, so it gets a class of its own.
template <typename Owner>
class CameraControlFace : public IAMCameraControl {
 public:
  HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step, long* initial,
                                     long* caps) override {
    return CameraControlGetRange(static_cast<Owner&>(*this).Camera(), property, minimum, maximum, step, initial, caps);
  }
  HRESULT STDMETHODCALLTYPE Set(long property, long value, long flags) override {
    return CameraControlSet(static_cast<Owner&>(*this).Camera(), property, value, flags);
  }
  HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override {
    return CameraControlGet(static_cast<Owner&>(*this).Camera(), property, value, flags);
  }
};

template <typename Owner>
class ProcAmpFace : public IAMVideoProcAmp {
 public:
  HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step, long* initial,
                                     long* caps) override {
    return ProcAmpGetRange(static_cast<Owner&>(*this).Camera(), property, minimum, maximum, step, initial, caps);
  }
  HRESULT STDMETHODCALLTYPE Set(long property, long value, long flags) override {
    return ProcAmpSet(static_cast<Owner&>(*this).Camera(), property, value, flags);
  }
  HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override {
    return ProcAmpGet(static_cast<Owner&>(*this).Camera(), property, value, flags);
  }
};

}  // namespace orvex::dshow

#pragma once

// The published camera controls of video capture (the processing amplifier and the camera's exposure) over the
// camera's own operations.

#include <dshow.h>

#include "dshow/video_capture_controls.h"
#include "include/orvex/icam.h"

namespace orvex::dshow {

/// The power-line frequency's property id, which the system's headers do not name.
constexpr long kPowerLineFrequency = 13;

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

// The relative exposure of ICameraControl: the time in microseconds as it stands.
HRESULT ExposureTimeGetRange(ICam* camera, long* minimum, long* maximum, long* step, long* initial, long* caps);
HRESULT ExposureTimeSet(ICam* camera, long value, long flags);
HRESULT ExposureTimeGet(ICam* camera, long* value, long* flags);

/// IAMVideoProcAmp and IAMCameraControl have the same three operations by the same names, so each is a class of its
/// own over its own functions.
template <typename Owner, typename Interface, auto kGetRange, auto kSet, auto kGet>
class PropertyFace : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step, long* initial,
                                     long* caps) override {
    return kGetRange(static_cast<Owner&>(*this).Camera(), property, minimum, maximum, step, initial, caps);
  }
  HRESULT STDMETHODCALLTYPE Set(long property, long value, long flags) override {
    return kSet(static_cast<Owner&>(*this).Camera(), property, value, flags);
  }
  HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override {
    return kGet(static_cast<Owner&>(*this).Camera(), property, value, flags);
  }
};

template <typename Owner>
using ProcAmpFace = PropertyFace<Owner, IAMVideoProcAmp, &ProcAmpGetRange, &ProcAmpSet, &ProcAmpGet>;
template <typename Owner>
using CameraControlFace =
    PropertyFace<Owner, IAMCameraControl, &CameraControlGetRange, &CameraControlSet, &CameraControlGet>;

/// IVideoProcAmp: each operation is the same object's IAMVideoProcAmp call for the property's id.
template <typename Owner>
class VideoProcAmpFace : public IVideoProcAmp {
 public:
#define ORVEX_PROCAMP_ROW(name, id)                                                                               \
  HRESULT STDMETHODCALLTYPE get_##name(long* value, long* flags) override { return Amp().Get(id, value, flags); } \
  HRESULT STDMETHODCALLTYPE put_##name(long value, long flags) override { return Amp().Set(id, value, flags); }   \
  HRESULT STDMETHODCALLTYPE getRange_##name(long* minimum, long* maximum, long* step, long* initial, long* caps)  \
      override {                                                                                                  \
    return Amp().GetRange(id, minimum, maximum, step, initial, caps);                                             \
  }
  ORVEX_PROCAMP_ROW(BacklightCompensation, VideoProcAmp_BacklightCompensation)
  ORVEX_PROCAMP_ROW(Brightness, VideoProcAmp_Brightness)
  ORVEX_PROCAMP_ROW(ColorEnable, VideoProcAmp_ColorEnable)
  ORVEX_PROCAMP_ROW(Contrast, VideoProcAmp_Contrast)
  ORVEX_PROCAMP_ROW(Gamma, VideoProcAmp_Gamma)
  ORVEX_PROCAMP_ROW(Saturation, VideoProcAmp_Saturation)
  ORVEX_PROCAMP_ROW(Sharpness, VideoProcAmp_Sharpness)
  ORVEX_PROCAMP_ROW(WhiteBalance, VideoProcAmp_WhiteBalance)
  ORVEX_PROCAMP_ROW(Gain, VideoProcAmp_Gain)
  ORVEX_PROCAMP_ROW(Hue, VideoProcAmp_Hue)
  ORVEX_PROCAMP_ROW(PowerlineFrequency, kPowerLineFrequency)
#undef ORVEX_PROCAMP_ROW
  // The digital multiplier and the white-balance component are not the camera's.
  HRESULT STDMETHODCALLTYPE get_DigitalMultiplier(long*, long*) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE put_DigitalMultiplier(long, long) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE getRange_DigitalMultiplier(long*, long*, long*, long*, long*) override {
    return E_PROP_ID_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE get_WhiteBalanceComponent(long*, long*, long*) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE put_WhiteBalanceComponent(long, long, long) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE getRange_WhiteBalanceComponent(long*, long*, long*, long*, long*) override {
    return E_PROP_ID_UNSUPPORTED;
  }

 private:
  IAMVideoProcAmp& Amp() { return static_cast<Owner&>(*this); }
};

/// ICameraControl: the exposure, as IAMCameraControl has it, and the exposure time itself; the camera has nothing
/// else of it.
template <typename Owner>
class CameraControlTimeFace : public ICameraControl {
 public:
  HRESULT STDMETHODCALLTYPE get_Exposure(long* value, long* flags) override {
    return CameraControlGet(Camera(), CameraControl_Exposure, value, flags);
  }
  HRESULT STDMETHODCALLTYPE put_Exposure(long value, long flags) override {
    return CameraControlSet(Camera(), CameraControl_Exposure, value, flags);
  }
  HRESULT STDMETHODCALLTYPE getRange_Exposure(long* minimum, long* maximum, long* step, long* initial,
                                              long* caps) override {
    return CameraControlGetRange(Camera(), CameraControl_Exposure, minimum, maximum, step, initial, caps);
  }
  HRESULT STDMETHODCALLTYPE get_ExposureRelative(long* value, long* flags) override {
    return ExposureTimeGet(Camera(), value, flags);
  }
  HRESULT STDMETHODCALLTYPE put_ExposureRelative(long value, long flags) override {
    return ExposureTimeSet(Camera(), value, flags);
  }
  HRESULT STDMETHODCALLTYPE getRange_ExposureRelative(long* minimum, long* maximum, long* step, long* initial,
                                                      long* caps) override {
    return ExposureTimeGetRange(Camera(), minimum, maximum, step, initial, caps);
  }

#define ORVEX_NO_CAMERA_ROW(name)                                                               \
  HRESULT STDMETHODCALLTYPE get_##name(long*, long*) override { return E_PROP_ID_UNSUPPORTED; } \
  HRESULT STDMETHODCALLTYPE put_##name(long, long) override { return E_PROP_ID_UNSUPPORTED; }   \
  HRESULT STDMETHODCALLTYPE getRange_##name(long*, long*, long*, long*, long*) override {       \
    return E_PROP_ID_UNSUPPORTED;                                                               \
  }
  ORVEX_NO_CAMERA_ROW(Focus)
  ORVEX_NO_CAMERA_ROW(Iris)
  ORVEX_NO_CAMERA_ROW(Zoom)
  ORVEX_NO_CAMERA_ROW(Pan)
  ORVEX_NO_CAMERA_ROW(Tilt)
  ORVEX_NO_CAMERA_ROW(Roll)
  ORVEX_NO_CAMERA_ROW(FocusRelative)
  ORVEX_NO_CAMERA_ROW(IrisRelative)
  ORVEX_NO_CAMERA_ROW(ZoomRelative)
  ORVEX_NO_CAMERA_ROW(PanRelative)
  ORVEX_NO_CAMERA_ROW(TiltRelative)
  ORVEX_NO_CAMERA_ROW(RollRelative)
#undef ORVEX_NO_CAMERA_ROW
  HRESULT STDMETHODCALLTYPE get_FocalLengths(long*, long*, long*) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE get_PanTilt(long*, long*, long*) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE put_PanTilt(long, long, long) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE get_PanTiltRelative(long*, long*, long*) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE put_PanTiltRelative(long, long, long) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE get_ScanMode(long*, long*) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE put_ScanMode(long, long) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE get_PrivacyMode(long*, long*) override { return E_PROP_ID_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE put_PrivacyMode(long, long) override { return E_PROP_ID_UNSUPPORTED; }

 private:
  ICam* Camera() { return static_cast<Owner&>(*this).Camera(); }
};

}  // namespace orvex::dshow

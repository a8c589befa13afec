#pragma once

// The processing amplifier and camera control of the video-capture headers. The system's own headers of this
// toolchain do not declare them, so their layout is written down here; hosts built against those headers call the
// slots by position, so the order below is the interface.

#include <unknwn.h>

namespace orvex::dshow {

// {4050560E-42A7-413A-85C2-09269A2D0F44}
constexpr IID kVideoProcAmpId = {0x4050560E, 0x42A7, 0x413A, {0x85, 0xC2, 0x09, 0x26, 0x9A, 0x2D, 0x0F, 0x44}};
// {2BA1785D-4D1B-44EF-85E8-C7F1D3F20184}
constexpr IID kCameraControlId = {0x2BA1785D, 0x4D1B, 0x44EF, {0x85, 0xE8, 0xC7, 0xF1, 0xD3, 0xF2, 0x01, 0x84}};

/// Slots 3 to 41 after IUnknown: three a property, in this order.
///
/// | slots | property                 |
/// |-------|--------------------------|
/// | 3-5   | backlight compensation   |
/// | 6-8   | brightness               |
/// | 9-11  | colour enable            |
/// | 12-14 | contrast                 |
/// | 15-17 | gamma                    |
/// | 18-20 | saturation               |
/// | 21-23 | sharpness                |
/// | 24-26 | white balance            |
/// | 27-29 | gain                     |
/// | 30-32 | hue                      |
/// | 33-35 | digital multiplier       |
/// | 36-38 | power-line frequency     |
/// | 39-41 | white-balance component  |
///
/// Each is get (value, flags), put (value, flags), getRange (min, max, step, default, caps); the white-balance
/// component carries two values in its get and put.
class IVideoProcAmp : public IUnknown {
 public:
#define ORVEX_VIDEO_PROPERTY(name)                                                                           \
  virtual HRESULT STDMETHODCALLTYPE get_##name(long* value, long* flags) = 0;                                \
  virtual HRESULT STDMETHODCALLTYPE put_##name(long value, long flags) = 0;                                  \
  virtual HRESULT STDMETHODCALLTYPE getRange_##name(long* minimum, long* maximum, long* step, long* initial, \
                                                    long* caps) = 0;
  ORVEX_VIDEO_PROPERTY(BacklightCompensation)
  ORVEX_VIDEO_PROPERTY(Brightness)
  ORVEX_VIDEO_PROPERTY(ColorEnable)
  ORVEX_VIDEO_PROPERTY(Contrast)
  ORVEX_VIDEO_PROPERTY(Gamma)
  ORVEX_VIDEO_PROPERTY(Saturation)
  ORVEX_VIDEO_PROPERTY(Sharpness)
  ORVEX_VIDEO_PROPERTY(WhiteBalance)
  ORVEX_VIDEO_PROPERTY(Gain)
  ORVEX_VIDEO_PROPERTY(Hue)
  ORVEX_VIDEO_PROPERTY(DigitalMultiplier)
  ORVEX_VIDEO_PROPERTY(PowerlineFrequency)
  virtual HRESULT STDMETHODCALLTYPE get_WhiteBalanceComponent(long* value1, long* value2, long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_WhiteBalanceComponent(long value1, long value2, long flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE getRange_WhiteBalanceComponent(long* minimum, long* maximum, long* step,
                                                                   long* initial, long* caps) = 0;

 protected:
  ~IVideoProcAmp() = default;
};

/// Slots 3 to 53 after IUnknown, 51 operations:
///
/// | slots | operations                                           |
/// |-------|------------------------------------------------------|
/// | 3-5   | exposure: get, put, getRange                         |
/// | 6-8   | focus                                                |
/// | 9-11  | iris                                                 |
/// | 12-14 | zoom                                                 |
/// | 15    | get_FocalLengths (ocular, objective min, max)        |
/// | 16-18 | pan                                                  |
/// | 19-21 | tilt                                                 |
/// | 22-23 | pan-tilt: get (pan, tilt, flags), put                |
/// | 24-26 | roll                                                 |
/// | 27-29 | exposure, relative                                   |
/// | 30-32 | focus, relative                                      |
/// | 33-35 | iris, relative                                       |
/// | 36-38 | zoom, relative                                       |
/// | 39-41 | pan, relative                                        |
/// | 42-44 | tilt, relative                                       |
/// | 45-46 | pan-tilt, relative: get, put                         |
/// | 47-49 | roll, relative                                       |
/// | 50-51 | scan mode: get, put                                  |
/// | 52-53 | privacy mode: get, put                               |
class ICameraControl : public IUnknown {
 public:
  ORVEX_VIDEO_PROPERTY(Exposure)
  ORVEX_VIDEO_PROPERTY(Focus)
  ORVEX_VIDEO_PROPERTY(Iris)
  ORVEX_VIDEO_PROPERTY(Zoom)
  virtual HRESULT STDMETHODCALLTYPE get_FocalLengths(long* ocular, long* objectiveMinimum, long* objectiveMaximum) = 0;
  ORVEX_VIDEO_PROPERTY(Pan)
  ORVEX_VIDEO_PROPERTY(Tilt)
  virtual HRESULT STDMETHODCALLTYPE get_PanTilt(long* pan, long* tilt, long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PanTilt(long pan, long tilt, long flags) = 0;
  ORVEX_VIDEO_PROPERTY(Roll)
  ORVEX_VIDEO_PROPERTY(ExposureRelative)
  ORVEX_VIDEO_PROPERTY(FocusRelative)
  ORVEX_VIDEO_PROPERTY(IrisRelative)
  ORVEX_VIDEO_PROPERTY(ZoomRelative)
  ORVEX_VIDEO_PROPERTY(PanRelative)
  ORVEX_VIDEO_PROPERTY(TiltRelative)
  virtual HRESULT STDMETHODCALLTYPE get_PanTiltRelative(long* pan, long* tilt, long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PanTiltRelative(long pan, long tilt, long flags) = 0;
  ORVEX_VIDEO_PROPERTY(RollRelative)
  virtual HRESULT STDMETHODCALLTYPE get_ScanMode(long* value, long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ScanMode(long value, long flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PrivacyMode(long* value, long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PrivacyMode(long value, long flags) = 0;
#undef ORVEX_VIDEO_PROPERTY

 protected:
  ~ICameraControl() = default;
};

}  // namespace orvex::dshow

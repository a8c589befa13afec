/*
 * Turns the published picture and exposure properties into operations on the camera. The three
 * ProcAmp functions find a property's row in kRows, and the row's kind decides whether its member
 * pointers or a separate branch reach the camera. Exposure goes through two shared readers that
 * take a unit function, so the stepped and the microsecond forms differ in the conversion alone.
 * No camera value is kept here: an answer comes from the constant table or from the camera at that
 * moment, and testHostMode alters what is said about missing properties.
 */
#include "dshow/controls.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>

namespace orvex::dshow {

bool testHostMode = false;

namespace {

constexpr long kFlagAuto = VideoProcAmp_Flags_Auto;
constexpr long kFlagManual = VideoProcAmp_Flags_Manual;
constexpr long kCapsManual = kFlagManual;
constexpr long kCapsBoth = kFlagAuto | kFlagManual;
constexpr int kNeutralTint = 1000;
// The published default temperature, and the value reported when a camera without colour
// temperature is read in a test host.
constexpr int kDaylight = 6503;

// Exposure steps: entry k is 2^(k - 19) seconds in microseconds, truncated.
constexpr int kStepOfOneSecond = 19;
// Runs from 1 microsecond at entry 0 through 1000000 at entry 19 to 2048000000 at entry 30, which
// still fits 32 unsigned bits; two more doublings would not.
constexpr auto kExposureSteps = [] {
  std::array<unsigned, 31> steps{};
  for (int k = 0; k < 31; ++k)
    steps[k] = k >= kStepOfOneSecond ? 1000000u << (k - kStepOfOneSecond) : 1000000u >> (kStepOfOneSecond - k);
  return steps;
}();
// The step of the last entry: 30 - 19.
constexpr long kLongestStep = 11;

using IntGetter = HRESULT (ICam::*)(int*);
using IntSetter = HRESULT (ICam::*)(int);

// Plain rows work through their own get and put. Any other kind needs a branch in ProcAmpSet and
// ProcAmpGet; without one, a read would succeed with the value unwritten.
enum class Kind { Plain, ColourEnable, WhiteBalance, Gain, PowerLine };

// The member pointers are null in rows that are not Plain, so the kind must be checked before
// calling through them. The zero limits of the gain row are not published: ProcAmpGetRange
// replaces them with the camera's.
struct Row {
  long id;
  Kind kind;
  IntGetter get;
  IntSetter put;
  long minimum, maximum, step, initial, caps;
  /// What a monochrome camera shows in a test host, when the row has no meaning for it.
  std::optional<long> monoValue;
};

constexpr Row kRows[] = {
    {VideoProcAmp_Brightness, Kind::Plain, &ICam::get_Brightness, &ICam::put_Brightness, -255, 255, 1, 0, kCapsManual,
     0},
    {VideoProcAmp_Contrast, Kind::Plain, &ICam::get_Contrast, &ICam::put_Contrast, -255, 255, 1, 0, kCapsManual, {}},
    {VideoProcAmp_Hue, Kind::Plain, &ICam::get_Hue, &ICam::put_Hue, -180, 180, 1, 0, kCapsManual, 0},
    {VideoProcAmp_Saturation, Kind::Plain, &ICam::get_Saturation, &ICam::put_Saturation, 0, 255, 1, 128, kCapsManual,
     128},
    {VideoProcAmp_Gamma, Kind::Plain, &ICam::get_Gamma, &ICam::put_Gamma, 20, 180, 1, 100, kCapsManual, {}},
    {VideoProcAmp_ColorEnable, Kind::ColourEnable, nullptr, nullptr, 0, 1, 1, 1, kCapsManual, 0},
    // Whether a camera has a colour temperature decides, not whether it is monochrome.
    {VideoProcAmp_WhiteBalance, Kind::WhiteBalance, nullptr, nullptr, 2000, 15000, 1, kDaylight, kCapsBoth, {}},
    {VideoProcAmp_Gain, Kind::Gain, nullptr, nullptr, 0, 0, 1, 0, kCapsBoth, {}},
    {kPowerLineFrequency, Kind::PowerLine, nullptr, nullptr, 0, 2, 1, 0, kCapsManual, {}},
};

// Null for an id without a row, such as sharpness or backlight compensation, which callers answer
// with E_PROP_ID_UNSUPPORTED.
const Row* RowOf(long id) {
  for (const Row& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

// A null camera counts as not monochrome, so callers still have to check for null afterwards.
bool IsMono(ICam* camera) { return camera && camera->get_MonoMode() == S_OK; }

/// The camera's frequency code and the published value map onto each other: 0 <-> 2, 1 <-> 1, 2 <-> 0.
constexpr int SwapFrequency(int value) { return 2 - value; }

/// True when the camera has colour temperature; a failure other than having none comes back in `failure`.
bool HasTempTint(ICam* camera, HRESULT& failure, int* temperature = nullptr) {
  int scratchTemperature = kDaylight;
  int tint = kNeutralTint;
  failure = camera->get_TempTint(&scratchTemperature, &tint);
  if (temperature) *temperature = scratchTemperature;
  // Other failures also return true, so a caller that uses the temperature has to look at
  // `failure` too.
  return failure != E_NOTIMPL;
}

void Store(long* target, long value) {
  if (target) *target = value;
}

/// A time in microseconds as a published 32-bit value: the longest exposures do not fit, and read as the longest
/// that does.
long TimeValue(unsigned microseconds) { return static_cast<long>(std::min<unsigned>(microseconds, LONG_MAX)); }

/// An exposure time in one of the published units.
using TimeUnit = long (*)(unsigned microseconds);

/// The exposure time in `unit`, and whether exposure is automatic; either pointer may be null.
HRESULT ReadExposure(ICam* camera, long* value, long* flags, TimeUnit unit) {
  // With nothing asked for, the call succeeds even without a camera.
  if (!value && !flags) return S_OK;
  if (!camera) return E_UNEXPECTED;
  if (value) {
    unsigned time = 0;
    if (const HRESULT hr = camera->get_ExpoTime(&time); FAILED(hr)) return hr;
    *value = unit(time);
  }
  if (flags) {
    int automatic = 0;
    camera->get_AutoExpoEnable(&automatic);
    *flags = automatic ? CameraControl_Flags_Auto : CameraControl_Flags_Manual;
  }
  return S_OK;
}

/// The camera's shortest, longest and first exposure times in `unit`.
HRESULT ReadExposureRange(ICam* camera, long* minimum, long* maximum, long* initial, TimeUnit unit) {
  if (!camera) return E_UNEXPECTED;
  unsigned low = 0, high = 0, start = 0;
  if (const HRESULT hr = camera->get_ExpTimeRange(&low, &high, &start); FAILED(hr)) return hr;
  // Stored only once the camera has answered, so a failure leaves the caller's variables as they
  // were.
  Store(minimum, unit(low));
  Store(maximum, unit(high));
  Store(initial, unit(start));
  return S_OK;
}

}  // namespace

// Picks the first entry not below the time: 10000 lies between 7812 (entry 12) and 15625 (entry
// 13), so it gives 13 - 19 = -6. Zero gives -19.
long ExposureStep(unsigned microseconds) {
  // Unsigned: the longest exposures exceed what a signed 32-bit value holds.
  for (size_t k = 0; k < kExposureSteps.size(); ++k)
    if (microseconds <= kExposureSteps[k]) return static_cast<long>(k) - kStepOfOneSecond;
  return kLongestStep;
}

unsigned ExposureTime(long step) {
  // Within 40 either way the shift stays defined and the product fits 64 bits. Step -3 gives
  // 125000; step 13 gives 8192000000, which the next line cuts to UINT32_MAX; steps below -19 give
  // 0.
  const long clamped = std::clamp(step, -40L, 40L);
  const uint64_t time = clamped >= 0 ? uint64_t{1000000} << clamped : uint64_t{1000000} >> -clamped;
  return static_cast<unsigned>(std::min<uint64_t>(time, UINT32_MAX));
}

HRESULT ProcAmpGetRange(ICam* camera, long property, long* minimum, long* maximum, long* step, long* initial,
                        long* caps) {
  const Row* row = RowOf(property);
  if (!row) return E_PROP_ID_UNSUPPORTED;
  // A row with a monoValue is hidden from hosts on a monochrome camera, except in a test host,
  // which gets the table's range.
  if (row->monoValue && !testHostMode && IsMono(camera)) return E_PROP_ID_UNSUPPORTED;
  long low = row->minimum;
  long high = row->maximum;
  long start = row->initial;
  // Without a camera, or in a test host, the table's range stands unasked. Otherwise only a
  // missing colour temperature matters; another failure of the query still leaves the table's
  // range valid.
  if (row->kind == Kind::WhiteBalance && !testHostMode && camera) {
    HRESULT failure = S_OK;
    if (!HasTempTint(camera, failure)) return E_PROP_ID_UNSUPPORTED;
  } else if (row->kind == Kind::Gain) {
    if (!camera) return E_UNEXPECTED;
    unsigned short gainLow = 0, gainHigh = 0, gainStart = 0;
    if (const HRESULT hr = camera->get_ExpoAGainRange(&gainLow, &gainHigh, &gainStart); FAILED(hr)) return hr;
    low = gainLow;
    high = gainHigh;
    start = gainStart;
  } else if (row->kind == Kind::PowerLine) {
    int code = 0;
    // The code itself is not used; the call only finds out whether the camera has the setting.
    if (!camera || camera->get_HZ(&code) != S_OK) return E_PROP_ID_UNSUPPORTED;
  }
  Store(minimum, low);
  Store(maximum, high);
  Store(step, row->step);
  Store(initial, start);
  Store(caps, row->caps);
  return S_OK;
}

HRESULT ProcAmpSet(ICam* camera, long property, long value, long flags) {
  const Row* row = RowOf(property);
  if (!row) return E_PROP_ID_UNSUPPORTED;
  // A test host is told that the write succeeded, though nothing reaches the monochrome camera.
  if (row->monoValue && IsMono(camera)) return testHostMode ? S_OK : E_PROP_ID_UNSUPPORTED;
  // The power-line row is let through because its own branch answers a null camera with
  // E_PROP_ID_UNSUPPORTED instead.
  if (!camera && row->kind != Kind::PowerLine) return E_UNEXPECTED;
  switch (row->kind) {
    case Kind::Plain: return (camera->*row->put)(static_cast<int>(value));
    // The camera's switch is the reverse of the published one: colour enabled 0 puts Chrome 1.
    case Kind::ColourEnable: return camera->put_Chrome(value == 0 ? 1 : 0);
    case Kind::WhiteBalance: {
      int temperature = static_cast<int>(value);
      int tint = kNeutralTint;
      // Read for the tint alone, so that setting the temperature keeps it. The temperature read
      // here is dropped and the caller's value is sent.
      const HRESULT hr = camera->get_TempTint(&temperature, &tint);
      if (hr == E_NOTIMPL) return testHostMode ? S_OK : E_PROP_ID_UNSUPPORTED;
      if (FAILED(hr)) return hr;
      return camera->put_TempTint(static_cast<int>(value), tint);
    }
    case Kind::Gain: return camera->put_ExpoAGain(static_cast<unsigned short>(value));
    case Kind::PowerLine: {
      if (flags & kFlagAuto) return E_PROP_ID_UNSUPPORTED;
      // The unsigned cast refuses negative values with the same test, since -1 becomes a very
      // large number.
      if (static_cast<unsigned long>(value) > 2) return E_INVALIDARG;
      int code = 0;
      if (!camera || camera->get_HZ(&code) != S_OK) return E_PROP_ID_UNSUPPORTED;
      return camera->put_HZ(SwapFrequency(static_cast<int>(value)));
    }
  }
  return E_PROP_ID_UNSUPPORTED;
}

HRESULT ProcAmpGet(ICam* camera, long property, long* value, long* flags) {
  const Row* row = RowOf(property);
  if (!row) return E_PROP_ID_UNSUPPORTED;
  if (row->monoValue && IsMono(camera)) {
    // In a test host the table's fixed value is reported, always as manual.
    if (!testHostMode) return E_PROP_ID_UNSUPPORTED;
    Store(value, *row->monoValue);
    Store(flags, kFlagManual);
    return S_OK;
  }
  // The rows that skip a null value pointer still report their flag without a camera; the others need it.
  long flag = kFlagManual;
  switch (row->kind) {
    case Kind::Plain: {
      if (!value) return E_POINTER;
      if (!camera) return E_UNEXPECTED;
      int read = 0;
      if (const HRESULT hr = (camera->*row->get)(&read); FAILED(hr)) return hr;
      *value = read;
      break;
    }
    case Kind::ColourEnable:
      // A null value pointer skips the camera, so asking for the flag alone works without one.
      if (value) {
        if (!camera) return E_UNEXPECTED;
        int mono = 0;
        if (const HRESULT hr = camera->get_Chrome(&mono); FAILED(hr)) return hr;
        *value = mono == 0 ? 1 : 0;
      }
      break;
    case Kind::WhiteBalance:
      if (value) {
        if (!camera) return E_UNEXPECTED;
        HRESULT failure = S_OK;
        int temperature = kDaylight;
        if (!HasTempTint(camera, failure, &temperature)) {
          if (!testHostMode) return E_PROP_ID_UNSUPPORTED;
          // A camera without colour temperature reads as 6503 in a test host, whatever the failed
          // query left behind.
          temperature = kDaylight;
        } else if (FAILED(failure)) {
          return failure;
        }
        *value = temperature;
      }
      break;
    case Kind::Gain: {
      if (value) {
        if (!camera) return E_UNEXPECTED;
        unsigned short gain = 0;
        if (const HRESULT hr = camera->get_ExpoAGain(&gain); FAILED(hr)) return hr;
        *value = gain;
      }
      // The gain has no automatic mode of its own here: it reads as automatic while automatic
      // exposure is on, and as manual without a camera.
      int automatic = 0;
      if (camera) camera->get_AutoExpoEnable(&automatic);
      flag = automatic ? kFlagAuto : kFlagManual;
      break;
    }
    case Kind::PowerLine: {
      int code = 0;
      if (!camera || camera->get_HZ(&code) != S_OK) return E_PROP_ID_UNSUPPORTED;
      // A camera code of 2 is published as 0, the reverse of what ProcAmpSet sends.
      Store(value, SwapFrequency(code));
      break;
    }
  }
  Store(flags, flag);
  return S_OK;
}

HRESULT CameraControlGetRange(ICam* camera, long property, long* minimum, long* maximum, long* step, long* initial,
                              long* caps) {
  if (property != CameraControl_Exposure) return E_PROP_ID_UNSUPPORTED;
  // Written before the camera is asked, so the caller has both even when the range itself fails;
  // ExposureTimeGetRange writes them only after success.
  Store(caps, kCapsBoth);
  Store(step, 1);
  return ReadExposureRange(camera, minimum, maximum, initial, &ExposureStep);
}

HRESULT CameraControlSet(ICam* camera, long property, long value, long flags) {
  if (property != CameraControl_Exposure) return E_PROP_ID_UNSUPPORTED;
  if (!camera) return E_UNEXPECTED;
  // A refused time is the caller's to hear of, not a success.
  if (const HRESULT hr = camera->put_ExpoTime(ExposureTime(value)); FAILED(hr)) return hr;
  // The automatic switch comes last, so a refused time leaves the camera's mode unchanged.
  return camera->put_AutoExpoEnable((flags & CameraControl_Flags_Auto) ? 1 : 0);
}

HRESULT CameraControlGet(ICam* camera, long property, long* value, long* flags) {
  if (property != CameraControl_Exposure) return E_PROP_ID_UNSUPPORTED;
  return ReadExposure(camera, value, flags, &ExposureStep);
}

HRESULT ExposureTimeGetRange(ICam* camera, long* minimum, long* maximum, long* step, long* initial, long* caps) {
  const HRESULT hr = ReadExposureRange(camera, minimum, maximum, initial, &TimeValue);
  if (FAILED(hr)) return hr;
  Store(step, 1);
  Store(caps, kCapsBoth);
  return S_OK;
}

HRESULT ExposureTimeSet(ICam* camera, long value, long flags) {
  if (!camera) return E_UNEXPECTED;
  // Automatic with a value of 0 or less changes only the mode; manual always sends the time first.
  const bool automatic = (flags & CameraControl_Flags_Auto) != 0;
  // Automatic exposure starts from the time given, if any; a refused time is the caller's to hear of.
  if (!automatic || value > 0)
    if (const HRESULT hr = camera->put_ExpoTime(static_cast<unsigned>(value)); FAILED(hr)) return hr;
  return camera->put_AutoExpoEnable(automatic ? 1 : 0);
}

// TimeValue caps the reading at LONG_MAX, 2147483647 microseconds or about 35 minutes.
HRESULT ExposureTimeGet(ICam* camera, long* value, long* flags) {
  return ReadExposure(camera, value, flags, &TimeValue);
}

}  // namespace orvex::dshow

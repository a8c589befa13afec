/*
 * Loads the camera library, looks up its functions by name and keeps them in one table that `Sdk`
 * hands out. Functions that may be missing are tested before use, with a fallback value or no
 * action in their place.
 */
#include "viewer/base/sdk_library.h"

#include "viewer/base/app_settings.h"

namespace skylarq {
namespace {

constexpr unsigned short kFallbackAeMaxGain = 500;
constexpr int kFallbackFocusStep = 5;
constexpr int kCameraOwnCoolerLimit = -2733;  // below absolute zero, in tenths of a degree

SdkLibrary boundSdk;

}  // namespace

int SdkLibrary::DefaultAeMaxGain() const {
  unsigned short gain = 0;
  // A negative result means failure, and `gain` is not used then.
  return GetDefAE && GetDefAE(nullptr, &gain) >= 0 ? gain : kFallbackAeMaxGain;
}

int SdkLibrary::FocusStep() const {
  const int step = AfStep ? AfStep() : 0;
  // A step of 0 would not move the lens, so it counts as no answer.
  return step != 0 ? step : kFallbackFocusStep;
}

void SdkLibrary::ApplySettings() const {
  if (!WritePtr) return;
  WritePtr(nullptr, "maxgamma", settings::kMaxGamma.Get(), nullptr);
  WritePtr(nullptr, "tecfan", settings::kFanFollowsCooler.Get(), nullptr);
  // The library takes tenths of a degree: a setting of -20 is passed as -200. Without a limit of
  // the user's, a value that no target can fall below is passed.
  const int coolerLimit =
      settings::kLimitCoolerTarget.Get() ? settings::kMinCoolerTarget.Get() * 10 : kCameraOwnCoolerLimit;
  WritePtr(nullptr, "mintectarget", coolerLimit, nullptr);
}

bool LoadSdk(const QString& fileName) {
  // Bound into a local table first, so that a failed load leaves the one in use as it was.
  SdkLibrary sdk;
  if (!sdk.library.Load(fileName)) return false;
  const BoundLibrary& library = sdk.library;

  library.BindPrefixed(sdk.Open, "Open");
  library.BindPrefixed(sdk.EnumV2, "EnumV2");
  library.BindPrefixed(sdk.EnumWithName, "EnumWithName");
  library.BindPrefixed(sdk.deBayerV2, "deBayerV2");
  library.BindPrefixed(sdk.write_UART, "write_UART");
  library.BindPrefixed(sdk.read_UART, "read_UART");

  library.Bind(sdk.AfStep, "DllAfStep");
  library.Bind(sdk.AppName, "DllAppName");
  library.Bind(sdk.AwbOnce, "DllAwbOnce");
  library.Bind(sdk.GetDefAE, "DllGetDefAE");
  library.Bind(sdk.getPrivateFlag, "DllgetPrivateFlag");
  library.Bind(sdk.GigeEnable, "DllGigeEnable");
  library.Bind(sdk.GigeReadId, "DllGigeReadId");
  library.Bind(sdk.GigeWriteId, "DllGigeWriteId");
  library.Bind(sdk.LensName, "DllLensName");
  library.Bind(sdk.logstr, "Dlllogstr");
  library.Bind(sdk.putPrivateFlag, "DllputPrivateFlag");
  library.Bind(sdk.ReadPtr, "DllReadPtr");
  library.Bind(sdk.WritePtr, "DllWritePtr");

  // Only `Open` and `EnumV2` decide; the other functions may stay null.
  if (sdk.IsLoaded()) boundSdk = sdk;
  return sdk.IsLoaded();
}

const SdkLibrary& Sdk() { return boundSdk; }

}  // namespace skylarq

#pragma once

#include "include/orvex/helpers.h"
#include "include/orvex/orvex.h"
#include "viewer/base/bound_library.h"

namespace skylarq {

/// The functions of the camera SDK that the viewer binds by name. Everything else goes through the `ICam` that
/// `Open` returns. A function that the library lacks is null; `Open` and `EnumV2` are always there once it is loaded.
struct SdkLibrary {
  BoundLibrary library;

  decltype(&Orvex_Open) Open = nullptr;
  decltype(&Orvex_EnumV2) EnumV2 = nullptr;
  decltype(&Orvex_EnumWithName) EnumWithName = nullptr;
  decltype(&Orvex_deBayerV2) deBayerV2 = nullptr;
  decltype(&Orvex_write_UART) write_UART = nullptr;
  decltype(&Orvex_read_UART) read_UART = nullptr;

  decltype(&DllAfStep) AfStep = nullptr;
  decltype(&DllAppName) AppName = nullptr;
  decltype(&DllAwbOnce) AwbOnce = nullptr;
  decltype(&DllGetDefAE) GetDefAE = nullptr;
  decltype(&DllgetPrivateFlag) getPrivateFlag = nullptr;
  decltype(&DllGigeEnable) GigeEnable = nullptr;
  decltype(&DllGigeReadId) GigeReadId = nullptr;
  decltype(&DllGigeWriteId) GigeWriteId = nullptr;
  decltype(&DllLensName) LensName = nullptr;
  decltype(&Dlllogstr) logstr = nullptr;
  decltype(&DllputPrivateFlag) putPrivateFlag = nullptr;
  decltype(&DllReadPtr) ReadPtr = nullptr;
  decltype(&DllWritePtr) WritePtr = nullptr;

  bool IsLoaded() const { return Open && EnumV2; }

  /// The largest gain that automatic exposure uses unless told otherwise, in percent.
  int DefaultAeMaxGain() const;
  /// The step of a motorised lens.
  int FocusStep() const;
  /// Hands the user's limits for gamma, fan and cooler to the library; they hold for cameras opened afterwards.
  void ApplySettings() const;
};

/// Loads the SDK from the file that the OEM configuration names. Start-up does this before any feature runs.
bool LoadSdk(const QString& fileName);

const SdkLibrary& Sdk();

}  // namespace skylarq

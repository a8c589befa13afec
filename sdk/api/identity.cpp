// The exports that say what the library is and what its defaults are.

#include <algorithm>
#include <array>

#include "include/orvex/orvex.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/base/pixel_format.h"
#include "sdk/base/result.h"

using namespace orvex;

namespace {

constexpr int kFocusStep = 5;

/// The version in the characters of the boundary.
constexpr auto kVersionText = [] {
  std::array<OrvexChar, std::size(kSdkVersion)> text{};
  std::ranges::copy(kSdkVersion, text.begin());
  return text;
}();

}  // namespace

extern "C" {

const OrvexChar* Orvex_Version() noexcept { return kVersionText.data(); }
const char* DllVersion() noexcept { return kSdkVersion; }
const char* DllPrefix() noexcept { return "Orvex"; }
const OrvexChar* DllCamName() noexcept { return ORVEX_TEXT("OrVex"); }
const OrvexChar* DllMmgrName() noexcept { return DllCamName(); }
const OrvexChar* DllCompany() noexcept { return ORVEX_TEXT("Quellik"); }

void DllAppName(const char* name) noexcept { Options().appName = name && *name ? name : SdkOptions().appName; }

HRESULT DllGetDefAE(unsigned* maxTime, unsigned short* maxGain) noexcept {
  if (maxTime) *maxTime = ORVEX_AE_MAX_TIME_DEFAULT;
  if (maxGain) *maxGain = ORVEX_AE_MAX_GAIN_DEFAULT;
  return S_OK;
}

int DllAfStep() noexcept { return kFocusStep; }

const char* Orvex_get_PixelFormatName(int format) noexcept {
  const std::optional<PixelFormat> known = ToPixelFormat(format);
  return known ? PixelFormatName(*known) : nullptr;
}

}  // extern "C"

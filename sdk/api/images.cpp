// The exports that work on an application's own images and colours, without a camera.

#include <algorithm>

#include "sdk/api/forward.h"
#include "sdk/kernels/clarity.h"
#include "sdk/kernels/debayer.h"
#include "sdk/pipeline/awb_once.h"
#include "sdk/pipeline/calibration_file.h"
#include "sdk/pipeline/color_temperature.h"

using namespace orvex;

extern "C" {

void Orvex_deBayerV2(unsigned fourcc, int width, int height, const void* input, void* output, unsigned char bitDepth,
                     unsigned char bitCount) noexcept {
  DeBayer(fourcc, width, height, input, output, bitDepth, bitCount, SimdIf(HasPrivateFlag(PrivateFlag::kSimd)));
}

void Orvex_deBayer(unsigned fourcc, int width, int height, const void* input, void* output,
                   unsigned char bitDepth) noexcept {
  Orvex_deBayerV2(fourcc, width, height, input, output, bitDepth, /*bitCount=*/24);
}

double Orvex_calc_ClarityFactor(const void* image, int bits, unsigned width, unsigned height) noexcept {
  return CalcClarityFactor(image, bits, width, height);
}

double Orvex_calc_ClarityFactorV2(const void* image, int bits, unsigned width, unsigned height, unsigned left,
                                  unsigned top, unsigned rectWidth, unsigned rectHeight) noexcept {
  return CalcClarityFactor(image, bits, width, height, left, top, rectWidth, rectHeight);
}

HRESULT Orvex_TempTint2Gain(int temperature, int tint, int gain[3]) noexcept {
  if (!gain) return E_POINTER;
  std::ranges::copy(TempTintToGain({temperature, tint}), gain);
  return gain[1];
}

HRESULT Orvex_Gain2TempTint(const int gain[3], int* temperature, int* tint) noexcept {
  if (!gain) return E_POINTER;
  const TempTint light = GainToTempTint({gain[0], gain[1], gain[2]});
  if (temperature) *temperature = light.temperature;
  if (tint) *tint = light.tint;
  return light.InRange() ? S_OK : E_INVALIDARG;
}

int DllAwbOnce(void* image, int width, int height, int left, int top, int right, int bottom, int bits) noexcept {
  return AwbOnceBitmap(image, {width, height}, {left, top, right, bottom}, bits) == S_OK ? 0 : 1;
}

HRESULT Orvex_FfcFile(const void* const* frames, unsigned count, unsigned width, unsigned height, unsigned fourcc,
                      unsigned bits, const char* path) noexcept {
  LOG_API("Api_FfcFile", "%p, %u, %u, %u, %u, %s", frames, count, width, height, bits, TextOf(path).c_str());
  if (!frames || !path) return E_INVALIDARG;
  return FfcFile({frames, count}, width, height, fourcc, bits, PathFromUtf8(path));
}

}  // extern "C"

/*
 * Finds a reported lens by id, picks the focus curve for its focal length and turns a working
 * distance into a focus-motor position. FindLens yields a table entry, SelectCurve takes a curve
 * from that entry's focal lengths, and FocusPolynomial evaluates it. The tables are filled once,
 * when the program starts, and are only read after that. Lens entries refer to the focal-length
 * arrays through spans, so those arrays must live as long as the lens table.
 */
#include "sdk/usb/accessories/lens_table.h"

#include <algorithm>
#include <array>

namespace orvex {
namespace {

constexpr FocusCurve k241At50{50, -1.340665e-9, 1.285261e-6, -0.0005001453, 0.1014881, -11.4507, 703.1916, -15843.59};
constexpr FocusCurve k4146At18{18,         -3.541967e-9, 2.330496e-6, -0.0006156552,
                               0.08361256, -6.193748,    242.6227,    -3048.231};
constexpr FocusCurve k4146At50{50, -3.816826e-9, 2.502773e-6, -0.000658616, 0.08906883, -6.567604, 255.8737, -3396.186};
constexpr FocusCurve k4146At55{55,         -3.402662e-9, 2.242174e-6, -0.0005938291,
                               0.08099413, -6.041102,    239.0464,    -3188.051};
constexpr FocusCurve k36912At18{18,        -2.546953e-10, 2.635578e-7, -0.0001110771,
                                0.0245811, -3.070991,     216.6206,    -4412.703};
constexpr FocusCurve k36912At50{50,         -2.932691e-10, 3.009645e-7, -0.0001256162,
                                0.02747426, -3.384798,     235.369,     -5192.171};
constexpr FocusCurve k36912At135{135,        -2.825034e-10, 2.876339e-7, -0.0001191653,
                                 0.02591899, -3.186716,     222.0881,    -4977.6};

constexpr std::array<const FocusCurve*, 3> kCalibrated4146{&k4146At18, &k4146At50, &k4146At55};
constexpr std::array<const FocusCurve*, 3> kCalibrated36912{&k36912At18, &k36912At50, &k36912At135};

// Must stay ascending, because SelectCurve takes the first entry that is not below the wanted
// focal length. It must also contain the focal length of each curve in kCalibrated4146: FocalsOf
// drops a curve without a match silently.
constexpr uint16_t kFocals4146[] = {18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                                    37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 55};
constexpr uint16_t kFocals36912[] = {18,  19,  20,  22,  24,  27,  29,  35,  42,  50,  56,  59,  62,  64,  67, 69,  71,
                                     72,  74,  76,  78,  79,  81,  85,  88,  89,  91,  92,  93,  96,  97,  98, 100, 102,
                                     103, 104, 108, 109, 112, 113, 114, 115, 116, 119, 121, 122, 128, 132, 135};
static_assert(std::size(kFocals4146) == 34 && std::size(kFocals36912) == 49);

// Joins a list of focal lengths with the curves whose `focal` equals one of them. The others keep
// an empty optional, so of the 34 entries for lens 4146 just 18, 50 and 55 carry coefficients.
template <size_t N, size_t M>
std::array<FocalLength, N> FocalsOf(const uint16_t (&focals)[N], const std::array<const FocusCurve*, M>& calibrated) {
  std::array<FocalLength, N> result{};
  for (size_t i = 0; i < N; ++i) {
    result[i].focal = focals[i];
    for (const FocusCurve* curve : calibrated) {
      if (curve->focal == focals[i]) result[i].curve = *curve;
    }
  }
  return result;
}

// Defined ahead of kLenses, which holds spans into these three arrays and copies nothing.
const std::array<FocalLength, 1> kFocals241{FocalLength{50, k241At50}};
const std::array<FocalLength, 34> kLens4146 = FocalsOf(kFocals4146, kCalibrated4146);
const std::array<FocalLength, 49> kLens36912 = FocalsOf(kFocals36912, kCalibrated36912);

// FindLens searches this linearly and takes the first match, so ids must be unique but need no
// order. Limits of 0 and 0 describe an empty range, while 45 and 255 cover 45 to 254.
const LensEntry kLenses[] = {
    {50, 0, 0, "Canon EF-S 18-200mm f/3.5-5.6 IS", {}},
    {127, 0, 0, "Tamron 18-200mm f/3.5-6.3 Di II VC (B018)", {}},
    {172, 0, 0, "Sigma 150-600mm f/5-6.3 DG OS HSM|S", {}},
    {237, 0, 0, "Canon EF 24-105mm f/4L IS USM", {}},
    {239, 0, 0, "Canon EF 85mm f/1.2L II USM", {}},
    {241, 45, 255, "Canon EF 50mm f/1.2L USM", kFocals241},
    {250, 0, 0, "Canon EF 24mm f/1.4L II USM", {}},
    {254, 0, 0, "Canon EF 100mm f/2.8L Macro IS USM", {}},
    {488, 0, 0, "Canon EF-S 15-85mm f/3.5-5.6 IS USM", {}},
    {495, 0, 0, "Canon EF 24-70mm f/2.8L II USM", {}},
    {503, 0, 0, "Canon EF 24mm f/2.8 IS USM", {}},
    {504, 0, 0, "Canon EF 24-70mm f/4L IS USM", {}},
    {507, 0, 0, "Canon EF 16-35mm f/4L IS USM", {}},
    {747, 0, 0, "Canon EF 100-400mm f/4.5-5.6L IS II USM", {}},
    {750, 0, 0, "Canon EF 35mm f/1.4L II USM", {}},
    {751, 0, 0, "Canon EF 16-35mm f/2.8L III USM", {}},
    {4143, 0, 0, "Tamron 18-200mm f/3.5-6.3 Di III VC (A14)", {}},
    {4146, 26, 183, "Canon EF-S 18-55mm f/3.5-5.6 IS STM", kLens4146},
    {4150, 0, 0, "Canon EF-S 10-18mm f/4.5-5.6 IS STM", {}},
    {4156, 0, 0, "Canon EF 50mm f/1.8 STM", {}},
    {4158, 0, 0, "Canon EF-S 18-55mm f/4-5.6 IS STM", {}},
    {36912, 40, 272, "Canon EF-S 18-135mm f/3.5-5.6 IS USM", kLens36912},
    {43700, 0, 0, "Canon EF 35mm f/1.4L USM", {}},
    {43718, 0, 0, "Canon EF 50mm f/1.4 USM", {}},
};

}  // namespace

// Higher bits of `id` are dropped before the search: 65777 (65536 + 241) finds lens 241, and 65536
// counts as 0 and gives null. The result points into the static table, so the caller must not free
// it.
const LensEntry* FindLens(uint32_t id) {
  const auto wanted = static_cast<uint16_t>(id);
  if (wanted == 0) return nullptr;
  const auto* found = std::ranges::find(kLenses, wanted, &LensEntry::id);
  return found == std::end(kLenses) ? nullptr : found;
}

// An uncalibrated match ends the search; it does not go on to the next calibrated length. For lens
// 4146, 53 selects the entry for 55 and gets its curve, but 52 matches its own entry, which has
// none. A focal length above the last entry, or a lens without entries, also gives none.
std::optional<FocusCurve> SelectCurve(const LensEntry& lens, uint16_t focal) {
  const auto found = std::ranges::find_if(lens.focals, [focal](const FocalLength& f) { return f.focal >= focal; });
  return found == lens.focals.end() ? std::nullopt : found->curve;
}

// The fraction is cut off towards zero, not rounded: -15843.59 becomes -15843. The terms are added
// in a fixed order, and another order could change the last bits of the sum and so, at a whole
// number, the position. The result is not limited to the lens's travel.
int32_t FocusPolynomial(double x, const FocusCurve& c) {
  const double x2 = x * x;
  const double x3 = x2 * x;
  const double x4 = x2 * x2;
  const double x5 = x4 * x;
  const double x6 = x3 * x3;
  double sum = c.c5 * x5 + c.c6 * x6;
  sum += c.c4 * x4;
  sum += c.c3 * x3;
  sum += c.c2 * x2;
  sum += c.c1 * x;
  sum += c.c0;
  return static_cast<int32_t>(sum);
}

}  // namespace orvex

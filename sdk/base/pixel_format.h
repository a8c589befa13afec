#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvex {

/// The form in which a device delivers its samples. The values are part of the C API and of stored settings.
enum class PixelFormat : uint8_t {
  Raw8 = 0,
  Raw10 = 1,
  Raw12 = 2,
  Raw14 = 3,
  Raw16 = 4,
  Yuv411 = 5,
  Vuyy = 6,
  Yuv444 = 7,
  Rgb888 = 8,
  Gmcy8 = 9,
  Gmcy12 = 10,
  Uyvy = 11,
  Raw12Pack = 12,
  Raw11 = 13,
  Hdr8Hl = 14,
  Hdr10Hl = 15,
  Hdr11Hl = 16,
  Hdr12Hl = 17,
  Hdr14Hl = 18,
  Raw10Pack = 19,
  Raw14Pack = 20,
};
inline constexpr size_t kPixelFormatCount = 21;

enum class FormatClass : uint8_t { Raw, PackedRaw, Hdr, Yuv, Rgb, Complementary };

/// Everything the SDK knows about one pixel format.
struct PixelFormatTraits {
  const char* name;
  FormatClass formatClass;
  uint8_t bitDepth;       ///< Significant bits of one sample.
  uint8_t bytesPerPixel;  ///< In a front buffer, once packed samples have been expanded.
  uint8_t wireBits;       ///< Bits that one pixel takes in a frame as the device sends it.
  uint8_t reportedBits;   ///< Bits per pixel that the raw-format query reports.
  uint64_t modelFlag;     ///< The model flag that declares the format; 0 when only a device can list it.
};

// clang-format off
inline constexpr std::array<PixelFormatTraits, kPixelFormatCount> kPixelFormatTraits{{
    // name       class                     depth bytes wire reported  model flag
    {"RAW8",      FormatClass::Raw,            8,   1,    8,    8,     1ULL << 31},
    {"RAW10",     FormatClass::Raw,           10,   2,   16,   10,     1ULL << 12},
    {"RAW12",     FormatClass::Raw,           12,   2,   16,   12,     1ULL << 13},
    {"RAW14",     FormatClass::Raw,           14,   2,   16,   14,     1ULL << 14},
    {"RAW16",     FormatClass::Raw,           16,   2,   16,   16,     1ULL << 15},
    {"YUV411",    FormatClass::Yuv,            8,   2,    8,   12,     1ULL << 27},
    {"VUYY",      FormatClass::Yuv,            8,   2,   16,   16,     1ULL << 28},
    {"YUV444",    FormatClass::Yuv,            8,   3,   24,   24,     1ULL << 29},
    {"RGB888",    FormatClass::Rgb,            8,   3,   24,   24,     1ULL << 30},
    {"GMCY8",     FormatClass::Complementary,  8,   1,    8,    8,     1ULL << 32},
    {"GMCY12",    FormatClass::Complementary, 12,   2,   16,   12,     1ULL << 33},
    {"UYVY",      FormatClass::Yuv,            8,   2,   16,   12,     1ULL << 34},
    {"RAW12PACK", FormatClass::PackedRaw,     12,   2,   12,   12,     1ULL << 53},
    {"RAW11",     FormatClass::Raw,           11,   2,   16,   11,     1ULL << 55},
    {"HDR8HL",    FormatClass::Hdr,           16,   2,   16,   16,     0},
    {"HDR10HL",   FormatClass::Hdr,           16,   2,   16,   16,     0},
    {"HDR11HL",   FormatClass::Hdr,           16,   2,   16,   16,     0},
    {"HDR12HL",   FormatClass::Hdr,           16,   2,   16,   16,     0},
    {"HDR14HL",   FormatClass::Hdr,           16,   2,   16,   16,     0},
    {"RAW10PACK", FormatClass::PackedRaw,     10,   2,   10,   10,     1ULL << 57},
    {"RAW14PACK", FormatClass::PackedRaw,     14,   2,   14,   14,     1ULL << 62},
}};
// clang-format on

/// The format with the given code, or nothing for a code that a device, a file or a caller got wrong.
constexpr std::optional<PixelFormat> ToPixelFormat(int64_t code) {
  if (code < 0 || code >= static_cast<int64_t>(kPixelFormatCount)) return std::nullopt;
  return static_cast<PixelFormat>(code);
}

constexpr uint8_t CodeOf(PixelFormat format) { return static_cast<uint8_t>(format); }
constexpr const PixelFormatTraits& TraitsOf(PixelFormat format) { return kPixelFormatTraits[CodeOf(format)]; }

constexpr const char* PixelFormatName(PixelFormat format) { return TraitsOf(format).name; }
constexpr int BitDepth(PixelFormat format) { return TraitsOf(format).bitDepth; }
constexpr int BytesPerPixel(PixelFormat format) { return TraitsOf(format).bytesPerPixel; }
constexpr int ReportedBitsPerPixel(PixelFormat format) { return TraitsOf(format).reportedBits; }

constexpr bool IsDeep(PixelFormat format) { return BitDepth(format) > 8; }
constexpr bool IsPacked(PixelFormat format) { return TraitsOf(format).formatClass == FormatClass::PackedRaw; }
constexpr bool IsHdr(PixelFormat format) { return TraitsOf(format).formatClass == FormatClass::Hdr; }
constexpr bool IsYuv(PixelFormat format) { return TraitsOf(format).formatClass == FormatClass::Yuv; }

/// One sample per pixel: a Bayer mosaic on a colour sensor, grey on a monochrome one.
constexpr bool IsRaw(PixelFormat format) {
  return TraitsOf(format).formatClass == FormatClass::Raw || IsPacked(format) || IsHdr(format);
}

/// Raw samples of more than 8 bits, which may carry the device's zero offset.
constexpr bool IsDeepRaw(PixelFormat format) { return IsRaw(format) && IsDeep(format) && !IsHdr(format); }

/// The largest value of a sample with the given number of bits.
constexpr uint32_t MaxSample(int bitDepth) { return (1U << bitDepth) - 1; }

/// Bytes of one frame as the device sends it, without the trailer. Packed frames fill whole 16-byte units.
constexpr uint32_t CalcFrameSize(PixelFormat format, uint32_t width, uint32_t height) {
  constexpr uint64_t kPackedUnit = 16;
  const uint64_t bytes = uint64_t{width} * height * TraitsOf(format).wireBits / 8;
  return static_cast<uint32_t>(IsPacked(format) ? (bytes + kPackedUnit - 1) / kPackedUnit * kPackedUnit : bytes);
}

/// The pixel formats of one camera.
class PixelFormatSet {
 public:
  /// The formats that a model's flag word declares.
  static PixelFormatSet FromModelFlags(uint64_t flags) {
    PixelFormatSet set;
    for (size_t code = 0; code < kPixelFormatCount; ++code) {
      set.formats_[code] = (flags & kPixelFormatTraits[code].modelFlag) != 0;
    }
    return set;
  }

  void Add(PixelFormat format) { formats_.set(CodeOf(format)); }
  bool Contains(PixelFormat format) const { return formats_.test(CodeOf(format)); }
  size_t Count() const { return formats_.count(); }

  /// The format with the `index`-th lowest code.
  std::optional<PixelFormat> At(size_t index) const {
    for (size_t code = 0; code < kPixelFormatCount; ++code) {
      if (formats_[code] && index-- == 0) return static_cast<PixelFormat>(code);
    }
    return std::nullopt;
  }

  /// The format with the preferred code if the set has it, else its lowest, else RAW8.
  PixelFormat Choose(int64_t preferredCode) const {
    const auto preferred = ToPixelFormat(preferredCode);
    return preferred && Contains(*preferred) ? *preferred : At(0).value_or(PixelFormat::Raw8);
  }

  bool HasHdr() const {
    for (size_t code = 0; code < kPixelFormatCount; ++code) {
      if (formats_[code] && kPixelFormatTraits[code].formatClass == FormatClass::Hdr) return true;
    }
    return false;
  }

 private:
  std::bitset<kPixelFormatCount> formats_;
};

/// The deepest format that a model's flag word declares, at least 8 bits.
constexpr int MaxBitDepthOfFlags(uint64_t flags) {
  int depth = 8;
  for (const PixelFormatTraits& traits : kPixelFormatTraits) {
    if ((flags & traits.modelFlag) != 0 && traits.bitDepth > depth) depth = traits.bitDepth;
  }
  return depth;
}

/// The colours of the 2 x 2 cell at a mosaic's origin. The letters list the cell column by column (top left, bottom
/// left, top right, bottom right), so the first row of `Gbrg` is G R and that of `Grbg` is G B.
enum class BayerOrder : uint8_t { Gbrg = 0, Rggb = 1, Bggr = 2, Grbg = 3 };

inline constexpr std::array<const char*, 4> kBayerOrderNames{"GBRG", "RGGB", "BGGR", "GRBG"};

constexpr const char* BayerOrderName(BayerOrder order) { return kBayerOrderNames[static_cast<size_t>(order)]; }

/// The order of a window whose first sample is at column `x` and row `y` of a mosaic.
constexpr BayerOrder CalcBayerOrder(BayerOrder order, int32_t x, int32_t y) {
  return static_cast<BayerOrder>(static_cast<int>(order) ^ (x & 1) ^ (y & 1) << 1);
}

/// Four characters as one word, the first in the low byte.
constexpr uint32_t FourCc(const char* text) {
  uint32_t code = 0;
  for (int i = 3; i >= 0; --i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

constexpr uint32_t FourCc(BayerOrder order) { return FourCc(BayerOrderName(order)); }

/// What a monochrome camera reports, whatever its pixel format.
inline constexpr uint32_t kFourCcMono = FourCc("YYYY");

constexpr std::optional<BayerOrder> BayerOrderFromFourCc(uint32_t fourCc) {
  for (size_t order = 0; order < kBayerOrderNames.size(); ++order) {
    if (FourCc(kBayerOrderNames[order]) == fourCc) return static_cast<BayerOrder>(order);
  }
  return std::nullopt;
}

/// The form in which the pipeline hands a processed image to the caller.
enum class RgbMode : uint32_t { Rgb24 = 0, Rgb48 = 1, Rgb32 = 2, Gray8 = 3, Gray16 = 4, Rgb64 = 5 };

struct RgbModeTraits {
  const char* name;
  uint8_t components;
  uint8_t sampleBits;
};

inline constexpr std::array<RgbModeTraits, 6> kRgbModeTraits{{
    {"rgb24", 3, 8},
    {"rgb48", 3, 16},
    {"rgb32", 4, 8},
    {"gray8", 1, 8},
    {"gray16", 1, 16},
    {"rgb64", 4, 16},
}};

constexpr std::optional<RgbMode> ToRgbMode(int64_t value) {
  if (value < 0 || value >= static_cast<int64_t>(kRgbModeTraits.size())) return std::nullopt;
  return static_cast<RgbMode>(value);
}

constexpr const RgbModeTraits& TraitsOf(RgbMode mode) { return kRgbModeTraits[static_cast<size_t>(mode)]; }

constexpr const char* RgbModeName(RgbMode mode) {
  return ToRgbMode(static_cast<uint32_t>(mode)) ? TraitsOf(mode).name : "bad";
}
constexpr int Components(RgbMode mode) { return TraitsOf(mode).components; }
constexpr int BitsPerPixel(RgbMode mode) { return TraitsOf(mode).components * TraitsOf(mode).sampleBits; }
constexpr bool IsDeep(RgbMode mode) { return TraitsOf(mode).sampleBits > 8; }

/// Bytes of one row of a processed image: rows start at multiples of four bytes.
constexpr size_t PaddedRowBytes(int32_t width, int bitsPerPixel) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32 * 4;
}

}  // namespace orvex

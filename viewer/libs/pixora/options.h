#pragma once

#include <array>
#include <cstdint>

namespace skylarq {

enum class ByteOrder { Little, Big };

/// Where the unused bits of a sample of 9 to 15 bits go when it is stored in 16.
enum class ZeroPadding {
  High,  ///< the value stays as it is
  Low,   ///< the value is shifted up to fill the range
};

constexpr bool NeedsZeroPadding(int sampleBits) { return sampleBits > 8 && sampleBits < 16; }

/// The largest measurement block that fits into the one segment that a JPEG file has for it.
inline constexpr int kMaxJpegMeasureBlock = 65000;

struct JpegOptions {
  int quality = 95;  ///< 1 to 100
  bool progressive = false;
};

struct PngOptions {
  int level = 3;  ///< 0 to 9; higher is smaller and slower
};

enum class TiffCompression { None, Lzw, Deflate };

enum class RawItemKind : uint8_t { Width, Height, Bayer, BitDepth, ExposureTime, Gain };

/// One number in front of the samples of a RAW file.
struct RawHeaderItem {
  RawItemKind kind = RawItemKind::Width;
  uint8_t size = 0;  ///< 1, 2 or 4 bytes; 0 leaves it out

  bool operator==(const RawHeaderItem&) const = default;
};

using RawHeader = std::array<RawHeaderItem, 6>;

inline constexpr RawHeader kDefaultRawHeader{{{RawItemKind::Width},
                                              {RawItemKind::Height},
                                              {RawItemKind::Bayer},
                                              {RawItemKind::BitDepth},
                                              {RawItemKind::ExposureTime},
                                              {RawItemKind::Gain}}};

struct RawImportSettings {
  ZeroPadding padding = ZeroPadding::Low;
  ByteOrder byteOrder = ByteOrder::Little;
  RawHeader header = kDefaultRawHeader;
};

}  // namespace skylarq

#pragma once

#include <array>

#include "include/orvex/constants.h"

namespace skylarq::camera {

/// What the pane needs to know of a pixel format of the SDK.
struct PixelFormatRow {
  const char* name;
  int bits;  ///< of a sample; the HDR formats count 16
  bool raw;
  bool packed;
};

/// By ORVEX_PIXELFORMAT_*.
inline constexpr std::array<PixelFormatRow, ORVEX_PIXELFORMAT_COUNT> kPixelFormats{{
    {"RAW8", 8, true, false},      {"RAW10", 10, true, false},    {"RAW12", 12, true, false},
    {"RAW14", 14, true, false},    {"RAW16", 16, true, false},    {"YUV411", 8, false, false},
    {"VUYY", 8, false, false},     {"YUV444", 8, false, false},   {"RGB888", 8, false, false},
    {"GMCY8", 8, false, false},    {"GMCY12", 12, false, false},  {"UYVY", 8, false, false},
    {"RAW12PACK", 12, true, true}, {"RAW11", 11, true, false},    {"HDR8HL", 16, true, false},
    {"HDR10HL", 16, true, false},  {"HDR11HL", 16, true, false},  {"HDR12HL", 16, true, false},
    {"HDR14HL", 16, true, false},  {"RAW10PACK", 10, true, true}, {"RAW14PACK", 14, true, true},
}};

inline bool IsPixelFormat(int code) { return code >= 0 && code < static_cast<int>(kPixelFormats.size()); }
inline bool IsHdrPixelFormat(int code) { return code >= ORVEX_PIXELFORMAT_HDR8HL && code <= ORVEX_PIXELFORMAT_HDR14HL; }
/// Eight for a code that names no format.
inline int PixelFormatBits(int code) { return IsPixelFormat(code) ? kPixelFormats[code].bits : 8; }

}  // namespace skylarq::camera

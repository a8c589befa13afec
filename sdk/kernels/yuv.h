#pragma once

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"

namespace orvex {

/// Where the four bytes that two pixels of 4:2:2 video share are found.
struct YuvLayout {
  int firstY;
  int secondY;
  int u;
  int v;
};

inline constexpr YuvLayout kVuyy{.firstY = 3, .secondY = 2, .u = 1, .v = 0};
inline constexpr YuvLayout kUyvy{.firstY = 1, .secondY = 3, .u = 0, .v = 2};
inline constexpr YuvLayout kYuyv{.firstY = 0, .secondY = 2, .u = 1, .v = 3};

/// Converts studio-range BT.601 video without row padding into `out`, which has three or four channels; the fourth
/// keeps its value. So does the last pixel of an odd number, which has no group.
void YuvToRgb(const uint8_t* source, YuvLayout layout, ImageView<uint8_t> out, ChannelOrder order);

}  // namespace orvex

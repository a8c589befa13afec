#pragma once

#include "sdk/kernels/demosaic/methods.h"

// What the plain and the vector forms of AHD both need.

namespace orvex {

/// One row of each of three planes.
template <typename T>
using PlaneRows = std::array<T*, 3>;

/// The rows around one of a candidate's Y', Cb and Cr planes.
template <Sample T>
struct YuvWindow {
  RowWindow<T> y;
  RowWindow<T> cb;
  RowWindow<T> cr;
};

/// One component of studio-range BT.601.
struct YuvWeights {
  double red;
  double green;
  double blue;
  int offset;  ///< At 8 bits.

  /// The offset at the depth whose largest sample is `limit`, scaled by whole steps of 255: 10 bits scale it by 4.
  constexpr double ScaledOffset(int limit) const {
    const int steps = limit / 255;
    return offset * steps;
  }
};

inline constexpr std::array<YuvWeights, 3> kYuvWeights{{
    {0.2567882352941176, 0.5041294117647058, 0.09790588235294118, 16},
    {-0.1482235294117647, -0.2909921568627451, 0.4392156862745098, 128},
    {0.4392156862745098, -0.36778823529411764, -0.07142745098039215, 128},
}};

/// Only the difference of the two candidates' homogeneity counts matters. A pixel's vote is that difference, from -4
/// to 4 in favour of the row candidate, stored on top of this.
inline constexpr int kTiedVote = 4;
inline constexpr int kTiedBlock = 9 * kTiedVote;

}  // namespace orvex

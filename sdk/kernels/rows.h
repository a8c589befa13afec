#pragma once

#include <algorithm>
#include <array>
#include <limits>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"

// What the kernels share among themselves; not for their callers.

/// Expands `X(type)` for each sample type, to instantiate the templates of a file.
#define ORVEX_FOR_EACH_SAMPLE(X) X(uint8_t) X(uint16_t)

namespace orvex {

/// The largest sample of `bitDepth` bits that a `T` can hold.
template <Sample T>
constexpr int SampleLimit(int bitDepth) {
  return static_cast<int>(MaxSample(std::clamp(bitDepth, 0, std::numeric_limits<T>::digits)));
}

template <Sample T, typename Integer>
constexpr T ClampSample(Integer value, int limit) {
  return static_cast<T>(std::clamp<Integer>(value, 0, static_cast<Integer>(limit)));
}

/// Truncates to a sample; what is not a number gives 0.
template <Sample T>
constexpr T TruncateSample(double value, int limit) {
  if (value > limit) return static_cast<T>(limit);
  return value > 0 ? static_cast<T>(value) : T{0};
}

/// The channels of a pixel that kernels work on.
constexpr int ColorChannels(int channels) { return std::min(channels, kColorChannels); }

template <typename T>
constexpr int RowLength(ImageView<T> image) {
  return image.width * image.channels;
}

/// Calls `visit(i)` for the samples of a row from `first` up to `end`, except those of a fourth channel.
template <typename Visit>
void ForEachColorSample(int first, int end, int channels, Visit visit) {
  if (channels <= kColorChannels) {
#pragma GCC unroll 8
    for (int i = first; i < end; ++i) visit(i);
    return;
  }
  for (int i = first; i < end; ++i) {
    if (i % 4 != kColorChannels) visit(i);
  }
}

/// A row and its neighbours: `window[-1][x]` is the sample above sample `x`.
template <typename T>
struct RowWindow {
  static constexpr int kReach = 2;

  /// Rows outside the image are null.
  static RowWindow Around(ImageView<const T> image, int y) {
    RowWindow window;
    for (int row = std::max(y - kReach, 0); row <= std::min(y + kReach, image.height - 1); ++row) {
      window.rows[row - y + kReach] = image.Row(row);
    }
    return window;
  }

  const T* operator[](int down) const { return rows[down + kReach]; }

  std::array<const T*, 2 * kReach + 1> rows{};
};

}  // namespace orvex

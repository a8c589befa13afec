#pragma once

#include "sdk/kernels/image_view.h"

namespace orvex {

/// Turns a green, magenta, cyan and yellow mosaic into an RGGB one whose samples do not exceed `maxSample`. The two
/// images have the same size, at least 4 x 6, and do not overlap.
template <Sample T>
void GmcyToBayer(ConstView<T> source, ImageView<T> target, int maxSample);

}  // namespace orvex

#pragma once

#include "common/colour_maps.h"
#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

namespace orvex {

/// Shows each pixel in the palette's colour for its brightness. `grey` promises that its colour samples are equal. A
/// one-channel image stays as it is.
template <Sample T>
void PseudoColor(ImageView<T> image, const Palette<T>& palette, ChannelOrder order, bool grey, Simd simd);

}  // namespace orvex

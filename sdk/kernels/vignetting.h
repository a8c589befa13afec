#pragma once

#include <vector>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

namespace orvex {

/// The gain at each whole distance from the centre of a frame of one size, corners included.
struct VignetTable {
  int width = 0;
  int height = 0;
  std::vector<double> gains;
};

/// Follows the cos^4 law outside `midPoint`, a fraction of the half diagonal. `amount` is the angle at the corners in
/// radians; a negative one darkens them.
VignetTable BuildVignetTable(int width, int height, double amount, double midPoint);

/// Scales the brightness of `band`, the rows from `firstRow` on of a frame of the table's size, and keeps the colour.
/// A one-channel image is multiplied by the gain. A band that does not fit the table stays as it is. The centre is row
/// height / 2 of the upright picture, counted from its top, whichever way the frame's rows run (`bottomUp`).
template <Sample T>
void Vignet(ImageView<T> band, int firstRow, const VignetTable& table, ChannelOrder order, int bitDepth, bool bottomUp,
            Simd simd);

}  // namespace orvex

#pragma once

#include <span>

#include "viewer/base/image.h"

/// Exposure fusion: one picture from several exposures of one scene.
namespace skylarq::pixwerk {

/// Merges the exposures by the contrast, saturation and exposedness of each pixel, so that the dark parts come from
/// the long exposures and the bright ones from the short. The images have one size and one form (8-bit grey,
/// 24-bit colour, deep grey or deep colour); the result has their form and depth. Null for fewer than two images, or
/// images that differ.
ImageDib FuseExposures(std::span<const ImageDib* const> images);

}  // namespace skylarq::pixwerk

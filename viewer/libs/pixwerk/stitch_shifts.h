#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <span>
#include <vector>

#include "viewer/base/image.h"

namespace skylarq::pixwerk {

/// Pictures laid out by whole-pixel shifts, as tiles cut from one scene lie.
struct ShiftLayout {
  std::vector<int> kept;          ///< the indices of the pictures laid out, ascending
  std::vector<cv::Point> places;  ///< where the top left corner of each of those lies, in the first one's pixels
};

/// Tells that `done` of `steps` are done; false to stop.
using ShiftProgress = std::function<bool(size_t done, size_t steps)>;

/// Lays out the pictures that differ from one another only by whole-pixel shifts, found from their pixels alone: each
/// pair's overlap is looked for over every shift on small copies, and made good on finer ones down to the pictures'
/// own pixels, where its samples must agree. Smooth pictures that give features nothing to hold on to are laid out so,
/// and so are pictures of any detail at the very pixel where they were cut. The pictures that overlap most of the
/// others stay; false when fewer than two do, when two overlaps contradict each other, or when `going` said to stop.
bool FindShifts(std::span<const ImageDib* const> images, const ShiftProgress& going, ShiftLayout& layout);

}  // namespace skylarq::pixwerk

#pragma once

#include <optional>
#include <span>
#include <vector>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"
#include "sdk/kernels/worker_pool.h"

namespace orvex {

struct HotPixel {
  uint16_t x = 0;
  uint16_t y = 0;

  bool operator==(const HotPixel&) const = default;
};

/// The pixels that stand out of a dark frame (a mono one, without `sites`), in raster order. Gives no list at all if
/// the frame is too bright to be a dark one.
template <Sample T>
std::optional<std::vector<HotPixel>> DetectDarkDefects(ImageView<const T> dark, std::optional<ColourSites> sites,
                                                       int bitDepth);

/// Replaces each listed pixel by the mean of its four nearest neighbours of the same colour: two steps away in a
/// `mosaic`, otherwise one. Entries whose neighbours are not all inside the frame are skipped.
template <Sample T>
void ApplyDefectList(ImageView<T> frame, std::span<const HotPixel> list, bool mosaic);

/// Replaces a sample by the median of its neighbours two pixels away if it is below `darkPercent` of each of them, or
/// each of them is below `brightPercent` of it. 0 turns a test off. Works in raster order on the whole image, so that
/// later pixels see repaired ones, however many threads share the work.
template <Sample T>
void DynamicDefect(ImageView<T> image, int darkPercent, int brightPercent, WorkerPool& pool, Simd simd);

}  // namespace orvex

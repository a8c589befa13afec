#pragma once

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"
#include "sdk/kernels/worker_pool.h"

namespace orvex {

enum class DemosaicMethod : uint8_t {
  Bilinear = 0,  ///< Means of the nearest neighbours.
  Vng = 1,       ///< Variable number of gradients.
  Ppg = 2,       ///< Along the direction of least change.
  Ahd = 3,       ///< Adaptive homogeneity-directed, with a median refinement.
};

/// The method that a number in the settings selects: any but 1, 2 and 3 is bilinear.
constexpr DemosaicMethod DemosaicMethodOf(int number) {
  return number >= 1 && number <= 3 ? static_cast<DemosaicMethod>(number) : DemosaicMethod::Bilinear;
}

/// A frame with a shorter side than this is not demosaiced: its output is not written at all.
inline constexpr int kSmallestMosaicSide = 4;

/// Raw samples and what they mean.
template <Sample T>
struct Mosaic {
  ImageView<const T> samples;
  ColourSites sites;
  int bitDepth = 8;
};

/// Turns `raw` into `out`, an image of the same size with three or four channels; the fourth keeps its value. For
/// bottom-up rows pass `out.UpsideDown()`.
template <Sample T>
void Demosaic(DemosaicMethod method, const Mosaic<T>& raw, ImageView<T> out, WorkerPool& pool, Simd simd);

/// Whether `DemosaicBand` gives finished rows. AHD's refinement reads its own output, so it needs `Demosaic`.
constexpr bool WorksInBands(DemosaicMethod method) { return method != DemosaicMethod::Ahd; }

/// The rows of a frame that `band` of the result depends on. They start on an even row, so they have the frame's sites.
RowRange DemosaicSourceRows(DemosaicMethod method, RowRange band, int frameHeight);

/// Writes the `out.height` rows of the result that start at row `firstRow` of `raw`.
///
/// `raw` is the whole frame, or only its `DemosaicSourceRows` (with `firstRow` counted from their start), which lets
/// the raw stages write into a small buffer that stays in the cache.
template <Sample T>
void DemosaicBand(DemosaicMethod method, const Mosaic<T>& raw, int firstRow, ImageView<T> out, Scratch& scratch,
                  Simd simd);

}  // namespace orvex

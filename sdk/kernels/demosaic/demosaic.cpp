/*
 * Turns a mosaic into three-channel pixels band by band, so that bands can go to different
 * workers. A band first gets the frame's border pixels, then its interior rows from the chosen
 * method; the order matters, as bilinear may write over a border row or column. AHD's refinement
 * follows once over the whole image. A frame below the smallest side leaves the output untouched.
 */
#include "sdk/kernels/demosaic.h"

#include "sdk/kernels/demosaic/methods.h"

namespace orvex {
namespace {

/// How many rows above and below a pixel a method depends on.
constexpr int Reach(DemosaicMethod method) {
  // The stages add up: choosing reads votes one row away, votes read Y'CbCr one further, colours
  // read green one further, and green reads samples two further.
  if (method == DemosaicMethod::Ahd) return 5;
  return method == DemosaicMethod::Ppg ? 3 : 2;
}

template <Sample T>
bool IsTooSmall(const Mosaic<T>& raw) {
  return std::min(raw.samples.width, raw.samples.height) < kSmallestMosaicSide;
}

}  // namespace

template <Sample T>
std::array<T, 3> BorderPixel(const Mosaic<T>& raw, int x, int y) {
  std::array<int, 3> sum{};
  std::array<int, 3> count{};
  for (int row = std::max(y - 1, 0); row <= std::min(y + 1, raw.samples.height - 1); ++row) {
    for (int column = std::max(x - 1, 0); column <= std::min(x + 1, raw.samples.width - 1); ++column) {
      const int channel = raw.sites.At(column, row);
      sum[channel] += raw.samples.Row(row)[column];
      ++count[channel];
    }
  }
  std::array<T, 3> pixel{};
  for (int channel = 0; channel < kColorChannels; ++channel) {
    // Even at a corner the clipped block is 2 x 2, a whole cell of the mosaic, so no count is
    // zero.
    pixel[channel] = ClampSample<T>(sum[channel] / count[channel], SampleLimit<T>(raw.bitDepth));
  }
  pixel[raw.sites.At(x, y)] = raw.samples.At(x, y);
  return pixel;
}

RowRange DemosaicSourceRows(DemosaicMethod method, RowRange band, int frameHeight) {
  // Starting on an even row keeps the colour pattern in phase when the rows are treated as a
  // mosaic of their own. Away from the frame's ends, AHD's band of rows 96 to 191 starts at 91,
  // rounded down to 90, and ends before 197: 107 rows.
  const int first = std::max(std::min(band.first - Reach(method), frameHeight - kSmallestMosaicSide), 0) & ~1;
  const int end = std::min(std::max(band.End() + Reach(method), kSmallestMosaicSide), frameHeight);
  return {first, end - first};
}

template <Sample T>
void DemosaicBand(DemosaicMethod method, const Mosaic<T>& raw, int firstRow, ImageView<T> out, Scratch& scratch,
                  Simd simd) {
  if (IsTooSmall(raw)) return;
  for (int y = firstRow; y < firstRow + out.height; ++y) {
    ForEachBorderColumn(raw.samples, y,
                        [&](int x) { std::ranges::copy(BorderPixel(raw, x, y), out.Pixel(x, y - firstRow)); });
  }

  const int height = raw.samples.height;
  const int top = std::max(firstRow, kBorder);
  const int bottom =
      std::min(firstRow + out.height, method == DemosaicMethod::Bilinear ? BilinearEnd(height) : height - kBorder);
  // The band holds border rows alone, which are already written.
  if (top >= bottom) return;
  const ImageView<T> interior = out.Rows(top - firstRow, bottom - top);
  switch (method) {
    case DemosaicMethod::Bilinear: return InterpolateBilinear(raw, top, interior, simd);
    case DemosaicMethod::Vng: return InterpolateVng(raw, top, interior, simd);
    case DemosaicMethod::Ppg: return InterpolatePpg(raw, top, interior, scratch, simd);
    case DemosaicMethod::Ahd: return InterpolateAhd(raw, top, interior, scratch, simd);
  }
}

template <Sample T>
void Demosaic(DemosaicMethod method, const Mosaic<T>& raw, ImageView<T> out, WorkerPool& pool, Simd simd) {
  if (IsTooSmall(raw)) return;
  // Tall enough that the rows a method works out twice, where bands meet, hardly count.
  constexpr int kBandRows = 96;
  pool.ForEachBand(out.height, kBandRows, [&](RowRange band, int worker) {
    DemosaicBand(method, raw, band.first, out.Rows(band.first, band.count), pool.ScratchOf(worker), simd);
  });
  // Refined pixels feed the ones after them in raster order, across band edges too, so this waits
  // for all bands; `DemosaicBand` alone leaves it out.
  if (method == DemosaicMethod::Ahd) RefineAhd(out, raw.bitDepth, pool, simd);
}

#define ORVEX_INSTANTIATE(T)                                                                       \
  template std::array<T, 3> BorderPixel(const Mosaic<T>&, int, int);                               \
  template void DemosaicBand(DemosaicMethod, const Mosaic<T>&, int, ImageView<T>, Scratch&, Simd); \
  template void Demosaic(DemosaicMethod, const Mosaic<T>&, ImageView<T>, WorkerPool&, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex

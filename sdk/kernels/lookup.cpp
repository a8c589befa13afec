/*
 * Replaces samples by table entries, row by row and in place if the caller wishes. For bytes a
 * vector form does the first part of a row and returns how far it came; the scalar loop goes on
 * from there through Entry, which clamps the index. 16-bit samples take the scalar path alone.
 * IfComplete picks the vector level from the table sizes, and MapPixels does the work for both the
 * per-channel tables and the palette.
 */
#include "sdk/kernels/lookup.h"

#include "sdk/kernels/rows.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/lookup.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

template <Sample T>
constexpr bool kIsByte = sizeof(T) == 1;

template <Sample T>
T Entry(Table<T> table, T sample) {
  // With 4096 entries, a sample of 5000 reads entry 4095. The table must not be empty, or the
  // subtraction wraps and the clamp no longer limits anything.
  return table[std::min<size_t>(sample, table.size() - 1)];
}

/// The vector forms do not clamp their indices, so they need an entry for every byte.
template <Sample T>
Simd IfComplete(const ChannelTables<T>& tables, Simd simd) {
  // For bytes this asks for at least 256 entries. One shorter table turns the vector form off for
  // all three.
  const auto complete = [](Table<T> table) { return table.size() > std::numeric_limits<T>::max(); };
  return std::ranges::all_of(tables, complete) ? simd : Simd::Off;
}

/// Channel k of each pixel becomes the entry of table k for the pixel's channel `sources[k]`.
template <Sample T>
void MapPixels(ImageView<T> image, std::array<int, 3> sources, ChannelTables<T> tables, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(IfComplete<T>(tables, simd), PixelTablesRow);
  for (int y = 0; y < image.height; ++y) {
    int x = 0;
    if constexpr (kIsByte<T>) {
      x = vectorForm(image.Row(y), image.width, image.channels, sources,
                     std::array{tables[0].data(), tables[1].data(), tables[2].data()});
    }
    for (; x < image.width; ++x) {
      T* pixel = image.Pixel(x, y);
      // All three indices are read before the first write, because a source channel may be
      // overwritten. In a palette look-up on channel 0, `pixel[1]` would otherwise use the colour
      // just stored in `pixel[0]` as its index.
      const std::array index{pixel[sources[0]], pixel[sources[1]], pixel[sources[2]]};
      pixel[0] = Entry(tables[0], index[0]);
      pixel[1] = Entry(tables[1], index[1]);
      pixel[2] = Entry(tables[2], index[2]);
    }
  }
}

}  // namespace

template <Sample T>
void ApplyTable(ConstView<T> source, ImageView<T> out, Table<T> table, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(IfComplete<T>({table, table, table}, simd), TableRow);
  const int count = RowLength(out);
  for (int y = 0; y < out.height; ++y) {
    const T* from = source.Row(y);
    T* to = out.Row(y);
    int done = 0;
    if constexpr (kIsByte<T>) done = vectorForm(from, to, count, out.channels, table.data());
    // `i` counts from the start of the row, not from `done`, since the fourth channel is
    // recognised by its index. It also serves both images, so they need the same number of
    // channels.
    ForEachColorSample(done, count, out.channels, [=](int i) { to[i] = Entry(table, from[i]); });
  }
}

template <Sample T>
void ApplySiteTables(ConstView<T> raw, ImageView<T> out, ColourSites sites, const ChannelTables<T>& tables, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(IfComplete<T>(tables, simd), SiteTablesRow);
  for (int y = 0; y < out.height; ++y) {
    // The colours of a mosaic row alternate, so the sites of its first two columns settle the
    // tables for the whole row.
    const Table<T> even = tables[sites.At(0, y)];
    const Table<T> odd = tables[sites.At(1, y)];
    const T* from = raw.Row(y);
    T* to = out.Row(y);
    int x = 0;
    if constexpr (kIsByte<T>) x = vectorForm(from, to, out.width, even.data(), odd.data());
#pragma GCC unroll 4
    // `x` must be even on entry, or the two tables would trade places.
    for (; x + 1 < out.width; x += 2) {
      to[x] = Entry(even, from[x]);
      to[x + 1] = Entry(odd, from[x + 1]);
    }
    // In a row of odd width the last column is an even one: with width 5, column 4 is left over.
    if (x < out.width) to[x] = Entry(even, from[x]);
  }
}

template <Sample T>
void ApplyChannelTables(ImageView<T> image, const ChannelTables<T>& tables, Simd simd) {
  MapPixels<T>(image, {0, 1, 2}, tables, simd);
}

template <Sample T>
void ApplyPalette(ImageView<T> image, int channel, const ChannelTables<T>& tables, Simd simd) {
  MapPixels<T>(image, {channel, channel, channel}, tables, simd);
}

template <Sample T>
void ApplyGreyTable(ImageView<T> image, Table<T> table, Simd simd) {
  // MapPixels writes three samples per pixel, more than a one-channel pixel has.
  if (image.channels == 1) return ApplyTable(image, table, simd);
  ApplyPalette<T>(image, 0, {table, table, table}, simd);
}

#define ORVEX_INSTANTIATE(T)                                                                             \
  template void ApplyTable(ConstView<T>, ImageView<T>, Table<T>, Simd);                                  \
  template void ApplySiteTables(ConstView<T>, ImageView<T>, ColourSites, const ChannelTables<T>&, Simd); \
  template void ApplyChannelTables(ImageView<T>, const ChannelTables<T>&, Simd);                         \
  template void ApplyPalette(ImageView<T>, int, const ChannelTables<T>&, Simd);                          \
  template void ApplyGreyTable(ImageView<T>, Table<T>, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex

#pragma once

#include <array>
#include <span>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

// Table look-ups. A table is never empty, and a sample beyond its end takes its last entry. A fourth channel keeps
// its value.

namespace orvex {

template <typename T>
using Table = std::type_identity_t<std::span<const T>>;

/// A table for each channel, in the order of the channels in memory (see `InChannelOrder`).
template <typename T>
using ChannelTables = std::array<Table<T>, 3>;

/// Maps every colour sample, or the only one, through `table`. `out` may be `source`, and has its channels.
template <Sample T>
void ApplyTable(ConstView<T> source, ImageView<T> out, Table<T> table, Simd simd);

template <Sample T>
void ApplyTable(ImageView<T> image, Table<T> table, Simd simd) {
  ApplyTable<T>(image, image, table, simd);
}

/// Maps each sample of a mosaic through the table of its site's channel. `out` may be `raw`.
template <Sample T>
void ApplySiteTables(ConstView<T> raw, ImageView<T> out, ColourSites sites, const ChannelTables<T>& tables, Simd simd);

/// Maps each colour channel through its own table.
template <Sample T>
void ApplyChannelTables(ImageView<T> image, const ChannelTables<T>& tables, Simd simd);

/// Looks up sample `channel` of each pixel in all three tables, giving the pixel's three colours.
template <Sample T>
void ApplyPalette(ImageView<T> image, int channel, const ChannelTables<T>& tables, Simd simd);

/// Maps a grey image: the entry for the first sample of a pixel goes to all its colour channels.
template <Sample T>
void ApplyGreyTable(ImageView<T> image, Table<T> table, Simd simd);

}  // namespace orvex

#pragma once

#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

// Mirrors and rotations. A fourth channel moves with its pixel; row padding stays.

namespace orvex {

/// Reverses each row in place; works on any band.
template <Sample T>
void MirrorLeftRight(ImageView<T> image, Simd simd);

/// Reverses the order of the rows in place. Writing through `UpsideDown()` in the first place costs nothing.
template <Sample T>
void FlipTopBottom(ImageView<T> image);

template <Sample T>
void Rotate180(ImageView<T> image, Simd simd);

/// Rotates counter-clockwise into `out`, a separate image with the sides exchanged. A band of rows of `source` that
/// starts at row y gives the columns of `out` that start at y.
template <Sample T>
void Rotate90(ConstView<T> source, ImageView<T> out);

/// Rotates clockwise. A band of rows that ends y rows above the bottom gives the columns that start at y.
template <Sample T>
void Rotate270(ConstView<T> source, ImageView<T> out) {
  Rotate90<T>(source.UpsideDown(), out.UpsideDown());
}

}  // namespace orvex

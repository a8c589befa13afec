#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "viewer/base/image.h"

namespace skylarq {

/// A thumbnail as the browser keeps and caches it: 24-bit pixels, blue, green, red, in rows that run from the bottom
/// up, each padded to a multiple of four bytes.
struct Thumbnail {
  QSize size{0, 0};
  std::vector<uint8_t> pixels;

  bool IsNull() const { return pixels.empty(); }
  size_t Stride() const { return StrideOf(size.width()); }
  static size_t StrideOf(int width) { return ((static_cast<size_t>(width) * 24 + 31) / 32) * 4; }
  bool operator==(const Thumbnail&) const = default;
};

/// What one decoded file gives the browser: both thumbnails and what the tile and the sort need of the source.
struct ThumbnailSet {
  Thumbnail large;
  Thumbnail small;
  QSize imageSize{0, 0};
  int bitCount = 0;
  bool grey8 = false;  ///< the source is 8-bit grey; saving a copy keeps it grey

  bool HasPictures() const { return !large.IsNull() && !small.IsNull(); }
  bool operator==(const ThumbnailSet&) const = default;
};

/// The size that an image of `size` takes in a square box of `box` pixels: shrunk to fit, keeping its shape, never
/// enlarged, at least one pixel each way.
QSize ThumbnailSize(QSize size, int box);

/// Scales a 24-bit image to `size`: an average over the area when both directions shrink, bilinear otherwise. The
/// arithmetic is single precision and counts rows from the bottom, so that a scale that is not whole picks the same
/// pixels as the thumbnails already in the cache.
Thumbnail ResampleRgb24(const ImageDib& image, QSize size);

/// The thumbnail of any image in a box of `box` pixels; null for a null image.
Thumbnail MakeThumbnail(const ImageDib& image, int box);

/// Both thumbnails of a loaded image.
ThumbnailSet MakeThumbnails(const ImageDib& image, int largeBox, int smallBox);

/// Reads the file by its content (the first frame of a sequence) and makes both thumbnails. Nothing when it cannot be
/// read. The picture is read into the pixels of `room` where they serve, and leaves its own there for the next file.
ThumbnailSet DecodeForThumbnail(const QString& path, int largeBox, int smallBox, ImageDib& room);

/// The thumbnail as an image to paint, sharing nothing with it.
QImage ToQImage(const Thumbnail& thumbnail);

}  // namespace skylarq

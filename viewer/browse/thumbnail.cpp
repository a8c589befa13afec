/*
 * Turns a picture file or a loaded image into small 24-bit thumbnails, and a thumbnail into an
 * image to paint. DecodeForThumbnail loads the file and hands it to MakeThumbnails, which converts
 * it to 24 bits at most once, fits it to each box with ThumbnailSize and scales it with
 * ResampleRgb24. That one sizes the output buffer and then picks one of two scalers, which only
 * fill it. Nothing is kept between calls but the pixel buffer that the caller passes along as
 * `room`.
 */
#include "viewer/browse/thumbnail.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "viewer/base/image_convert.h"
#include "viewer/formats/image_file.h"

namespace skylarq {
namespace {

/// The pixels that a file is first read into: any picture of up to 11.5 megapixels fits. A block this large the C
/// library maps apart from its heaps, whatever its threshold for that has grown to (at most 32 MB), and gives back to
/// the system when it is freed; pages that no picture filled are never resident.
constexpr QSize kFirstRoom(4096, 2816);

// Rounds to the nearest: 99.5 gives 100. The cap keeps a sum that float rounding carried past 255
// from overflowing the byte; the blends passed in are never negative.
uint8_t ToSample(float value) { return static_cast<uint8_t>(std::min(value + 0.5f, 255.0f)); }

// The rows of the source counted from the bottom, as the cached thumbnails were made.
const uint8_t* SourceRow(const ImageDib& image, int fromBottom) { return image.Row(image.Height() - 1 - fromBottom); }

// Each output pixel maps to the source by its corner, not its centre. From 2 columns to 4, fx is
// 0.5 and the positions are 0, 0.5, 1 and 1.5; the last has no right neighbour, so x1 is held at
// column 1, which blends with itself.
void Bilinear(const ImageDib& image, Thumbnail& out) {
  const int w = image.Width();
  const int h = image.Height();
  const float fx = static_cast<float>(w) / static_cast<float>(out.size.width());
  const float fy = static_cast<float>(h) / static_cast<float>(out.size.height());
  for (int i = 0; i < out.size.height(); ++i) {
    const float sy = static_cast<float>(i) * fy;
    const int y0 = static_cast<int>(std::floor(sy));
    const int y1 = std::min(y0 + 1, h - 1);
    const float v = sy - static_cast<float>(y0);
    const uint8_t* row0 = SourceRow(image, y0);
    const uint8_t* row1 = SourceRow(image, y1);
    uint8_t* target = out.pixels.data() + static_cast<size_t>(i) * out.Stride();
    for (int j = 0; j < out.size.width(); ++j) {
      const float sx = static_cast<float>(j) * fx;
      const int x0 = static_cast<int>(std::floor(sx));
      const int x1 = std::min(x0 + 1, w - 1);
      const float u = sx - static_cast<float>(x0);
      for (int c = 0; c < 3; ++c) {
        const float left = (1 - v) * row0[x0 * 3 + c] + v * row1[x0 * 3 + c];
        const float right = (1 - v) * row0[x1 * 3 + c] + v * row1[x1 * 3 + c];
        target[j * 3 + c] = ToSample(left * (1 - u) + right * u);
      }
    }
  }
}

// Needs both scales above 1, so that a source pixel crosses at most one output edge and is shared
// by two outputs at the most.
void AreaAverage(const ImageDib& image, Thumbnail& out) {
  const int w = image.Width();
  const int h = image.Height();
  const int ow = out.size.width();
  const int oh = out.size.height();
  const float fx = static_cast<float>(w) / static_cast<float>(ow);
  const float fy = static_cast<float>(h) / static_cast<float>(oh);
  const float area = fx * fy;
  // One column more than the output has: when rounding puts the last edge slightly short, the
  // remainder lands there and is never written out.
  const size_t accumulated = 3 * (static_cast<size_t>(ow) + 1);
  std::vector<float> current(accumulated, 0.0f);
  std::vector<float> next(accumulated, 0.0f);
  std::vector<float> line(accumulated, 0.0f);
  int row = 0;
  const auto write = [&](int at) {
    uint8_t* target = out.pixels.data() + static_cast<size_t>(at) * out.Stride();
    for (int k = 0; k < ow * 3; ++k) target[k] = ToSample(current[k] / area);
  };
  for (int i = 0; i < h && row < oh; ++i) {
    // The source row spread over the output columns.
    std::fill(line.begin(), line.end(), 0.0f);
    const uint8_t* source = SourceRow(image, i);
    int column = 0;
    for (int j = 0; j < w; ++j) {
      // The last source position that lies wholly in this output column. From 5 columns to 2, fx
      // is 2.5 and the first edge 1.5: pixels 0 and 1 count whole, and pixel 2 gives half to each
      // column.
      const float edge = static_cast<float>(column + 1) * fx - 1;
      const float jf = static_cast<float>(j);
      if (jf <= edge || column + 1 > ow) {
        for (int c = 0; c < 3; ++c) line[column * 3 + c] += source[j * 3 + c];
      } else {
        const float part = jf - edge;
        for (int c = 0; c < 3; ++c) {
          line[column * 3 + c] += (1 - part) * source[j * 3 + c];
          line[(column + 1) * 3 + c] += part * source[j * 3 + c];
        }
        ++column;
      }
    }
    const float edge = static_cast<float>(row + 1) * fy - 1;
    const float ifl = static_cast<float>(i);
    if (ifl <= edge) {
      for (size_t k = 0; k < accumulated; ++k) current[k] += line[k];
    } else {
      const float part = ifl - edge;
      for (size_t k = 0; k < accumulated; ++k) {
        current[k] += (1 - part) * line[k];
        next[k] += part * line[k];
      }
      // The finished row is written before the swap, as `write` reads `current`; the share already
      // in `next` then starts the following row.
      write(row++);
      std::swap(current, next);
      std::fill(next.begin(), next.end(), 0.0f);
    }
  }
  // The last source row normally ends exactly on the last edge and so closes nothing in the loop;
  // only rounding can have written this row already.
  if (row < oh) write(row);
}

}  // namespace

QSize ThumbnailSize(QSize size, int box) {
  const int64_t w = size.width();
  const int64_t h = size.height();
  if (w <= 0 || h <= 0) return {0, 0};
  int64_t tw = w;
  int64_t th = h;
  // The longer side takes the box and the other is cut down to whole pixels: 4000 x 3000 in a box
  // of 160 gives 160 x 120.
  if (w > box || h > box) {
    if (static_cast<double>(w) / static_cast<double>(h) >= 1.0) {
      tw = box;
      th = box * h / w;
    } else {
      tw = box * w / h;
      th = box;
    }
  }
  // A very long picture would lose its short side: 10000 x 20 in 160 comes to a height of 0,
  // raised to 1.
  return {static_cast<int>(std::max<int64_t>(tw, 1)), static_cast<int>(std::max<int64_t>(th, 1))};
}

Thumbnail ResampleRgb24(const ImageDib& image, QSize size) {
  Thumbnail out;
  if (!image || image.Form() != ImageForm::Colour || size.isEmpty()) return out;
  out.size = size;
  // The scalers leave the row padding alone, so zeros here keep equal thumbnails equal when their
  // bytes are compared.
  out.pixels.assign(out.Stride() * static_cast<size_t>(size.height()), 0);
  if (size.width() >= image.Width() || size.height() >= image.Height()) {
    Bilinear(image, out);
  } else {
    AreaAverage(image, out);
  }
  return out;
}

Thumbnail MakeThumbnail(const ImageDib& image, int box) {
  if (!image) return {};
  const QSize size = ThumbnailSize(image.Size(), box);
  if (image.Form() == ImageForm::Colour) return ResampleRgb24(image, size);
  return ResampleRgb24(DibToDib24(image), size);
}

ThumbnailSet MakeThumbnails(const ImageDib& image, int largeBox, int smallBox) {
  ThumbnailSet set;
  if (!image) return set;
  set.imageSize = image.Size();
  set.bitCount = image.BitCount();
  set.grey8 = IsGrey8Dib(image);
  const ImageDib converted = image.Form() == ImageForm::Colour ? ImageDib{} : DibToDib24(image);
  // If the conversion gave nothing, this is the unconverted image, which ResampleRgb24 turns down:
  // the set then has its facts but no pictures.
  const ImageDib& colour = converted ? converted : image;
  set.large = ResampleRgb24(colour, ThumbnailSize(colour.Size(), largeBox));
  set.small = ResampleRgb24(colour, ThumbnailSize(colour.Size(), smallBox));
  return set;
}

ThumbnailSet DecodeForThumbnail(const QString& path, int largeBox, int smallBox, ImageDib& room) {
  if (!room) room = ImageDib::Create(kFirstRoom.width(), kFirstRoom.height(), {24});
  LoadedImage loaded = LoadImageFile(path, std::move(room));
  if (!loaded) return {};
  ThumbnailSet set = MakeThumbnails(loaded.image, largeBox, smallBox);
  // Only after the thumbnails are made, which hold pixels of their own, so the next file may
  // overwrite these.
  room = std::move(loaded.image);
  return set;
}

QImage ToQImage(const Thumbnail& thumbnail) {
  if (thumbnail.IsNull()) return {};
  QImage image(thumbnail.size, QImage::Format_RGB888);
  const size_t stride = thumbnail.Stride();
  for (int y = 0; y < thumbnail.size.height(); ++y) {
    // Flips the rows: at a height of 120, the top line comes from stored row 119. The loop below
    // swaps blue and red.
    const uint8_t* source = thumbnail.pixels.data() + static_cast<size_t>(thumbnail.size.height() - 1 - y) * stride;
    uint8_t* target = image.scanLine(y);
    for (int x = 0; x < thumbnail.size.width(); ++x) {
      target[x * 3] = source[x * 3 + 2];
      target[x * 3 + 1] = source[x * 3 + 1];
      target[x * 3 + 2] = source[x * 3];
    }
  }
  return image;
}

}  // namespace skylarq

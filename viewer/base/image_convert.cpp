/*
 * Expands images to 24- or 32-bit colour, cuts areas out of them, and exchanges them with Qt's
 * `QImage`. Expansion reads every form through `ExpandRow`, while a crop in the image's own form
 * copies bytes. An image that could not be created has height 0, so the row loops that follow do
 * nothing and the null image reaches the caller.
 */
#include "viewer/base/image_convert.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace skylarq {
namespace {

/// Writes `count` pixels from column `left` on as blue, green and red bytes, `kStep` bytes apart.
template <int kStep>
void ExpandRow(const ImageDib& image, int y, int left, int count, uint8_t* out) {
  // The form is chosen once per row, and each branch below hands in its own way to read a pixel.
  // With a step of 4 the fourth byte is not written and keeps the zero from `Create`.
  const auto write = [&](auto colourAt) {
    for (int x = left; x < left + count; ++x, out += kStep) {
      const QRgb colour = colourAt(x);
      out[0] = static_cast<uint8_t>(qBlue(colour));
      out[1] = static_cast<uint8_t>(qGreen(colour));
      out[2] = static_cast<uint8_t>(qRed(colour));
    }
  };
  const uint8_t* bytes = image.Row(y);
  const int bits = image.BitCount();
  // How far a deep sample moves to keep its top eight bits: 4 at 12 bits, which takes 4095 to 255.
  const int shift = image.SampleBits() - 8;
  const auto top = [&](int index) { return image.Row<uint16_t>(y)[index] >> shift; };

  if (image.Form() == ImageForm::Palette) {
    const std::span<const QRgb> palette = image.Palette();
    const int mask = (1 << bits) - 1;
    // The first pixel sits in the high bits. At 4 bits, pixel 3 is in byte 12 / 8 = 1, shifted by
    // 8 - 4 - 4 = 0: the low half of the second byte.
    write([&](int x) { return palette[static_cast<size_t>(bytes[x * bits / 8] >> (8 - bits - x * bits % 8) & mask)]; });
  } else if (image.Form() == ImageForm::DeepColour) {
    write([&](int x) { return qRgb(top(3 * x + 2), top(3 * x + 1), top(3 * x)); });
  } else if (image.Channels() == 3) {
    // Serves 24 and 32 bits alike, as the step is 3 or 4 bytes.
    write([&, step = bits / 8](int x) { return qRgb(bytes[step * x + 2], bytes[step * x + 1], bytes[step * x]); });
  } else if (shift > 0) {
    write([&](int x) { return qRgb(top(x), top(x), top(x)); });
  } else {
    write([&](int x) { return qRgb(bytes[x], bytes[x], bytes[x]); });
  }
}

/// A black image for the pixels of `area`; null unless the area lies inside `image`.
ImageDib CreateFor(const ImageDib& image, const QRect& area, ImageFormat format) {
  if (!image || area.isEmpty() || !QRect(QPoint(), image.Size()).contains(area)) return {};
  ImageDib result = ImageDib::Create(area.width(), area.height(), format);
  result.SetDensity(image.Density());
  return result;
}

template <int kStep>
ImageDib Expand(const ImageDib& image, const QRect& area) {
  ImageDib result = CreateFor(image, area, {kStep * 8});
  for (int y = 0; y < result.Height(); ++y) {
    ExpandRow<kStep>(image, area.top() + y, area.left(), area.width(), result.Row(y));
  }
  return result;
}

/// The filter pattern as seen from `origin`.
BayerCode ShiftBayer(BayerCode code, QPoint origin) {
  // An odd first row exchanges the letters within each column; the height of 2 is there only
  // because an even one makes `FlipBayerRows` swap. An odd first column exchanges the halves,
  // which hold the columns: Rggb from (1, 0) becomes Gbrg.
  const auto letters = static_cast<uint32_t>(origin.y() % 2 ? FlipBayerRows(code, 2) : code);
  return static_cast<BayerCode>(origin.x() % 2 ? letters << 16 | letters >> 16 : letters);
}

ImageDib CopyRows(const QImage& picture, int bitCount) {
  ImageDib image = ImageDib::Create(picture.width(), picture.height(), {bitCount});
  const size_t rowBytes = static_cast<size_t>(picture.width()) * static_cast<size_t>(bitCount / 8);
  // Copied row by row, without padding, because the strides of the two images may differ.
  for (int y = 0; y < image.Height(); ++y) std::memcpy(image.Row(y), picture.constScanLine(y), rowBytes);
  return image;
}

ImageDib FromDeepColour(const QImage& picture) {
  ImageDib image = ImageDib::Create(picture.width(), picture.height(), {48});
  for (int y = 0; y < image.Height(); ++y) {
    const auto* in = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
    uint16_t* out = image.Row<uint16_t>(y);
    for (int x = 0; x < image.Width(); ++x) {
      *out++ = in[x].blue();
      *out++ = in[x].green();
      *out++ = in[x].red();
    }
  }
  return image;
}

QImage OverWhite(const QImage& picture) {
  // A 64-bit picture gets a 64-bit canvas, so its 16-bit samples are not cut to 8.
  QImage opaque(picture.size(), picture.depth() == 64 ? QImage::Format_RGBX64 : QImage::Format_RGB32);
  opaque.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so painting is finished before the
  // picture is returned.
  QPainter(&opaque).drawImage(opaque.rect(), picture);
  return opaque;
}

}  // namespace

ImageDib DibToDib24(const ImageDib& image) { return Expand<3>(image, QRect(QPoint(), image.Size())); }

ImageDib CropDibTo32(const ImageDib& image, const QRect& area) { return Expand<4>(image, area); }

ImageDib CropDib(const ImageDib& image, const QRect& area) {
  // Smaller pixels need not start on a byte boundary, so whole bytes could not be copied.
  if (image.BitCount() < 8) return {};
  ImageDib result = CreateFor(image, area, {image.BitCount(), ShiftBayer(image.Bayer(), area.topLeft())});
  // Without effect outside the palette form, where the new image has no entries to set.
  result.SetPalette(image.Palette());
  // Deep samples take two bytes each whatever their depth: 36-bit colour has 6 bytes per pixel,
  // where 36 / 8 would give 4.
  const int pixelBytes = image.SampleBits() > 8 ? 2 * image.Channels() : image.BitCount() / 8;
  for (int y = 0; y < result.Height(); ++y) {
    std::copy_n(image.Row(area.top() + y) + area.left() * pixelBytes, area.width() * pixelBytes, result.Row(y));
  }
  return result;
}

QImage ToQImage(const SharedImage& image) {
  if (!image || image->IsNull()) return {};
  const bool isGrey = IsGrey8Dib(*image) || (image->Form() == ImageForm::Raw && image->BitCount() == 8);
  // The converted image is 24-bit colour, so the second call goes straight on; if the conversion
  // failed, it returns an empty picture.
  if (!isGrey && image->Form() != ImageForm::Colour) return ToQImage(Share(DibToDib24(*image)));
  const auto release = [](void* owner) { std::default_delete<SharedImage>()(static_cast<SharedImage*>(owner)); };
  // The picture points into the image's own pixels. A shared pointer on the heap keeps them alive
  // until Qt calls `release` for the last picture using them. As the row pointer is const, Qt
  // copies the pixels before any write to the picture.
  return QImage(image->Row(0), image->Width(), image->Height(), static_cast<qsizetype>(image->Stride()),
                isGrey ? QImage::Format_Grayscale8 : QImage::Format_BGR888, release,
                std::make_unique<SharedImage>(image).release());
}

ImageDib FromQImage(const QImage& picture) {
  if (picture.isNull()) return {};
  const QImage opaque = picture.hasAlphaChannel() ? OverWhite(picture) : picture;
  ImageDib image;
  if (opaque.format() == QImage::Format_Grayscale8 || opaque.format() == QImage::Format_Grayscale16) {
    image = CopyRows(opaque, opaque.depth());
  } else if (opaque.format() == QImage::Format_RGBX64) {
    image = FromDeepColour(opaque);
  } else {
    image = CopyRows(opaque.convertToFormat(QImage::Format_BGR888), 24);
  }
  // Taken from `picture`, since the canvas made by `OverWhite` does not carry its density over.
  image.SetDensity({picture.dotsPerMeterX(), picture.dotsPerMeterY()});
  return image;
}

}  // namespace skylarq

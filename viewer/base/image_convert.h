#pragma once

#include <QImage>

#include "viewer/base/image.h"

/// Conversions between the forms of an image. Each leaves its input alone and gives a null image on failure.
namespace skylarq {

/// Any form as 24-bit colour. Deep samples keep their top eight bits; a raw image gives its mosaic in grey.
ImageDib DibToDib24(const ImageDib& image);
/// The pixels of `area`, which must lie inside the image, as 32-bit colour, likewise.
ImageDib CropDibTo32(const ImageDib& image, const QRect& area);
/// The pixels of `area` in the image's own form. Null for fewer than eight bits per pixel.
ImageDib CropDib(const ImageDib& image, const QRect& area);

/// An 8-bit picture for painting or the clipboard. It shares the pixels wherever Qt knows the form.
QImage ToQImage(const SharedImage& image);
/// Grey and 16-bit pictures keep their depth, transparency is laid over white, and the rest becomes 24-bit colour.
ImageDib FromQImage(const QImage& picture);

}  // namespace skylarq

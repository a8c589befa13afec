#pragma once

#include <span>

#include "viewer/base/image.h"
#include "viewer/libs/pixora/picture.h"

/// From the planes of samples that FITS and SER files hold to the colour images that the viewer shows.
namespace skylarq {

/// The depth of samples that a file says have `claimedBits` significant bits. Some programs name the sensor's depth
/// and yet fill the whole range, so a claim that the samples belie gives way to their storage size.
int TrueDepth(std::span<const ImageDib> planes, int claimedBits);

/// Makes a colour image of one raw plane, through its filter if it has one, or of three: red, green and blue. The
/// planes have 8 or 16 bits, of which `depth` are significant; a depth that no colour image can have is scaled up to
/// the next one that it can. Without the camera SDK a mosaic stays as it is. A mosaic that the SDK cannot develop is
/// refused rather than shown black.
LoadedImage DevelopPlanes(std::span<ImageDib> planes, int depth);

}  // namespace skylarq

#pragma once

#include <QImage>

#include "viewer/base/image.h"

namespace skylarq {

/// How a picture is scaled. The numbers are stored in the settings. `Automatic` averages the pixels that each screen
/// pixel covers, which neither aliases when it shrinks nor blurs when it enlarges.
enum class Interpolation { Automatic = -1, Nearest = 0, Linear = 1, Cubic = 2, Area = 3, Lanczos = 4 };

/// Fills `target`, an RGB32 picture, with the part at `origin` of the image scaled to `scaledSize`. It reads only the
/// pixels under that part. Deep samples show their top eight bits, and a raw image its mosaic.
void Resample(const ImageDib& image, QSize scaledSize, QPoint origin, Interpolation interpolation, QImage& target);

}  // namespace skylarq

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

/// The same for an image that holds only the pixels of `held` of a picture of `pictureSize`: each target pixel comes
/// out as it does from the whole picture. False, with nothing drawn, when the part asked for needs pixels outside.
bool Resample(const ImageDib& image, QRect held, QSize pictureSize, QSize scaledSize, QPoint origin,
              Interpolation interpolation, QImage& target);

/// The pixels of `wanted`, a part of the picture scaled to `scaledSize`, that need no pixel outside `held`.
QRect ScaledFrom(QRect held, QSize pictureSize, QSize scaledSize, QRect wanted, Interpolation interpolation);

/// How many pixels of the picture one pixel of it scaled to `scaledSize` may read along a side, at most.
int ScalingReach(QSize pictureSize, QSize scaledSize, Interpolation interpolation);

}  // namespace skylarq

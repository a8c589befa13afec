#pragma once

#include <QSize>
#include <utility>

#include "viewer/base/image.h"

namespace skylarq {

/// Repaints per second of a canvas showing `image` fitted to `window` with 1,000 labelled lines, one of them dragged:
/// first through the measurement layers, then through a bare loop of QPainter calls that draws the same lines and
/// texts.
std::pair<double, double> ObjectPaintsPerSecond(const SharedImage& image, QSize window);

}  // namespace skylarq

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sim/sensor/sensor.h"

namespace orvex::sim {

/// A raw picture, bottom row first.
struct RawImage {
  std::span<uint16_t> samples;
  Window window;  ///< Its size, and the place that decides which colour comes first.
  int bits = 0;
};

/// What a camera's own image processor is told to do.
struct IspSettings {
  std::array<float, 3> gains{1, 1, 1};
  Matrix3 matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::shared_ptr<const std::vector<uint16_t>> gamma;  ///< One entry for each sample value, or none.
};

/// Applies the gains, the matrix and the gamma table in place. The result is a mosaic again: the two colours that the
/// matrix needs beside a pixel's own are taken from its cell.
void Develop(const RawImage& image, const ColourFilter& filter, const IspSettings& settings);

/// Red, green and blue for each pixel: its own colour, and the two others from its cell.
std::vector<uint16_t> Demosaic(const RawImage& image, const ColourFilter& filter);

/// Red, green and blue summed over `area` (in the image's own pixels, clipped to it), as if each pixel had all three.
std::array<int64_t, 3> SumChannels(const RawImage& image, const std::optional<ColourFilter>& filter, Window area);

}  // namespace orvex::sim

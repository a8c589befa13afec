#pragma once

#include <array>

#include "viewer/libs/pixwerk/views.h"

/// Thresholds: which pixels lie in a range of levels or colours.
namespace skylarq::pixwerk {

/// Levels of one channel, at the image's depth, both ends inside.
struct GreyRange {
  Channel channel = Channel::Luminance;
  int low = 0;
  int high = 0;
};

enum class ColourSpace {
  Rgb,  ///< red, green, blue at the image's depth
  Hsv,  ///< hue, saturation, value from the top eight bits, each 0 to 255; a hue range whose low end is above its
        ///< high end wraps round red
};

/// Per component, both ends inside: red, green, blue or hue, saturation, value.
struct ColourRange {
  ColourSpace space = ColourSpace::Rgb;
  std::array<int, 3> low{};
  std::array<int, 3> high{};
};

/// The level at which each method splits a histogram: one class at or below it, the other above.
int OtsuLevel(std::span<const uint64_t> counts);
int TriangleLevel(std::span<const uint64_t> counts);

/// 8-bit grey, 255 for each pixel in the range and 0 elsewhere.
ImageDib ThresholdMask(const ImageDib& image, const GreyRange& range);
ImageDib ThresholdMask(const ImageDib& image, const ColourRange& range);

/// The image with every pixel outside the mask black.
ImageDib KeepMasked(const ImageDib& image, const ImageDib& mask);

}  // namespace skylarq::pixwerk

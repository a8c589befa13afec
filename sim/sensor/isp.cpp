/*
 * Processes mosaic samples, of which each pixel has one colour: applies gains, matrix and gamma in
 * place, fills in the colours a pixel lacks, and sums the channels over an area. Cells of two by
 * two pixels are counted from the window's corner, while the filter is asked by sensor position,
 * so a window may start on any colour of the pattern.
 */
#include "sim/sensor/isp.h"

#include <algorithm>
#include <cmath>

namespace orvex::sim {
namespace {

using Cell = std::array<Channel, 4>;

Cell FirstCell(const RawImage& image, const ColourFilter& filter) {
  Cell cell{};
  for (int site = 0; site < 4; ++site) cell[site] = filter.At(image.window.x + site % 2, image.window.y + site / 2);
  return cell;
}

/// How much each site of a cell takes from each other site. The two greens keep their own detail, and share the
/// part that green plays in red and blue.
std::array<float, 16> SiteWeights(const Cell& cell, const Matrix3& matrix) {
  std::array<float, 16> weights{};
  for (int to = 0; to < 4; ++to) {
    for (int from = 0; from < 4; ++from) {
      float share = 1;
      // Red and blue take half of each green, so a matrix entry of -0.4 enters as twice -0.2; a
      // green site takes green only from itself.
      if (cell[from] == kGreen) share = cell[to] == kGreen ? static_cast<float>(from == to) : 0.5F;
      weights[to * 4 + from] = share * matrix[cell[to] * 3 + cell[from]];
    }
  }
  return weights;
}

}  // namespace

void Develop(const RawImage& image, const ColourFilter& filter, const IspSettings& settings) {
  const Cell cell = FirstCell(image, filter);
  const std::array<float, 16> weights = SiteWeights(cell, settings.matrix);
  const int fullScale = (1 << image.bits) - 1;
  const int width = image.window.width;
  const std::array offsets{0, 1, width, width + 1};
  for (int row = 0; row + 1 < image.window.height; row += 2) {
    for (int column = 0; column + 1 < width; column += 2) {
      uint16_t* first = &image.samples[static_cast<size_t>(row) * width + column];
      // All four are read before any is written back, because the results go into the same
      // samples. The cut at full scale comes before the matrix: at 12 bits, 3000 with a gain of 2
      // counts as 4095, not 6000.
      std::array<float, 4> balanced{};
      for (int site = 0; site < 4; ++site) {
        const float level = static_cast<float>(first[offsets[site]]) * settings.gains[cell[site]];
        balanced[site] = std::min(level, static_cast<float>(fullScale));
      }
      for (int site = 0; site < 4; ++site) {
        // Makes the cast below round to the nearest level.
        float level = 0.5F;
        for (int from = 0; from < 4; ++from) level += weights[site * 4 + from] * balanced[from];
        first[offsets[site]] = static_cast<uint16_t>(std::clamp(static_cast<int>(level), 0, fullScale));
      }
    }
  }
  if (!settings.gamma) return;
  const std::vector<uint16_t>& gamma = *settings.gamma;
  // The table needs an entry for each level up to full scale.
  for (uint16_t& sample : image.samples) sample = std::min(gamma[sample], static_cast<uint16_t>(fullScale));
}

std::vector<uint16_t> Demosaic(const RawImage& image, const ColourFilter& filter) {
  const Window& window = image.window;
  const auto indexOf = [&](int x, int y) {
    // In an odd last column or row the partner lies outside, and the pixel's own sample is read
    // instead.
    return static_cast<size_t>(std::min(y, window.height - 1)) * window.width + std::min(x, window.width - 1);
  };
  std::vector<uint16_t> pixels(image.samples.size() * 3);
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      uint16_t* pixel = &pixels[3 * indexOf(x, y)];
      // The pixel itself comes last, so that it has its own green.
      for (int site = 3; site >= 0; --site) {
        // Flipping the lowest bit gives the partner within the cell: 4 and 5 swap.
        const int column = x ^ (site & 1);
        const int row = y ^ (site >> 1);
        pixel[filter.At(window.x + column, window.y + row)] = image.samples[indexOf(column, row)];
      }
    }
  }
  return pixels;
}

std::array<int64_t, 3> SumChannels(const RawImage& image, const std::optional<ColourFilter>& filter, Window area) {
  // The area counts from the window's corner, not the sensor's. Only its far sides are clipped, so
  // it must not start at a negative place.
  const int right = std::min(area.x + area.width, image.window.width);
  const int top = std::min(area.y + area.height, image.window.height);
  std::array<int64_t, 3> sums{};
  std::array<int64_t, 3> counts{};
  for (int row = area.y; row < top; ++row) {
    for (int column = area.x; column < right; ++column) {
      const Channel channel = filter ? filter->At(image.window.x + column, image.window.y + row) : kGreen;
      sums[channel] += image.samples[static_cast<size_t>(row) * image.window.width + column];
      ++counts[channel];
    }
  }
  if (!filter) return {sums[kGreen], sums[kGreen], sums[kGreen]};
  const auto pixels = static_cast<double>(counts[kRed] + counts[kGreen] + counts[kBlue]);
  for (const Channel channel : {kRed, kGreen, kBlue}) {
    if (counts[channel] == 0) continue;
    // Scales the sum as if every pixel had this channel: in 4 by 4 pixels, four reds of 100 sum to
    // 400 and give 1600.
    sums[channel] = std::llround(static_cast<double>(sums[channel]) * pixels / static_cast<double>(counts[channel]));
  }
  return sums;
}

}  // namespace orvex::sim

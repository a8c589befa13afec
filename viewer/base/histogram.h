#pragma once

#include <QByteArray>
#include <span>
#include <vector>

#include "viewer/base/image.h"

namespace skylarq {

/// How many pixels have each level: one block of counts for grey, or three for red, green and blue.
struct Histogram {
  int bitDepth = 0;  ///< 0 when there is no histogram
  bool grey = false;
  std::vector<uint32_t> counts{};

  bool IsEmpty() const { return bitDepth == 0; }
  int Levels() const { return 1 << bitDepth; }
  int Blocks() const { return grey ? 1 : 3; }
  std::span<const uint32_t> Block(int index) const { return std::span(counts).subspan(index * Levels(), Levels()); }
};

/// At the image's own depth. A colour image whose pixels are all grey gives a grey histogram.
Histogram ComputeHistogram(const ImageDib& image);
/// From what an `OrvexHistogramCallbackV2` gets.
Histogram CameraHistogram(const unsigned* counts, unsigned format);

/// One line for each level: the level and its counts.
QByteArray HistogramText(const Histogram& histogram);

struct ChannelStatistics {
  explicit ChannelStatistics(std::span<const uint32_t> counts);

  int lowest = 0;
  int highest = 0;
  double mean = 0;
  double deviation = 0;
};

}  // namespace skylarq

#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "sdk/kernels/histogram.h"
#include "sdk/pipeline/engine/trailer.h"
#include "sdk/platform/aligned_buffer.h"

namespace orvex {

/// Counts the histograms of one frame band by band. Each worker has counts of its own, so none waits for another.
class HistogramCounter {
 public:
  struct Request {
    bool coarse = false;     ///< The four histograms of 256 bins.
    bool fullDepth = false;  ///< A bin for each sample value.
    bool grey = false;
    int bitDepth = 8;
    ChannelOrder order = ChannelOrder::Bgr;
  };

  void Begin(const Request& request, int workers);

  // Each does nothing unless it was requested.
  template <Sample T>
  void CountCoarse(ImageView<const T> band, int worker, Simd simd);
  template <Sample T>
  void CountFullDepth(ImageView<const T> band, int worker);

  Histograms Coarse() const;
  /// Grey alone, or red, green and blue one after another. Ends the frame's counting.
  std::span<const uint32_t> FullDepth();

 private:
  Request request_;
  std::vector<HistogramCounts> coarse_;
  std::vector<FrameVector<uint32_t>> fullDepth_;
};

/// The levels that leave 0.6 % of the pixels outside at each end, in whichever histogram that is furthest out.
std::pair<uint8_t, uint8_t> CalcLevelRangeAuto(const Histograms& histograms);

}  // namespace orvex

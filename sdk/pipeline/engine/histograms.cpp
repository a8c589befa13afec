/*
 * Counts a frame's samples into separate bins for each worker, adds the workers' bins up, and
 * derives automatic levels from the result. Begin must come first, as it sizes and zeroes the
 * bins; then the workers count their bands, and only when all have finished may Coarse or
 * FullDepth read the totals. No lock protects the bins, so two threads must not share a worker
 * index at the same time.
 */
#include "sdk/pipeline/engine/histograms.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "sdk/base/log.h"

namespace orvex {
namespace {

constexpr double kClippedFraction = 0.006;
constexpr int kTopBin = kHistogramBins - 1;

Histograms::value_type ToFloats(const HistogramCounts::Bins& bins) {
  Histograms::value_type result;
  std::ranges::transform(bins, result.begin(), [](uint32_t count) { return static_cast<float>(count); });
  return result;
}

/// How many bins to give up at the front of a histogram for their share to be nearest to the clipped fraction.
template <typename Iterator>
int BinsToClip(Iterator bins) {
  // With 10000 pixels the target is 60. If the bins start 40, 30, 50, the running sum 70 is nearer
  // to 60 than 40 or 120 are, so two bins are given up.
  const double target = kClippedFraction * std::accumulate(bins, bins + kHistogramBins, 0.0);
  double sum = 0;
  for (int bin = 0; bin < kTopBin; ++bin) {
    sum += bins[bin];
    // The comparison is strict, so a run of empty bins is walked through up to the next filled
    // one. An empty histogram never satisfies it and gives up nothing.
    if (std::abs(sum + bins[bin + 1] - target) > std::abs(sum - target)) return bin + 1;
  }
  return 0;
}

}  // namespace

void HistogramCounter::Begin(const Request& request, int workers) {
  request_ = request;
  if (request.coarse) coarse_.assign(static_cast<size_t>(workers), {});
  if (!request.fullDepth) return;
  fullDepth_.resize(static_cast<size_t>(workers));
  const size_t channels = request.grey ? 1 : kColorChannels;
  // Each channel gets 2^bitDepth bins, so three channels at 12 bits take 12288 counters per
  // worker.
  for (auto& counts : fullDepth_) counts.assign(channels << request.bitDepth, 0);
}

template <Sample T>
void HistogramCounter::CountCoarse(ImageView<const T> band, int worker, Simd simd) {
  if (!request_.coarse) return;
  CountHistogram<T>(band, request_.order, request_.bitDepth, request_.grey, coarse_[static_cast<size_t>(worker)], simd);
}

template <Sample T>
void HistogramCounter::CountFullDepth(ImageView<const T> band, int worker) {
  if (!request_.fullDepth) return;
  const std::span<uint32_t> counts = fullDepth_[static_cast<size_t>(worker)];
  if (request_.grey) return CountSamples<T>(band, 0, counts);

  // Rearranging the indices by channel order puts red, green and blue in the same place in the
  // counts, whichever way the pixels store them.
  CountColourSamples<T>(band, InChannelOrder(std::array{0, 1, 2}, request_.order), counts);
}

Histograms HistogramCounter::Coarse() const {
  HistogramCounts total;
  for (const HistogramCounts& counts : coarse_) total += counts;
  // Grey frames are counted into luma alone, so it is copied for readers that expect all four
  // histograms.
  if (request_.grey) total.red = total.green = total.blue = total.luma;
  return {ToFloats(total.luma), ToFloats(total.red), ToFloats(total.green), ToFloats(total.blue)};
}

// The total is built inside the first worker's bins, so a second call would add the other workers
// again. The span points into this object and lasts until the next Begin. Full depth must have
// been requested, or there may be no first element.
std::span<const uint32_t> HistogramCounter::FullDepth() {
  FrameVector<uint32_t>& total = fullDepth_.front();
  for (const auto& counts : std::span(fullDepth_).subspan(1)) {
    std::ranges::transform(total, counts, total.begin(), std::plus{});
  }
  return total;
}

template void HistogramCounter::CountCoarse(ImageView<const uint8_t>, int, Simd);
template void HistogramCounter::CountCoarse(ImageView<const uint16_t>, int, Simd);
template void HistogramCounter::CountFullDepth(ImageView<const uint8_t>, int);
template void HistogramCounter::CountFullDepth(ImageView<const uint16_t>, int);

std::pair<uint8_t, uint8_t> CalcLevelRangeAuto(const Histograms& histograms) {
  // Both start at the wrong end so that the first histogram replaces them. After that the range
  // can only widen, and the channel that reaches furthest decides each end.
  uint8_t low = kTopBin;
  uint8_t high = 0;
  for (const auto& bins : histograms) {
    low = std::min(low, static_cast<uint8_t>(BinsToClip(bins.begin())));
    high = std::max(high, static_cast<uint8_t>(kTopBin - BinsToClip(bins.rbegin())));
  }
  LOG_DEBUG("CalcLevelRangeAuto", "%hhu, %hhu", low, high);
  return {low, high};
}

}  // namespace orvex

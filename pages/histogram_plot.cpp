/*
 * Passes histograms through two buffers and converts between levels 0 to 255 and plot pixels.
 * Receive fills a buffer and returns its index, which Take needs to copy the data out and release
 * it. The remaining functions are pure geometry for the curve, the two level lines and mouse hits
 * on them.
 */
#include "pages/histogram_plot.h"

#include <algorithm>

namespace orvex::pages {

int HistogramExchange::Receive(const float* grey, const float* red, const float* green, const float* blue) {
  // The second buffer is overwritten when both wait: the newest histogram is the one worth showing.
  const int buffer = (busy_.load() & 1u) == 0 ? 0 : 1;
  Histograms& into = buffers_[static_cast<size_t>(buffer)];
  const std::array<const float*, 4> from{grey, red, green, blue};
  // Each pointer given must lead to 256 floats; a null channel keeps what the buffer held before.
  for (size_t channel = 0; channel < from.size(); ++channel)
    if (from[channel]) std::copy(from[channel], from[channel] + 256, into[channel].begin());
  busy_.fetch_or(1u << buffer);
  return buffer;
}

void HistogramExchange::Take(int buffer, Histograms& shown) {
  if (buffer < 0 || buffer > 1) return;
  shown = buffers_[static_cast<size_t>(buffer)];
  // The release follows the copy, because clearing bit 0 earlier would let Receive refill that
  // buffer halfway through.
  busy_.fetch_and(~(1u << buffer));
}

int LevelX(const PlotArea& plot, int level) { return plot.left + level * plot.Width() / 255; }

int LevelAt(const PlotArea& plot, int x) {
  if (plot.Width() <= 0) return 0;
  // Both conversions round down, so a round trip can lose a level: at a width of 300, level 1
  // lands one pixel in and reads back as 0.
  return std::clamp((x - plot.left) * 255 / plot.Width(), 0, 255);
}

std::vector<std::pair<int, int>> CurvePoints(const PlotArea& plot, const std::array<float, 256>& bins) {
  const float most = *std::max_element(bins.begin(), bins.end());
  // An empty histogram has no scale and gives no curve. Otherwise, with a height of 100 and a
  // bottom of 120, the tallest bin lies at 19 and one half as high at 69.
  if (!(most > 0)) return {};
  std::vector<std::pair<int, int>> points(bins.size());
  const double step = plot.Width() / 255.0;
  for (size_t bin = 0; bin < bins.size(); ++bin)
    points[bin] = {plot.left + static_cast<int>(step * static_cast<double>(bin)),
                   plot.bottom - static_cast<int>(bins[bin] / most * static_cast<float>(plot.Height())) - 1};
  return points;
}

std::pair<int, int> LevelLines(const PlotArea& plot, unsigned low, unsigned high, bool single) {
  if (single) {
    if (high < low) std::swap(low, high);
    // Equal levels are spread so both lines can be told apart: 128 becomes 127 and 129, while 0
    // becomes 0 and 1.
    if (low == high) {
      low = low > 0 ? low - 1 : 0;
      high = std::min(high + 1, 255u);
    }
  }
  const int lowX =
      static_cast<int>(low) * plot.Width() / 255 == 0 ? plot.left + 1 : LevelX(plot, static_cast<int>(low));
  const int highX = std::min(LevelX(plot, static_cast<int>(high)), plot.right - 2);
  return {lowX, highX};
}

int HitLevelLine(const PlotArea& plot, unsigned low, unsigned high, int half, int x, int y) {
  if (y < plot.top || y >= plot.bottom) return 0;
  const auto near = [&](unsigned level) {
    const int at = LevelX(plot, static_cast<int>(level));
    // The right edge is exclusive: a half of 3 covers three pixels left of the line, the line and
    // two to its right. Where both lines overlap, the low one wins.
    return x >= at - half && x < at + half;
  };
  if (near(low)) return 1;
  if (near(high)) return 2;
  return 0;
}

}  // namespace orvex::pages

#pragma once

// The histogram plot of the level page: the camera's histograms taken over from its own thread, the curves and the
// two level lines in plot pixels, and where a dragged line lets go.

#include <array>
#include <atomic>
#include <utility>
#include <vector>

namespace orvex::pages {

/// Grey, red, green and blue, 256 bins each.
using Histograms = std::array<std::array<float, 256>, 4>;

/// Where the camera sends its histograms while the level page can be seen.
class HistogramPort {
 public:
  using Sink = void (*)(const float* grey, const float* red, const float* green, const float* blue, void* context);
  /// Histograms go to `sink` on the camera's own thread while `on`.
  virtual void WatchHistograms(Sink sink, void* context, bool on) = 0;

 protected:
  ~HistogramPort() = default;
};

/// Two buffers that the camera's thread fills in turn, so that it never waits for the user interface.
class HistogramExchange {
 public:
  /// On the camera's thread: stores the histograms and returns the buffer to hand over.
  int Receive(const float* grey, const float* red, const float* green, const float* blue);
  /// On the user interface's thread: takes the buffer handed over.
  void Take(int buffer, Histograms& shown);

 private:
  std::array<Histograms, 2> buffers_{};
  std::atomic<unsigned> busy_{0};
};

/// The plot's rectangle in pixels, without the axis band below it.
struct PlotArea {
  int left = 0, top = 0, right = 0, bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

/// The x of a level, and the level at an x, 0..255 across the plot.
int LevelX(const PlotArea& plot, int level);
int LevelAt(const PlotArea& plot, int x);

/// The points of one curve, scaled to its largest bin; none when every bin is empty.
std::vector<std::pair<int, int>> CurvePoints(const PlotArea& plot, const std::array<float, 256>& bins);

/// The x of the low and the high line as drawn: `single` channels show an empty range one wider on each side.
std::pair<int, int> LevelLines(const PlotArea& plot, unsigned low, unsigned high, bool single);

/// 1 on the low line, 2 on the high one, 0 elsewhere; lines are `half` pixels wide on each side.
int HitLevelLine(const PlotArea& plot, unsigned low, unsigned high, int half, int x, int y);

}  // namespace orvex::pages

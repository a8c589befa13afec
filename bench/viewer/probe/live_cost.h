#pragma once

#include <QSize>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "viewer/view/shell.h"

namespace skylarq {

/// What a stretch of live video took: frames delivered and frames shown per second, and the processor time of the whole
/// process, all threads, as a share of one core.
struct LiveCost {
  double framesPerSecond = 0;
  double shownPerSecond = 0;
  double coreShare = 0;
  /// The camera's histograms taken per second, where they are asked for.
  double histogramsPerSecond = 0;
  /// The share of each kind of thread, by name; empty where the system does not tell.
  std::map<std::string, double> threadShares;
};

/// The camera's own pipeline alone: the first camera through the SDK, in the form the viewer asks for, each frame
/// taken and dropped; with a `canvas`, each frame also resampled to fit it, as the live window does (the shown frames
/// are those resampled); with `histograms`, the camera's histograms also asked for and taken as the histogram pane
/// asks for them.
LiveCost SdkPipelineCost(std::chrono::seconds interval, std::optional<QSize> canvas = {}, bool histograms = false);

/// The viewer showing the first camera in its main window of `window`'s size; `canvas` is told the size of the canvas.
LiveCost ViewerLiveCost(Shell& shell, QSize window, std::chrono::seconds interval, QSize& canvas);

/// Processor seconds of one resample of a `frame`-sized picture fitted to a canvas of `canvas`'s size, as the canvas
/// does it for each new frame: of one picture over and over, which stays in the processor's caches, and of pictures
/// new to them each time, as live video's frames are.
struct ResampleTimes {
  double cached = 0;
  double uncached = 0;
};
ResampleTimes ResampleSeconds(QSize frame, QSize canvas);

}  // namespace skylarq

#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "viewer/compose/edf/job.h"
#include "viewer/compose/edf/pool.h"

namespace skylarq::edf {

/// How one image of a stack lies against the one before it: the earlier image's pixel x shows what this one shows at
/// R(angle) ((x - shift - centre) / scale) + centre.
struct StackStep {
  int dx = 0;
  int dy = 0;
  double scale = 1;
  double angle = 0;  ///< radians
  bool operator==(const StackStep&) const = default;
};

/// Brings every image to the brightness and colour of the last one: each channel is scaled by the ratio of the sums on
/// a sparse grid, and a pixel that would saturate keeps its hue with its brightest channel at 255. False when the run
/// was stopped.
bool EqualiseStack(std::vector<cv::Mat>& images, const Run& run, RowPool* pool = nullptr);

/// The step of `image` against `reference` (its neighbour before it), searched coarse to fine on halved copies:
/// shift and scale, and with `turn` also the angle, of at most `maxTurnTenths` tenths of a degree. Nothing when the
/// run was stopped.
std::optional<StackStep> FindStep(const cv::Mat& image, const cv::Mat& reference, bool turn, int maxTurnTenths,
                                  const Run& run, RowPool* pool = nullptr);

/// Resamples the padded plane `image` by the accumulated step that brings it onto the last image's geometry. Shifted
/// and scaled, the picture's `area` is resampled from itself and the rest is black; turned, the whole plane is, and
/// what turns out of it comes in from the other side.
cv::Mat Resampled(const cv::Mat& image, const StackStep& step, bool turn, const cv::Rect& area,
                  RowPool* pool = nullptr);

/// Equalises the stack's brightness and colours to the last picture and resamples every picture onto it, searching on
/// the padded planes. False after a failure or cancel, which has been reported.
bool AlignStack(std::vector<cv::Mat>& images, Alignment alignment, int maxTurnTenths, const Run& run);

}  // namespace skylarq::edf

#pragma once

#include <opencv2/core.hpp>
#include <span>

#include "viewer/compose/edf/job.h"

namespace skylarq::edf {

/// At most this many sources make a depth-map job: its depth names the image of a pixel in eight bits.
inline constexpr size_t kMaxDepthSources = 256;

/// Fuses the sources through a depth map: every pixel records the image in which its detail is strongest, small
/// islands of depth are dropped and the holes filled from around them, the map is smoothed, and each pixel takes its
/// colour from the two images around its depth. The result is sharpened and its contrast stretched. Progress runs
/// from 100 - `span` to 100. False after a failure, which has been reported.
bool FuseDepthMap(std::span<const cv::Mat> sources, cv::Mat& output, const DepthParams& params, const Run& run,
                  int span = 100);

/// Stretches the levels of an 8-bit picture of three samples between the darkest level that is common and the
/// brightest that is present, with `strength` 1 to 9.
void StretchContrast(cv::Mat& image, int strength);

}  // namespace skylarq::edf

#pragma once

#include <opencv2/core.hpp>
#include <span>

#include "viewer/compose/edf/job.h"

namespace skylarq::edf {

/// Fuses the sources by a frequency-domain focus measure: each is aligned onto the first, its detail is measured
/// against a sharpened copy, the colours are averaged with those measures as weights, and the average is sharpened by
/// the same filter. Progress runs from 100 - `span` to 100. False after a failure, which has been reported.
bool FuseSpectral(std::span<const cv::Mat> sources, cv::Mat& output, const Run& run, int span = 100);

/// The filter's gain at each frequency of a `width` x `height` transform, row after row: 1 at the highest
/// frequencies, falling to about half at the lowest.
std::vector<float> SharpeningFilter(int width, int height);

/// The tone curve under the weighted average: the brightest levels are pressed down a little, 255 to 247.
constexpr int ToneCurve(int level) { return level <= 191 ? level : level - (level - 184) / 8; }

}  // namespace skylarq::edf

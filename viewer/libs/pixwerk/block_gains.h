#pragma once
// Evening out the exposures of a stitch's pictures by blocks.

#include <cstddef>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

namespace skylarq::pixwerk {

/// Asked as the blocks go by, `done` of `blocks`: false to stop.
using BlocksGoing = std::function<bool(size_t done, size_t blocks)>;

/// The gains of the blocks of 8-bit colour pictures at `corners` within their masks, a map of a gain for each block of
/// each picture, smoothed: where blocks of two pictures overlap, their mean brightness after the gains is to agree, and
/// each gain is to stay near 1. False when `going` said to stop.
bool BlockGains(const std::vector<cv::Point>& corners, const std::vector<cv::UMat>& images,
                const std::vector<cv::UMat>& masks, const BlocksGoing& going, std::vector<cv::Mat>& gains);

}  // namespace skylarq::pixwerk

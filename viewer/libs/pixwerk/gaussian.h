#pragma once

#include <opencv2/core.hpp>
#include <vector>

/// The Gaussian of deep samples, written out in integers so that it can run in bands of rows that stay in the cache.
namespace skylarq::pixwerk {

/// The taps of a Gaussian over `size` samples in units of 1/65536, rounded; the centre takes what the rounding left,
/// so that the taps add up to one and a flat picture stays flat.
std::vector<uint32_t> GaussianTaps(int size, double sigma);

/// Smooths `input` (16-bit samples, one or more a pixel, a part of a larger image or the whole) into `output`, a
/// matrix of its size and type, with `taps` across and down. The part's neighbours are read from the image around it
/// and its edges mirrored without repeating the edge sample. Each result is the sum of the samples times both taps,
/// rounded once, and at most `limit`.
void SmoothDeep(const cv::Mat& input, cv::Mat& output, const std::vector<uint32_t>& taps, int limit);

}  // namespace skylarq::pixwerk

#pragma once

#include <complex>
#include <cstdint>
#include <opencv2/core.hpp>
#include <span>
#include <vector>

#include "viewer/compose/edf/job.h"
#include "viewer/compose/edf/levels.h"
#include "viewer/compose/edf/pool.h"

namespace skylarq::edf {

/// At most this many sources make a depth-map job: its depth names the image of a pixel in eight bits.
inline constexpr size_t kMaxDepthSources = 256;

/// Fuses the sources through a depth map: every pixel records the image in which its detail is strongest, small
/// islands of depth are dropped and the holes filled from around them, the map is smoothed, and each pixel takes its
/// colour from the two images around its depth. The result is sharpened and its contrast stretched. Progress starts at
/// 100 - `span`, moves on after every image towards 95 and ends at 100. False after a failure, which has been reported.
bool FuseDepthMap(std::span<const cv::Mat> sources, cv::Mat& output, const DepthParams& params, const Run& run,
                  int span = 100);

// The steps of the depth map, on the padded plane the fusion works in: the picture with mirrored margins, rows from
// the bottom, its sides made of small prime factors for the transforms.

/// A depth cell (CV_32S): the depth in 1/256 of an image step in the low 16 bits (the image in the high byte of
/// them, the fraction towards the next image in the low one), and these flags.
inline constexpr int32_t kNoDepth = 0x00010000;
inline constexpr int32_t kMeasured = 0x00020000;
inline constexpr int32_t kDepthBits = 0xFFFF;

/// Drops islands of depth: regions of near depth (within one image) smaller than 3 x `islandSize` cells, then regions
/// of one depth smaller than `islandSize`, become holes.
void RemoveIslands(cv::Mat& depth, int images, int islandSize);

/// Fills every hole from the measured depths around it, on a grid pyramid so that large holes fill too; every cell is
/// measured afterwards.
void FillHoles(cv::Mat& depth, int images, RowPool* pool = nullptr);

/// The half-spectrum filter of a padded plane: `lines` rows of `length` / 2 + 1 values for the in-place real transform
/// of `fourier.h`. The low-pass is 1 at the zero frequency and falls to 0 at `width` of the way out; the boost is 1 at
/// the highest frequencies and falls from `start` of the way in towards the zero frequency.
enum class FilterKind { LowPass, Boost };
cv::Mat FrequencyFilter(int lines, int length, FilterKind kind, float start, float width);

/// Weighs a half spectrum, `filter.rows` lines of `filter.cols` values, by the filter divided by its value at the zero
/// frequency, so that the mean stays; by the filter itself when that value is 1/1024 or less.
void WeighSpectrum(std::complex<float>* spectrum, const cv::Mat& filter);

/// Stretches the levels of an 8-bit picture of three samples (a fourth is left alone) between the darkest level that
/// is common and the brightest that is present, with `strength` 1 to 9.
void StretchContrast(cv::Mat& image, int strength);

}  // namespace skylarq::edf

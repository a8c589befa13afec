#pragma once

#include <opencv2/core.hpp>
#include <span>

/// Registration of one picture onto another, and the choice of the picture that others are registered onto.
namespace skylarq::pixwerk {

enum class Motion {
  Shift,         ///< a translation alone
  ShiftAndTurn,  ///< a translation and a rotation
};

struct MatchLimits {
  Motion motion = Motion::ShiftAndTurn;
  double maxTurnDegrees = 10;  ///< a fit that turns further is refused
};

/// A copy of `image` moved (and turned) so that it lies over `reference`, which has the same size and type (8-bit,
/// one or three samples a pixel). Pixels that come from outside the image repeat its edge. Identical images, flat ones
/// too, come back unchanged. Empty when no fit is found.
cv::Mat AlignedTo(const cv::Mat& image, const cv::Mat& reference, const MatchLimits& limits = {});

/// The index of the image whose luminance has the highest entropy: the one with the most detail, and so the best
/// reference. 0 for no images.
int MostDetailed(std::span<const cv::Mat> images);

/// The entropy of the luminance levels of an 8-bit image, in bits.
double LuminanceEntropy(const cv::Mat& image);

}  // namespace skylarq::pixwerk

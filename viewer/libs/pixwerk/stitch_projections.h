#pragma once

#include <opencv2/stitching/warpers.hpp>

#include "viewer/libs/pixwerk/stitch.h"

namespace skylarq::pixwerk {

/// The warper that lays the pictures of a stitch out in `projection`: OpenCV's own, or one of the projections about
/// the middle of the scene that it lacks (the fisheye's and the stereographic one).
cv::Ptr<cv::WarperCreator> MakeWarper(Projection projection);

/// OpenCV's stereographic projection about the vertical, turned a quarter so that the middle of the scene lies at the
/// top of the round picture, upright: for turned views that reach too far from the middle to be projected about it.
cv::Ptr<cv::WarperCreator> MakeAboutVerticalWarper();

}  // namespace skylarq::pixwerk

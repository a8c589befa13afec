#pragma once

#include <functional>
#include <opencv2/core.hpp>

#include "sdk/kernels/image_view.h"

namespace orvex::bench {

/// The frame of a 26-megapixel sensor.
inline constexpr int kSceneWidth = 6224;
inline constexpr int kSceneHeight = 4168;

/// A B, G, R picture with the statistics of a photograph, the same in every run; `T` uses its whole range.
template <Sample T>
cv::Mat Scene();

/// What a sensor whose first row is red and green sees of the scene.
template <Sample T>
cv::Mat SceneMosaic();

template <typename T>
ImageView<T> ViewOf(const cv::Mat& image) {
  return {reinterpret_cast<T*>(image.data), image.cols, image.rows, image.channels(),
          static_cast<ptrdiff_t>(image.step1())};
}

/// Megapixels a second, for `work` that handles the scene once. OpenCV gets one thread, as the kernels do.
double SceneRate(const std::function<void()>& work);

}  // namespace orvex::bench

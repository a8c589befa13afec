#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

/// Pictures for the tests of focus stacking, header-only, so that tests without the viewer's support libraries can
/// use them.
namespace skylarq::test {

/// Soft blotches with rings and lines over them: detail at every scale, as a specimen has.
inline cv::Mat Specimen(int width, int height, uint64_t seed) {
  cv::Mat scene(height, width, CV_8UC3);
  cv::RNG random(seed);
  random.fill(scene, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 6);
  cv::normalize(scene, scene, 40, 200, cv::NORM_MINMAX);
  for (int i = 0; i < width * height / 400; ++i) {
    const cv::Point centre(random.uniform(0, width), random.uniform(0, height));
    const cv::Scalar colour(random.uniform(0, 255), random.uniform(0, 255), random.uniform(0, 255));
    cv::circle(scene, centre, random.uniform(3, 20), colour, 1, cv::LINE_AA);
    cv::line(scene, centre, centre + cv::Point(random.uniform(-30, 30), random.uniform(-30, 30)), colour / 2, 1);
  }
  return scene;
}

/// Copies of `scene`, each sharp in one of `bands` horizontal bands and blurred elsewhere: a focus series.
inline std::vector<cv::Mat> FocusSeries(const cv::Mat& scene, int bands) {
  cv::Mat blurred;
  cv::GaussianBlur(scene, blurred, cv::Size(0, 0), 3);
  std::vector<cv::Mat> series;
  const int band = scene.rows / bands;
  for (int k = 0; k < bands; ++k) {
    cv::Mat image = blurred.clone();
    const cv::Rect sharp(0, k * band, scene.cols, k + 1 == bands ? scene.rows - k * band : band);
    scene(sharp).copyTo(image(sharp));
    series.push_back(image);
  }
  return series;
}

/// The mean squared Laplacian of the luminance: how sharp a picture is.
inline double LaplacianEnergy(const cv::Mat& colour) {
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  cv::Mat laplacian;
  cv::Laplacian(grey, laplacian, CV_32F);
  return cv::mean(laplacian.mul(laplacian))[0];
}

}  // namespace skylarq::test

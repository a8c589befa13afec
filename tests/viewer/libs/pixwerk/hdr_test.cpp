#include "viewer/libs/pixwerk/hdr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

/// A scene whose radiance spans far more than one exposure holds: eight stops from left to right, with fine stripes.
cv::Mat Radiance(int width, int height) {
  cv::Mat radiance(height, width, CV_32FC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float ramp = std::pow(2.0F, 8.0F * static_cast<float>(x) / static_cast<float>(width));
      const float stripe = (y / 3 + x / 3) % 2 ? 1.25F : 0.8F;
      radiance.at<cv::Vec3f>(y, x) = cv::Vec3f(0.9F, 1.0F, 1.1F) * ramp * stripe;
    }
  }
  return radiance;
}

ImageDib Exposure(const cv::Mat& radiance, float scale, int bitCount) {
  ImageDib image = ImageDib::Create(radiance.cols, radiance.rows, {bitCount});
  cv::Mat samples = MatView(image);
  radiance.convertTo(samples, samples.type(), scale * SampleLimit(image) / 255);
  return image;
}

/// The spread of the samples in a band of columns: how much of the stripes survives there.
double Detail(const ImageDib& image, int fromColumn, int toColumn) {
  const cv::Mat band = MatView(image)(cv::Rect(fromColumn, 0, toColumn - fromColumn, image.Height()));
  cv::Mat grey;
  cv::cvtColor(band, grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey, CV_32F, 1.0 / SampleLimit(image));
  cv::Scalar mean;
  cv::Scalar spread;
  cv::meanStdDev(grey, mean, spread);
  return spread[0];
}

TEST(Hdr, ThreeBracketsKeepDetailInTheDarkestAndBrightestTenths) {
  const cv::Mat radiance = Radiance(200, 60);
  for (const int bitCount : {24, 48}) {
    // The middle exposure crushes the darkest tenth and clips the brightest; each of the others holds one of them.
    const ImageDib dark = Exposure(radiance, 0.5F, bitCount);
    const ImageDib middle = Exposure(radiance, 4, bitCount);
    const ImageDib bright = Exposure(radiance, 32, bitCount);
    const ImageDib* brackets[] = {&dark, &middle, &bright};
    const ImageDib fused = FuseExposures(brackets);
    ASSERT_FALSE(fused.IsNull());
    EXPECT_EQ(fused.Format(), middle.Format());
    const double darkest = Detail(fused, 0, 20);
    const double brightest = Detail(fused, 180, 200);
    EXPECT_GT(darkest, 2 * Detail(middle, 0, 20)) << bitCount;
    EXPECT_GT(brightest, 2 * Detail(middle, 180, 200)) << bitCount;
    EXPECT_GT(darkest, 0.02) << bitCount;
    EXPECT_GT(brightest, 0.02) << bitCount;
  }
}

TEST(Hdr, RefusesWhatCannotBeMerged) {
  const ImageDib a = ImageDib::Create(8, 8, {24});
  const ImageDib other = ImageDib::Create(9, 8, {24});
  const ImageDib grey = ImageDib::Create(8, 8, {8});
  const ImageDib* one[] = {&a};
  const ImageDib* sizes[] = {&a, &other};
  const ImageDib* forms[] = {&a, &grey};
  EXPECT_TRUE(FuseExposures(one).IsNull());
  EXPECT_TRUE(FuseExposures(sizes).IsNull());
  EXPECT_TRUE(FuseExposures(forms).IsNull());
  const ImageDib* greys[] = {&grey, &grey};
  const ImageDib merged = FuseExposures(greys);
  ASSERT_FALSE(merged.IsNull());
  EXPECT_EQ(merged.BitCount(), 8);
}

}  // namespace
}  // namespace skylarq::pixwerk

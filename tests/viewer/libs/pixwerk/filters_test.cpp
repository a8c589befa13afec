// Neighbourhood filters: agreement with the library, the depth's limit, and the selection's bounds.

#include <opencv2/imgproc.hpp>

#include "tests/viewer/libs/pixwerk/images.h"
#include "viewer/libs/pixwerk/filters.h"
#include "viewer/libs/pixwerk/tables.h"

namespace skylarq::pixwerk {
namespace {

TEST(Filters, MedianAndGaussianEqualTheLibrarysAtTwelveBits) {
  for (const int channels : {1, 3}) {
    // Tall enough to be split into bands of rows.
    const ImageDib image = NoiseImage(311, 1207, 12, channels);
    cv::Mat gaussian;
    cv::GaussianBlur(MatView(image), gaussian, {5, 5}, 1, 1);
    EXPECT_EQ(cv::norm(MatView(Smooth(image, 5, 1)), gaussian, cv::NORM_INF), 0) << channels;
    for (const int size : {3, 5}) {
      cv::Mat expected;
      cv::medianBlur(MatView(image), expected, size);
      const ImageDib result = Median(image, size);
      ASSERT_EQ(result.Format(), image.Format());
      EXPECT_EQ(cv::norm(MatView(result), expected, cv::NORM_INF), 0) << size << " on " << channels;
    }
  }
  EXPECT_TRUE(Median(NoiseImage(8, 8, 12, 1), 7).IsNull());
}

TEST(Filters, DeepGaussianEqualsTheLibrarysExactPathWhereItsTapsAreRounded) {
  // Full 16-bit samples: the largest sums that the integer Gaussian must hold in 32 bits.
  constexpr std::pair<int, double> kKernels[] = {{3, 0}, {5, 0}, {5, 1}, {7, 1}, {5, 2}};
  for (const int channels : {1, 3})
    for (const auto& [size, sigma] : kKernels) {
      const ImageDib image = NoiseImage(57, 41, 16, channels);
      cv::Mat expected;
      cv::GaussianBlur(MatView(image), expected, {size, size}, sigma, sigma);
      EXPECT_EQ(cv::norm(MatView(Smooth(image, size, sigma)), expected, cv::NORM_INF), 0)
          << size << ", " << sigma << " on " << channels;
    }
}

TEST(Filters, DeepGaussianKeepsAFlatPictureFlat) {
  // The rounded taps of these add up to less than one, which would darken the brightest samples by several levels;
  // on an image narrower than the kernel, every neighbour is a mirrored one.
  constexpr std::pair<int, double> kKernels[] = {{31, 3.3}, {21, 3.3}, {9, 1}};
  for (const QSize size : {QSize(40, 30), QSize(1, 5), QSize(3, 2)})
    for (const auto& [side, sigma] : kKernels) {
      const ImageDib flat = MakeImage(size.width(), size.height(), 16, 3, [](int, int, int) { return 65535; });
      EXPECT_TRUE(SameSamples(Smooth(flat, side, sigma), flat)) << side << ", " << sigma << " on " << size.width();
    }
}

TEST(Filters, StrongestSharpenStaysWithinTheDepth) {
  // Bright dots on a dark ground overshoot far past 12 bits unless clamped.
  const ImageDib image = MakeImage(64, 64, 12, 3, [](int x, int y, int) { return (x + y) % 7 == 0 ? 4095 : 100; });
  const ImageDib sharp = Sharpen(image, 10, 0.5);
  double lowest = 0;
  double highest = 0;
  cv::minMaxLoc(MatView(sharp).reshape(1), &lowest, &highest);
  EXPECT_EQ(highest, 4095);
  EXPECT_EQ(lowest, 0);
}

TEST(Filters, WorkOnlyInsideTheSelection) {
  const ImageDib image = NoiseImage(300, 240, 12, 3);
  const QRect selection(37, 51, 100, 100);
  const std::pair<const char*, ImageDib> cases[] = {
      {"smooth", Smooth(image, 5, 1, selection)},
      {"median", Median(image, 5, selection)},
      {"sharpen", Sharpen(image, 2, 1, selection)},
      {"edges", Edges(image, selection)},
      {"erode", Morph(image, Morphology::Erode, 3, selection)},
      {"close", Morph(image, Morphology::Close, 7, selection)},
      {"flatten", FlattenBackground(image, 40, selection)},
      {"invert", ApplyTables(image, InvertTables(12), selection)},
  };
  const cv::Rect inside(selection.x(), selection.y(), selection.width(), selection.height());
  cv::Mat outside(image.Height(), image.Width(), CV_8U, cv::Scalar(255));
  outside(inside) = 0;
  for (const auto& [name, result] : cases) {
    ASSERT_FALSE(result.IsNull()) << name;
    cv::Mat difference;
    cv::absdiff(MatView(result), MatView(image), difference);
    cv::Mat changed = difference.reshape(1, image.Height() * image.Width()) != 0;
    cv::reduce(changed, changed, 1, cv::REDUCE_MAX);
    changed = changed.reshape(1, image.Height());
    EXPECT_EQ(cv::countNonZero(changed & outside), 0) << name;
    EXPECT_GT(cv::countNonZero(changed(inside)), 5000) << name;
  }
  // Inside the selection a kernel sees the real neighbours, as on the whole image.
  const ImageDib whole = Median(image, 5);
  EXPECT_EQ(cv::norm(MatView(cases[1].second)(inside), MatView(whole)(inside), cv::NORM_INF), 0);
  const ImageDib smoothWhole = Smooth(image, 5, 1);
  EXPECT_EQ(cv::norm(MatView(cases[0].second)(inside), MatView(smoothWhole)(inside), cv::NORM_INF), 0);
  for (const int bits : {12, 8}) {
    const ImageDib picture = NoiseImage(300, 240, bits, 3);
    const ImageDib part = Sharpen(picture, 2, 1, selection);
    EXPECT_EQ(cv::norm(MatView(part)(inside), MatView(Sharpen(picture, 2, 1))(inside), cv::NORM_INF), 0) << bits;
  }
}

TEST(Filters, FlattenBackgroundRemovesAGradientAndKeepsTheMean) {
  const ImageDib image = MakeImage(400, 300, 8, 1, [](int x, int, int) { return 60 + x / 4; });
  const ImageDib flat = FlattenBackground(image, 150);
  double lowest = 0;
  double highest = 0;
  const cv::Mat middle = MatView(flat)(cv::Rect(100, 50, 200, 200));
  cv::minMaxLoc(middle, &lowest, &highest);
  EXPECT_LE(highest - lowest, 3);
  EXPECT_NEAR(cv::mean(MatView(flat))[0], cv::mean(MatView(image))[0], 1.0);

  // Inside a selection the background comes from the real neighbours: the gradient goes right up to its edges.
  const QRect selection(150, 100, 100, 100);
  const ImageDib part = FlattenBackground(image, 60, selection);
  cv::minMaxLoc(MatView(part)(cv::Rect(150, 100, 100, 100)), &lowest, &highest);
  EXPECT_LE(highest - lowest, 3);
}

TEST(Filters, MorphologyAndEdgesOnAnIsolatedDot) {
  const ImageDib dot = MakeImage(9, 9, 8, 1, [](int x, int y, int) { return x == 4 && y == 4 ? 200 : 0; });
  const auto lit = [](const ImageDib& image) { return cv::countNonZero(MatView(image)); };
  EXPECT_EQ(lit(Morph(dot, Morphology::Dilate, 3)), 9);
  EXPECT_EQ(lit(Morph(dot, Morphology::Dilate, 5)), 25);
  EXPECT_EQ(lit(Morph(dot, Morphology::Erode, 3)), 0);
  EXPECT_EQ(lit(Morph(dot, Morphology::Open, 3)), 0);
  EXPECT_EQ(lit(Morph(dot, Morphology::Close, 3)), 1);
  EXPECT_TRUE(Morph(dot, Morphology::Close, 9).IsNull());
  const ImageDib edges = Edges(dot);
  EXPECT_EQ(MatView(edges).at<uint8_t>(4, 4), 0);  // no gradient at the peak itself
  EXPECT_EQ(MatView(edges).at<uint8_t>(4, 3), 255);
}

}  // namespace
}  // namespace skylarq::pixwerk

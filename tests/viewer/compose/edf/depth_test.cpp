#include "viewer/compose/edf/depth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace skylarq::edf {
namespace {

TEST(DepthMap, PaddedSidesHaveSmallFactors) {
  // 720 and 1008 are refused: their odd parts 45 and 63 exceed 32.
  const std::pair<int, int> cases[] = {{100, 108},   {480, 512},   {640, 672},   {700, 768}, {1000, 1024},
                                       {1080, 1152}, {1920, 2048}, {2592, 2688}, {716, 768}, {1, 8}};
  for (const auto& [side, padded] : cases) EXPECT_EQ(PaddedSide(side), padded) << side;
}

TEST(DepthMap, PyramidLevelsEndAtSixCellsASide) {
  const std::vector<cv::Size> square = PyramidSizes({108, 108});
  const std::vector<int> squareSides = {112, 58, 32, 18, 12, 8, 6, 6};
  ASSERT_EQ(square.size(), squareSides.size());
  for (size_t k = 0; k < square.size(); ++k) EXPECT_EQ(square[k], cv::Size(squareSides[k], squareSides[k])) << k;

  const std::vector<cv::Size> wide = PyramidSizes({1024, 768});
  const std::vector<cv::Size> expected = {{1028, 772}, {516, 388}, {260, 196}, {132, 100}, {68, 52}, {36, 28},
                                          {20, 16},    {12, 10},   {8, 8},     {6, 6},     {6, 6}};
  EXPECT_EQ(wide, expected);
}

cv::Mat Plane(int width, int height, int index) {
  return cv::Mat(height, width, CV_32S, cv::Scalar(index * 256 | kMeasured));
}

TEST(DepthMap, IslandsOfNearDepthAndOfOneDepthAreDropped) {
  constexpr int kIsland = 3;
  cv::Mat depth = Plane(12, 12, 0);
  // Six cells two images deeper: fewer than 3 x 3 of near depth.
  depth(cv::Rect(1, 1, 3, 2)).setTo(4 * 256 | kMeasured);
  // Two cells one image deeper join the surface around them first, and are then too few of their own depth...
  depth(cv::Rect(8, 8, 2, 1)).setTo(1 * 256 | kMeasured);
  // ...where three are enough.
  depth(cv::Rect(8, 3, 3, 1)).setTo(1 * 256 | kMeasured);
  const cv::Mat before = depth.clone();
  RemoveIslands(depth, 6, kIsland);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool dropped = cv::Rect(1, 1, 3, 2).contains({x, y}) || cv::Rect(8, 8, 2, 1).contains({x, y});
      EXPECT_EQ(depth.at<int32_t>(y, x), dropped ? kNoDepth : before.at<int32_t>(y, x)) << x << "," << y;
    }
  }
}

TEST(DepthMap, HolesTakeTheMeanOfTheirMeasuredNeighbours) {
  cv::Mat depth = Plane(8, 8, 2);
  depth(cv::Rect(3, 3, 1, 3)).setTo(0 | kMeasured);
  depth.at<int32_t>(4, 4) = kNoDepth;
  FillHoles(depth, 4);
  // Three neighbours at image 0 and five at image 2: 5 x 512 / 8 in 1/256 of a step.
  EXPECT_EQ(depth.at<int32_t>(4, 4), 320 | kMeasured);
  EXPECT_EQ(depth.at<int32_t>(4, 3), 0 | kMeasured);
  EXPECT_EQ(depth.at<int32_t>(0, 0), 512 | kMeasured);
}

TEST(DepthMap, LargeHolesFillBetweenTheirEdges) {
  // Only the outer columns are measured: the grid pyramid carries them inwards, every cell is measured after.
  constexpr int kSide = 400;
  cv::Mat depth(kSide, kSide, CV_32S, cv::Scalar(kNoDepth));
  depth.col(0).setTo(0 | kMeasured);
  depth.col(kSide - 1).setTo(4 * 256 | kMeasured);
  // Split over threads, the passes fill as they do on one.
  cv::Mat pooled = depth.clone();
  RowPool pool(4);
  FillHoles(pooled, 5, &pool);
  FillHoles(depth, 5);
  EXPECT_EQ(cv::norm(pooled, depth, cv::NORM_INF), 0);
  int previous = -1;
  for (int x = 0; x < kSide; x += 20) {
    const int32_t cell = depth.at<int32_t>(kSide / 2, x);
    ASSERT_NE(cell & kMeasured, 0) << x;
    const int value = cell & kDepthBits;
    EXPECT_LE(value, 4 * 256);
    EXPECT_GE(value, previous) << x;
    previous = value;
  }
  const int nearEdge = depth.at<int32_t>(kSide / 2, kSide - 10) & kDepthBits;
  EXPECT_GT(nearEdge, 0);
  EXPECT_LT(nearEdge, 4 * 256);
}

TEST(DepthMap, FiltersAreOneWhereTheyPassAndZeroBeyondTheirWidth) {
  constexpr int kSide = 64;
  constexpr float kQuarterTurn = 1.570795F;  // pi / 2, rounded as the filters round it
  const cv::Mat low = FrequencyFilter(kSide, kSide, FilterKind::LowPass, 0, 0.25F);
  EXPECT_FLOAT_EQ(low.at<float>(0, 0), 1);
  // u = 2: cu = 1 - 4 / 64, r = sqrt(cu^2 + 1) / sqrt(2), c = 1 - r.
  const float r = std::sqrt(0.9375F * 0.9375F + 1) / std::sqrt(2.0F);
  EXPECT_NEAR(low.at<float>(2, 0), 1 - std::sin((1 - r) / 0.25F * kQuarterTurn), 1e-6);
  EXPECT_NEAR(low.at<float>(kSide - 2, 0), low.at<float>(2, 0), 1e-7);
  EXPECT_EQ(low.at<float>(kSide / 2, kSide / 2), 0);

  const cv::Mat boost = FrequencyFilter(kSide, kSide, FilterKind::Boost, 0.75F, 1);
  EXPECT_NEAR(boost.at<float>(kSide / 2, kSide / 2), 1, 1e-5);
  EXPECT_NEAR(boost.at<float>(0, 0), 1 - std::sin(0.25 * kQuarterTurn), 1e-5);
  EXPECT_EQ(boost.cols, kSide / 2 + 1);
}

// The spectrum is weighed by the filter over its value at the zero frequency, to the last bit; a filter that is nearly
// nothing there weighs as it is.
TEST(DepthMap, SpectraAreWeighedByTheFilterOverItsValueAtTheZeroFrequency) {
  constexpr int kSide = 112;
  struct Case {
    FilterKind kind;
    float start;
    float width;
    bool normalised;
  };
  const Case cases[] = {{FilterKind::Boost, 0.75F, 1, true},
                        {FilterKind::Boost, 0.6F, 1, true},
                        {FilterKind::LowPass, 0, 0.25F, true},
                        {FilterKind::Boost, 0, 1, false}};
  for (const Case& c : cases) {
    const cv::Mat filter = FrequencyFilter(kSide, kSide, c.kind, c.start, c.width);
    const float zero = filter.at<float>(0, 0);
    EXPECT_EQ(zero > 1.0F / 1024, c.normalised);
    std::vector<std::complex<float>> spectrum(filter.total(), {3, -5});
    WeighSpectrum(spectrum.data(), filter);
    int apart = 0;
    size_t i = 0;
    for (int u = 0; u < filter.rows; ++u) {
      for (int v = 0; v < filter.cols; ++v, ++i) {
        const float weight = c.normalised ? filter.at<float>(u, v) / zero : filter.at<float>(u, v);
        if (spectrum[i] != std::complex<float>(3, -5) * weight) ++apart;
      }
    }
    EXPECT_EQ(apart, 0) << c.start;
  }
}

TEST(DepthMap, ContrastStretchFromTheCommonDarkToTheBrightestLevel) {
  struct Case {
    std::vector<uchar> levels;  // one grey level a pixel
    std::vector<uchar> stretched;
  };
  // Ten by ten: a level is common above 10 samples. 40 pixels at 50 and 60 at 200 give low 50, high 200, m = 5 and a
  // gain of 255 / 192.
  std::vector<uchar> twoLevels(100, 200);
  std::fill_n(twoLevels.begin(), 40, 50);
  std::vector<uchar> twoStretched(100, 255);
  std::fill_n(twoStretched.begin(), 40, 59);
  const Case cases[] = {
      {twoLevels, twoStretched},
      // No common level: the low point is 256, m = 5, the high point 80, the gain 255 / 72.
      {{20, 40, 60, 80}, {53, 123, 194, 255}},
  };
  for (const Case& c : cases) {
    const int side = static_cast<int>(std::sqrt(c.levels.size()));
    cv::Mat image(side, side, CV_8UC3);
    for (size_t i = 0; i < c.levels.size(); ++i) image.at<cv::Vec3b>(static_cast<int>(i)) = cv::Vec3b::all(c.levels[i]);
    StretchContrast(image, 5);
    for (size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(image.at<cv::Vec3b>(static_cast<int>(i)), cv::Vec3b::all(c.stretched[i])) << i;
    }
  }
}

}  // namespace
}  // namespace skylarq::edf

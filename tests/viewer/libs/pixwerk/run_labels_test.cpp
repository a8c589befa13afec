// Labelling regions from their runs, in bands whose seams must join what touches across them.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "viewer/libs/pixwerk/run_labels.h"

namespace skylarq::pixwerk {
namespace {

/// Random pixels at `density`, grown by `grow` so that regions of many shapes and sizes touch diagonally and across
/// rows.
cv::Mat RandomMask(cv::Size size, double density, int grow, unsigned seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution on(density);
  cv::Mat mask(size, CV_8U);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) mask.at<uint8_t>(y, x) = on(random) ? 1 : 0;
  if (grow > 0) cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {grow, 1}));
  return mask;
}

TEST(RunLabels, AgreesWithOpenCvLabelForLabelWhateverTheBands) {
  struct Case {
    cv::Size size;
    double density;
    int grow;
    QRect rect;  // empty: the whole mask
  };
  const Case cases[] = {
      {{61, 47}, 0.45, 0, {}},                   // dense single pixels: diagonal joins everywhere
      {{200, 90}, 0.08, 9, {}},                  // long runs, words of eight crossed at once
      {{33, 40}, 0.6, 2, {}},                    // nearly all inside: few big regions over many bands
      {{120, 75}, 0.3, 3, QRect(7, 5, 91, 61)},  // a part of the picture, at odd columns and rows
      {{1, 9}, 0.5, 0, {}},
      {{9, 1}, 0.5, 0, {}},
  };
  for (const auto& [size, density, grow, rect] : cases) {
    cv::Mat mask = RandomMask(size, density, grow, static_cast<unsigned>(size.area()));
    const QRect labelled = rect.isEmpty() ? QRect(0, 0, size.width, size.height) : rect;
    cv::Mat outside = cv::Mat::ones(size, CV_8U);
    outside(cv::Rect(labelled.x(), labelled.y(), labelled.width(), labelled.height())).setTo(0);
    mask.setTo(0, outside);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    const RowTest inside = [&](int y, uint8_t* row) {
      std::copy_n(mask.ptr<uint8_t>(y) + labelled.left(), labelled.width(), row);
    };
    const RunValue value = [](int y, int left, int right) { return static_cast<uint64_t>((y + 1) * (right - left)); };
    for (const int bands : {1, 2, 3, 7, size.height, 0}) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " in " << bands << " bands");
      const RunLabelling found = LabelRuns(size, labelled, inside, value, bands);
      ASSERT_EQ(static_cast<int>(found.regions.size()), count - 1);
      EXPECT_EQ(cv::countNonZero(found.labels != labels), 0);
      for (int label = 1; label < count; ++label) {
        const RegionSums& region = found.regions[label - 1];
        const int* stat = stats.ptr<int>(label);
        ASSERT_EQ(region.area, static_cast<uint64_t>(stat[cv::CC_STAT_AREA])) << label;
        EXPECT_EQ(region.left, stat[cv::CC_STAT_LEFT]);
        EXPECT_EQ(region.top, stat[cv::CC_STAT_TOP]);
        EXPECT_EQ(region.right, stat[cv::CC_STAT_LEFT] + stat[cv::CC_STAT_WIDTH] - 1);
        EXPECT_EQ(region.bottom, stat[cv::CC_STAT_TOP] + stat[cv::CC_STAT_HEIGHT] - 1);
        EXPECT_DOUBLE_EQ(static_cast<double>(region.x) / static_cast<double>(region.area),
                         centroids.at<double>(label, 0));
        EXPECT_DOUBLE_EQ(static_cast<double>(region.y) / static_cast<double>(region.area),
                         centroids.at<double>(label, 1));
        uint64_t rows = 0;  // the value's sum over the region's pixels, from the reference labels
        for (int y = region.top; y <= region.bottom; ++y)
          rows += static_cast<uint64_t>(y + 1) * static_cast<uint64_t>(cv::countNonZero(labels.row(y) == label));
        EXPECT_EQ(region.value, rows);
      }
    }
  }
}

TEST(RunLabels, NothingInsideLeavesOnlyTheGround) {
  const RunLabelling found =
      LabelRuns({20, 10}, QRect(2, 2, 10, 5), [](int, uint8_t* row) { std::fill_n(row, 10, 0); });
  EXPECT_TRUE(found.regions.empty());
  EXPECT_EQ(cv::countNonZero(found.labels), 0);
  EXPECT_EQ(LabelRuns({20, 10}, QRect(30, 30, 5, 5), {}).regions.size(), 0U);  // a rectangle outside the picture
}

}  // namespace
}  // namespace skylarq::pixwerk

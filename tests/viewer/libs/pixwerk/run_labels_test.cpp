// Labelling regions from their runs, in bands whose seams must join what touches across them.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "viewer/libs/pixwerk/run_labels.h"

namespace skylarq::pixwerk {
namespace {

/// Random pixels at `density` with marks from 1 to `marks`, grown by `grow`, so that regions of many shapes and sizes
/// touch diagonally, across rows and each other.
cv::Mat RandomMarks(cv::Size size, double density, int grow, int marks, unsigned seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution on(density);
  std::uniform_int_distribution<int> mark(1, marks);
  cv::Mat mask(size, CV_8U);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) mask.at<uint8_t>(y, x) = on(random) ? mark(random) : 0;
  if (grow > 0) cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {grow, 1}));
  return mask;
}

/// OpenCV's labelling of each mark's mask, one mark after the other.
struct Reference {
  cv::Mat labels;
  std::vector<cv::Vec<int, 5>> stats;  // left, top, width, height, area
  std::vector<cv::Point2d> centres;
  std::vector<int> marks;

  Reference(const cv::Mat& marked, int markCount) : labels(cv::Mat::zeros(marked.size(), CV_32S)) {
    for (int mark = 1; mark <= markCount; ++mark) {
      cv::Mat own, stat, centroid;
      const int count = cv::connectedComponentsWithStats(marked == mark, own, stat, centroid, 8, CV_32S);
      cv::Mat shifted = own + static_cast<int>(stats.size());
      shifted.copyTo(labels, own != 0);
      for (int label = 1; label < count; ++label) {
        stats.push_back(stat.at<cv::Vec<int, 5>>(label));
        centres.push_back(centroid.at<cv::Point2d>(label));
        marks.push_back(mark);
      }
    }
  }
};

TEST(RunLabels, AgreesWithOpenCvLabelForLabelWhateverTheBands) {
  struct Case {
    cv::Size size;
    double density;
    int grow;
    int marks;
    QRect rect;  // empty: the whole mask
  };
  const Case cases[] = {
      {{61, 47}, 0.45, 0, 1, {}},                   // dense single pixels: diagonal joins everywhere
      {{200, 90}, 0.08, 9, 1, {}},                  // long runs, words of eight crossed at once
      {{33, 40}, 0.6, 2, 1, {}},                    // nearly all inside: few big regions over many bands
      {{120, 75}, 0.3, 3, 1, QRect(7, 5, 91, 61)},  // a part of the picture, at odd columns and rows
      {{90, 70}, 0.3, 5, 3, {}},                    // marks that touch but do not join
      {{1, 9}, 0.5, 0, 1, {}},
      {{9, 1}, 0.5, 0, 2, {}},
  };
  for (const auto& [size, density, grow, marks, rect] : cases) {
    cv::Mat marked = RandomMarks(size, density, grow, marks, static_cast<unsigned>(size.area()));
    const QRect labelled = rect.isEmpty() ? QRect(0, 0, size.width, size.height) : rect;
    cv::Mat outside = cv::Mat::ones(size, CV_8U);
    outside(cv::Rect(labelled.x(), labelled.y(), labelled.width(), labelled.height())).setTo(0);
    marked.setTo(0, outside);
    const Reference reference(marked, marks);
    const RowTest inside = [&](int y, uint8_t* row) {
      std::copy_n(marked.ptr<uint8_t>(y) + labelled.left(), labelled.width(), row);
    };
    const RunValue value = [](int y, int left, int right) {
      return static_cast<uint64_t>(y + 1) * static_cast<uint64_t>(right - left);
    };
    for (const int bands : {1, 2, 3, 7, size.height, 0}) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " in " << bands << " bands");
      const RunLabelling found = LabelRuns(size, labelled, inside, value, bands);
      ASSERT_EQ(found.regions.size(), reference.stats.size());
      EXPECT_EQ(cv::countNonZero(found.labels != reference.labels), 0);
      for (size_t i = 0; i < found.regions.size(); ++i) {
        const RegionSums& region = found.regions[i];
        const cv::Vec<int, 5>& stat = reference.stats[i];
        ASSERT_EQ(region.area, static_cast<uint64_t>(stat[cv::CC_STAT_AREA])) << i;
        EXPECT_EQ(region.mark, reference.marks[i]);
        EXPECT_EQ(region.left, stat[cv::CC_STAT_LEFT]);
        EXPECT_EQ(region.top, stat[cv::CC_STAT_TOP]);
        EXPECT_EQ(region.right, stat[cv::CC_STAT_LEFT] + stat[cv::CC_STAT_WIDTH] - 1);
        EXPECT_EQ(region.bottom, stat[cv::CC_STAT_TOP] + stat[cv::CC_STAT_HEIGHT] - 1);
        EXPECT_DOUBLE_EQ(static_cast<double>(region.x) / static_cast<double>(region.area), reference.centres[i].x);
        EXPECT_DOUBLE_EQ(static_cast<double>(region.y) / static_cast<double>(region.area), reference.centres[i].y);
        uint64_t rows = 0;  // the value's sum over the region's pixels, from the reference labels
        const int label = static_cast<int>(i) + 1;
        for (int y = region.top; y <= region.bottom; ++y)
          rows +=
              static_cast<uint64_t>(y + 1) * static_cast<uint64_t>(cv::countNonZero(reference.labels.row(y) == label));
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

TEST(RunLabels, ARectangleReachingOutOfThePictureIsTestedWholeAndLabelledInside) {
  // The test marks the columns of the rectangle from its left, -3, and only columns 0 and 6 lie inside the picture.
  const RowTest inside = [](int, uint8_t* row) {
    std::fill_n(row, 12, 0);
    row[3] = row[9] = 1;
  };
  for (const QRect& rect : {QRect(-3, -2, 12, 5), QRect(-3, 0, 12, 1)}) {
    const RunLabelling found = LabelRuns({7, 1}, rect, inside);
    ASSERT_EQ(found.regions.size(), 2U);
    EXPECT_EQ(found.regions[0].left, 0);
    EXPECT_EQ(found.regions[1].left, 6);
    EXPECT_EQ(found.labels.at<int>(0, 6), 2);
  }
}

}  // namespace
}  // namespace skylarq::pixwerk

#pragma once

#include <QRect>
#include <climits>
#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

/// Labelling the 8-connected regions of a picture's pixels from their runs along the rows.
namespace skylarq::pixwerk {

/// What is known of one region without a second look at its pixels.
struct RegionSums {
  uint64_t area = 0;
  uint64_t x = 0;      ///< the sum of the columns of its pixels
  uint64_t y = 0;      ///< and of their rows
  uint64_t value = 0;  ///< the sum of `RunValue` over its runs
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  uint8_t mark = 0;  ///< the mark of its pixels
};

/// Which pixels of row `y` belong to a region: `inside[i]` becomes the mark of the pixel at column `rect.left() + i`,
/// 0 for the ground, for the `rect.width()` pixels of the rectangle labelled. Pixels of different marks never join.
/// Only the rows of the rectangle inside the picture are asked for, and only its columns there are labelled.
using RowTest = std::function<void(int y, uint8_t* inside)>;
/// A sum over the pixels of row `y` from column `left` up to, not including, `right`.
using RunValue = std::function<uint64_t(int y, int left, int right)>;

struct RunLabelling {
  cv::Mat labels;                   ///< CV_32S of the whole size: 0 the ground and outside the rectangle, else a region
  std::vector<RegionSums> regions;  ///< region `label` at `label - 1`
};

/// Labels the 8-connected regions of the pixels that `inside` marks within `rect` of a picture of `size`. The labels
/// go by mark, and within a mark in the order that OpenCV's default 8-connected labelling of a mask of it gives them
/// (its regions by the first 2 x 2 block of the picture, row by row, that holds a pixel of them), so that both
/// labellings agree label for label. The rows go in bands over OpenCV's threads; `bands` 0 takes a number that suits
/// them. Both tests are called on those threads at once.
RunLabelling LabelRuns(cv::Size size, const QRect& rect, const RowTest& inside, const RunValue& value = {},
                       int bands = 0);

}  // namespace skylarq::pixwerk

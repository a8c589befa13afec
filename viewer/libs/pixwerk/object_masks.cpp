#include "viewer/libs/pixwerk/object_masks.h"

#include <algorithm>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <queue>
#include <vector>

namespace skylarq::pixwerk {
namespace {

/// A peak of the distance is the highest within a disc of this width around it.
constexpr int kPeakWidth = 5;
/// The share of its region's highest distance that a peak stands above to seed a particle of its own.
constexpr float kLeastPeakShare = 0.5F;
/// How far the distance must fall between two peaks, beyond which they seed two particles: the ridge of a convex
/// shape, one particle, rises and falls by up to this between the pixels of the grid. A rod a few pixels wide and
/// tilted off the grid steps from row to row, and its ridge falls by a whole pixel at each step.
constexpr float kLeastValley = 1.0F;

}  // namespace

void FillHoles(cv::Mat& mask) {
  cv::Mat ground;
  cv::bitwise_not(mask, ground);
  cv::Mat parts;
  const int count = cv::connectedComponents(ground, parts, 4, CV_32S);
  std::vector<bool> outside(count, false);
  const auto markRow = [&](int y) {
    for (int x = 0; x < parts.cols; ++x) outside[parts.at<int>(y, x)] = true;
  };
  const auto markColumn = [&](int x) {
    for (int y = 0; y < parts.rows; ++y) outside[parts.at<int>(y, x)] = true;
  };
  markRow(0);
  markRow(parts.rows - 1);
  markColumn(0);
  markColumn(parts.cols - 1);
  for (int y = 0; y < parts.rows; ++y) {
    const int* part = parts.ptr<int>(y);
    uint8_t* out = mask.ptr<uint8_t>(y);
    for (int x = 0; x < parts.cols; ++x)
      if (part[x] != 0 && !outside[part[x]]) out[x] = 255;
  }
}

int PartParticles(const cv::Mat& mask, cv::Mat& labels) {
  cv::Mat regions;
  const int regionCount = cv::connectedComponents(mask, regions, 8, CV_32S);
  cv::Mat distance;
  cv::distanceTransform(mask, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  std::vector<float> highest(regionCount, 0.0F);
  std::vector<cv::Point> highestAt(regionCount);
  for (int y = 0; y < mask.rows; ++y)
    for (int x = 0; x < mask.cols; ++x) {
      const int region = regions.at<int>(y, x);
      if (region != 0 && distance.at<float>(y, x) > highest[region]) {
        highest[region] = distance.at<float>(y, x);
        highestAt[region] = {x, y};
      }
    }
  cv::Mat around;
  cv::dilate(distance, around, cv::getStructuringElement(cv::MORPH_ELLIPSE, {kPeakWidth, kPeakWidth}));
  cv::Mat peaks = cv::Mat::zeros(mask.size(), CV_8U);
  for (int y = 0; y < mask.rows; ++y)
    for (int x = 0; x < mask.cols; ++x) {
      const int region = regions.at<int>(y, x);
      const float here = distance.at<float>(y, x);
      if (region != 0 && here >= around.at<float>(y, x) && here >= kLeastPeakShare * highest[region])
        peaks.at<uint8_t>(y, x) = 255;
    }
  for (int region = 1; region < regionCount; ++region) peaks.at<uint8_t>(highestAt[region]) = 255;
  const int seeds = cv::connectedComponents(peaks, labels, 8, CV_32S);
  // Each seed's height, and the particle it joins: peaks that the flood finds without a valley between them are one.
  std::vector<float> height(seeds, 0.0F);
  std::vector<int> joined(seeds);
  std::iota(joined.begin(), joined.end(), 0);
  const auto particleOf = [&joined](int seed) {
    while (joined[seed] != seed) seed = joined[seed] = joined[joined[seed]];
    return seed;
  };

  struct Front {
    float distance;
    int x, y;
    bool operator<(const Front& other) const { return distance < other.distance; }
  };
  std::priority_queue<Front> front;
  for (int y = 0; y < mask.rows; ++y)
    for (int x = 0; x < mask.cols; ++x)
      if (const int seed = labels.at<int>(y, x); seed != 0) {
        height[seed] = std::max(height[seed], distance.at<float>(y, x));
        front.push({distance.at<float>(y, x), x, y});
      }
  while (!front.empty()) {
    const Front at = front.top();
    front.pop();
    const int label = labels.at<int>(at.y, at.x);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = at.x + dx;
        const int y = at.y + dy;
        if (x < 0 || y < 0 || x >= mask.cols || y >= mask.rows) continue;
        if (mask.at<uint8_t>(y, x) == 0) continue;
        if (const int other = labels.at<int>(y, x); other != 0) {
          // Two floods meet, at their highest pass since the highest distances go first.
          const int a = particleOf(label);
          const int b = particleOf(other);
          const float pass = std::min(at.distance, distance.at<float>(y, x));
          if (a != b && std::min(height[a], height[b]) - pass <= kLeastValley)
            joined[height[a] < height[b] ? a : b] = height[a] < height[b] ? b : a;
          continue;
        }
        labels.at<int>(y, x) = label;
        front.push({distance.at<float>(y, x), x, y});
      }
  }
  std::vector<int> number(seeds, 0);
  int particles = 1;
  for (int seed = 1; seed < seeds; ++seed)
    if (particleOf(seed) == seed) number[seed] = particles++;
  for (int y = 0; y < labels.rows; ++y) {
    int* label = labels.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (label[x] != 0) label[x] = number[particleOf(label[x])];
  }
  return particles;
}

}  // namespace skylarq::pixwerk

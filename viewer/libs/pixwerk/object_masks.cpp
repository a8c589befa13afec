#include "viewer/libs/pixwerk/object_masks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace skylarq::pixwerk {
namespace {

/// A peak of the distance is the highest within a disc of this width around it.
constexpr int kPeakWidth = 5;
/// The share of its region's highest distance that a peak stands above to seed a particle of its own.
constexpr float kLeastPeakShare = 0.5F;
/// How far the distance must fall between two peaks, beyond which they seed two particles: the ridge of a convex
/// shape, one particle, rises and falls by up to a pixel between the pixels of the grid (a rod a few pixels wide and
/// tilted off the grid steps from row to row, and its ridge falls by a whole pixel at each step), and by up to this
/// share of its height where its edge is rough.
constexpr float kLeastValley = 1.0F;
constexpr float kLeastValleyShare = 0.1F;
/// Where two grains of a few pixels overlap much, the distance at their neck falls by less than a pixel, no more than
/// along a convex shape's ridge. Their neck shows in their width instead: across the line between two peaks of a convex
/// shape, its width is nowhere between them less than at both but for a pixel of the grid, while the neck of two
/// overlapping grains is narrower than both by at least this many pixels and this share of the narrower.
constexpr int kLeastNeck = 2;
constexpr float kLeastNeckShare = 0.12F;
/// The width tells a neck only between peaks of about one height: on a slant the grid can leave a peak at the neck of
/// two grains itself, lower than both, whose own width narrows towards each of them.
constexpr float kLeastNeckPeakShare = 0.75F;

/// The highest pass between the floods of two seeds: where they meet at the highest distance.
struct Pass {
  int a = 0;
  int b = 0;
  float distance = -1;
};

/// Whether two particles that meet at `pass`, whose highest points are `from` and `to` at heights `fromHeight` and
/// `toHeight`, meet at a neck: the distance falls between them far below the lower, or, where the two are of about one
/// height and their inscribed discs overlap, their width across the line between those points narrows at a neck.
/// `inside` tells the objects' pixels.
template <typename Inside>
bool IsNeck(float pass, cv::Point from, float fromHeight, cv::Point to, float toHeight, Inside&& inside) {
  const float lower = std::min(fromHeight, toHeight);
  if (lower - pass > std::max(kLeastValley, kLeastValleyShare * lower)) return true;
  const cv::Point line = to - from;
  const int steps = std::max(std::abs(line.x), std::abs(line.y));
  if (pass >= lower || steps < 2 || std::hypot(line.x, line.y) > fromHeight + toHeight) return false;
  if (lower < kLeastNeckPeakShare * std::max(fromHeight, toHeight)) return false;
  // The width in the direction of the grid, straight or diagonal, that lies the most across the line, in pixels.
  static const std::array<cv::Point, 4> kAcross{{{1, 0}, {0, 1}, {1, 1}, {1, -1}}};
  const cv::Point across = *std::ranges::min_element(kAcross, {}, [&](cv::Point direction) {
    return std::abs(direction.dot(line)) / std::hypot(direction.x, direction.y);
  });
  const auto width = [&](cv::Point at) {
    int pixels = 1;
    for (cv::Point next = at + across; inside(next); next += across) ++pixels;
    for (cv::Point next = at - across; inside(next); next -= across) ++pixels;
    return pixels;
  };
  const int ends = std::min(width(from), width(to));
  int narrowest = ends;
  for (int step = 1; step < steps; ++step)
    narrowest =
        std::min(narrowest, width(from + cv::Point(static_cast<int>(std::lround(1.0 * line.x * step / steps)),
                                                   static_cast<int>(std::lround(1.0 * line.y * step / steps)))));
  return static_cast<float>(ends - narrowest) >= std::max(static_cast<float>(kLeastNeck), kLeastNeckShare * ends);
}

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
  // Each seed's height and highest point, and the highest pass between each two seeds whose floods meet.
  std::vector<float> height(seeds, 0.0F);
  std::vector<cv::Point> top(seeds);
  std::unordered_map<uint64_t, Pass> passes;

  struct Front {
    float distance;
    int x, y;
    bool operator<(const Front& other) const { return distance < other.distance; }
  };
  std::priority_queue<Front> front;
  for (int y = 0; y < mask.rows; ++y)
    for (int x = 0; x < mask.cols; ++x)
      if (const int seed = labels.at<int>(y, x); seed != 0) {
        if (distance.at<float>(y, x) > height[seed]) {
          height[seed] = distance.at<float>(y, x);
          top[seed] = {x, y};
        }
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
          if (other == label) continue;
          const int a = std::min(label, other);
          const int b = std::max(label, other);
          Pass& pass = passes[static_cast<uint64_t>(a) << 32 | static_cast<uint32_t>(b)];
          if (const float through = std::min(at.distance, distance.at<float>(y, x)); through > pass.distance)
            pass = {a, b, through};
          continue;
        }
        labels.at<int>(y, x) = label;
        front.push({distance.at<float>(y, x), x, y});
      }
  }

  // The seeds join into particles from the highest passes down, unless two meet at a neck: peaks with no valley
  // between them, as along the ridge of a convex shape, are one particle.
  std::vector<int> joined(seeds);
  std::iota(joined.begin(), joined.end(), 0);
  const auto particleOf = [&joined](int seed) {
    while (joined[seed] != seed) seed = joined[seed] = joined[joined[seed]];
    return seed;
  };
  std::vector<Pass> order;
  order.reserve(passes.size());
  for (const auto& [key, pass] : passes) order.push_back(pass);
  std::ranges::sort(order, [](const Pass& l, const Pass& r) {
    return l.distance != r.distance ? l.distance > r.distance : std::tie(l.a, l.b) < std::tie(r.a, r.b);
  });
  for (const Pass& pass : order) {
    const int a = particleOf(pass.a);
    const int b = particleOf(pass.b);
    if (a == b) continue;
    const auto inside = [&](cv::Point at) {
      return at.x >= 0 && at.y >= 0 && at.x < mask.cols && at.y < mask.rows && mask.at<uint8_t>(at) != 0;
    };
    if (IsNeck(pass.distance, top[a], height[a], top[b], height[b], inside)) continue;
    const bool lower = height[a] < height[b];
    joined[lower ? a : b] = lower ? b : a;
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

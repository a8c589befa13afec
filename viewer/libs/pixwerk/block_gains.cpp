#include "viewer/libs/pixwerk/block_gains.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace skylarq::pixwerk {
namespace {

/// Evening out the exposures by blocks finds a gain for every block of every picture, all together: where blocks of two
/// pictures overlap, their mean brightness after the gains is to agree, and each gain is to stay near 1. These are the
/// equations of OpenCV's gain by blocks, which solves them in one dense system that hears no stop, its memory growing
/// with the square of the blocks' number and its time with the cube. A block overlaps only the few blocks of the
/// pictures over it, so the system is sparse: here its terms are gathered block by block, hearing between the blocks
/// whether to stop, and it is solved in a moment, however many blocks there are. The blocks are paired by looking at
/// every other block, which grows with the square of their number: pictures with no more than `kMostBlocks` blocks in
/// all take blocks of `kBlockSide`, as OpenCV does, and larger ones the smallest side that keeps them within it.
constexpr int kBlockSide = 32;
constexpr size_t kMostBlocks = 3000;
/// The weights of OpenCV's equations: of the brightness of overlapping blocks agreeing, and of each gain staying at 1.
constexpr double kAgreeing = 0.01;
constexpr double kStaying = 100;
/// The gains of a picture's blocks are smoothed this many times, each time with weights of a quarter, a half and a
/// quarter across and down.
constexpr int kGainSmoothings = 2;

/// How many blocks of `side` OpenCV's gain by blocks cuts pictures of `sizes` into.
size_t BlocksOf(const std::vector<cv::Size>& sizes, int side) {
  size_t blocks = 0;
  for (const cv::Size size : sizes) {
    blocks +=
        static_cast<size_t>((size.width + side - 1) / side) * static_cast<size_t>((size.height + side - 1) / side);
  }
  return blocks;
}

/// A block of a warped picture: its place in the panorama, its samples and its mask.
struct Block {
  cv::Rect place;
  cv::Mat samples;
  cv::Mat mask;
};

/// Two overlapping blocks, the first the lower: how many pixels of both masks they share, at least 1, and the mean
/// length of each one's colour over those pixels.
struct Overlap {
  size_t first;
  size_t second;
  double pixels;
  double firstMean;
  double secondMean;
};

/// The mean length of the colour of `samples` over the pixels where `shared` is set, of `pixels` in all.
double MeanLength(const cv::Mat& samples, const cv::Mat& shared, double pixels) {
  double sum = 0;
  for (int y = 0; y < samples.rows; ++y) {
    const auto* colour = samples.ptr<cv::Vec3b>(y);
    const auto* inside = shared.ptr<uchar>(y);
    for (int x = 0; x < samples.cols; ++x) {
      if (inside[x]) sum += cv::norm(colour[x]);
    }
  }
  return sum / pixels;
}

}  // namespace

bool BlockGains(const std::vector<cv::Point>& corners, const std::vector<cv::UMat>& images,
                const std::vector<cv::UMat>& masks, const BlocksGoing& going, std::vector<cv::Mat>& gains) {
  std::vector<cv::Size> sizes;
  sizes.reserve(images.size());
  for (const cv::UMat& image : images) sizes.push_back(image.size());
  int side = kBlockSide;
  while (BlocksOf(sizes, side) > kMostBlocks) ++side;

  // Each picture is cut into a grid of blocks of about `side`, all of one size but for the last of a row or column.
  std::vector<cv::Mat> samples(images.size());
  std::vector<cv::Mat> inside(images.size());
  std::vector<cv::Size> grids(images.size());
  std::vector<Block> blocks;
  for (size_t k = 0; k < images.size(); ++k) {
    samples[k] = images[k].getMat(cv::ACCESS_READ);
    inside[k] = masks[k].getMat(cv::ACCESS_READ);
    const cv::Size size = sizes[k];
    grids[k] = cv::Size((size.width + side - 1) / side, (size.height + side - 1) / side);
    const cv::Size block((size.width + grids[k].width - 1) / grids[k].width,
                         (size.height + grids[k].height - 1) / grids[k].height);
    for (int row = 0; row < grids[k].height; ++row) {
      for (int column = 0; column < grids[k].width; ++column) {
        const cv::Point from(column * block.width, row * block.height);
        const cv::Rect area(
            from, cv::Point(std::min(from.x + block.width, size.width), std::min(from.y + block.height, size.height)));
        blocks.push_back({area + corners[k], samples[k](area), inside[k](area)});
      }
    }
  }

  const size_t count = blocks.size();
  std::vector<double> own(count);
  std::vector<bool> joined(count, false);
  std::vector<Overlap> overlaps;
  for (size_t i = 0; i < count; ++i) {
    if (!going(i, count)) return false;
    own[i] = std::max(1, cv::countNonZero(blocks[i].mask == 255));
    for (size_t j = i + 1; j < count; ++j) {
      const cv::Rect shared = blocks[i].place & blocks[j].place;
      if (shared.empty()) continue;
      const cv::Rect first = shared - blocks[i].place.tl();
      const cv::Rect second = shared - blocks[j].place.tl();
      const cv::Mat both = (blocks[i].mask(first) == 255) & (blocks[j].mask(second) == 255);
      const int pixels = cv::countNonZero(both);
      Overlap overlap{.first = i, .second = j, .pixels = static_cast<double>(std::max(1, pixels))};
      if (pixels > 0) {
        joined[i] = joined[j] = true;
        overlap.firstMean = MeanLength(blocks[i].samples(first), both, overlap.pixels);
        overlap.secondMean = MeanLength(blocks[j].samples(second), both, overlap.pixels);
      }
      overlaps.push_back(overlap);
    }
  }

  // Blocks that share pixels with no other keep a gain of 1; the others have an equation each.
  std::vector<int> equation(count, -1);
  int equations = 0;
  for (size_t i = 0; i < count; ++i) {
    if (joined[i]) equation[i] = equations++;
  }
  std::vector<double> gain(count, 1);
  if (equations > 0) {
    Eigen::VectorXd wanted = Eigen::VectorXd::Zero(equations);
    std::vector<Eigen::Triplet<double>> terms;
    for (size_t i = 0; i < count; ++i) {
      if (!joined[i]) continue;
      wanted[equation[i]] += kStaying * own[i];
      terms.emplace_back(equation[i], equation[i], kStaying * own[i]);
    }
    for (const Overlap& overlap : overlaps) {
      if (!joined[overlap.first] || !joined[overlap.second]) continue;
      const int first = equation[overlap.first];
      const int second = equation[overlap.second];
      const double across = 2 * kAgreeing * overlap.firstMean * overlap.secondMean * overlap.pixels;
      wanted[first] += kStaying * overlap.pixels;
      wanted[second] += kStaying * overlap.pixels;
      terms.emplace_back(
          first, first,
          kStaying * overlap.pixels + 2 * kAgreeing * overlap.firstMean * overlap.firstMean * overlap.pixels);
      terms.emplace_back(
          second, second,
          kStaying * overlap.pixels + 2 * kAgreeing * overlap.secondMean * overlap.secondMean * overlap.pixels);
      terms.emplace_back(first, second, -across);
      terms.emplace_back(second, first, -across);
    }
    Eigen::SparseMatrix<double> system(equations, equations);
    system.setFromTriplets(terms.begin(), terms.end());
    const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(system);
    if (solver.info() == Eigen::Success) {
      const Eigen::VectorXd solved = solver.solve(wanted);
      for (size_t i = 0; i < count; ++i) {
        if (joined[i]) gain[i] = solved[equation[i]];
      }
    }
  }

  const cv::Matx13f smoothing(0.25F, 0.5F, 0.25F);
  gains.assign(images.size(), {});
  size_t next = 0;
  for (size_t k = 0; k < images.size(); ++k) {
    cv::Mat map(grids[k], CV_32F);
    for (auto cell = map.begin<float>(); cell != map.end<float>(); ++cell) *cell = static_cast<float>(gain[next++]);
    for (int pass = 0; pass < kGainSmoothings; ++pass) {
      cv::Mat smoothed;
      cv::sepFilter2D(map, smoothed, CV_32F, smoothing, smoothing);
      map = smoothed;
    }
    gains[k] = map;
  }
  return true;
}

}  // namespace skylarq::pixwerk

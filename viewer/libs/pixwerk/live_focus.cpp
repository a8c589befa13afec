/*
 * Keeps a running focus stack of live frames. For each frame the worker's thread runs `Take`:
 * `Fuse` folds the frame into the state of the chosen method, and `Picture` turns that state into
 * an 8-bit image for the callback. The state needs no lock, since only that thread uses it;
 * `broken_` is atomic because `Offer` reads it from outside.
 */
#include "viewer/libs/pixwerk/live_focus.h"

#include <opencv2/imgproc.hpp>

#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

constexpr int kDetailWindow = 5;
constexpr int kPyramidLevels = 5;
// Keeps the weights above zero, so that `Picture` can divide by their sum; a pixel flat in every
// frame becomes their plain mean.
constexpr float kLeastWeight = 1e-3F;

/// The local energy of the Laplacian of the luminance: how sharp each pixel's surroundings are.
cv::Mat DetailOf(const cv::Mat& colour) {
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  cv::Mat laplacian;
  cv::Laplacian(grey, laplacian, CV_32F, 3);
  cv::Mat energy = laplacian.mul(laplacian);
  cv::blur(energy, energy, cv::Size(kDetailWindow, kDetailWindow));
  return energy;
}

}  // namespace

LiveFocusStack::LiveFocusStack(LiveFocusMethod method, Fused fused, Failed failed)
    : method_(method),
      fused_(std::move(fused)),
      failed_(std::move(failed)),
      worker_([this](const ImageDib& frame) { Take(frame); }, [this](FrameFailure failure) { Fail(failure); }) {}

void LiveFocusStack::Fail(FrameFailure failure) {
  if (!broken_.exchange(true) && failed_) failed_(failure);
}

void LiveFocusStack::Take(const ImageDib& frame) {
  // `Offer` may have read `broken_` just before a failure set it, and still have handed its frame
  // in.
  if (broken_) return;
  Fuse(MatView(frame));
  ImageDib result = ImageDib::Create(size_.width, size_.height, {24});
  if (result.IsNull()) return Fail(FrameFailure::Memory);
  // `Sharpest` returns `picture_` itself, so the copy keeps the next frame from changing an image
  // already handed out.
  Picture().copyTo(MatView(result));
  result.SetDensity(frame.Density());
  if (fused_) fused_(Share(std::move(result)));
}

void LiveFocusStack::Fuse(const cv::Mat& frame) {
  if (frame.size() != size_) {
    size_ = frame.size();
    frames_ = 0;
  }
  const cv::Mat detail = DetailOf(frame);
  switch (method_) {
    case LiveFocusMethod::Sharpest:
      if (frames_ == 0) {
        best_ = detail.clone();
        picture_ = frame.clone();
        break;
      }
      // Copied before `best_` is raised, after which no detail would exceed it. On a tie the
      // earlier frame's pixel stays.
      frame.copyTo(picture_, detail > best_);
      cv::max(best_, detail, best_);
      break;
    case LiveFocusMethod::Weighted: {
      const cv::Mat weight = detail + kLeastWeight;
      cv::Mat colour;
      frame.convertTo(colour, CV_32FC3);
      cv::Mat weight3;
      cv::merge(std::vector<cv::Mat>(3, weight), weight3);
      if (frames_ == 0) {
        best_ = weight.clone();
        picture_ = colour.mul(weight3);
        break;
      }
      best_ += weight;
      picture_ += colour.mul(weight3);
      break;
    }
    case LiveFocusMethod::Pyramid: {
      cv::Mat current;
      frame.convertTo(current, CV_32FC3);
      if (frames_ == 0) {
        levels_.assign(kPyramidLevels, {});
        strengths_.assign(kPyramidLevels, {});
      }
      for (int k = 0; k < kPyramidLevels; ++k) {
        cv::Mat reduced;
        cv::Mat expanded;
        // Each round keeps what halving loses and passes the half on: a width of 640 gives levels
        // of 640, 320, 160, 80 and 40, and a base of 20.
        cv::pyrDown(current, reduced);
        // The size is given because an odd one would not come back: 5 reduces to 3, which doubles
        // to 6.
        cv::pyrUp(reduced, expanded, current.size());
        const cv::Mat level = current - expanded;
        cv::Mat strength;
        cv::cvtColor(cv::abs(level), strength, cv::COLOR_BGR2GRAY);
        cv::blur(strength, strength, cv::Size(kDetailWindow, kDetailWindow));
        if (frames_ == 0) {
          levels_[k] = level.clone();
          strengths_[k] = strength;
        } else {
          level.copyTo(levels_[k], strength > strengths_[k]);
          cv::max(strengths_[k], strength, strengths_[k]);
        }
        current = reduced;
      }
      // What is left is too coarse to choose by detail, so it is summed here and averaged in
      // `Picture`.
      base_ = frames_ == 0 ? current.clone() : base_ + current;
      break;
    }
  }
  ++frames_;
}

cv::Mat LiveFocusStack::Picture() const {
  cv::Mat result;
  switch (method_) {
    case LiveFocusMethod::Sharpest: return picture_;
    case LiveFocusMethod::Weighted: {
      cv::Mat weight3;
      cv::merge(std::vector<cv::Mat>(3, best_), weight3);
      // Values of 100 at weight 3 and 200 at weight 1 sum to 500, and over 4 give 125.
      cv::divide(picture_, weight3, result);
      result.convertTo(result, CV_8UC3);
      return result;
    }
    case LiveFocusMethod::Pyramid: {
      cv::Mat current = base_ / frames_;
      for (int k = kPyramidLevels - 1; k >= 0; --k) {
        cv::Mat expanded;
        cv::pyrUp(current, expanded, levels_[k].size());
        current = expanded + levels_[k];
      }
      // Levels chosen from different frames can add up to less than 0 or more than 255; the
      // conversion clamps them.
      current.convertTo(result, CV_8UC3);
      return result;
    }
  }
  return result;
}

}  // namespace skylarq::pixwerk

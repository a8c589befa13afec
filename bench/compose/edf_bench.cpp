// Focus stacking and alignment at the size of a 12-megapixel camera. The fusion peer is the textbook Laplacian-pyramid
// maximum blend written with OpenCV's pyramid calls. The alignment is the one focus stacking runs before the fusion,
// from the brightness equalisation to the resampled picture; its peer is OpenCV's phase correlation of the whole frame
// followed by a resampling by the shift found.

#include <atomic>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "viewer/compose/edf/align.h"
#include "viewer/compose/edf/engine.h"

namespace orvex::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kFrames = 10;
const cv::Point2d kShift(17, -9);

/// Detail at every scale, as a specimen has: coarse blotches with fine grain over them.
cv::Mat Texture(uint64_t seed) {
  cv::RNG random(seed);
  cv::Mat coarse(kHeight / 20, kWidth / 20, CV_8UC3);
  random.fill(coarse, cv::RNG::UNIFORM, 0, 256);
  cv::Mat texture;
  cv::resize(coarse, texture, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
  cv::Mat grain(kHeight, kWidth, CV_8UC3);
  random.fill(grain, cv::RNG::UNIFORM, 0, 64);
  cv::GaussianBlur(grain, grain, cv::Size(0, 0), 1.5);
  cv::addWeighted(texture, 0.8, grain, 1, 0, texture);
  return texture;
}

const std::vector<cv::Mat>& Series() {
  static const std::vector<cv::Mat> series = [] {
    std::vector<cv::Mat> frames;
    const cv::Mat sharp = Texture(1);
    for (int i = 0; i < kFrames; ++i) {
      cv::Mat frame;
      cv::GaussianBlur(sharp, frame, cv::Size(0, 0), 0.5 + 0.3 * i);
      frames.push_back(frame);
    }
    return frames;
  }();
  return series;
}

/// Per level, the coefficient of the largest magnitude wins; the coarsest level is averaged.
cv::Mat PeerPyramidMaximum(const std::vector<cv::Mat>& frames, int levels) {
  std::vector<cv::Mat> fused;
  cv::Mat base;
  for (const cv::Mat& frame : frames) {
    cv::Mat current;
    frame.convertTo(current, CV_32FC3);
    for (int k = 0; k < levels; ++k) {
      cv::Mat reduced;
      cv::Mat expanded;
      cv::pyrDown(current, reduced);
      cv::pyrUp(reduced, expanded, current.size());
      const cv::Mat detail = current - expanded;
      if (fused.size() <= static_cast<size_t>(k)) {
        fused.push_back(detail.clone());
      } else {
        cv::Mat larger = cv::abs(detail) > cv::abs(fused[static_cast<size_t>(k)]);
        detail.copyTo(fused[static_cast<size_t>(k)], larger);
      }
      current = reduced;
    }
    base = base.empty() ? current.clone() : base + current;
  }
  cv::Mat result = base / static_cast<double>(frames.size());
  for (int k = levels - 1; k >= 0; --k) {
    cv::Mat expanded;
    cv::pyrUp(result, expanded, fused[static_cast<size_t>(k)].size());
    result = expanded + fused[static_cast<size_t>(k)];
  }
  cv::Mat out;
  result.convertTo(out, CV_8UC3);
  return out;
}

const Case kPyramid("compose/pyramid", [] {
  const std::vector<cv::Mat>& frames = Series();
  const std::atomic<bool> running = true;
  cv::Mat output(kHeight, kWidth, CV_8UC3);
  const skylarq::edf::Job job{.method = skylarq::edf::Method::PyramidMaximum, .sources = frames, .output = output};
  const double ours = Seconds([&] { skylarq::edf::RunJob(job, running); });
  const double peer = Seconds([&] { PeerPyramidMaximum(frames, 9); });
  return Result{.ours = kFrames * 1e-6 * kWidth * kHeight / ours,
                .peer = kFrames * 1e-6 * kWidth * kHeight / peer,
                .unit = "Mpixel/s",
                .peerName = "Laplacian-pyramid maximum blend with cv::pyrDown and cv::pyrUp",
                .goal = 1};
});

const Case kAlign("compose/align", [] {
  static const cv::Mat reference = Texture(2);
  cv::Mat moved;
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, kShift.x, 0, 1, kShift.y);
  cv::warpAffine(reference, moved, shift, reference.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const cv::Rect middle(100, 100, kWidth - 200, kHeight - 200);
  // The stack brings the moved frame's colours to the reference's by a factor in 1/64 per channel, so each channel's
  // gain is taken out before the comparison; a pixel of misregistration leaves several levels of grain either way.
  const auto exact = [&](const cv::Mat& aligned, const char* side) {
    std::vector<cv::Mat> ours;
    std::vector<cv::Mat> theirs;
    cv::split(aligned(middle), ours);
    cv::split(reference(middle), theirs);
    for (size_t c = 0; c < ours.size(); ++c) {
      cv::Mat expected;
      theirs[c].convertTo(expected, CV_32F, cv::mean(ours[c])[0] / cv::mean(theirs[c])[0]);
      cv::Mat got;
      ours[c].convertTo(got, CV_32F);
      if (cv::norm(got, expected, cv::NORM_L1) > static_cast<double>(got.total())) {
        throw std::runtime_error(std::string(side) + " did not find the shift");
      }
    }
  };
  // The stack as focus stacking aligns it: the moved frame is brought onto the last one, the reference.
  const std::atomic<bool> running = true;
  const skylarq::edf::Reports quiet;
  const skylarq::edf::Run run{running, quiet};
  const std::vector<cv::Mat> stack{moved, reference};
  const auto ours = [&] {
    std::vector<cv::Mat> aligned = stack;
    if (!skylarq::edf::AlignStack(aligned, skylarq::edf::Alignment::Shift, 10, run)) {
      throw std::runtime_error("the stack alignment failed");
    }
    return aligned.front();
  };
  // The search alone, on the pictures themselves: the reference lies the shift away from the moved frame before it.
  const std::optional<skylarq::edf::StackStep> step = skylarq::edf::FindStep(reference, moved, false, 10, run);
  if (!step || *step != skylarq::edf::StackStep{.dx = static_cast<int>(kShift.x), .dy = static_cast<int>(kShift.y)}) {
    throw std::runtime_error("ours did not find the shift");
  }
  exact(ours(), "ours");
  const double ourSeconds = Seconds([&] { ours(); });
  const auto peer = [&] {
    cv::Mat a;
    cv::Mat b;
    cv::cvtColor(reference, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(moved, b, cv::COLOR_BGR2GRAY);
    a.convertTo(a, CV_32F);
    b.convertTo(b, CV_32F);
    const cv::Point2d found = cv::phaseCorrelate(a, b);
    const cv::Mat back = (cv::Mat_<double>(2, 3) << 1, 0, -found.x, 0, 1, -found.y);
    cv::Mat aligned;
    cv::warpAffine(moved, aligned, back, moved.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return aligned;
  };
  exact(peer(), "peer");
  const double peerSeconds = Seconds([&] { peer(); });
  return Result{.ours = 1 / ourSeconds,
                .peer = 1 / peerSeconds,
                .unit = "alignments/s",
                .peerName = "cv::phaseCorrelate of the whole frame and cv::warpAffine",
                .goal = 1};
});

}  // namespace
}  // namespace orvex::bench

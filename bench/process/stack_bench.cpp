// Live stacking of planet video at 1920 x 1080, against the OpenCV steps it rests on, called one after the other.

#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <vector>

#include "bench/bench.h"
#include "viewer/libs/pixwerk/live_stack.h"
#include "viewer/libs/pixwerk/views.h"

namespace orvex::bench {
namespace {

using skylarq::ImageDib;
using skylarq::SharedImage;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 10;

/// A noisy disc that drifts a pixel and a half a frame.
const std::vector<SharedImage>& Frames() {
  // The seed is fixed and the frames are kept after the first call, so both sides stack the same
  // video.
  static const std::vector<SharedImage> frames = [] {
    cv::Mat scene(kHeight, kWidth, CV_8UC3, cv::Scalar::all(8));
    cv::circle(scene, {kWidth / 2, kHeight / 2}, 300, cv::Scalar(110, 140, 170), cv::FILLED, cv::LINE_AA);
    cv::ellipse(scene, {kWidth / 2, kHeight / 2 - 60}, {260, 30}, 0, 0, 360, cv::Scalar(70, 90, 120), cv::FILLED);
    cv::GaussianBlur(scene, scene, cv::Size(0, 0), 3);
    std::vector<SharedImage> made;
    cv::RNG random(5);
    for (int frame = 0; frame < kFrames; ++frame) {
      // Frame 3 moves 4.5 pixels right and 1.5 up. The half pixels make the alignment interpolate.
      const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 1.5 * frame, 0, 1, -0.5 * frame);
      cv::Mat moved;
      cv::warpAffine(scene, moved, shift, scene.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      cv::Mat noise(scene.size(), CV_16SC3);
      // Every frame draws new noise, so averaging can reduce it.
      random.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(10));
      ImageDib image = ImageDib::Create(kWidth, kHeight, {24});
      if (image.IsNull()) throw std::runtime_error("no memory for the frames");
      // The sum goes straight into the image's memory. That holds because the view already has the
      // size and type of the result; otherwise add would allocate elsewhere and the image would
      // stay unfilled.
      cv::add(moved, noise, skylarq::pixwerk::MatView(image), cv::noArray(), CV_8UC3);
      made.push_back(skylarq::Share(std::move(image)));
    }
    return made;
  }();
  return frames;
}

const Case kStack("viewer/stack", [] {
  const std::vector<SharedImage>& frames = Frames();
  // Declared before the stack, whose callback refers to it, so it outlives the stack.
  int stacked = 0;
  skylarq::pixwerk::LiveStack stack(
      skylarq::pixwerk::LiveStackMode::Average, skylarq::pixwerk::LiveStackTarget::Planet,
      [&](skylarq::pixwerk::LiveStackStatus, const SharedImage& image, int, uint64_t, uint16_t) {
        if (image) ++stacked;
      });
  stack.SetNumber(99);
  const double ours = Seconds([&] {
    for (const SharedImage& frame : frames) {
      // Waiting for each frame measures the work itself, not how many frames the queue lets fall.
      if (!stack.Add(frame)) throw std::runtime_error("the stack dropped a frame");
      stack.Settle();
    }
  });
  // Checked after the timing: a stack that never delivered an image has no rate worth printing.
  if (stacked == 0) throw std::runtime_error("nothing was stacked");

  const cv::Mat reference = skylarq::pixwerk::FloatLuminance(skylarq::pixwerk::MatView(*frames[0]));
  cv::Mat window;
  // The window fades the borders out, so that the jump between opposite edges does not disturb the
  // correlation. It needs the size and type of the reference.
  cv::createHanningWindow(window, reference.size(), CV_32F);
  cv::Mat sum;
  // accumulate needs a floating-point sum with as many channels as its input.
  skylarq::pixwerk::MatView(*frames[0]).convertTo(sum, CV_32FC3);
  const double peer = Seconds([&] {
    for (const SharedImage& frame : frames) {
      const cv::Mat colour = skylarq::pixwerk::MatView(*frame);
      const cv::Point2d shift = cv::phaseCorrelate(reference, skylarq::pixwerk::FloatLuminance(colour), window);
      // The correlation reports how far the frame moved from the reference, so the shift is
      // negated to bring it back: 4.5 right and 1.5 up becomes 4.5 left and 1.5 down.
      const cv::Mat transform = (cv::Mat_<double>(2, 3) << 1, 0, -shift.x, 0, 1, -shift.y);
      cv::Mat aligned;
      cv::warpAffine(colour, aligned, transform, colour.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      cv::accumulate(aligned, sum);
    }
  });
  // Ten frames in 0.05 s make 200 frames/s. The goal of 0.8 lets the stack take up to 1.25 times
  // as long as the bare steps.
  return Result{kFrames / ours,
                kFrames / peer,
                "frames/s",
                "OpenCV's phaseCorrelate, warpAffine and accumulate alone, on the same grey input",
                0.8,
                "1920 x 1080 colour, average of up to 99 frames, each handed over and shown"};
});

}  // namespace
}  // namespace orvex::bench

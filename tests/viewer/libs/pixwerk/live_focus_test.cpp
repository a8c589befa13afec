/*
 * Feeds a LiveFocusStack with frames made from one random scene and checks the pictures and
 * failures that it hands to its callbacks. Each frame is sharp in a different quarter of the
 * width, so four of them together hold the whole scene in focus. The stack works on another
 * thread: Offer hands a frame over and Settle waits for the work, so plain variables filled by the
 * callbacks are read only after Settle.
 */
#include "viewer/libs/pixwerk/live_focus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <opencv2/imgproc.hpp>

#include "tests/viewer/libs/pixwerk/throws.h"
#include "tests/viewer/support/focus_series.h"
#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

cv::Mat Scene() {
  cv::Mat scene(120, 160, CV_8UC3);
  // The fixed seed gives the same scene on each call, which keeps the energies repeatable.
  cv::RNG random(6);
  random.fill(scene, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 1);
  return scene;
}

/// The scene sharp in one of four bands of columns and blurred elsewhere.
SharedImage FocusedAt(const cv::Mat& scene, int band) {
  cv::Mat frame;
  cv::GaussianBlur(scene, frame, cv::Size(0, 0), 3);
  // At 160 columns a band is 40 wide, so band 2 covers columns 80 to 119.
  const cv::Rect sharp(band * scene.cols / 4, 0, scene.cols / 4, scene.rows);
  scene(sharp).copyTo(frame(sharp));
  ImageDib image = ImageDib::Create(scene.cols, scene.rows, {24});
  // The view already has the frame's size and type, so copyTo writes into the image's own memory
  // instead of allocating.
  frame.copyTo(MatView(image));
  return Share(std::move(image));
}

double Energy(const cv::Mat& colour) { return test::LaplacianEnergy(colour); }

TEST(LiveFocus, SteppingTheFocusSharpensThePicture) {
  const cv::Mat scene = Scene();
  for (const LiveFocusMethod method :
       {LiveFocusMethod::Sharpest, LiveFocusMethod::Weighted, LiveFocusMethod::Pyramid}) {
    std::vector<double> energies;
    SharedImage last;
    LiveFocusStack stack(method, [&](SharedImage fused) {
      energies.push_back(Energy(MatView(*fused)));
      last = std::move(fused);
    });
    for (int band = 0; band < 4; ++band) {
      ASSERT_TRUE(stack.Offer(FocusedAt(scene, band)));
      stack.Settle();
    }
    ASSERT_EQ(energies.size(), 4U);
    EXPECT_GT(energies.back(), 1.5 * energies.front()) << static_cast<int>(method);
    // Also measured against the first frame itself, in case the first picture came out softer than
    // its input.
    EXPECT_GT(energies.back(), Energy(MatView(*FocusedAt(scene, 0)))) << static_cast<int>(method);
    EXPECT_EQ(last->Size(), QSize(160, 120));
  }
}

TEST(LiveFocus, ABusyEngineDropsFramesAndTakesNoOtherForm) {
  std::atomic<bool> release = false;
  std::atomic<int> calls = 0;
  // The callback holds the worker until release is set, which keeps the stack busy for the second
  // Offer.
  LiveFocusStack stack(LiveFocusMethod::Sharpest, [&](const SharedImage&) {
    ++calls;
    while (!release) std::this_thread::yield();
  });
  const SharedImage frame = FocusedAt(Scene(), 0);
  EXPECT_TRUE(stack.Offer(frame));
  while (calls == 0) std::this_thread::yield();
  EXPECT_FALSE(stack.Offer(frame)) << "busy";
  // Must come before Settle, which would otherwise wait for a callback that cannot return.
  release = true;
  stack.Settle();
  EXPECT_EQ(calls, 1);
  // The stack is idle again, so these refusals are due to the frames themselves.
  EXPECT_FALSE(stack.Offer(Share(ImageDib::Create(8, 8, {8}))));
  EXPECT_FALSE(stack.Offer(nullptr));
}

// Whatever the fusion of a frame throws ends the stack, told once why; the picture so far is what it handed out.
TEST(LiveFocus, AFrameThatCannotBeFusedEndsTheStackOnce) {
  const SharedImage frame = FocusedAt(Scene(), 0);
  for (const test::Thrown& thrown : test::kThrown) {
    std::vector<FrameFailure> failures;
    int fused = 0;
    LiveFocusStack stack(
        LiveFocusMethod::Sharpest,
        [&](const SharedImage&) {
          // The first picture goes out normally; the throw comes from the callback on the second.
          if (++fused == 2) thrown.raise();
        },
        [&failures](FrameFailure failure) { failures.push_back(failure); });
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(stack.Offer(frame)) << thrown.name;
      stack.Settle();
    }
    EXPECT_EQ(failures, std::vector{thrown.failure}) << thrown.name;
    EXPECT_FALSE(stack.Offer(frame)) << thrown.name << ": a failed stack takes no more frames";
  }
}

}  // namespace
}  // namespace skylarq::pixwerk

#include "viewer/compose/edf/align.h"

#include <gtest/gtest.h>

#include <numbers>
#include <opencv2/imgproc.hpp>

#include "tests/viewer/support/focus_series.h"

namespace skylarq::edf {
namespace {

const std::atomic<bool> kRunning = true;
const Reports kQuiet;
const Run kRun{kRunning, kQuiet};

/// `picture` with its content moved right by `dx` and down by `dy`, the edges repeated.
cv::Mat Moved(const cv::Mat& picture, int dx, int dy) {
  cv::Mat moved;
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::warpAffine(picture, moved, shift, picture.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
  return moved;
}

TEST(StackAlignment, FindsTheShiftOfASharpPictureExactly) {
  const cv::Mat reference = test::Specimen(260, 200, 3);
  struct Case {
    int dx;
    int dy;
  };
  for (const auto& [dx, dy] : {Case{3, 0}, Case{-4, 2}, Case{0, -5}, Case{7, 6}}) {
    const std::optional<StackStep> step = FindStep(Moved(reference, dx, dy), reference, false, 10, kRun);
    ASSERT_TRUE(step);
    // The earlier image's pixel x shows what this one shows at x - shift.
    EXPECT_EQ(*step, (StackStep{.dx = -dx, .dy = -dy})) << dx << " " << dy;
  }
}

TEST(StackAlignment, EqualisesToTheLastImageKeepingTheHueWhereItSaturates) {
  // Sampled at every pixel of so small a plane: the last image's sums over these of the first give the factors
  // 500 x 64 / 250 = 128, 500 x 64 / 150 = 213 and 500 x 64 / 100 = 320 (in 1/64).
  cv::Mat first(1, 2, CV_8UC3);
  first.at<cv::Vec3b>(0, 0) = {50, 50, 50};
  first.at<cv::Vec3b>(0, 1) = {200, 100, 50};
  std::vector<cv::Mat> stack{first, cv::Mat(1, 2, CV_8UC3, cv::Scalar::all(250))};
  ASSERT_TRUE(EqualiseStack(stack, kRun));
  EXPECT_EQ(stack[0].at<cv::Vec3b>(0, 0), cv::Vec3b(100, 166, 250));
  // 400, 332 and 250 would saturate: the brightest becomes 255 and the others keep their ratio to it.
  EXPECT_EQ(stack[0].at<cv::Vec3b>(0, 1), cv::Vec3b(255, 211, 159));
  EXPECT_EQ(stack[1].at<cv::Vec3b>(0, 0), cv::Vec3b::all(250));
}

TEST(StackAlignment, ResamplesEveryImageOntoTheLast) {
  const cv::Mat scene = test::Specimen(260, 200, 5);
  const std::vector<cv::Mat> identical(3, scene);
  std::vector<cv::Mat> still = identical;
  ASSERT_TRUE(AlignStack(still, Alignment::Shift, 10, kRun));
  for (const cv::Mat& image : still) EXPECT_EQ(cv::norm(image, scene, cv::NORM_INF), 0);

  // Three pixels a step: the first of four lies nine pixels from the last.
  std::vector<cv::Mat> stack;
  stack.reserve(4);
  for (int i = 0; i < 4; ++i) stack.push_back(Moved(scene, 3 * i, 0));
  const cv::Mat last = stack.back().clone();
  ASSERT_TRUE(AlignStack(stack, Alignment::Shift, 10, kRun));
  EXPECT_EQ(cv::norm(stack.back(), last, cv::NORM_INF), 0);
  const cv::Rect inside(20, 20, 220, 160);
  // Their colours are brought to the last one's by factors in 1/64, which differ by a step where the repeated edges
  // weigh in: up to 4 levels, where a pixel of misregistration would leave tens.
  for (const cv::Mat& image : stack) EXPECT_LE(cv::norm(image(inside), last(inside), cv::NORM_INF), 4);
}

TEST(StackAlignment, SplitsAPairOfLargePicturesOverThePool) {
  // Large enough for the threads even as a pair; smoothed so that the halved copies keep what the search follows.
  cv::Mat scene = test::Specimen(2200, 2000, 11);
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 2);
  ASSERT_GT(RowPool::ThreadsForEach(2, scene.cols, scene.rows), 0);
  const std::vector<cv::Mat> pair{Moved(scene, 6, -4), scene};
  std::vector<cv::Mat> aligned = pair;
  ASSERT_TRUE(AlignStack(aligned, Alignment::Shift, 10, kRun));
  EXPECT_EQ(cv::norm(aligned.back(), scene, cv::NORM_INF), 0);
  const cv::Rect inside(50, 50, 2100, 1900);
  // Within the equalisation's step of 1/64 everywhere, where a row left out or written twice would show the shift.
  EXPECT_LE(cv::norm(aligned.front()(inside), scene(inside), cv::NORM_INF), 4);
}

TEST(StackAlignment, TurnsAPictureBackOntoTheLast) {
  const cv::Mat scene = test::Specimen(300, 240, 9);
  cv::Mat turned;
  const cv::Mat warp = cv::getRotationMatrix2D(cv::Point2f(150, 120), 1.5, 1);
  cv::warpAffine(scene, turned, warp, scene.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  std::vector<cv::Mat> stack{scene, turned};
  ASSERT_TRUE(AlignStack(stack, Alignment::ShiftAndTurn, 30, kRun));
  const cv::Rect inside(60, 50, 180, 140);
  cv::Mat difference;
  cv::absdiff(stack[0](inside), turned(inside), difference);
  cv::Mat unaligned;
  cv::absdiff(scene(inside), turned(inside), unaligned);
  // Resampled twice, by the turn that made it and the one that undoes it, the picture softens a little.
  EXPECT_LT(cv::mean(difference)[0], cv::mean(unaligned)[0] / 3);
}

TEST(StackAlignment, FindsATurnUpToTheLargestAngleAndNoneBeyondIt) {
  cv::Mat scene = test::Specimen(320, 240, 9);
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 1.5);
  const auto turned = [&](double degrees) {
    cv::Mat out;
    const cv::Mat warp = cv::getRotationMatrix2D(cv::Point2f(160, 120), degrees, 1);
    cv::warpAffine(scene, out, warp, scene.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
  };
  // With a largest angle of 3 degrees the first trials lie at 3.48 degrees, nearer than no turn to these: the search
  // goes on from there rather than giving up.
  for (const double degrees : {1.0, 2.5, -2.5}) {
    const std::optional<StackStep> step = FindStep(turned(degrees), scene, true, 30, kRun);
    ASSERT_TRUE(step);
    // Turning the picture back undoes it: the angle comes out the other way round.
    EXPECT_NEAR(step->angle * 180 / std::numbers::pi, -degrees, 0.15) << degrees;
  }
  // Beyond the largest angle the picture is left as it is.
  const std::optional<StackStep> beyond = FindStep(turned(5), scene, true, 30, kRun);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(*beyond, StackStep{});
}

TEST(StackAlignment, TurnsAboutTheCentreBeforeItShifts) {
  // Blue counts the columns and green the rows, so that the bilinear weights give back the position read from.
  cv::Mat plane(200, 240, CV_8UC3);
  for (int y = 0; y < plane.rows; ++y) {
    for (int x = 0; x < plane.cols; ++x) plane.at<cv::Vec3b>(y, x) = {uchar(x), uchar(y), 0};
  }
  const cv::Rect area(0, 0, plane.cols, plane.rows);
  // The search turns the later image about the centre and then finds the shift, so undoing a step reads the centre
  // from the centre moved by the shift alone, whatever the angle: turned first, the shift would turn with it.
  for (const double angle : {0.0, 0.1, -0.1}) {
    const StackStep step{.dx = -10, .dy = 6, .scale = 1, .angle = angle};
    const cv::Mat out = Resampled(plane, step, true, area);
    EXPECT_EQ(out.at<cv::Vec3b>(100, 120), cv::Vec3b(130, 94, 0)) << angle;
  }
}

TEST(StackAlignment, ScoresATurnWithinAPlaneOfFewerThanSixteenCellsASide) {
  // On sides below 16 the circle of the turned score would reach one row and one column past the plane: what lies
  // beyond it, here the rest of a larger picture, must not sway the search.
  cv::Mat content(12, 12, CV_8UC3);
  cv::RNG random(11);
  random.fill(content, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
  std::vector<std::optional<StackStep>> found;
  for (const double beyond : {0.0, 255.0}) {
    cv::Mat larger(13, 13, CV_8UC3, cv::Scalar::all(beyond));
    const cv::Mat plane = larger(cv::Rect(0, 0, 12, 12));
    content.copyTo(plane);
    found.push_back(FindStep(plane, plane, true, 10, kRun));
    ASSERT_TRUE(found.back());
  }
  EXPECT_EQ(*found[0], *found[1]);
}

TEST(StackAlignment, StopsWhenTheRunIsCancelled) {
  const cv::Mat scene = test::Specimen(128, 96, 5);
  std::vector<cv::Mat> stack{scene, Moved(scene, 2, 0)};
  const std::atomic<bool> stopped = false;
  std::vector<Failure> failures;
  const Reports reports{.failed = [&](Failure failure, int) { failures.push_back(failure); }};
  EXPECT_FALSE(AlignStack(stack, Alignment::ShiftAndTurn, 10, {stopped, reports}));
  EXPECT_EQ(failures, std::vector{Failure::Cancelled});
}

}  // namespace
}  // namespace skylarq::edf

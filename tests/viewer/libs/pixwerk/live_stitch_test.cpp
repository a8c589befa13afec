/*
 * Frames are cut from a synthetic specimen at known positions and given to a LiveStitcher, so that
 * each place, size and pixel it reports can be checked against the specimen. A test offers a
 * frame, settles the stitcher, and only then reads what the callbacks left behind or asks for a
 * picture. Coordinates come in two systems: positions on the specimen, and places in the picture,
 * whose corner moves when a frame lands left of it or above.
 */
#include "viewer/libs/pixwerk/live_stitch.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "tests/viewer/libs/pixwerk/throws.h"
#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

// Blurring fixed-seed noise gives a texture a few pixels in grain that is the same on every run.
// The blur pulls values towards the middle, so they are stretched again, to 20 to 235, which also
// keeps the specimen apart from a black background.
cv::Mat Specimen() {
  cv::Mat specimen(600, 800, CV_8UC3);
  cv::RNG random(12);
  random.fill(specimen, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(specimen, specimen, cv::Size(0, 0), 4);
  cv::normalize(specimen, specimen, 20, 235, cv::NORM_MINMAX);
  return specimen;
}

/// What the camera sees with the stage at `at`: a 160 x 120 view of the specimen.
SharedImage View(const cv::Mat& specimen, cv::Point at) {
  ImageDib frame = ImageDib::Create(160, 120, {24});
  // The position must leave room for a whole view, x from 0 to 640 and y from 0 to 480, or OpenCV
  // throws. The frame has the cut's size and three 8-bit channels, as copying through a view into
  // its memory needs.
  specimen(cv::Rect(at, cv::Size(160, 120))).copyTo(MatView(frame));
  return Share(std::move(frame));
}

// Keeps the latest picture but every status and failure, in order of arrival.
struct Recorder {
  SharedImage picture;
  std::vector<LiveStitchStatus> statuses;
  std::vector<StitchFailure> failures;
};

// The callbacks hold the recorder by reference, so it must outlive the stitcher: declare it first.
LiveStitcher MakeStitcher(Recorder& recorder, LiveStitchOptions options = {}) {
  return LiveStitcher(
      options,
      [&recorder](SharedImage picture, const LiveStitchStatus& status) {
        recorder.picture = std::move(picture);
        recorder.statuses.push_back(status);
      },
      [&recorder](StitchFailure failure) { recorder.failures.push_back(failure); });
}

TEST(LiveStitch, StageMovesGrowThePictureWithEveryFrameInItsPlace) {
  const cv::Mat specimen = Specimen();
  Recorder recorder;
  LiveStitcher stitcher = MakeStitcher(recorder);
  // Right, right, down, back left: each step a fifth of a frame or so.
  const cv::Point path[] = {{300, 200}, {330, 200}, {362, 205}, {362, 235}, {320, 230}};
  for (const cv::Point at : path) {
    ASSERT_TRUE(stitcher.Offer(View(specimen, at)));
    stitcher.Settle();
  }
  ASSERT_EQ(recorder.statuses.size(), 5U);
  EXPECT_EQ(recorder.statuses[1].state, StitchState::Growing);
  EXPECT_EQ(recorder.statuses[4].state, StitchState::Placed) << "back inside what was covered";
  // The last frame was cut at (320, 230) and the picture's corner is the first frame's (300, 200),
  // hence (20, 30).
  EXPECT_EQ(recorder.statuses[4].place, QPoint(20, 30));
  // 222 x 155: from the leftmost and topmost frame edges to the furthest right and bottom ones.
  const QSize covered(362 + 160 - 300, 235 + 120 - 200);
  EXPECT_EQ(recorder.picture->Size(), covered);
  // Where a frame fell, the picture shows the specimen; the corners that none covered show the background.
  cv::Mat seen(covered.height(), covered.width(), CV_8U, cv::Scalar(0));
  for (const cv::Point at : path) seen(cv::Rect(at - cv::Point(300, 200), cv::Size(160, 120))).setTo(255);
  cv::Mat difference;
  cv::absdiff(MatView(*recorder.picture), specimen(cv::Rect(300, 200, covered.width(), covered.height())), difference);
  cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
  // Uncovered pixels differ from the specimen by design, for instance columns 190 to 221 of rows 0
  // to 4, so they are struck out before counting.
  difference.setTo(0, seen == 0);
  EXPECT_EQ(cv::countNonZero(difference > 2), 0) << "every frame lies where the stage was";
  EXPECT_TRUE(recorder.failures.empty());
}

// Steps that no reduction divides: a frame placed a pixel off would leave a column of the one before it.
TEST(LiveStitch, FramesOfAnySizeAndStepLieExactlyWhereTheStageWas) {
  struct Case {
    cv::Size frame;
    int precision;
    cv::Point step;
  };
  const Case cases[] = {
      {{160, 120}, 2, {13, 0}},  {{160, 120}, 0, {-11, 3}}, {{640, 480}, 2, {37, 0}},
      {{640, 480}, 1, {-29, 7}}, {{640, 480}, 4, {23, -5}}, {{642, 481}, 2, {31, 2}},
  };
  // Large enough for every path: the furthest right ends at 600 + 5 * 37 + 640 = 1425, and the
  // furthest left starts at 600 - 5 * 29 = 455.
  cv::Mat specimen(1400, 2000, CV_8UC3);
  cv::RNG random(5);
  random.fill(specimen, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(specimen, specimen, cv::Size(0, 0), 3);
  cv::normalize(specimen, specimen, 20, 235, cv::NORM_MINMAX);
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.frame << " precision " << test.precision << " step " << test.step);
    Recorder recorder;
    LiveStitcher stitcher = MakeStitcher(recorder, {.precision = test.precision});
    const cv::Point start(600, 400);
    cv::Rect covered(start, test.frame);
    for (int frame = 0; frame < 6; ++frame) {
      const cv::Point at = start + frame * test.step;
      ImageDib view = ImageDib::Create(test.frame.width, test.frame.height, {24});
      specimen(cv::Rect(at, test.frame)).copyTo(MatView(view));
      ASSERT_TRUE(stitcher.Offer(Share(std::move(view))));
      stitcher.Settle();
      covered |= cv::Rect(at, test.frame);
      const LiveStitchStatus& status = recorder.statuses.back();
      // Negative steps move the picture's corner as well: with step (-11, 3), frame 1 lies at
      // (589, 403), the covered area begins at (589, 400), and the place is (0, 3).
      EXPECT_EQ(status.place, QPoint(at.x - covered.x, at.y - covered.y)) << "frame " << frame;
    }
    const ImageDib picture = stitcher.Picture();
    EXPECT_EQ(picture.Size(), QSize(covered.width, covered.height));
    // The comparisons below need equal sizes, as OpenCV throws otherwise; the remaining cases
    // still run.
    if (picture.Size() != QSize(covered.width, covered.height)) continue;
    cv::Mat seen(covered.size(), CV_8U, cv::Scalar(0));
    for (int frame = 0; frame < 6; ++frame) {
      seen(cv::Rect(start + frame * test.step - covered.tl(), test.frame)).setTo(255);
    }
    cv::Mat difference;
    cv::absdiff(MatView(picture), specimen(covered), difference);
    cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(difference.setTo(0, seen == 0) > 0), 0) << "the source where frames fell";
    cv::Mat background;
    cv::cvtColor(MatView(picture), background, cv::COLOR_BGR2GRAY);
    // The specimen is never darker than 20, so a frame spilling into an uncovered corner shows up
    // here. Level steps leave no such corner.
    EXPECT_EQ(cv::countNonZero(background.setTo(0, seen != 0)), 0) << "the background elsewhere";
  }
}

TEST(LiveStitch, WithoutPicturesTheShowerReadsWhatItNeeds) {
  const cv::Mat specimen = Specimen();
  Recorder recorder;
  LiveStitcher stitcher = MakeStitcher(recorder, {.pictures = false});
  for (const cv::Point at : {cv::Point(300, 200), cv::Point(340, 210)}) {
    ASSERT_TRUE(stitcher.Offer(View(specimen, at)));
    stitcher.Settle();
  }
  EXPECT_EQ(recorder.picture, nullptr);
  ASSERT_EQ(recorder.statuses.size(), 2U);
  const LiveStitchStatus last = recorder.statuses.back();
  // 340 + 160 - 300 by 210 + 120 - 200.
  EXPECT_EQ(last.extent, QSize(200, 130));
  EXPECT_EQ(last.frame, QSize(160, 120));
  EXPECT_EQ(stitcher.Picture().Size(), last.extent);

  // A part, clipped to what is covered, and the same part at half the scale.
  const ImageDib part = stitcher.Read({150, 100, 100, 100});
  // Columns 150 to 249 end at the extent's 200 and rows 100 to 199 at its 130, which leaves 50 x
  // 30.
  ASSERT_EQ(part.Size(), QSize(50, 30));
  EXPECT_LE(cv::norm(MatView(part), specimen(cv::Rect(450, 300, 50, 30)), cv::NORM_INF), 2);
  const ImageDib half = stitcher.Read({0, 0, 200, 130}, {100, 65});
  ASSERT_EQ(half.Size(), QSize(100, 65));
  cv::Mat expected;
  // At exactly half the scale, area interpolation averages blocks of 2 x 2; the tolerance of 1
  // leaves room for rounding.
  cv::resize(MatView(stitcher.Picture()), expected, cv::Size(100, 65), 0, 0, cv::INTER_AREA);
  EXPECT_LE(cv::norm(MatView(half), expected, cv::NORM_INF), 1);
  EXPECT_TRUE(stitcher.Read({300, 300, 10, 10}).IsNull()) << "nothing covered there";

  // A frame up and left of the picture grows it there; a read at the last status's origin still means its places.
  ASSERT_TRUE(stitcher.Offer(View(specimen, {270, 185})));
  stitcher.Settle();
  ASSERT_EQ(recorder.statuses.back().origin, last.origin - QPoint(30, 15));
  const ImageDib then = stitcher.Read({150, 100, 100, 100}, {}, last.origin);
  ASSERT_EQ(then.Size(), QSize(50, 30));
  EXPECT_LE(cv::norm(MatView(then), specimen(cv::Rect(450, 300, 50, 30)), cv::NORM_INF), 2);
  // The picture is now 230 x 145, so the same rectangle is clipped to 80 x 45 and starts 30
  // columns and 15 rows earlier on the specimen.
  EXPECT_EQ(stitcher.Read({150, 100, 100, 100}).Size(), QSize(80, 45)) << "without, in the picture as it stands";
}

TEST(LiveStitch, AFrameThatMatchesNothingIsNotPlacedAndTheEdgeStops) {
  const cv::Mat specimen = Specimen();
  Recorder recorder;
  LiveStitcher stitcher = MakeStitcher(recorder, {.background = StitchBackground::White, .threshold = 4});
  ASSERT_TRUE(stitcher.Offer(View(specimen, {0, 0})));
  stitcher.Settle();
  ImageDib noise = ImageDib::Create(160, 120, {24});
  cv::randu(MatView(noise), 0, 255);
  ASSERT_TRUE(stitcher.Offer(Share(std::move(noise))));
  stitcher.Settle();
  ASSERT_EQ(recorder.statuses.size(), 2U);
  // Either state will do, since both mean that the noise found no place; the unchanged size below
  // confirms it.
  EXPECT_TRUE(recorder.statuses[1].state == StitchState::Searching || recorder.statuses[1].state == StitchState::Weak);
  EXPECT_EQ(recorder.picture->Size(), QSize(160, 120)) << "not placed";

  // A frame of another size than the first ends the stitching, unlike one that merely fails to
  // match.
  ASSERT_TRUE(stitcher.Offer(Share(ImageDib::Create(100, 100, {24}))));
  stitcher.Settle();
  EXPECT_EQ(recorder.failures, std::vector{StitchFailure::Failure});
  EXPECT_FALSE(stitcher.Offer(View(specimen, {0, 0}))) << "a broken stitch takes nothing more";
}

// Whatever the work on a frame throws ends the stitching, told once why; the picture so far stays to be read.
TEST(LiveStitch, AFrameWhoseWorkThrowsEndsItOnceAndKeepsThePicture) {
  const cv::Mat specimen = Specimen();
  for (const test::Thrown& thrown : test::kThrown) {
    std::vector<StitchFailure> failures;
    int placed = 0;
    LiveStitcher stitcher(
        {},
        [&](const SharedImage&, const LiveStitchStatus&) {
          // Throws from the second status callback, when the second frame already belongs to the
          // picture. That is why the width read at the end is 20 + 160 = 180, not 160.
          if (++placed == 2) thrown.raise();
        },
        [&failures](StitchFailure failure) { failures.push_back(failure); });
    for (const cv::Point at : {cv::Point(0, 0), cv::Point(20, 0)}) {
      ASSERT_TRUE(stitcher.Offer(View(specimen, at))) << thrown.name;
      stitcher.Settle();
    }
    const StitchFailure told =
        thrown.failure == FrameFailure::Memory ? StitchFailure::Memory : StitchFailure::Unexpected;
    // Comparing the whole list also proves that the failure was told exactly once.
    EXPECT_EQ(failures, std::vector{told}) << thrown.name;
    EXPECT_FALSE(stitcher.Offer(View(specimen, {40, 0}))) << thrown.name << ": a broken stitch takes nothing more";
    EXPECT_EQ(stitcher.Picture().Size(), QSize(180, 120)) << thrown.name;
  }
}

}  // namespace
}  // namespace skylarq::pixwerk

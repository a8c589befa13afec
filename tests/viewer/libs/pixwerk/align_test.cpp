/*
 * Moves synthetic pictures by known amounts and checks that AlignedTo brings them back, leaves
 * alone those with nothing to align, and returns an empty picture where no match is acceptable.
 * Texture makes the reference, Moved displaces it, and MiddleDifference measures what is left. The
 * last test covers the choice of the reference by detail.
 */
#include "viewer/libs/pixwerk/align.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace skylarq::pixwerk {
namespace {

// The seed is fixed, so a given size yields the same picture on each call. Blurring leaves smooth
// shapes but little contrast, which the normalisation stretches again, and the circles add sharp
// edges.
cv::Mat Texture(int width, int height) {
  cv::Mat texture(height, width, CV_8UC3);
  cv::RNG random(3);
  random.fill(texture, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(texture, texture, cv::Size(0, 0), 4);
  cv::normalize(texture, texture, 20, 230, cv::NORM_MINMAX);
  for (int i = 0; i < 60; ++i) {
    const cv::Point centre(random.uniform(0, width), random.uniform(0, height));
    cv::circle(texture, centre, random.uniform(4, 25), cv::Scalar(random.uniform(0, 255), 30, 220), 2);
  }
  return texture;
}

// Turns about the centre and then shifts. The size stays the same, and the uncovered border is
// filled by repeating edge pixels.
cv::Mat Moved(const cv::Mat& image, cv::Point2d shift, double degrees) {
  cv::Mat warp = cv::getRotationMatrix2D(cv::Point2f(image.cols / 2.0F, image.rows / 2.0F), degrees, 1);
  warp.at<double>(0, 2) += shift.x;
  warp.at<double>(1, 2) += shift.y;
  cv::Mat moved;
  cv::warpAffine(image, moved, warp, image.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return moved;
}

// Compares the middle three fifths each way, as the borders hold repeated pixels that no alignment
// can restore. For 320x240 that is 192x144 starting at (64, 48). The result is the mean of the
// first channel alone.
double MiddleDifference(const cv::Mat& a, const cv::Mat& b) {
  const cv::Rect middle(a.cols / 5, a.rows / 5, a.cols * 3 / 5, a.rows * 3 / 5);
  cv::Mat difference;
  cv::absdiff(a(middle), b(middle), difference);
  return cv::mean(difference)[0];
}

TEST(Align, BringsAMovedPictureBackOntoItsReference) {
  // Both at a size that the search takes as it is, and one that it reduces.
  for (const cv::Size size : {cv::Size(320, 240), cv::Size(1600, 1200)}) {
    const cv::Mat reference = Texture(size.width, size.height);
    struct Case {
      cv::Point2d shift;
      double degrees;
      Motion motion;
    };
    for (const auto& [shift, degrees, motion] :
         {Case{{17, -9}, 0, Motion::Shift}, Case{{3, 3}, 2, Motion::ShiftAndTurn},
          Case{{-6.5, 2.25}, -1, Motion::ShiftAndTurn}}) {
      const cv::Mat moved = Moved(reference, shift, degrees);
      const cv::Mat aligned = AlignedTo(moved, reference, {.motion = motion});
      ASSERT_FALSE(aligned.empty()) << size << shift << degrees;
      EXPECT_LT(MiddleDifference(aligned, reference), 3) << size << shift << degrees;
      EXPECT_GT(MiddleDifference(moved, reference), 10) << "the case shows nothing";
    }
  }
}

TEST(Align, KeepsPicturesThatNeedNothingAndRefusesWhatDoesNotFit) {
  const cv::Mat reference = Texture(200, 150);
  const cv::Mat flat(150, 200, CV_8UC3, cv::Scalar(40, 50, 60));
  const cv::Mat otherFlat(150, 200, CV_8UC3, cv::Scalar(90, 90, 90));
  EXPECT_EQ(cv::norm(AlignedTo(reference, reference), reference, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(AlignedTo(flat, flat), flat, cv::NORM_INF), 0);
  // Without detail there is nothing to align by, so the picture comes back as it was, even in
  // another colour.
  EXPECT_EQ(cv::norm(AlignedTo(otherFlat, flat), otherFlat, cv::NORM_INF), 0);

  cv::Mat noise(150, 200, CV_8UC3);
  cv::randu(noise, 0, 255);
  // An empty result means refusal: here for unrelated content, then for a turn of 8 degrees where
  // 3 are allowed, then for a different size.
  EXPECT_TRUE(AlignedTo(noise, reference).empty());
  EXPECT_TRUE(AlignedTo(Moved(reference, {0, 0}, 8), reference, {.maxTurnDegrees = 3}).empty());
  EXPECT_TRUE(AlignedTo(reference(cv::Rect(0, 0, 100, 100)), reference).empty());
}

TEST(Align, KeepsAPictureSoThinThatItsSearchCopyIsALine) {
  // The search copy of these is a line a few pixels across at most, too thin for the correlation to mean anything.
  for (const cv::Size size : {cv::Size(2000, 4), cv::Size(4, 2000), cv::Size(20000, 10), cv::Size(2000, 9),
                              cv::Size(2000, 12), cv::Size(640, 3)}) {
    cv::Mat image(size, CV_8UC3);
    cv::Mat reference(size, CV_8UC3);
    cv::randu(image, 0, 255);
    cv::randu(reference, 0, 255);
    cv::Mat aligned;
    ASSERT_NO_THROW(aligned = AlignedTo(image, reference)) << size;
    // Unrelated noise is refused at a normal size, as above, but a thin picture must come back
    // unchanged and not empty.
    EXPECT_EQ(cv::norm(aligned, image, cv::NORM_INF), 0) << size;
  }
}

TEST(Align, TheMostDetailedPictureIsTheReference) {
  const cv::Mat sharp = Texture(160, 120);
  cv::Mat soft;
  cv::GaussianBlur(sharp, soft, cv::Size(0, 0), 5);
  const cv::Mat flat(120, 160, CV_8UC3, cv::Scalar::all(128));
  // The result is an index into the list, and the sharp picture wins wherever it stands.
  EXPECT_EQ(MostDetailed(std::vector{soft, flat, sharp}), 2);
  EXPECT_EQ(MostDetailed(std::vector{sharp, soft}), 0);
  // An empty list also gives 0, so a caller has to check for one before using the index.
  EXPECT_EQ(MostDetailed({}), 0);
  // A single grey level has probability 1, and its logarithm is 0.
  EXPECT_DOUBLE_EQ(LuminanceEntropy(flat), 0);
}

}  // namespace
}  // namespace skylarq::pixwerk

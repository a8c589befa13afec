#include "viewer/libs/pixwerk/live_stack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <opencv2/imgproc.hpp>

#include "tests/viewer/libs/pixwerk/throws.h"
#include "tests/viewer/support/address_space.h"
#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

constexpr double kNoise = 12;
const cv::Size kSize(320, 240);
constexpr size_t kFrameBytes = size_t{320} * 240 * 3;
/// Every block of half a frame or more is new address space, which a limit can refuse.
const bool kFramesNeedAddressSpace = AllocationsNeedAddressSpace(kFrameBytes / 2);

/// A lit disc with markings over a dark sky.
cv::Mat Planet() {
  cv::Mat scene(kSize, CV_8UC3, cv::Scalar::all(10));
  cv::circle(scene, {160, 120}, 70, cv::Scalar(120, 150, 170), cv::FILLED, cv::LINE_AA);
  cv::ellipse(scene, {160, 100}, {60, 8}, 0, 0, 360, cv::Scalar(80, 100, 130), cv::FILLED, cv::LINE_AA);
  cv::circle(scene, {190, 140}, 12, cv::Scalar(60, 70, 90), cv::FILLED, cv::LINE_AA);
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 1.5);
  return scene;
}

/// Soft stars of varied brightness, at fixed places.
cv::Mat StarField(int stars, cv::Size size = kSize) {
  cv::Mat scene(size, CV_8UC3, cv::Scalar::all(20));
  cv::RNG random(3);
  for (int star = 0; star < stars; ++star) {
    const cv::Point centre(random.uniform(30, size.width - 30), random.uniform(30, size.height - 30));
    cv::circle(scene, centre, 2, cv::Scalar::all(random.uniform(150, 255)), cv::FILLED, cv::LINE_AA);
  }
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 1.2);
  return scene;
}

/// The same stars in front of a bright, wide glow, as around a nebula or in a sky lit by the moon.
cv::Mat StarsInGlow(int stars) {
  cv::Mat glow(kSize, CV_32F, cv::Scalar(0));
  cv::circle(glow, {150, 130}, 60, cv::Scalar(1), cv::FILLED);
  cv::GaussianBlur(glow, glow, cv::Size(0, 0), 40);
  cv::normalize(glow, glow, 0, 170, cv::NORM_MINMAX);
  cv::Mat glow8;
  glow.convertTo(glow8, CV_8U);
  cv::Mat scene;
  cv::cvtColor(glow8, scene, cv::COLOR_GRAY2BGR);
  cv::add(scene, StarField(stars), scene);
  return scene;
}

/// The scene moved by `shift` and turned by `degrees` about its centre, with noise of `kNoise`.
SharedImage Frame(const cv::Mat& scene, cv::Point2f shift, double degrees, uint64_t seed) {
  const cv::Size size = scene.size();
  cv::Mat transform = cv::getRotationMatrix2D({size.width / 2.0F, size.height / 2.0F}, degrees, 1);
  transform.at<double>(0, 2) += shift.x;
  transform.at<double>(1, 2) += shift.y;
  cv::Mat moved;
  cv::warpAffine(scene, moved, transform, size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::Mat noise(size, CV_16SC3);
  cv::RNG(seed).fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(kNoise));
  cv::Mat noisy;
  cv::add(moved, noise, noisy, cv::noArray(), CV_8UC3);
  ImageDib image = ImageDib::Create(size.width, size.height, {24});
  noisy.copyTo(MatView(image));
  return Share(std::move(image));
}

/// The spread of the picture's difference from the scene, away from the edges that alignment fills in.
double NoiseOf(const ImageDib& picture, const cv::Mat& scene) {
  const cv::Rect inner(20, 20, kSize.width - 40, kSize.height - 40);
  cv::Mat difference;
  cv::subtract(MatView(picture)(inner), scene(inner), difference, cv::noArray(), CV_32FC3);
  cv::Scalar mean;
  cv::Scalar spread;
  cv::meanStdDev(difference.reshape(1), mean, spread);
  return spread[0];
}

struct Stacking {
  std::vector<LiveStackStatus> statuses;
  SharedImage last;
  int frames = 0;  ///< in the last picture
};

Stacking StackFrames(LiveStackTarget target, LiveStackMode mode, int frames,
                     const std::function<SharedImage(int)>& frame) {
  Stacking run;
  LiveStack stack(mode, target, [&](LiveStackStatus status, SharedImage stacked, int held, uint64_t, uint16_t) {
    run.statuses.push_back(status);
    if (!stacked) return;
    run.last = std::move(stacked);
    run.frames = held;
  });
  for (int index = 0; index < frames; ++index) {
    EXPECT_TRUE(stack.Add(frame(index)));
    stack.Settle();
  }
  return run;
}

TEST(LiveStack, TenDriftingNoisyFramesHalveTheNoise) {
  struct Case {
    LiveStackTarget target;
    cv::Mat scene;
    double degreesPerFrame;
  };
  for (const Case& test :
       {Case{LiveStackTarget::Planet, Planet(), 0}, Case{LiveStackTarget::DeepSky, StarField(40), 0.3},
        Case{LiveStackTarget::DeepSky, StarsInGlow(40), 0.3}}) {
    const Stacking run = StackFrames(test.target, LiveStackMode::Average, 10, [&](int index) {
      return Frame(test.scene, {1.5F * index, -0.7F * index}, test.degreesPerFrame * index, 100 + index);
    });
    ASSERT_EQ(run.statuses, std::vector<LiveStackStatus>(10, LiveStackStatus::Stacked))
        << static_cast<int>(test.target);
    ASSERT_TRUE(run.last);
    const double single = NoiseOf(*Frame(test.scene, {}, 0, 99), test.scene);
    EXPECT_LT(NoiseOf(*run.last, test.scene), single / 2) << static_cast<int>(test.target);
  }
}

TEST(LiveStack, SaysWhyAFrameStayedOut) {
  const cv::Mat field = StarField(40);
  // A new size begins a new run; a sparse field has too few stars; an unrelated field matches nothing.
  const cv::Mat sparse = StarField(4);
  cv::Mat other;
  cv::flip(StarField(40), other, -1);
  const Stacking run = StackFrames(LiveStackTarget::DeepSky, LiveStackMode::Average, 6, [&](int index) {
    switch (index) {
      case 0:
      case 1: return Frame(field, {}, 0, index + 1);
      case 2: return Frame(sparse, {}, 0, 3);
      case 3: return Frame(other, {}, 0, 4);
      case 4: {
        ImageDib small = ImageDib::Create(160, 120, {24});
        MatView(small).setTo(cv::Scalar::all(40));
        return Share(std::move(small));
      }
      default: return Frame(field, {}, 0, 6);
    }
  });
  EXPECT_EQ(run.statuses, (std::vector<LiveStackStatus>{LiveStackStatus::Stacked, LiveStackStatus::Stacked,
                                                        LiveStackStatus::FewStars, LiveStackStatus::NoMatch,
                                                        LiveStackStatus::NewSize, LiveStackStatus::NewSize}));
}

// The window shows the run that a frame of another size begins at once, not the stack of the old size.
TEST(LiveStack, AFrameOfANewSizeComesOutAsThePictureOfItsRun) {
  const cv::Size small(160, 120);
  constexpr uint8_t kLevel = 40;
  const Stacking run = StackFrames(LiveStackTarget::Planet, LiveStackMode::Average, 3, [&](int index) {
    if (index < 2) return Frame(Planet(), {}, 0, index + 1);
    ImageDib image = ImageDib::Create(small.width, small.height, {24});
    MatView(image).setTo(cv::Scalar::all(kLevel));
    return Share(std::move(image));
  });
  EXPECT_EQ(run.statuses, (std::vector<LiveStackStatus>{LiveStackStatus::Stacked, LiveStackStatus::Stacked,
                                                        LiveStackStatus::NewSize}));
  ASSERT_TRUE(run.last);
  EXPECT_EQ(run.last->Size(), QSize(small.width, small.height));
  EXPECT_EQ(run.frames, 1);
  EXPECT_EQ(MatView(*run.last).at<cv::Vec3b>(10, 10)[0], kLevel);
}

// A first frame taken through clouds or while the mount still moved must not hold up the run: as long as the run
// holds that frame alone, a frame that cannot be laid over it begins the run again.
TEST(LiveStack, APoorFirstFrameGivesWayToTheNext) {
  const cv::Mat field = StarField(40);
  cv::Mat elsewhere;
  cv::flip(field, elsewhere, -1);
  for (const cv::Mat& first : {StarField(4), elsewhere}) {
    const Stacking run = StackFrames(LiveStackTarget::DeepSky, LiveStackMode::Average, 4, [&](int index) {
      return index == 0 ? Frame(first, {}, 0, 1) : Frame(field, {1.0F * index, 0}, 0, 10 + index);
    });
    EXPECT_EQ(run.statuses, std::vector<LiveStackStatus>(4, LiveStackStatus::Stacked));
    ASSERT_TRUE(run.last);
    EXPECT_LT(NoiseOf(*run.last, field), NoiseOf(*Frame(field, {}, 0, 99), field) / 1.4) << "three frames averaged";
  }
  // Without stars in the new frame either, the run waits for one that has them.
  const Stacking cloudy = StackFrames(LiveStackTarget::DeepSky, LiveStackMode::Average, 3, [&](int index) {
    return Frame(index < 2 ? StarField(4) : field, {}, 0, index + 1);
  });
  EXPECT_EQ(cloudy.statuses, (std::vector<LiveStackStatus>{LiveStackStatus::Stacked, LiveStackStatus::FewStars,
                                                           LiveStackStatus::Stacked}));
}

// A cloudy frame after a good first one only stays out: the run keeps the good frames, however often clouds pass.
TEST(LiveStack, CloudyFramesBetweenGoodOnesStayOut) {
  const cv::Mat field = StarField(40);
  const cv::Mat cloudy = StarField(4);
  constexpr int kFrames = 9;
  const Stacking run = StackFrames(LiveStackTarget::DeepSky, LiveStackMode::Average, kFrames, [&](int index) {
    return index % 2 == 0 ? Frame(field, {0.5F * index, 0}, 0, 10 + index) : Frame(cloudy, {}, 0, 10 + index);
  });
  std::vector<LiveStackStatus> expected;
  expected.reserve(kFrames);
  for (int index = 0; index < kFrames; ++index) {
    expected.push_back(index % 2 == 0 ? LiveStackStatus::Stacked : LiveStackStatus::FewStars);
  }
  EXPECT_EQ(run.statuses, expected);
  ASSERT_TRUE(run.last);
  EXPECT_LT(NoiseOf(*run.last, field), NoiseOf(*Frame(field, {}, 0, 99), field) / 2) << "the five good frames averaged";
}

// After the mount slews to another field, a row of frames that match each other and none of the run's begins a new
// run on that field; a frame of another field or of clouds between good ones only stays out.
TEST(LiveStack, ARowOfFramesOfAnotherFieldBeginsANewRun) {
  const cv::Mat field = StarField(40);
  cv::Mat elsewhere;
  cv::flip(field, elsewhere, -1);
  const cv::Mat cloudy = StarField(4);
  constexpr LiveStackStatus kIn = LiveStackStatus::Stacked;
  constexpr LiveStackStatus kOut = LiveStackStatus::NoMatch;
  constexpr LiveStackStatus kCloud = LiveStackStatus::FewStars;
  constexpr LiveStackStatus kNew = LiveStackStatus::NewField;
  struct Case {
    std::string frames;  ///< `a` of the first field, `b` of another, `c` through clouds
    std::vector<LiveStackStatus> statuses;
    int held;  ///< frames in the last picture
  };
  for (const Case& test : {
           Case{"aaabbbbb", {kIn, kIn, kIn, kOut, kOut, kNew, kIn, kIn}, 3},
           Case{"aaabaa", {kIn, kIn, kIn, kOut, kIn, kIn}, 5},
           Case{"aaabbabb", {kIn, kIn, kIn, kOut, kOut, kIn, kOut, kOut}, 4},
           Case{"aaabcbbb", {kIn, kIn, kIn, kOut, kCloud, kOut, kOut, kNew}, 1},
       }) {
    const Stacking run = StackFrames(
        LiveStackTarget::DeepSky, LiveStackMode::Average, static_cast<int>(test.frames.size()), [&](int index) {
          const char kind = test.frames[index];
          return Frame(kind == 'a' ? field : kind == 'b' ? elsewhere : cloudy, {0.5F * index, 0}, 0, 10 + index);
        });
    EXPECT_EQ(run.statuses, test.statuses) << test.frames;
    EXPECT_EQ(run.frames, test.held) << test.frames;
  }
}

// Over the many pixels of a large frame, noise must not pass for stars: a sparse field has too few to align on.
TEST(LiveStack, NoiseOfALargeDarkSkyIsNoStar) {
  const cv::Size large(1920, 1080);
  const cv::Mat rich = StarField(40, large);
  const cv::Mat sparse = StarField(4, large);
  const Stacking run = StackFrames(LiveStackTarget::DeepSky, LiveStackMode::Average, 3, [&](int index) {
    return Frame(index == 1 ? sparse : rich, {static_cast<float>(index), 0}, 0, index + 1);
  });
  EXPECT_EQ(run.statuses, (std::vector<LiveStackStatus>{LiveStackStatus::Stacked, LiveStackStatus::FewStars,
                                                        LiveStackStatus::Stacked}));
}

TEST(LiveStack, AddsOrAveragesAndBeginsAgainAfterItsNumber) {
  cv::Mat grey(kSize, CV_8UC3, cv::Scalar::all(50));
  ImageDib image = ImageDib::Create(kSize.width, kSize.height, {24});
  grey.copyTo(MatView(image));
  const SharedImage flat = Share(std::move(image));
  std::vector<int> levels;
  std::vector<int> held;
  std::vector<uint64_t> exposures;
  std::vector<uint16_t> gains;
  LiveStack stack(LiveStackMode::Additive, LiveStackTarget::Planet,
                  [&](LiveStackStatus, const SharedImage& stacked, int frames, uint64_t exposure, uint16_t gain) {
                    levels.push_back(MatView(*stacked).at<cv::Vec3b>(10, 10)[0]);
                    held.push_back(frames);
                    exposures.push_back(exposure);
                    gains.push_back(gain);
                  });
  ASSERT_TRUE(stack.SetNumber(3));
  EXPECT_FALSE(stack.SetNumber(0));
  EXPECT_FALSE(stack.SetNumber(100));
  stack.SetAlign(false);
  // The exposure changes during the runs; the fifth frame's is unknown. The gain holds through the first run, changes
  // and comes back in the second, and the last frame tells none.
  const std::vector<uint32_t> frameExposures{1000, 2000, 4000, 1000, 0, 3000, 500};
  const std::vector<uint16_t> frameGains{150, 150, 150, 200, 300, 200, 0};
  for (size_t index = 0; index < frameExposures.size(); ++index) {
    ASSERT_TRUE(stack.Add(flat, frameExposures[index], frameGains[index]));
    stack.Settle();
  }
  EXPECT_EQ(levels, (std::vector<int>{50, 100, 150, 50, 100, 150, 50}));
  EXPECT_EQ(held, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(exposures, (std::vector<uint64_t>{1000, 3000, 7000, 1000, 0, 0, 500}));
  EXPECT_EQ(gains, (std::vector<uint16_t>{150, 150, 150, 200, 0, 0, 0}));
}

// Whatever the work on a frame throws leaves that frame's picture out, told once why; the run goes on from where it
// was.
TEST(LiveStack, AFrameWhoseWorkThrowsIsLeftOutAndTheRunGoesOn) {
  cv::Mat grey(kSize, CV_8UC3, cv::Scalar::all(50));
  ImageDib image = ImageDib::Create(kSize.width, kSize.height, {24});
  grey.copyTo(MatView(image));
  const SharedImage flat = Share(std::move(image));
  for (const test::Thrown& thrown : test::kThrown) {
    std::vector<int> levels;
    std::vector<FrameFailure> failures;
    LiveStack stack(
        LiveStackMode::Additive, LiveStackTarget::Planet,
        [&](LiveStackStatus, const SharedImage& stacked, int, uint64_t, uint16_t) {
          levels.push_back(MatView(*stacked).at<cv::Vec3b>(10, 10)[0]);
          if (levels.size() == 2) thrown.raise();
        },
        [&failures](FrameFailure failure) { failures.push_back(failure); });
    stack.SetAlign(false);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(stack.Add(flat, 1000, 100)) << thrown.name;
      stack.Settle();
    }
    EXPECT_EQ(failures, std::vector{thrown.failure}) << thrown.name;
    EXPECT_EQ(levels, (std::vector<int>{50, 100, 150})) << thrown.name;
  }
}

// The status says that the sum clips from the frame that takes it past white, through the next run's first frames,
// which have not summed that far yet, until a run ends without: it does not change with every run.
TEST(LiveStack, SaysWhenASumGoesPastWhite) {
  const auto flat = [](int level) {
    ImageDib image = ImageDib::Create(kSize.width, kSize.height, {24});
    MatView(image).setTo(cv::Scalar::all(level));
    return Share(std::move(image));
  };
  // Runs of three: of bright frames, of frames that dim, then of dim ones.
  const std::vector<int> frameLevels{100, 100, 100, 100, 20, 20, 20, 20, 20, 20};
  constexpr LiveStackStatus kIn = LiveStackStatus::Stacked, kClipped = LiveStackStatus::Clipped;
  struct Case {
    LiveStackMode mode;
    std::vector<LiveStackStatus> statuses;
    std::vector<int> levels;
  };
  for (const Case& test : {Case{LiveStackMode::Additive,
                                {kIn, kIn, kClipped, kClipped, kClipped, kClipped, kIn, kIn, kIn, kIn},
                                {100, 200, 255, 100, 120, 140, 20, 40, 60, 20}},
                           Case{LiveStackMode::Average,
                                {kIn, kIn, kIn, kIn, kIn, kIn, kIn, kIn, kIn, kIn},
                                {100, 100, 100, 100, 60, 47, 20, 20, 20, 20}}}) {
    std::vector<LiveStackStatus> statuses;
    std::vector<int> levels;
    LiveStack stack(test.mode, LiveStackTarget::Planet,
                    [&](LiveStackStatus status, const SharedImage& stacked, int, uint64_t, uint16_t) {
                      statuses.push_back(status);
                      levels.push_back(MatView(*stacked).at<cv::Vec3b>(10, 10)[0]);
                    });
    ASSERT_TRUE(stack.SetNumber(3));
    stack.SetAlign(false);
    for (const int level : frameLevels) {
      ASSERT_TRUE(stack.Add(flat(level)));
      stack.Settle();
    }
    EXPECT_EQ(statuses, test.statuses) << static_cast<int>(test.mode);
    EXPECT_EQ(levels, test.levels) << static_cast<int>(test.mode);
  }
}

TEST(LiveStack, HoldsTwoFramesAndDropsTheRestWhileBusy) {
  std::atomic<bool> release = false;
  std::atomic<int> calls = 0;
  {
    LiveStack stack(LiveStackMode::Average, LiveStackTarget::Planet,
                    [&](LiveStackStatus, const SharedImage&, int, uint64_t, uint16_t) {
                      ++calls;
                      while (!release) std::this_thread::yield();
                    });
    const SharedImage frame = Frame(Planet(), {}, 0, 1);
    EXPECT_TRUE(stack.Add(frame));
    while (calls == 0) std::this_thread::yield();  // the first is in work
    EXPECT_TRUE(stack.Add(frame));
    EXPECT_FALSE(stack.Add(frame));
    EXPECT_FALSE(stack.Add(Share(ImageDib::Create(8, 8, {8}))));
    release = true;
    stack.Settle();
  }
  EXPECT_EQ(calls, 2);
}

// A picture that its users have let go of is filled again: once a run has begun, stacking makes no frame-sized block,
// and the pictures are those that new ones would be.
TEST(LiveStack, FillsThePicturesLetGoOfAgain) {
  if (!kCanLimitAddressSpace || !kFramesNeedAddressSpace) GTEST_SKIP() << "no address-space limit here";
  constexpr int kFrames = 6;
  constexpr int kBefore = 2;  ///< stacked before the limit: the first picture is made and let go of
  const cv::Mat scene = Planet();
  std::vector<SharedImage> frames;
  std::vector<cv::Mat> expected;
  cv::Mat sum;
  for (int index = 0; index < kFrames; ++index) {
    frames.push_back(Frame(scene, {0, 0}, 0, 40 + index));
    if (index == 0) sum = cv::Mat::zeros(kSize, CV_32FC3);
    cv::accumulate(MatView(*frames.back()), sum);
    cv::Mat average;
    sum.convertTo(average, CV_8UC3, 1.0 / (index + 1));
    expected.push_back(average);
  }
  std::atomic<int> pictures = 0;
  std::atomic<int> differing = 0;
  std::atomic<int> failures = 0;
  LiveStack stack(
      LiveStackMode::Average, LiveStackTarget::Planet,
      [&](LiveStackStatus, const SharedImage& stacked, int held, uint64_t, uint16_t) {
        if (!stacked) return;
        ++pictures;
        if (cv::norm(MatView(*stacked), expected[held - 1], cv::NORM_INF) != 0) ++differing;
      },
      [&](FrameFailure) { ++failures; });
  stack.SetNumber(99);
  stack.SetAlign(false);
  const auto add = [&](int index) {
    EXPECT_TRUE(stack.Add(frames[index]));
    stack.Settle();
  };
  for (int index = 0; index < kBefore; ++index) add(index);
  {
    const AddressSpaceLimit limit(kFrameBytes / 2);
    ASSERT_TRUE(limit.IsSet());
    for (int index = kBefore; index < kFrames; ++index) add(index);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(pictures, kFrames) << "a picture needed a new block";
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace skylarq::pixwerk

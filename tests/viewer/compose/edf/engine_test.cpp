#include "viewer/compose/edf/engine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <opencv2/imgproc.hpp>

#include "tests/support/resident_memory.h"
#include "tests/viewer/support/focus_series.h"
#include "viewer/compose/edf/depth.h"
#include "viewer/compose/edf/pyramid.h"
#include "viewer/compose/edf/spectral.h"

namespace skylarq::edf {
namespace {

constexpr int kBands = 5;

cv::Mat Scene(int width, int height) { return test::Specimen(width, height, 7); }

std::vector<cv::Mat> FocusSeries(const cv::Mat& scene) { return test::FocusSeries(scene, kBands); }

/// What a job reported, in order.
struct Recorder {
  std::vector<int> progress;
  std::vector<int> imported;
  std::vector<std::pair<Failure, int>> failures;
  cv::Mat result;
  int done = 0;

  Reports Make() {
    return {.progress = [this](int percent) { progress.push_back(percent); },
            .imported = [this](int index) { imported.push_back(index); },
            .failed = [this](Failure failure, int index) { failures.emplace_back(failure, index); },
            .done =
                [this](const cv::Mat& fused) {
                  result = fused;
                  ++done;
                },
            .output = [](int width, int height) { return cv::Mat(height, width, CV_8UC3); }};
  }
};

Job ImageJob(Method method, const std::vector<cv::Mat>& sources, Recorder& recorder) {
  return {.method = method,
          .params = {.brightness = 100, .foreground = 125, .background = 100},
          .sources = sources,
          .output = cv::Mat(sources[0].size(), CV_8UC3),
          .reports = recorder.Make()};
}

/// Runs a job that is to fail until the engine tells its failure, then cancels whatever else it does.
void RunUntilItFails(Engine& engine, Job job, Recorder& recorder) {
  std::promise<void> ended;
  job.reports.failed = [&](Failure failure, int index) {
    recorder.failures.emplace_back(failure, index);
    ended.set_value();
  };
  ASSERT_EQ(engine.Post(std::move(job)), std::nullopt);
  ended.get_future().wait();
  engine.Cancel();
}

const std::atomic<bool> kRunning = true;

constexpr Method kMethods[] = {Method::PyramidMaximum, Method::PyramidWeighted, Method::Spectral, Method::DepthMap};

TEST(FocusStacking, EveryMethodIsSharperThanEachInput) {
  const std::vector<cv::Mat> series = FocusSeries(Scene(200, 150));
  for (const Method method : kMethods) {
    Recorder recorder;
    RunJob(ImageJob(method, series, recorder), kRunning);
    ASSERT_EQ(recorder.done, 1) << static_cast<int>(method);
    EXPECT_TRUE(recorder.failures.empty());
    EXPECT_EQ(recorder.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
    const double fused = test::LaplacianEnergy(recorder.result);
    for (const cv::Mat& input : series) EXPECT_GT(fused, test::LaplacianEnergy(input)) << static_cast<int>(method);
  }
}

TEST(FocusStacking, DepthMapTakesEachBandFromTheImageWhereItIsSharp) {
  const cv::Mat scene = Scene(200, 150);
  const std::vector<cv::Mat> series = FocusSeries(scene);
  Recorder recorder;
  Job job = ImageJob(Method::DepthMap, series, recorder);
  // With the least sharpening and the lightest stretch, the result is the scene itself where the depth is right.
  job.params.depth.highPass = 900;
  job.params.depth.contrast = 1;
  RunJob(job, kRunning);
  ASSERT_EQ(recorder.done, 1);
  const double fused = cv::norm(recorder.result, scene, cv::NORM_L1);
  for (const cv::Mat& input : series) EXPECT_LT(fused, cv::norm(input, scene, cv::NORM_L1) / 2);
}

TEST(FocusStacking, FusesAShiftedSeriesWithoutDoubleEdges) {
  const cv::Mat scene = Scene(260, 200);
  const std::vector<cv::Mat> series = FocusSeries(scene);
  Recorder still;
  RunJob(ImageJob(Method::PyramidMaximum, series, still), kRunning);
  const cv::Point2f centre(130, 100);
  struct Case {
    Alignment alignment;
    double turn;
  };
  for (const auto& [alignment, turn] : {Case{Alignment::Shift, 0}, Case{Alignment::ShiftAndTurn, 2}}) {
    std::vector<cv::Mat> moved;
    moved.reserve(kBands);
    const auto move = [&](const cv::Mat& image, int k) {
      cv::Mat warp = cv::getRotationMatrix2D(centre, turn * k / (kBands - 1), 1);
      warp.at<double>(0, 2) += 3.0 * k;
      cv::Mat result;
      cv::warpAffine(image, result, warp, scene.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      return result;
    };
    for (int k = 0; k < kBands; ++k) moved.push_back(move(series[static_cast<size_t>(k)], k));
    // Aligned onto the last image, the series fuses as it would have unmoved, moved as the last one was.
    const cv::Mat expected = move(still.result, kBands - 1);
    Recorder recorder;
    Job job = ImageJob(Method::PyramidMaximum, moved, recorder);
    job.alignment = alignment;
    job.params.maxTurnTenths = 50;
    RunJob(job, kRunning);
    ASSERT_EQ(recorder.done, 1);
    // Doubled edges would leave the result far from that.
    const cv::Rect inside(30, 30, 200, 140);
    const auto distance = [&](const cv::Mat& fused) {
      cv::Mat difference;
      cv::absdiff(fused(inside), expected(inside), difference);
      return cv::mean(difference)[0];
    };
    // Neighbours of this series are sharp in different bands, and on some of them the alignment's score is lowest a
    // pixel or a percent of scale away from the true step; that and the resampling soften the result a little, but
    // nothing like a doubled edge.
    EXPECT_LT(distance(recorder.result), 12) << static_cast<int>(alignment);
    Recorder unaligned;
    RunJob(ImageJob(Method::PyramidMaximum, moved, unaligned), kRunning);
    EXPECT_GT(distance(unaligned.result), 25) << "the case shows nothing without alignment";
  }
}

TEST(FocusStacking, SpectralNeedsASecondImageThatAligns) {
  const cv::Mat scene = Scene(128, 96);
  Recorder one;
  RunJob(ImageJob(Method::Spectral, {scene}, one), kRunning);
  EXPECT_EQ(one.done, 0);
  ASSERT_EQ(one.failures.size(), 1U);
  EXPECT_EQ(one.failures[0].first, Failure::NothingAligned);

  cv::Mat noise(96, 128, CV_8UC3);
  cv::randu(noise, 0, 255);
  Recorder unrelated;
  RunJob(ImageJob(Method::Spectral, {scene, noise}, unrelated), kRunning);
  ASSERT_EQ(unrelated.failures.size(), 1U);
  EXPECT_EQ(unrelated.failures[0].first, Failure::NothingAligned);
}

TEST(FocusStacking, SpectralProgressRunsWithinItsSpan) {
  const std::vector<cv::Mat> series = FocusSeries(Scene(128, 96));
  Recorder recorder;
  const Reports reports = recorder.Make();
  cv::Mat output(96, 128, CV_8UC3);
  ASSERT_TRUE(FuseSpectral(series, output, {kRunning, reports}, 90));
  EXPECT_GT(recorder.progress.front(), 10);
  EXPECT_EQ(recorder.progress.back(), 100);
}

TEST(FocusStacking, ToneCurveAndFilter) {
  EXPECT_EQ(ToneCurve(191), 191);
  EXPECT_EQ(ToneCurve(192), 191);
  EXPECT_EQ(ToneCurve(255), 247);
  const std::vector<float> filter = SharpeningFilter(8, 8);
  EXPECT_FLOAT_EQ(filter[0], 1 - std::sin(0.35F * std::numbers::pi_v<float> / 2));
  EXPECT_FLOAT_EQ(filter[4 * 8 + 4], 1);  // the highest frequency
}

TEST(FocusStacking, PyramidGainsAreNeutralAtOneHundred) {
  const Params neutral;
  for (const Method method : {Method::PyramidMaximum, Method::PyramidWeighted}) {
    for (int level = 0; level < 9; ++level) {
      const PyramidFuser::Gains gains = PyramidFuser::GainsAt(method, neutral, level, 9);
      EXPECT_EQ(gains.detail, 100);
      EXPECT_EQ(gains.expanded, 100);
    }
  }
  const Params boosted{.foreground = 136, .background = 50};
  EXPECT_EQ(PyramidFuser::GainsAt(Method::PyramidMaximum, boosted, 0, 9).detail, 136);
  EXPECT_EQ(PyramidFuser::GainsAt(Method::PyramidMaximum, boosted, 4, 9).detail, 100);
  EXPECT_EQ(PyramidFuser::GainsAt(Method::PyramidMaximum, boosted, 3, 9).expanded, 100 + 9 * -50 / 81);
}

// Each step of the collapse from level k into level k - 1 takes the gains of level k, down to level 1 into level 0. The
// values were worked out from the rules by hand, on a ramp with a fine checker on the left of the first picture and on
// the right of the second (odd sides; three levels).
TEST(FocusStacking, PyramidCollapseTakesTheGainsOfTheLevelItExpands) {
  const auto picture = [](int index) {
    cv::Mat image(7, 9, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
      for (int x = 0; x < image.cols; ++x) {
        const bool sharp = index == 0 ? x < 4 : x > 4;
        for (int c = 0; c < 3; ++c)
          image.ptr<uchar>(y)[3 * x + c] =
              static_cast<uchar>(80 + 10 * x + 6 * y + 20 * c + (sharp && (x + y) % 2 ? 24 : 0));
      }
    }
    return image;
  };
  struct Case {
    Method method;
    double sum;
    std::array<cv::Vec3b, 4> pixels;  // at (0, 0), (4, 3), (8, 6) and (1, 5)
  };
  const Case cases[] = {
      {Method::PyramidMaximum, 20207, {{{0, 0, 12}, {85, 98, 111}, {185, 198, 210}, {45, 58, 71}}}},
      {Method::PyramidWeighted, 19370, {{{0, 4, 17}, {80, 93, 105}, {172, 185, 197}, {47, 59, 72}}}},
  };
  const cv::Point at[] = {{0, 0}, {4, 3}, {8, 6}, {1, 5}};
  for (const Case& c : cases) {
    Recorder recorder;
    Job job = ImageJob(c.method, {picture(0), picture(1)}, recorder);
    job.params = {.brightness = 107, .foreground = 136, .background = 60};
    RunJob(job, kRunning);
    ASSERT_EQ(recorder.done, 1);
    EXPECT_EQ(cv::sum(recorder.result)[0] + cv::sum(recorder.result)[1] + cv::sum(recorder.result)[2], c.sum);
    for (size_t i = 0; i < c.pixels.size(); ++i) EXPECT_EQ(recorder.result.at<cv::Vec3b>(at[i]), c.pixels[i]) << i;
  }
}

TEST(FocusStacking, PyramidBrightnessScalesAFlatPictureAndClamps) {
  // A flat picture has no detail: its value (x 16) comes back through the coarsest level alone, and the brightness
  // scales it.
  struct Case {
    Method method;
    int value;
    int brightness;
    int expected;
  };
  const Case cases[] = {
      {Method::PyramidMaximum, 60, 100, 60},   {Method::PyramidMaximum, 60, 200, 120},
      {Method::PyramidMaximum, 200, 200, 255}, {Method::PyramidMaximum, 60, 10, 6},
      {Method::PyramidWeighted, 60, 100, 60},  {Method::PyramidWeighted, 200, 200, 255},
      {Method::PyramidWeighted, 61, 10, 6},
  };
  for (const Case& c : cases) {
    const cv::Mat flat(20, 30, CV_8UC3, cv::Scalar::all(c.value));
    Recorder recorder;
    Job job = ImageJob(c.method, {flat, flat}, recorder);
    job.params.brightness = c.brightness;
    RunJob(job, kRunning);
    ASSERT_EQ(recorder.done, 1);
    EXPECT_EQ(cv::norm(recorder.result, cv::Mat(flat.size(), CV_8UC3, cv::Scalar::all(c.expected)), cv::NORM_INF), 0)
        << static_cast<int>(c.method) << " " << c.value << " " << c.brightness;
  }
}

TEST(FocusStacking, PyramidMaximumKeepsTheEarlierImageOnATie) {
  // The same pattern in blue and in red has the same luminance, so neither image is more active: the first one's
  // detail wins in every channel.
  cv::Mat pattern(32, 32, CV_8UC1);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) pattern.at<uchar>(y, x) = ((x / 2 + y / 2) % 2) != 0 ? 180 : 60;
  }
  const cv::Mat grey(32, 32, CV_8UC1, cv::Scalar(120));
  cv::Mat blue;
  cv::Mat red;
  cv::merge(std::vector{pattern, grey, grey}, blue);
  cv::merge(std::vector{grey, grey, pattern}, red);
  const auto spread = [](const cv::Mat& fused, int channel) {
    cv::Mat plane;
    cv::extractChannel(fused, plane, channel);
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(plane, mean, deviation);
    return deviation[0];
  };
  Recorder blueFirst;
  RunJob(ImageJob(Method::PyramidMaximum, {blue, red}, blueFirst), kRunning);
  EXPECT_GT(spread(blueFirst.result, 0), 40);
  EXPECT_LT(spread(blueFirst.result, 2), 5);
  Recorder redFirst;
  RunJob(ImageJob(Method::PyramidMaximum, {red, blue}, redFirst), kRunning);
  EXPECT_LT(spread(redFirst.result, 0), 5);
  EXPECT_GT(spread(redFirst.result, 2), 40);
}

TEST(FocusStacking, PyramidWeightedSumsDoNotOverflowWithTheMostImages) {
  // Lone bright points give the largest activities and coefficients; the weighted mean of copies is the copy's
  // fusion.
  cv::Mat points(24, 24, CV_8UC3, cv::Scalar::all(0));
  for (int y = 0; y < 24; y += 4) {
    for (int x = 0; x < 24; x += 4) points.at<cv::Vec3b>(y, x) = cv::Vec3b::all(255);
  }
  const auto fused = [](const std::vector<cv::Mat>& sources, Recorder& recorder) {
    Job job = ImageJob(Method::PyramidWeighted, sources, recorder);
    // At the neutral gain the weighted mean divides without rounding.
    job.params.foreground = 100;
    RunJob(job, kRunning);
  };
  Recorder one;
  fused({points}, one);
  Recorder many;
  fused(std::vector<cv::Mat>(kMaxSources, points), many);
  ASSERT_EQ(many.done, 1);
  EXPECT_EQ(cv::norm(one.result, many.result, cv::NORM_INF), 0);
}

TEST(FocusStacking, ProgressTakesTheSourcesInThenAlignsThenFusesEach) {
  const std::vector<cv::Mat> series = FocusSeries(Scene(64, 48));
  struct Case {
    Method method;
    Alignment alignment;
    bool files;
    std::vector<int> progress;
  };
  // Taken in: 2, then i x 16 / 5 + 2; from 20 (or 30 once aligned) each image i adds (95 - base) x i / 5.
  const std::vector<int> takenIn{2, 2, 5, 8, 11, 14};
  // Files: 1, 3 and 4 for the first, 16 x i / 5 + 4 for each further one.
  const std::vector<int> read{1, 3, 4, 7, 10, 13, 16};
  const auto after = [](std::vector<int> first, std::vector<int> rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  const Case cases[] = {
      {Method::PyramidMaximum, Alignment::None, false, after(takenIn, {20, 20, 35, 50, 65, 80, 100})},
      {Method::PyramidWeighted, Alignment::Shift, false, after(takenIn, {20, 30, 30, 43, 56, 69, 82, 100})},
      {Method::DepthMap, Alignment::None, false, after(takenIn, {20, 20, 35, 50, 65, 80, 100})},
      {Method::PyramidMaximum, Alignment::None, true, after(read, {20, 20, 35, 50, 65, 80, 100})},
      {Method::PyramidWeighted, Alignment::Shift, true, after(read, {20, 30, 30, 43, 56, 69, 82, 100})},
      {Method::DepthMap, Alignment::None, true, after(read, {20, 20, 35, 50, 65, 80, 100})},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    Job job = ImageJob(c.method, series, recorder);
    job.alignment = c.alignment;
    if (c.files) {
      job.sources.clear();
      job.files = {"0", "1", "2", "3", "4"};
      job.read = [&](const std::filesystem::path& path) {
        return std::optional(FileImage{.pixels = series[std::stoul(path.string())], .bitCount = 24});
      };
    }
    RunJob(job, kRunning);
    ASSERT_EQ(recorder.done, 1);
    EXPECT_EQ(recorder.progress, c.progress) << static_cast<int>(c.method) << " " << static_cast<int>(c.alignment);
    // Only a job of pictures in memory says that it took each one in.
    const std::vector<int> imported = c.files ? std::vector<int>() : std::vector<int>{0, 1, 2, 3, 4};
    EXPECT_EQ(recorder.imported, imported);
  }
  Recorder spectral;
  RunJob(ImageJob(Method::Spectral, series, spectral), kRunning);
  EXPECT_TRUE(spectral.imported.empty());
}

TEST(FocusStacking, FileJobsFuseAsThePicturesInMemoryAndLetEveryFileGo) {
  const std::vector<cv::Mat> series = FocusSeries(Scene(64, 48));
  struct Case {
    Method method;
    Alignment alignment;
  };
  const Case cases[] = {
      {Method::PyramidMaximum, Alignment::None},  {Method::PyramidWeighted, Alignment::None},
      {Method::PyramidMaximum, Alignment::Shift}, {Method::DepthMap, Alignment::None},
      {Method::Spectral, Alignment::None},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    Job job = ImageJob(c.method, series, recorder);
    job.alignment = c.alignment;
    Recorder inMemory;
    RunJob(ImageJob(c.method, series, inMemory), kRunning);
    job.sources.clear();
    job.files = {"0", "1", "2", "3", "4"};
    // Each read decodes a copy of its own, whose owner counts the copies alive.
    auto held = std::make_shared<int>(0);
    job.read = [&](const std::filesystem::path& path) {
      ++*held;
      std::shared_ptr<const void> owner(nullptr, [held](const void*) { --*held; });
      return std::optional(
          FileImage{.pixels = series[std::stoul(path.string())].clone(), .bitCount = 24, .owner = std::move(owner)});
    };
    RunJob(job, kRunning);
    ASSERT_EQ(recorder.done, 1) << static_cast<int>(c.method);
    EXPECT_EQ(*held, 0) << static_cast<int>(c.method) << " " << static_cast<int>(c.alignment);
    if (c.alignment == Alignment::None) {
      // Read one by one or all at once, the files fuse to what the same pictures in memory fuse to.
      ASSERT_EQ(inMemory.done, 1);
      EXPECT_EQ(cv::norm(recorder.result, inMemory.result, cv::NORM_INF), 0) << static_cast<int>(c.method);
    }
  }
}

TEST(FocusStacking, FileJobsReportTheFileThatFails) {
  const cv::Mat scene = Scene(64, 48);
  const cv::Mat other = Scene(60, 48);
  cv::Mat grey(48, 64, CV_8UC1, cv::Scalar(9));
  struct Case {
    std::vector<std::string> files;
    Method method;
    Failure failure;
    int index;
  };
  const Case cases[] = {
      {{"a", "wider"}, Method::Spectral, Failure::SizeDiffers, 1},
      {{"a", "wider"}, Method::PyramidMaximum, Failure::SizeDiffers, 1},
      {{"missing", "a"}, Method::Spectral, Failure::CannotOpen, 0},
      {{"a", "missing"}, Method::PyramidWeighted, Failure::CannotOpen, 1},
      {{"a", "grey"}, Method::Spectral, Failure::Not24Bit, -1},
      {{"a", "grey"}, Method::PyramidMaximum, Failure::Not24Bit, -1},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    Job job{.method = c.method, .reports = recorder.Make()};
    job.files.assign(c.files.begin(), c.files.end());
    job.read = [&](const std::filesystem::path& path) -> std::optional<FileImage> {
      if (path == "a") return FileImage{.pixels = scene, .bitCount = 24};
      if (path == "wider") return FileImage{.pixels = other, .bitCount = 24};
      if (path == "grey") return FileImage{.pixels = grey, .bitCount = 8};
      return std::nullopt;
    };
    RunJob(job, kRunning);
    EXPECT_EQ(recorder.done, 0);
    ASSERT_EQ(recorder.failures.size(), 1U) << c.files[1];
    EXPECT_EQ(recorder.failures[0], std::make_pair(c.failure, c.index)) << c.files[0] << " " << c.files[1];
  }
}

TEST(FocusStacking, FileJobWritesIntoTheOutputItAsksFor) {
  const std::vector<cv::Mat> series = FocusSeries(Scene(64, 48));
  for (const bool refused : {false, true}) {
    Recorder recorder;
    Job job{.method = Method::PyramidMaximum, .files = {"0", "1", "2"}, .reports = recorder.Make()};
    job.read = [&](const std::filesystem::path& path) {
      return std::optional(FileImage{.pixels = series[std::stoul(path.string())], .bitCount = 24});
    };
    cv::Mat block(48, 64, CV_8UC3, cv::Scalar::all(0));
    job.reports.output = [&](int width, int height) {
      EXPECT_EQ(cv::Size(width, height), block.size());
      return refused ? cv::Mat() : block;
    };
    RunJob(job, kRunning);
    if (refused) {
      EXPECT_EQ(recorder.failures, (std::vector{std::make_pair(Failure::Memory, -1)}));
      continue;
    }
    ASSERT_EQ(recorder.done, 1);
    EXPECT_EQ(recorder.result.data, block.data);
    EXPECT_GT(cv::norm(block, cv::NORM_L1), 0);
  }
}

TEST(FocusStacking, AJobThatRunsOutOfMemoryEndsWithThatFailure) {
  // Where memory runs short: a stage, the reading of a file, the output asked for.
  const std::vector<cv::Mat> series = FocusSeries(Scene(64, 48));
  struct Case {
    Method method;
    Alignment alignment;
    int failingRead;  ///< -1: the output fails
  };
  const Case cases[] = {
      {Method::PyramidMaximum, Alignment::None, 2},
      {Method::PyramidWeighted, Alignment::Shift, 4},
      {Method::DepthMap, Alignment::None, -1},
      {Method::Spectral, Alignment::None, -1},
  };
  Engine engine;
  for (const Case& c : cases) {
    Recorder recorder;
    Job job{
        .method = c.method, .alignment = c.alignment, .files = {"0", "1", "2", "3", "4"}, .reports = recorder.Make()};
    job.read = [&](const std::filesystem::path& path) {
      if (std::stoi(path.string()) == c.failingRead) throw std::bad_alloc();
      return std::optional(FileImage{.pixels = series[std::stoul(path.string())], .bitCount = 24});
    };
    if (c.failingRead < 0) job.reports.output = [](int, int) -> cv::Mat { throw std::bad_alloc(); };
    ASSERT_NO_FATAL_FAILURE(RunUntilItFails(engine, std::move(job), recorder));
    EXPECT_EQ(recorder.failures, (std::vector{std::make_pair(Failure::Memory, -1)})) << static_cast<int>(c.method);
    EXPECT_EQ(recorder.done, 0);
  }
}

// Whatever a job throws ends it with the failure that it stands for; its sources stay as they were, and the engine
// runs the next job.
TEST(FocusEngine, AJobThatThrowsEndsWithItsFailureAndTheNextRuns) {
  const std::vector<cv::Mat> series = FocusSeries(Scene(64, 48));
  std::vector<cv::Mat> kept(series.size());
  for (size_t i = 0; i < series.size(); ++i) kept[i] = series[i].clone();
  const std::pair<void (*)(), Failure> cases[] = {
      {[] { throw std::bad_alloc(); }, Failure::Memory},
      {[] { throw std::runtime_error("lost"); }, Failure::Unexpected},
      {[] { throw 1; }, Failure::Unexpected},
  };
  constexpr int kAligned = 30;
  Engine engine;
  for (const auto& [raise, told] : cases) {
    Recorder recorder;
    Job job = ImageJob(Method::PyramidMaximum, series, recorder);
    job.alignment = Alignment::Shift;
    // Thrown in the midst of the fusion, once the sources are aligned.
    job.reports.progress = [raise = raise](int percent) {
      if (percent > kAligned) raise();
    };
    ASSERT_NO_FATAL_FAILURE(RunUntilItFails(engine, std::move(job), recorder));
    EXPECT_EQ(recorder.failures, (std::vector{std::make_pair(told, -1)})) << static_cast<int>(told);
    EXPECT_EQ(recorder.done, 0);
    for (size_t i = 0; i < series.size(); ++i) EXPECT_EQ(cv::norm(series[i], kept[i], cv::NORM_INF), 0) << i;

    Recorder next;
    std::promise<void> fused;
    Job second = ImageJob(Method::PyramidMaximum, series, next);
    second.reports.done = [&](const cv::Mat&) { fused.set_value(); };
    ASSERT_EQ(engine.Post(std::move(second)), std::nullopt);
    fused.get_future().wait();
    EXPECT_TRUE(next.failures.empty());
  }
}

TEST(FocusEngine, RefusesJobsThatDoNotFit) {
  Engine engine;
  const cv::Mat scene = Scene(16, 16);
  Recorder recorder;
  Job many = ImageJob(Method::PyramidMaximum, std::vector<cv::Mat>(kMaxSources + 1, scene), recorder);
  EXPECT_EQ(engine.Post(std::move(many)), Failure::TooMany);
  // The depth map names the image of a pixel in eight bits.
  Job deep = ImageJob(Method::DepthMap, std::vector<cv::Mat>(kMaxDepthSources + 1, scene), recorder);
  EXPECT_EQ(engine.Post(std::move(deep)), Failure::TooMany);
  Job grey = ImageJob(Method::Spectral, {scene, cv::Mat(16, 16, CV_8UC1)}, recorder);
  EXPECT_EQ(engine.Post(std::move(grey)), Failure::Not24Bit);
  EXPECT_FALSE(engine.Busy());
  EXPECT_TRUE(recorder.failures.empty());
}

TEST(FocusEngine, CancelStopsTheJobAndTheNextOneRuns) {
  // A picture's steps each hear whether to stop and tell their progress: a job that stops at the cancel tells of the
  // step it was in at most, and of one more that ended as the cancel came; one that went on would tell of every
  // picture left.
  constexpr int kReportsToEnd = 2;
  Engine engine;
  // Large enough that the job is still running when the cancel comes.
  const std::vector<cv::Mat> big = FocusSeries(Scene(1600, 1200));
  std::vector<cv::Mat> series;
  for (int i = 0; i < 6; ++i) series.insert(series.end(), big.begin(), big.end());
  Recorder cancelled;
  std::promise<void> started;
  std::atomic<bool> cancelling = false;
  std::atomic<int> reportsAfterCancel = 0;
  Job job = ImageJob(Method::Spectral, series, cancelled);
  job.reports.progress = [&, first = true](int) mutable {
    if (cancelling) ++reportsAfterCancel;
    if (std::exchange(first, false)) started.set_value();
  };
  ASSERT_EQ(engine.Post(std::move(job)), std::nullopt);
  started.get_future().wait();
  cancelling = true;
  engine.Cancel();
  EXPECT_FALSE(engine.Busy());
  EXPECT_EQ(cancelled.done, 0);
  EXPECT_EQ(cancelled.failures, (std::vector{std::make_pair(Failure::Cancelled, -1)}));
  EXPECT_LE(reportsAfterCancel, kReportsToEnd) << "the job went on after the cancel";

  Recorder next;
  std::promise<void> finished;
  Job second = ImageJob(Method::PyramidMaximum, FocusSeries(Scene(64, 48)), next);
  second.reports.done = [&](const cv::Mat&) { finished.set_value(); };
  ASSERT_EQ(engine.Post(std::move(second)), std::nullopt);
  EXPECT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(next.failures.empty());
}

TEST(FocusEngine, APostWaitsForTheRunningJob) {
  Engine engine;
  const std::vector<cv::Mat> series = FocusSeries(Scene(400, 300));
  std::vector<int> order;
  std::mutex lock;
  std::promise<void> both;
  std::array<Recorder, 2> recorders;
  for (int i = 0; i < 2; ++i) {
    Job job = ImageJob(Method::PyramidWeighted, series, recorders[static_cast<size_t>(i)]);
    job.reports.done = [&, i](const cv::Mat&) {
      const std::lock_guard guard(lock);
      order.push_back(i);
      if (order.size() == 2) both.set_value();
    };
    ASSERT_EQ(engine.Post(std::move(job)), std::nullopt);
  }
  both.get_future().wait();
  EXPECT_EQ(order, (std::vector{0, 1}));
}

TEST(FocusEngine, RunsItsJobsBelowTheCallersPriority) {
  const int caller = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  if (caller >= PRIO_MAX - 1) GTEST_SKIP() << "no lower priority left";
  const std::vector<cv::Mat> series = FocusSeries(Scene(64, 48));
  Recorder recorder;
  Job job = ImageJob(Method::PyramidMaximum, series, recorder);
  std::promise<int> nice;
  job.reports.imported = [&nice](int index) {
    if (index == 0) nice.set_value(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
  };
  Engine engine;
  ASSERT_EQ(engine.Post(job), std::nullopt);
  EXPECT_GT(nice.get_future().get(), caller);
  engine.Cancel();
}

// A sanitizer holds freed memory back, so what is resident cannot fall there.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The files of a job are read on the engine's thread, whose heap keeps them once they are let go, under the output
// made after them. They go back as the job ends.
TEST(FocusEngine, GivesBackTheFilesAndPlanesOfAJobThatEnded) {
  const std::vector<cv::Mat> series = FocusSeries(Scene(1600, 1200));
  // The first picture freed teaches the C library to keep the later ones in its heap.
  static_cast<void>(series[0].clone());
  const size_t before = orvex::ResidentBytes();
  Engine engine;
  Recorder recorder;
  std::promise<void> fused;
  Job job{.method = Method::PyramidMaximum, .files = {"0", "1", "2", "3", "4"}, .reports = recorder.Make()};
  job.read = [&](const std::filesystem::path& path) {
    return std::optional(FileImage{.pixels = series[std::stoul(path.string())].clone(), .bitCount = 24});
  };
  job.reports.done = [&](const cv::Mat& result) {
    recorder.result = result;
    fused.set_value();
  };
  ASSERT_EQ(engine.Post(std::move(job)), std::nullopt);
  fused.get_future().wait();
  engine.Cancel();  // returns once the engine is idle
  const size_t kept = recorder.result.total() * recorder.result.elemSize() + (size_t{8} << 20);
  EXPECT_LT(orvex::ResidentBytes(), before + kept) << "the files of a job that ended stay resident";
}
#endif

}  // namespace
}  // namespace skylarq::edf

// A whole frame through the pipeline at its default colour settings and mirrored, against the same steps in OpenCV.

#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "bench/bench.h"
#include "bench/kernels/scene.h"
#include "common/scope_exit.h"
#include "sdk/base/log.h"
#include "sdk/pipeline/control/stored_settings.h"
#include "sdk/pipeline/engine/engine.h"
#include "sdk/pipeline/engine/tone_curves.h"

namespace orvex::bench {
namespace {

constexpr WbGains kSensorGains{420, 256, 390};
constexpr Matrix3 kSensorMatrix{1.55, -0.4, -0.15, -0.25, 1.5, -0.25, 0.05, -0.55, 1.5};
constexpr int kMonoGamma = 80;

// The engine is constructed with a listener, and this one ignores what it is told.
struct Deaf final : EngineListener {
  void OnBlackBalanceMeasured(Engine&, const std::optional<ColorSums>&) override {}
  void OnWhiteBalanceMeasured(Engine&, const std::optional<ColorSums>&) override {}
  void OnCalibrationProgress(CalibrationKind) override {}
};

// Unlike SceneRate, this leaves OpenCV's thread count alone, because PeerRate sets it for each
// case.
double Rate(const std::function<void()>& work) { return kSceneWidth * 1e-6 * kSceneHeight / Seconds(work); }

double OurRate(const cv::Mat& raw, PixelFormat format, RgbMode mode, int threads) {
  ChangePrivateFlags(PrivateFlag::kSimd, 0);
  Model model;
  // The sensor follows the output: one component means a mono model, which then takes the mono
  // gamma below.
  model.flags = Components(mode) == 1 ? Bits(ModelFlag::Mono) : 0;
  model.maxBitDepth = 16;
  model.curve = 1;
  EngineConfig config;
  config.model = &model;
  config.pixelFormat = format;
  config.outputMode = mode;
  config.size = {kSceneWidth, kSceneHeight};

  EngineSettings settings;
  // The defaults go in first; the lines after it replace some of them and would be lost the other
  // way round.
  ApplySettings(config, DefaultSettings(config), settings);
  settings.initWbGain = kSensorGains;
  settings.colorMatrix = kSensorMatrix;
  settings.mirrorDirection = kMirrorLeftRight;
  if (model.IsMono()) settings.gamma = kMonoGamma;

  // Declared before the engine, and so destroyed after it, as are the model and the settings.
  Deaf listener;
  const auto engine = PL_New(config, settings, listener, SystemClock());
  engine->SetWorkers(threads);
  const cv::Mat image(raw.size(), CV_MAKETYPE(IsDeep(mode) ? CV_16U : CV_8U, Components(mode)));
  return Rate([&] {
    // A refused frame ends the case, or its quick return would count as speed.
    if (!engine->ProcessVideo({.raw = raw.data, .out = image.data})) throw std::runtime_error("the frame was refused");
  });
}

/// The peer gets white balance for nothing, folded into its matrix. Its tables take 8 bits only, so a deep image is
/// reduced before the curve.
double PeerRate(const cv::Mat& raw, bool color, int threads) {
  // The cases after this one run on the library's own choice of threads.
  const ScopeExit restoreThreads([before = cv::getNumThreads()] { cv::setNumThreads(before); });
  cv::setNumThreads(threads);
  cv::Mat matrix(3, 3, CV_32F);
  for (int i = 0; i < 9; ++i) {
    // Writing from the end reverses rows and columns together, which turns an R, G, B matrix into
    // OpenCV's B, G, R. The gain belongs to the input channel, hence i % 3: the first entry, 1.55
    // * 420 / kUnityGain, lands in the last place, red from red.
    matrix.at<float>(8 - i) = static_cast<float>(kSensorMatrix[i] * kSensorGains[i % 3] / kUnityGain);
  }
  cv::Mat table;
  cv::Mat(color ? ComputeCurve(8) : CalcLut(8, {.gamma = kMonoGamma}), true).convertTo(table, CV_8U);

  // These live outside the timed lambda, so a repeated call can reuse their buffers.
  cv::Mat developed, corrected, reduced, toned, image;
  return Rate([&] {
    if (color) {
      cv::demosaicing(raw, developed, cv::COLOR_BayerBG2BGR);
      cv::transform(developed, corrected, matrix);
    }
    const cv::Mat& linear = color ? corrected : raw;
    // An 8-bit image skips this and leaves reduced empty, which is how the next line picks its
    // input. For 16 bits, 65535 / 256 rounds to 256 and saturates at 255.
    if (linear.depth() != CV_8U) linear.convertTo(reduced, CV_8U, 1.0 / 256);
    cv::LUT(reduced.empty() ? linear : reduced, table, toned);
    cv::flip(toned, image, 1);
  });
}

// The sample type picks the raw format and the mode decides between colour and mono, so both sides
// get the same steps. A goal of 0 prints no verdict.
template <Sample T>
Result Compare(RgbMode mode, int threads, double goal) {
  const cv::Mat raw = SceneMosaic<T>();
  const double ours = OurRate(raw, sizeof(T) == 1 ? PixelFormat::Raw8 : PixelFormat::Raw16, mode, threads);
  const bool color = Components(mode) > 1;
  const char* peer = color ? "OpenCV demosaicing, transform, LUT, flip" : "OpenCV LUT, flip";
  return {ours, PeerRate(raw, color, threads), "Mpx/s", peer, goal, sizeof(T) == 1 ? "" : "8-bit output"};
}

const Case kCases[] = {
    {"pipeline/8/1", [] { return Compare<uint8_t>(RgbMode::Rgb24, 1, 1.5); }},
    {"pipeline/8/8", [] { return Compare<uint8_t>(RgbMode::Rgb24, 8, 2); }},
    {"pipeline/16/1", [] { return Compare<uint16_t>(RgbMode::Rgb24, 1, 0); }},
    {"pipeline/16/8", [] { return Compare<uint16_t>(RgbMode::Rgb24, 8, 0); }},
    {"pipeline/mono8/1", [] { return Compare<uint8_t>(RgbMode::Gray8, 1, 0); }},
    {"pipeline/mono16/1", [] { return Compare<uint16_t>(RgbMode::Gray8, 1, 0); }},
};

}  // namespace
}  // namespace orvex::bench

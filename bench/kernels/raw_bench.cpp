// The raw stages do so little arithmetic that the measure is the memory's speed: each is set against copying the bytes
// that it reads or writes, whichever are more.

#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "bench/kernels/scene.h"
#include "sdk/kernels/binning.h"
#include "sdk/kernels/calibration.h"
#include "sdk/kernels/unpack.h"

namespace orvex::bench {
namespace {

constexpr int kBitDepth = 12;

/// `kernel` works in place on a frame of 16-bit samples, at a speed that does not depend on their values.
Result AgainstCopy(size_t bytesPerPixel, const std::function<void(const cv::Mat&)>& kernel) {
  constexpr double kGoal = 0.5;
  const cv::Mat frame = SceneMosaic<uint16_t>() / (1 << (16 - kBitDepth));
  const double rate = SceneRate([&] { kernel(frame); });
  const std::vector<uint8_t> from(frame.total() * bytesPerPixel, 1);
  std::vector<uint8_t> to(from.size());
  const double copyRate = SceneRate([&] { std::memcpy(to.data(), from.data(), from.size()); });
  return {rate, copyRate, "Mpx/s", cv::format("memcpy of %zu bytes a pixel", bytesPerPixel), kGoal};
}

Result Unpack12() {
  return AgainstCopy(sizeof(uint16_t),
                     [](const cv::Mat& frame) { UnpackRaw12Pack(frame.data, 0, frame.cols, frame.rows, Simd::On); });
}

Result Dark() {
  const cv::Mat dark(kSceneHeight, kSceneWidth, CV_16U, cv::Scalar(3));
  return AgainstCopy(2 * sizeof(uint16_t), [&](const cv::Mat& frame) {
    SubtractDark(ViewOf<uint16_t>(frame), ViewOf<const uint16_t>(dark), Simd::On);
  });
}

Result Flat() {
  const cv::Mat gains(kSceneHeight, kSceneWidth, CV_32S, cv::Scalar(4100));
  return AgainstCopy(sizeof(uint16_t) + sizeof(uint32_t), [&](const cv::Mat& frame) {
    ApplyFfcGain(ViewOf<uint16_t>(frame), ViewOf<const uint32_t>(gains), kBitDepth, Simd::On);
  });
}

Result Bin2() {
  return AgainstCopy(sizeof(uint16_t), [](const cv::Mat& frame) {
    SoftBin(frame.data, frame.cols, frame.rows, 2, BinMethod::Average, PixelFormat::Raw12, true, Simd::On);
  });
}

const Case kCases[] = {{"unpack12", Unpack12}, {"dark", Dark}, {"flat", Flat}, {"bin2", Bin2}};

}  // namespace
}  // namespace orvex::bench

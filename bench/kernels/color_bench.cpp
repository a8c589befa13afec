// The stages after demosaicing, beside OpenCV's nearest operation. They have no goals of their own: the pipeline's
// cases measure them together.

#include <opencv2/imgproc.hpp>

#include "bench/bench.h"
#include "bench/kernels/scene.h"
#include "sdk/kernels/color.h"
#include "sdk/kernels/lookup.h"
#include "sdk/kernels/orientation.h"
#include "sdk/kernels/sharpen.h"

namespace orvex::bench {
namespace {

/// Each side gets its own copy of the scene, and a second image for an operation that cannot work in place.
using Operation = std::function<void(cv::Mat& image, cv::Mat& spare)>;

// One lambda times both sides, so they run under equal conditions; the braces evaluate from left
// to right, which puts ours first.
template <Sample T>
Result Compare(const Operation& ours, const char* peerName, const Operation& peer) {
  const auto rate = [](const Operation& operation) {
    // Both matrices are made before the timing starts, so preparing the scene is not counted. An
    // operation that works in place leaves its result in image for any later call.
    cv::Mat image = Scene<T>();
    cv::Mat spare;
    return SceneRate([&] { operation(image, spare); });
  };
  return {rate(ours), rate(peer), "Mpx/s", peerName};
}

template <Sample T>
Result Matrix() {
  // Reads the same in either channel order.
  constexpr ColorCoef kCoef{20000, -3000, -616, -1808, 20000, -1808, -616, -3000, 20000};
  cv::Mat matrix;
  // The nine coefficients become three rows of three floats, scaled down from fixed point. Every
  // row sums to 16384, so a pixel with equal channels keeps them equal.
  cv::Mat(kCoef).reshape(1, kColorChannels).convertTo(matrix, CV_32F, 1.0 / (1 << kColorCoefBits));
  return Compare<T>(
      [&](cv::Mat& image, cv::Mat&) {
        ApplyColorMatrix(ViewOf<T>(image), kCoef, ChannelOrder::Bgr, std::numeric_limits<T>::digits, Simd::On);
      },
      "OpenCV transform", [&](cv::Mat& image, cv::Mat& spare) { cv::transform(image, spare, matrix); });
}

Result Table() {
  // One entry for each 8-bit value. The upper bound of randu is exclusive, so entries run from 0
  // to 255.
  std::vector<uint8_t> table(256);
  cv::randu(table, 0, 256);
  return Compare<uint8_t>([&](cv::Mat& image, cv::Mat&) { ApplyTable(ViewOf<uint8_t>(image), table, Simd::On); },
                          "OpenCV LUT", [&](cv::Mat& image, cv::Mat&) { cv::LUT(image, table, image); });
}

Result Mirror() {
  return Compare<uint8_t>([](cv::Mat& image, cv::Mat&) { MirrorLeftRight(ViewOf<uint8_t>(image), Simd::On); },
                          "OpenCV flip", [](cv::Mat& image, cv::Mat&) { cv::flip(image, image, 1); });
}

Result Rotate() {
  return Compare<uint8_t>(
      [](cv::Mat& image, cv::Mat& spare) {
        // Rows and columns change places: 4168 rows of 6224 become 6224 rows of 4168. This must
        // come before ViewOf, which just takes the data pointer. A later call with the same size
        // and type allocates nothing.
        spare.create(image.cols, image.rows, image.type());
        Rotate90(ViewOf<const uint8_t>(image), ViewOf<uint8_t>(spare));
      },
      "OpenCV rotate",
      [](cv::Mat& image, cv::Mat& spare) { cv::rotate(image, spare, cv::ROTATE_90_COUNTERCLOCKWISE); });
}

Result Sharpen() {
  WorkerPool pool(1);
  return Compare<uint8_t>(
      [&](cv::Mat& image, cv::Mat&) {
        UnsharpMask(ViewOf<uint8_t>(image), {.strength = 100, .radius = 2}, 8, pool, Simd::On);
      },
      "OpenCV GaussianBlur and addWeighted",
      [](cv::Mat& image, cv::Mat& spare) {
        cv::GaussianBlur(image, spare, {5, 5}, 0);
        // Twice the image less its blur adds the difference once: a sample of 100 over a blur of
        // 90 becomes 110. The 5 x 5 kernel matches the radius of 2.
        cv::addWeighted(image, 2, spare, -1, 0, image);
      });
}

const Case kCases[] = {
    {"matrix/8", Matrix<uint8_t>}, {"matrix/16", Matrix<uint16_t>}, {"table/8", Table}, {"mirror/8", Mirror},
    {"rotate/8", Rotate},          {"sharpen/8", Sharpen}};

}  // namespace
}  // namespace orvex::bench

/*
 * Measures demosaicing in speed and in quality against OpenCV or LibRaw. The known scene is
 * reduced to a mosaic, each side rebuilds a colour image from it on one thread, and both images
 * are compared with the scene by PSNR. A peer is a function that returns its rate together with
 * its last image, so Compare treats both libraries alike.
 */
#include <libraw/libraw.h>
#include <omp.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "bench/bench.h"
#include "bench/kernels/scene.h"
#include "sdk/kernels/demosaic.h"

namespace orvex::bench {
namespace {

struct Run {
  double rate;
  cv::Mat image;
};

/// Reaches LibRaw's interpolation alone, without the scaling and colour conversion around it.
class LibRawInterpolator : public LibRaw {
 public:
  // The three calls run in this order and stop at the first that fails. A 16-bit mosaic is
  // 51,883,264 bytes, which fits in the unsigned size.
  explicit LibRawInterpolator(const cv::Mat& mosaic) {
    const auto bytes = static_cast<unsigned>(mosaic.total() * mosaic.elemSize());
    if (open_bayer(mosaic.data, bytes, kSceneWidth, kSceneHeight, 0, 0, 0, 0, 0, LIBRAW_OPENBAYER_RGGB, 0, 0, 0) != 0 ||
        unpack() != 0 || raw2image() != 0) {
      throw std::runtime_error("LibRaw refused the mosaic");
    }
    pre_interpolate();
  }

  using LibRaw::ahd_interpolate;
  using LibRaw::ppg_interpolate;
};

Run RunLibRaw(const cv::Mat& mosaic, DemosaicMethod method) {
  // LibRaw's loops run on OpenMP, which the limit in SceneRate does not reach.
  omp_set_num_threads(1);
  const auto peer = std::make_unique<LibRawInterpolator>(mosaic);
  Run run{SceneRate([&] { method == DemosaicMethod::Ahd ? peer->ahd_interpolate() : peer->ppg_interpolate(); }), {}};
  // LibRaw holds four 16-bit samples a pixel. The Mat wraps them without a copy, and cvtColor
  // drops the fourth and puts the rest in the scene's B, G, R order while peer still owns the
  // memory.
  cv::cvtColor(cv::Mat(mosaic.size(), CV_16UC4, peer->imgdata.image), run.image, cv::COLOR_RGBA2BGR);
  return run;
}

Run RunOpenCv(const cv::Mat& mosaic, DemosaicMethod method) {
  // OpenCV names an order by the second row's second and third samples.
  const int code = method == DemosaicMethod::Vng ? cv::COLOR_BayerBG2BGR_VNG : cv::COLOR_BayerBG2BGR;
  Run run{};
  run.rate = SceneRate([&] { cv::demosaicing(mosaic, run.image, code); });
  return run;
}

// The margin leaves out the border, where a method lacks neighbours, so 6216 x 4160 pixels count.
// The peak is 255 or 65535, which makes the figures of both depths comparable.
template <Sample T>
double Psnr(const cv::Mat& image) {
  constexpr int kMargin = 4;
  const cv::Rect inner(kMargin, kMargin, kSceneWidth - 2 * kMargin, kSceneHeight - 2 * kMargin);
  return cv::PSNR(Scene<T>()(inner), image(inner), std::numeric_limits<T>::max());
}

template <Sample T>
Result Compare(DemosaicMethod method, Run (*runPeer)(const cv::Mat&, DemosaicMethod), const char* peerName,
               double goal) {
  const cv::Mat mosaic = SceneMosaic<T>();
  const Mosaic<T> raw{ViewOf<const T>(mosaic), {BayerOrder::Rggb, ChannelOrder::Bgr}, std::numeric_limits<T>::digits};
  // Allocated here because the view that Demosaic writes through carries a bare pointer. The const
  // covers the matrix header, not the samples.
  const cv::Mat image(mosaic.size(), CV_MAKETYPE(mosaic.depth(), kColorChannels));
  WorkerPool pool(1);
  const double rate = SceneRate([&] { Demosaic(method, raw, ViewOf<T>(image), pool, Simd::On); });
  const Run peer = runPeer(mosaic, method);
  return {rate,     peer.rate, "Mpx/s",
          peerName, goal,      cv::format("PSNR %.1f dB against %.1f dB", Psnr<T>(image), Psnr<T>(peer.image))};
}

using enum DemosaicMethod;

const Case kCases[] = {
    {"demosaic0/8", [] { return Compare<uint8_t>(Bilinear, RunOpenCv, "OpenCV bilinear", 1.25); }},
    {"demosaic0/16", [] { return Compare<uint16_t>(Bilinear, RunOpenCv, "OpenCV bilinear", 2); }},
    {"demosaic1/8", [] { return Compare<uint8_t>(Vng, RunOpenCv, "OpenCV VNG", 2); }},
    {"demosaic2/16", [] { return Compare<uint16_t>(Ppg, RunLibRaw, "LibRaw PPG", 4); }},
    {"demosaic3/16", [] { return Compare<uint16_t>(Ahd, RunLibRaw, "LibRaw AHD", 3); }},
};

}  // namespace
}  // namespace orvex::bench

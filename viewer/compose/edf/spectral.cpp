/*
 * Fuses pictures by how strongly a sharpening filter changes each pixel. Pictures after the first
 * are aligned to it; each is then transformed, filtered and stored as a sharpened copy, and its
 * smoothed difference from that copy becomes its weight in running colour sums. The weighted mean
 * finally goes through the same filter. One set of planes and spectra serves the pictures in turn,
 * so every load overwrites the one before, and the steps have to run in the order load, forward,
 * filter, store.
 */
#include "viewer/compose/edf/spectral.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "viewer/compose/edf/fourier.h"
#include "viewer/libs/pixwerk/align.h"

namespace skylarq::edf {
namespace {

// Up to this distance from the highest frequency, where the zero frequency lies at 1, the gain
// stays 1; beyond it the gain falls along a sine.
constexpr float kFilterKnee = 0.65F;
constexpr float kFilterWidth = 1.0F;
// Each pass reaches one pixel further, so five spread a measure over 11 x 11 pixels.
constexpr int kSmoothingPasses = 5;
// Differences this small are noise, not focus.
constexpr int kLeastTerm = 4;

using Complex = std::complex<float>;

/// Three colour planes and their spectra, and the transforms between them.
class Transformer {
 public:
  bool Init(int width, int height) {
    width_ = width;
    height_ = height;
    const size_t count = Count();
    for (int c = 0; c < 3; ++c) {
      planes_[c] = AllocateComplex(count);
      spectra_[c] = AllocateComplex(count);
      if (!planes_[c] || !spectra_[c]) return false;
    }
    // One plan for each direction serves all three channels, whose buffers have the same size.
    forward_ = PlanComplex(width, height, FFTW_FORWARD);
    backward_ = PlanComplex(width, height, FFTW_BACKWARD);
    filter_ = SharpeningFilter(width, height);
    const float zero = filter_.empty() ? 0 : filter_[0];
    // Scaling by the reciprocal of the gain at zero frequency keeps the mean brightness: about
    // 0.48 there gives a factor of 2.09, so flat areas stay as they are while the finest detail
    // roughly doubles. An empty filter or a tiny value falls back to 1.
    gain_ = zero > 1.0F / 1024 ? 1 / zero : 1;
    return forward_ && backward_;
  }

  size_t Count() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

  /// Loads the colours, blue first; `value(y, x, c)` gives each.
  template <typename Value>
  bool Load(const Run& run, Value value) {
    for (int y = 0; y < height_; ++y) {
      if (run.Stopped()) return false;
      for (int c = 0; c < 3; ++c) {
        Complex* row = planes_[c].get() + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) row[x] = Complex(value(y, x, c), 0);
      }
    }
    return true;
  }

  bool Forward(const Run& run) {
    for (int c = 0; c < 3; ++c) {
      if (run.Stopped()) return false;
      Execute(forward_, planes_[c].get(), spectra_[c].get());
    }
    return true;
  }

  bool FilterAndInvert(const Run& run) {
    const size_t count = Count();
    for (int c = 0; c < 3; ++c) {
      if (run.Stopped()) return false;
      Complex* spectrum = spectra_[c].get();
      // The spectrum is changed in place, so another inverse needs a fresh forward transform
      // first.
      for (size_t i = 0; i < count; ++i) spectrum[i] *= gain_ * filter_[i];
      Execute(backward_, spectrum, planes_[c].get());
    }
    return true;
  }

  /// The magnitudes of the inverse transform, as 8-bit colours.
  bool Store(cv::Mat& image, const Run& run) const {
    // Divided, not multiplied by the reciprocal, which can round a value just below a whole level.
    const auto area = static_cast<float>(Count());
    for (int y = 0; y < height_; ++y) {
      if (run.Stopped()) return false;
      uint8_t* row = image.ptr<uint8_t>(y);
      for (int c = 0; c < 3; ++c) {
        const Complex* plane = planes_[c].get() + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
          // FFTW leaves its transforms unscaled, so forward and backward together multiply by the
          // pixel count, which the division takes out. Adding 0.5 before the floor rounds to the
          // nearest level.
          const int value = static_cast<int>(std::floor(std::abs(plane[x]) / area + 0.5F));
          row[3 * x + c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
      }
    }
    return true;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::array<FftwBuffer<Complex>, 3> planes_;
  std::array<FftwBuffer<Complex>, 3> spectra_;
  Plan forward_;
  Plan backward_;
  std::vector<float> filter_;
  float gain_ = 1;
};

/// How much more detail each pixel of `image` has than its sharpened copy shows, summed over the colours.
void MeasureFocus(const cv::Mat& image, const cv::Mat& sharpened, cv::Mat& measure) {
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* original = image.ptr<uint8_t>(y);
    const uint8_t* sharp = sharpened.ptr<uint8_t>(y);
    int32_t* out = measure.ptr<int32_t>(y);
    for (int x = 0; x < image.cols; ++x) {
      int sum = 0;
      for (int c = 0; c < 3; ++c) {
        const int o = original[3 * x + c];
        const int d = o - sharp[3 * x + c];
        // Brighter pixels need a larger positive difference: at o = 128 and a copy of 118, d is 10
        // and the term 10 * 8 = 80, but d = 2 gives 2 * 0 and is dropped. A negative difference
        // gains from the same offset: d = -2 gives -2 * -4 = 8.
        const int term = d * (d - o / 64);
        if (term >= kLeastTerm) sum += term;
      }
      out[x] = sum;
    }
  }
}

/// One pass of the 3 x 3 mean, over the neighbours that lie inside the plane: 9 inside, 6 at an edge, 4 at a corner.
void SmoothOnce(cv::Mat& plane, cv::Mat& rows) {
  const int width = plane.cols;
  const int height = plane.rows;
  for (int y = 0; y < height; ++y) {
    const int32_t* in = plane.ptr<int32_t>(y);
    int32_t* out = rows.ptr<int32_t>(y);
    for (int x = 0; x < width; ++x) {
      // The row sums go undivided into the scratch plane, so the second loop can overwrite the
      // measure without losing values that neighbours still need, and rounding happens just once.
      out[x] = in[x] + (x > 0 ? in[x - 1] : 0) + (x + 1 < width ? in[x + 1] : 0);
    }
  }
  for (int y = 0; y < height; ++y) {
    // The clamped row numbers keep these pointers inside the plane; at an edge the sum below
    // leaves the repeated row out.
    const int32_t* above = rows.ptr<int32_t>(std::max(y - 1, 0));
    const int32_t* here = rows.ptr<int32_t>(y);
    const int32_t* below = rows.ptr<int32_t>(std::min(y + 1, height - 1));
    const int across = 1 + (y > 0 ? 1 : 0) + (y + 1 < height ? 1 : 0);
    int32_t* out = plane.ptr<int32_t>(y);
    for (int x = 0; x < width; ++x) {
      const int along = 1 + (x > 0 ? 1 : 0) + (x + 1 < width ? 1 : 0);
      const int32_t sum = here[x] + (y > 0 ? above[x] : 0) + (y + 1 < height ? below[x] : 0);
      // The division truncates, so a lone 8 among zeros becomes 8 / 9 = 0, while an even area
      // keeps its value.
      out[x] = sum / (along * across);
    }
  }
}

/// Adds the image to the weighted colour sums with the measure as its weight.
void Accumulate(const cv::Mat& image, cv::Mat& measure, cv::Mat& weights, cv::Mat& sums) {
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* pixels = image.ptr<uint8_t>(y);
    int32_t* weight = measure.ptr<int32_t>(y);
    int32_t* total = weights.ptr<int32_t>(y);
    float* sum = sums.ptr<float>(y);
    for (int x = 0; x < image.cols; ++x) {
      // A pixel without detail in any image still counts, so that it becomes their plain mean.
      const int32_t w = std::max(weight[x], 1);
      // A measure is at most 3 * 255 * 255 = 195075 for each picture, which gives the 32-bit total
      // room for about eleven thousand pictures.
      total[x] += w;
      for (int c = 0; c < 3; ++c) {
        // The tone curve acts before the weighting. Level 200 becomes 198, so with weight 300
        // against level 100 with weight 100 the mean is 69400 / 400 = 173.5.
        sum[3 * x + c] += static_cast<float>(w) * static_cast<float>(ToneCurve(pixels[3 * x + c]));
      }
    }
  }
}

}  // namespace

std::vector<float> SharpeningFilter(int width, int height) {
  std::vector<float> filter(static_cast<size_t>(width) * static_cast<size_t>(height));
  const double halfPi = std::numbers::pi / 2;
  for (int y = 0; y < height; ++y) {
    // This runs from 1 at index 0 through 0 at the middle, the highest frequency, towards -1.
    // Mirrored frequencies thus get equal gains, which keeps the inverse of a real picture real
    // but for rounding.
    const float f = 1 - static_cast<float>(y) * (2.0F / static_cast<float>(height));
    for (int x = 0; x < width; ++x) {
      const float g = 1 - static_cast<float>(x) * (2.0F / static_cast<float>(width));
      const float r = std::sqrt(f * f + g * g) / 1.4142135F;
      const float m = std::clamp(r - kFilterKnee, 0.0F, 1.0F);
      // The sine shifted by pi makes this 1 - sin(m * pi / 2): m = 0 gives 1, and the zero
      // frequency, with r = 1 and m = 0.35, gives about 0.48.
      const auto value = static_cast<float>(std::sin(m * halfPi / kFilterWidth - std::numbers::pi) + 1);
      filter[static_cast<size_t>(y) * width + x] = m > kFilterWidth || value < 0 ? 0 : value;
    }
  }
  return filter;
}

// The output is written through row pointers and not created here, so the caller allocates it with
// the first source's size and three 8-bit channels, the layout the sources need too.
bool FuseSpectral(std::span<const cv::Mat> sources, cv::Mat& output, const Run& run, int span) {
  const int count = static_cast<int>(sources.size());
  if (count == 0) return run.Fail(Failure::NothingAligned);
  const int width = sources[0].cols;
  const int height = sources[0].rows;
  // Progress goes in steps: one to prepare, three for each picture (its transform, its filter, its measure), and three
  // for the fusion.
  constexpr int kStep = 100;
  constexpr int kPictureSteps = 3;
  constexpr int kFusionSteps = 3;
  const int total = kStep * (1 + kPictureSteps * count + kFusionSteps);
  // Maps the steps onto the last `span` percent: two pictures make a total of 1000, so with a span
  // of 50 the preparation reports 100 * 50 / 1000 + 50 = 55.
  const auto progress = [&](int step) { run.Progress(step * span / total - span + 100); };
  const auto pictureDone = [&](int k, int steps) { progress(kStep * (1 + kPictureSteps * k + steps)); };

  Transformer transformer;
  cv::Mat measure;
  cv::Mat rows;
  cv::Mat weights;
  cv::Mat sums;
  cv::Mat sharpened;
  try {
    measure.create(height, width, CV_32S);
    rows.create(height, width, CV_32S);
    // The two sums build up over the pictures and must start at zero; the other planes are
    // overwritten for each picture.
    weights = cv::Mat::zeros(height, width, CV_32S);
    sums = cv::Mat::zeros(height, width, CV_32FC3);
    sharpened.create(height, width, CV_8UC3);
  } catch (const cv::Exception&) {
    return run.Fail(Failure::Memory);
  }
  if (!transformer.Init(width, height)) return run.Fail(Failure::Memory);
  progress(kStep);

  const auto cancelled = [&] { return run.Fail(Failure::Cancelled); };
  int aligned = 0;
  for (int k = 0; k < count; ++k) {
    if (run.Stopped()) return cancelled();
    // This shares the source's pixels, and assigning the aligned picture below leaves the source
    // untouched.
    cv::Mat image = sources[k];
    if (k > 0) {
      image = pixwerk::AlignedTo(sources[k], sources[0]);
      // A picture that cannot be aligned adds nothing to the sums, and the next report makes up
      // its progress.
      if (image.empty()) continue;
      ++aligned;
    }
    const auto byte = [&image](int y, int x, int c) { return static_cast<float>(image.ptr<uint8_t>(y)[3 * x + c]); };
    if (!transformer.Load(run, byte) || !transformer.Forward(run)) return cancelled();
    pictureDone(k, 1);
    if (!transformer.FilterAndInvert(run)) return cancelled();
    pictureDone(k, 2);
    if (!transformer.Store(sharpened, run)) return cancelled();
    MeasureFocus(image, sharpened, measure);
    for (int pass = 0; pass < kSmoothingPasses; ++pass) SmoothOnce(measure, rows);
    Accumulate(image, measure, weights, sums);
    pictureDone(k, kPictureSteps);
  }
  // The first picture is not counted, so a single source fails here, as does a stack where no
  // other picture could be aligned.
  if (aligned == 0) return run.Fail(Failure::NothingAligned);

  // The divisor is never zero, because the first picture alone gives every pixel a weight of at
  // least 1.
  const auto mean = [&weights, &sums](int y, int x, int c) {
    return sums.ptr<float>(y)[3 * x + c] / static_cast<float>(weights.ptr<int32_t>(y)[x]);
  };
  if (!transformer.Load(run, mean) || !transformer.Forward(run) || !transformer.FilterAndInvert(run) ||
      !transformer.Store(output, run)) {
    return cancelled();
  }
  run.Progress(100);
  return true;
}

}  // namespace skylarq::edf

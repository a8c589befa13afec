#include "viewer/libs/pixwerk/filters.h"

#include <opencv2/imgproc.hpp>

#include "viewer/libs/pixwerk/gaussian.h"

namespace skylarq::pixwerk {
namespace {

constexpr int kLargestMedian = 5;
constexpr int kLargestMorphology = 7;
constexpr double kLargestAmount = 10;

bool IsOddSize(int size, int largest) { return size >= 3 && size <= largest && size % 2 == 1; }

/// `part` grown by a kernel's `margin` on each side, as far as the image that it is part of goes. `inner` receives
/// where `part` lies in the result.
cv::Mat WithMargin(const cv::Mat& part, int margin, cv::Rect& inner) {
  cv::Size whole;
  cv::Point offset;
  part.locateROI(whole, offset);
  const int left = std::min(margin, offset.x);
  const int top = std::min(margin, offset.y);
  const int right = std::min(margin, whole.width - offset.x - part.cols);
  const int bottom = std::min(margin, whole.height - offset.y - part.rows);
  inner = cv::Rect(left, top, part.cols, part.rows);
  cv::Mat grown = part;
  return grown.adjustROI(top, bottom, left, right);
}

/// A header of its own over a part and its margin, which is all that a kernel needs: the library reads no further
/// then, and takes its exact paths, which it keeps for whole matrices.
cv::Mat Plain(const cv::Mat& part) { return {part.rows, part.cols, part.type(), part.data, part.step}; }

/// Runs `filter` on bands of rows at once, each with `margin` rows of its neighbours, and clamps each band to `limit`
/// while it is still in the cache. The bands split the work as the library's own threads would. Each thread filters
/// its bands into one scratch block of its own: a fresh block for every band made the threads queue for the system's
/// page tables, which cost more than the filtering.
template <typename Filter>
void InBands(const cv::Mat& input, cv::Mat& output, int margin, int limit, Filter&& filter) {
  constexpr int kBandsPerThread = 2;
  constexpr int kFewestRows = 32;
  const int bands = std::clamp(input.rows / kFewestRows, 1, kBandsPerThread * std::max(cv::getNumThreads(), 1));
  const int workers = (bands + kBandsPerThread - 1) / kBandsPerThread;
  const int tallest = (input.rows + bands - 1) / bands + 2 * margin;
  cv::parallel_for_(cv::Range(0, workers), [&](const cv::Range& range) {
    cv::Mat scratch(std::min(tallest, input.rows + 2 * margin), input.cols, input.type());
    for (int worker = range.start; worker < range.end; ++worker) {
      for (int band = bands * worker / workers; band < bands * (worker + 1) / workers; ++band) {
        const int top = input.rows * band / bands;
        const int bottom = input.rows * (band + 1) / bands;
        cv::Rect inner;
        const cv::Mat grown = WithMargin(input.rowRange(top, bottom), margin, inner);
        // A header of exactly the grown size, so that the filter writes into the scratch block.
        cv::Mat filtered = scratch.rowRange(0, grown.rows);
        filter(Plain(grown), filtered);
        cv::Mat part = output.rowRange(top, bottom);
        filtered(inner).copyTo(part);
        ClampToLimit(part, limit);
      }
    }
  });
}

/// Runs `filter` in bands over the area, each band giving the samples that the filter gives on the whole image.
template <typename Filter>
ImageDib Banded(const ImageDib& image, int margin, const Area& area, Filter&& filter) {
  const int limit = image.IsNull() ? 0 : (1 << image.SampleBits()) - 1;
  return ApplyInArea(
      image, area, [&](const cv::Mat& input, cv::Mat& output) { InBands(input, output, margin, limit, filter); },
      Clamping::ByWork);
}

}  // namespace

ImageDib Smooth(const ImageDib& image, int size, double sigma, const Area& area) {
  if (size < 3 || size % 2 == 0) return {};
  if (!image.IsNull() && image.SampleBits() > 8) {
    // Deep samples take our own integer Gaussian: the library's exact path for them has no vector code.
    const std::vector<uint32_t> taps = GaussianTaps(size, sigma);
    const int limit = SampleLimit(image);
    return ApplyInArea(
        image, area, [&](const cv::Mat& input, cv::Mat& output) { SmoothDeep(input, output, taps, limit); },
        Clamping::ByWork);
  }
  const auto blur = [&](const cv::Mat& input, cv::Mat& output) {
    cv::GaussianBlur(input, output, {size, size}, sigma, sigma);
  };
  // On the whole image the library's own threads do as well as bands; a part needs bands to be exact.
  if (AreaRect(image, area) == QRect(QPoint(0, 0), image.Size())) return ApplyInArea(image, area, blur);
  return Banded(image, size / 2, area, blur);
}

ImageDib Median(const ImageDib& image, int size, const Area& area) {
  if (!IsOddSize(size, kLargestMedian)) return {};
  return Banded(image, size / 2, area,
                [&](const cv::Mat& input, cv::Mat& output) { cv::medianBlur(input, output, size); });
}

ImageDib Sharpen(const ImageDib& image, double amount, double sigma, const Area& area) {
  const double strength = std::clamp(amount, 0.0, kLargestAmount);
  const double spread = std::clamp(sigma, 0.5, 20.0);
  // The sizes that the library gives a Gaussian of this sigma at each depth.
  const int deepSize = cvRound(spread * kDeepGaussianSigmas + 1) | 1;
  const int size = cvRound(spread * kGaussianSigmas + 1) | 1;
  const std::vector<uint32_t> taps = GaussianTaps(deepSize, spread);
  return ApplyInArea(image, area, [&](const cv::Mat& input, cv::Mat& output) {
    // Blurred as on the whole image, so that a selection sharpens as the same part of the whole would.
    cv::Mat blurred;
    if (input.depth() == CV_16U) {
      blurred.create(input.size(), input.type());
      SmoothDeep(input, blurred, taps, UINT16_MAX);
    } else {
      cv::Rect inner;
      cv::Mat whole;
      cv::GaussianBlur(Plain(WithMargin(input, size / 2, inner)), whole, {size, size}, spread, spread);
      blurred = whole(inner);
    }
    // Saturates at the type's limits; the caller clamps to the image's depth.
    cv::addWeighted(input, 1 + strength, blurred, -strength, 0, output, input.depth());
  });
}

ImageDib Edges(const ImageDib& image, const Area& area) {
  return ApplyInArea(image, area, [&](const cv::Mat& input, cv::Mat& output) {
    cv::Mat dx;
    cv::Mat dy;
    cv::Sobel(input, dx, CV_32F, 1, 0);
    cv::Sobel(input, dy, CV_32F, 0, 1);
    cv::Mat flatX = dx.reshape(1);
    cv::Mat flatY = dy.reshape(1);
    cv::Mat magnitude;
    cv::magnitude(flatX, flatY, magnitude);
    magnitude.reshape(input.channels()).convertTo(output, input.depth());
  });
}

ImageDib Morph(const ImageDib& image, Morphology operation, int size, const Area& area) {
  if (!IsOddSize(size, kLargestMorphology)) return {};
  static constexpr int kOperations[] = {cv::MORPH_ERODE, cv::MORPH_DILATE, cv::MORPH_OPEN, cv::MORPH_CLOSE};
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {size, size});
  const int code = kOperations[static_cast<int>(operation)];
  return ApplyInArea(image, area, [&](const cv::Mat& input, cv::Mat& output) {
    cv::morphologyEx(input, output, code, kernel, {-1, -1}, 1, cv::BORDER_REPLICATE);
  });
}

ImageDib FlattenBackground(const ImageDib& image, int radius, const Area& area,
                           const std::optional<cv::Scalar>& level) {
  if (radius < 1) return {};
  // Three box filters of a third of the size come close to a Gaussian, at a cost that no size changes.
  const int side = 2 * std::max(radius / 3, 1) + 1;
  const int reach = 3 * (side / 2);
  return ApplyInArea(image, area, [&](const cv::Mat& input, cv::Mat& output) {
    // The background at the area's edge is that of the real neighbours, as far as the boxes reach.
    cv::Rect inner;
    cv::Mat samples;
    WithMargin(input, reach, inner).convertTo(samples, CV_32F);
    cv::Mat background;
    cv::boxFilter(samples, background, CV_32F, {side, side}, {-1, -1}, true, cv::BORDER_REFLECT);
    cv::boxFilter(background, background, CV_32F, {side, side}, {-1, -1}, true, cv::BORDER_REFLECT);
    cv::boxFilter(background, background, CV_32F, {side, side}, {-1, -1}, true, cv::BORDER_REFLECT);
    const cv::Mat part = samples(inner);
    cv::Mat flat = part - background(inner);
    flat += level.value_or(cv::mean(part));
    flat.convertTo(output, input.depth());
  });
}

cv::Scalar AreaMean(const ImageDib& image, const Area& area) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  const QRect rect = AreaRect(source, area);
  if (rect.isEmpty()) return {};
  return cv::mean(MatView(source)(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height())));
}

}  // namespace skylarq::pixwerk

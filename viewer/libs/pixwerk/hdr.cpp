#include "viewer/libs/pixwerk/hdr.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <vector>

#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {

ImageDib FuseExposures(std::span<const ImageDib* const> images) {
  if (images.size() < 2 || !images[0] || !IsWorkForm(*images[0])) return {};
  const ImageDib& first = *images[0];
  for (const ImageDib* image : images) {
    if (!image || image->Size() != first.Size() || image->Format() != first.Format() || !IsWorkForm(*image)) {
      return {};
    }
  }
  const bool deep = first.SampleBits() > 8;
  const double limit = SampleLimit(first);
  std::vector<cv::Mat> exposures;
  try {
    for (const ImageDib* image : images) {
      cv::Mat samples = MatView(*image);
      // The merge weighs colour saturation, so grey takes three equal channels.
      if (samples.channels() == 1) cv::cvtColor(samples, samples, cv::COLOR_GRAY2BGR);
      // Deep samples enter on the scale of 8-bit ones, as floats, so that no level is lost.
      if (deep) samples.convertTo(samples, CV_32FC3, 255.0 / limit);
      exposures.push_back(samples);
    }
    cv::Mat fused;
    cv::createMergeMertens()->process(exposures, fused);
    ImageDib result = BlankLike(first);
    if (result.IsNull()) return {};
    cv::Mat out = MatView(result);
    if (out.channels() == 1) cv::cvtColor(fused, fused, cv::COLOR_BGR2GRAY);
    fused.convertTo(out, out.type(), limit);
    ClampToDepth(out, result);
    return result;
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace skylarq::pixwerk

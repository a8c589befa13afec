/*
 * Wraps the caller's two buffers in matrix headers and lets OpenCV fill in the missing colours, so
 * no frame is copied on the way. The filter code is read as four letters, two of which select the
 * OpenCV conversion and the method its variant. Arguments are checked before anything is written.
 */
#include "viewer/libs/pixwerk/demosaic.h"

#include <array>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "viewer/base/image.h"

namespace skylarq::pixwerk {
namespace {

/// The colour at (column, row) of the filter's repeating square.
char ColourAt(uint32_t fourcc, int column, int row) {
  // The letters run down the columns, lowest byte first: byte 0 is (0, 0), byte 1 is (0, 1), byte
  // 2 is (1, 0) and byte 3 is (1, 1).
  return static_cast<char>(fourcc >> (8 * (2 * column + row)) & 0xFF);
}

struct Conversion {
  char second;  ///< the colours of the second row's second and third samples, which name a mosaic to OpenCV
  char third;
  std::array<int, 3> codes;  ///< by method
};

constexpr Conversion kConversions[] = {
    {'B', 'G', {cv::COLOR_BayerBG2BGR, cv::COLOR_BayerBG2BGR_VNG, cv::COLOR_BayerBG2BGR_EA}},
    {'G', 'B', {cv::COLOR_BayerGB2BGR, cv::COLOR_BayerGB2BGR_VNG, cv::COLOR_BayerGB2BGR_EA}},
    {'R', 'G', {cv::COLOR_BayerRG2BGR, cv::COLOR_BayerRG2BGR_VNG, cv::COLOR_BayerRG2BGR_EA}},
    {'G', 'R', {cv::COLOR_BayerGR2BGR, cv::COLOR_BayerGR2BGR_VNG, cv::COLOR_BayerGR2BGR_EA}},
};

std::optional<int> ConversionCode(uint32_t fourcc, int method) {
  // The pattern repeats every two columns, so the second row's third sample has the colour of its
  // first. Red, green over green, blue gives 'B' and 'G' here, hence the BayerBG codes.
  const char second = ColourAt(fourcc, 1, 1);
  const char third = ColourAt(fourcc, 0, 1);
  for (const Conversion& conversion : kConversions)
    if (conversion.second == second && conversion.third == third) return conversion.codes[method];
  return std::nullopt;
}

}  // namespace

bool pixwerk_demosaic(const void* input, void* output, int width, int height, uint32_t fourcc, int sampleBits,
                      int method) {
  if (!input || !output || width < 2 || height < 2 || sampleBits < 8 || sampleBits > 16) return false;
  // The method indexes `codes`, so its range is checked first, for mono frames too.
  if (method < 0 || method > static_cast<int>(DemosaicMethod::EdgeAware)) return false;
  const bool deep = sampleBits > 8;
  if (deep && method == static_cast<int>(DemosaicMethod::Vng)) return false;
  const int depth = deep ? CV_16U : CV_8U;
  const size_t sampleBytes = deep ? 2 : 1;
  // Rounds up to a multiple of four: 5 pixels at 8 bits take 15 bytes, padded to 16.
  const size_t outputStride = (static_cast<size_t>(width) * 3 * sampleBytes + 3) & ~size_t{3};
  // The library's headers take no const pointer; the mosaic is only read.
  const cv::Mat mosaic(height, width, CV_MAKETYPE(depth, 1), const_cast<void*>(input));  // NOLINT
  // Size and type match what the conversions produce, so OpenCV keeps this header and writes
  // straight into `output`.
  cv::Mat colour(height, width, CV_MAKETYPE(depth, 3), output, outputStride);
  if (fourcc == static_cast<uint32_t>(BayerCode::Mono)) {
    cv::cvtColor(mosaic, colour, cv::COLOR_GRAY2BGR);
    return true;
  }
  const std::optional<int> code = ConversionCode(fourcc, method);
  if (!code) return false;
  cv::demosaicing(mosaic, colour, *code);
  return true;
}

}  // namespace skylarq::pixwerk

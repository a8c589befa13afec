#pragma once

#include <chrono>

#include "include/orvex/orvex.h"
#include "viewer/base/image.h"

/// The capture engine: cameras, streams and video files behind one interface.
namespace skylarq::kavrel {

/// What captures and recordings are made of. The numbers are stored in the settings.
enum class CaptureFormat { Rgb24 = 0, Raw = 1, Rgb48 = 2 };

/// One picture from a source. Copies share the pixels, which stay valid for as long as anyone keeps them.
struct Frame {
  SharedImage image{};  ///< 24-bit colour, as it is shown; only a raw or deep still may lack it
  SharedImage raw{};    ///< the sensor's samples, neither flipped nor rotated; with `CaptureFormat::Raw`
  SharedImage deep{};   ///< deep colour; with `CaptureFormat::Rgb48` while the camera sends more than eight bits
  OrvexFrameInfoExt info{};
  std::chrono::system_clock::time_point time = std::chrono::system_clock::now();  ///< of its arrival
  uint64_t tag = 0;  ///< of a still: the value that it was asked for with
  /// Exposures that the picture adds up, as a live stack sums its frames: it was exposed for that many frame times.
  uint32_t exposures = 1;

  /// The picture in this format, or else the one that there is.
  const SharedImage& In(CaptureFormat format) const {
    if (format == CaptureFormat::Raw && raw) return raw;
    if (format == CaptureFormat::Rgb48 && deep) return deep;
    if (image) return image;
    return deep ? deep : raw;
  }
};

/// The record of a frame from a source that knows no more of it than its number.
inline OrvexFrameInfoExt DescribeFrame(const ImageDib& image, uint32_t sequence) {
  OrvexFrameInfoExt info{};
  info.width = static_cast<uint32_t>(image.Width());
  info.height = static_cast<uint32_t>(image.Height());
  info.flag = ORVEX_FRAMEINFO_SEQ;
  info.seq = sequence;
  return info;
}

}  // namespace skylarq::kavrel

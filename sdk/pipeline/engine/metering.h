#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sdk/device/front_buffer.h"
#include "sdk/kernels/image_view.h"
#include "sdk/pipeline/engine/engine_config.h"
#include "sdk/pipeline/engine/trailer.h"
#include "sdk/pipeline/engine_settings.h"
#include "sdk/pipeline/video_frame.h"
#include "sdk/platform/aligned_buffer.h"

namespace orvex {

/// A measuring rectangle as it lies in one frame.
struct MeasuredArea {
  Rect rect;  ///< Never empty. Its rows count from the last row in memory, which is the top of the picture.
  Size frame;

  /// `rect` is given in the whole frame of size `whole`; the frame holds `roi` of that. Nothing, logged with
  /// `complaint`, when the rectangle is not inside the region.
  static std::optional<MeasuredArea> Locate(const Rect& rect, const std::optional<Rect>& roi, Size whole,
                                            const char* logName, const char* complaint);

  /// The same area after software binning; nothing when too little is left of it.
  std::optional<MeasuredArea> Binned(int factor) const;

  int FirstMemoryRow() const { return frame.height - rect.bottom; }

  template <typename T>
  ImageView<T> CropOf(ImageView<T> image) const {
    return image.Crop(rect.left, FirstMemoryRow(), rect.Width(), rect.Height());
  }
};

/// The trailer of a frame of `size` that is still as the device sent it.
Trailer TrailerOf(const FrontBuffer& frame, Size size);

/// The trailer of a frame that has been unpacked and cut to its region. Software binning does not move it.
Trailer TrailerOf(const VideoFrame& frame, const EngineConfig& config);

/// Measures the brightness, 0..255, that automatic exposure steers by. For one thread at a time.
class BrightnessMeter {
 public:
  explicit BrightnessMeter(const EngineConfig& config) : config_(config) {}

  /// `roi` is the part of the whole frame that was delivered. Nothing when this frame cannot be measured.
  std::optional<int> Measure(const FrontBuffer& frame, const std::optional<Rect>& roi, const EngineSettings& settings);

 private:
  template <Sample T>
  std::optional<int64_t> FromSamples(const FrontBuffer& frame, const MeasuredArea& area, int peakPercent);
  template <Sample T>
  int64_t PeakAverage(ImageView<const T> samples, int percent);
  int64_t FromSums(const Trailer::Sums& sums, const MeasuredArea& area) const;

  const EngineConfig& config_;
  FrameVector<uint32_t> counts_;
};

}  // namespace orvex

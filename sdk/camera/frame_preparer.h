#pragma once

#include <optional>

#include "sdk/camera/camera_parts.h"
#include "sdk/platform/aligned_buffer.h"

namespace orvex {

/// The geometry of a frame that is ready to be processed or to be delivered raw.
struct PreparedFrame {
  Size size;                   ///< After cutting and software binning.
  std::optional<Rect> region;  ///< Where it lies in the binned frame, in the application's row order.
};

/// Brings a frame from the form in which the device sent it into the one that the pipeline and applications expect: one
/// plain sample a pixel, exactly the region that was asked for. It works in place.
class FramePreparer {
 public:
  explicit FramePreparer(const CameraParts& parts) : parts_(parts) {}

  /// Gets the working memory for the current resolution. False when memory is short.
  bool Allocate();
  void Free() { scratch_ = {}; }

  /// Empty for a frame that does not contain its region.
  std::optional<PreparedFrame> Prepare(FrontBuffer& frame);

 private:
  void Unpack(FrontBuffer& frame, Size size);
  template <typename T>
  void FilterRawFrame(FrontBuffer& frame, Size size);

  const CameraParts parts_;
  AlignedBuffer scratch_;  ///< Only for complementary-colour sensors.
};

}  // namespace orvex

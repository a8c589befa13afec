#pragma once

#include <atomic>

#include "viewer/libs/kavrel/frame.h"
#include "viewer/libs/kavrel/image_pool.h"

namespace skylarq::kavrel {

/// Whether a raw FourCC of the SDK is the sensor's own mosaic or grey samples; false for the colour pixels of a
/// camera that processes its frames itself.
bool IsSensorData(unsigned fourCc);

/// Lends the SDK the buffers that it renders into, and makes frames of them, on the SDK's pipeline thread. Video and
/// stills are lent buffers of their own, each with room for the largest frame of its kind.
///
/// The SDK asks for buffers without saying how large the frame will be. A colour frame that fills most of its buffer
/// becomes the frame, its rows turned upright where they are if they came from the bottom up: that reads and writes
/// memory that the SDK has just filled, where a copy would also fill a second frame's worth. A smaller one is copied,
/// so that a frame held, as a recording's queue holds them, keeps no more memory than it needs. Raw samples come from
/// the bottom up, and are copied turned over.
class SdkFrames {
 public:
  SdkFrames(QSize largestVideo, QSize largestStill);

  /// Whether the SDK writes the frames that it develops from the sensor's samples from the top down; set while it is
  /// stopped. The pixels of a camera that processes its frames itself come from the bottom up whatever it is asked.
  void SetDevelopedTopDown(bool topDown) { developedTopDown_ = topDown; }

  /// `alsoRaw` asks for the sensor's samples whatever the format.
  void Provide(bool still, CaptureFormat format, unsigned pixelFormat, void** image, void** raw, void** wide,
               bool alsoRaw = false);
  /// Takes what the data callback got, of either kind; any of the three may be null.
  Frame Collect(const void* image, const void* raw, const void* wide, const OrvexFrameInfoExt& info,
                unsigned pixelFormat, unsigned fourCc, bool rawIsTransposed);

 private:
  /// What the SDK is lent for one kind of frame.
  struct Kind {
    QSize room;
    ImagePool colour;
    ImagePool wide;
    std::shared_ptr<ImageDib> lentColour;
    std::shared_ptr<ImageDib> lentWide;
    std::unique_ptr<uint8_t[]> raw;
  };

  /// The lent buffer that holds `pixels` made the frame's, of `size` and `format`; else an upright copy of them.
  SharedImage Adopt(std::shared_ptr<ImageDib> Kind::*lent, ImagePool& copies, const void* pixels, QSize size,
                    ImageFormat format, bool bottomUp);

  std::atomic<bool> developedTopDown_ = false;
  Kind kinds_[2];  ///< video, still
  ImagePool colourCopies_;
  ImagePool wideCopies_;
  ImagePool raw_;
};

}  // namespace skylarq::kavrel

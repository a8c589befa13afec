#pragma once

#include "viewer/libs/kavrel/frame.h"
#include "viewer/libs/kavrel/image_pool.h"

namespace skylarq::kavrel {

/// Whether a raw FourCC of the SDK is the sensor's own mosaic or grey samples; false for the colour pixels of a
/// camera that processes its frames itself.
bool IsSensorData(unsigned fourCc);

/// Lends the SDK the buffers that it renders into, and makes frames of them. Used on the SDK's pipeline thread.
///
/// The SDK asks for buffers without saying how large the frame will be, and writes rows from the bottom up. So it
/// gets room for the largest frame there can be, and the copy into an image of the true size turns the rows over.
class SdkFrames {
 public:
  explicit SdkFrames(QSize largest) : largest_(largest) {}

  /// `alsoRaw` asks for the sensor's samples whatever the format.
  void Provide(CaptureFormat format, unsigned pixelFormat, void** image, void** raw, void** wide, bool alsoRaw = false);
  /// Takes what the data callback got; any of the three may be null.
  Frame Collect(const void* image, const void* raw, const void* wide, const OrvexFrameInfoExt& info,
                unsigned pixelFormat, unsigned fourCc, bool rawIsTransposed);

 private:
  struct Plane {
    std::unique_ptr<uint8_t[]> buffer;
    ImagePool pool;
  };

  void* BufferOf(Plane& plane, size_t bytesPerPixel) const;

  const QSize largest_;
  Plane image_;
  Plane raw_;
  Plane wide_;
};

}  // namespace skylarq::kavrel

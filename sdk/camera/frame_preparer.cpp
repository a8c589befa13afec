#include "sdk/camera/frame_preparer.h"

#include <cstring>

#include "sdk/base/log.h"
#include "sdk/camera/front_pool.h"
#include "sdk/kernels/complementary.h"
#include "sdk/kernels/unpack.h"

namespace orvex {

bool FramePreparer::Allocate() {
  if (!parts_.model.Has(ModelFlag::Gmcy8 | ModelFlag::Gmcy12)) return true;
  const size_t sampleBytes = parts_.model.Has(ModelFlag::Gmcy12) ? sizeof(uint16_t) : sizeof(uint8_t);
  scratch_ = AlignedBuffer::TryAllocate(parts_.device.GetBinSize().Area() * sampleBytes, kFrameAlignment);
  return !scratch_.empty();
}

std::optional<PreparedFrame> FramePreparer::Prepare(FrontBuffer& frame) {
  const Rect whole = Rect::FromSize(parts_.device.GetBinSize());
  const Rect delivered = frame.roiActive && frame.frameRectActive ? frame.frameRect : whole;
  const Rect wanted = frame.roiActive ? frame.roi : whole;

  Unpack(frame, delivered.Extent());
  if (wanted != delivered && !CopyRect(frame.data, delivered.Width(), delivered.Height(), wanted.Width(),
                                       wanted.Height(), wanted.left - delivered.left, wanted.top - delivered.top,
                                       BytesPerPixel(frame.format), frame.trailerLength)) {
    return std::nullopt;
  }
  parts_.pipeline.RemoveZeroOffset(frame, wanted.Extent());

  PreparedFrame prepared{.size = BinnedSize(wanted.Extent(), frame.binFactor), .region = {}};
  if (frame.roiActive) prepared.region = parts_.MirrorIfUpsideDown(wanted, whole.Extent());
  return prepared;
}

void FramePreparer::Unpack(FrontBuffer& frame, Size size) {
  switch (frame.format) {
    case PixelFormat::Raw10Pack: UnpackRaw10Pack(frame.data, frame.trailerLength, size.width, size.height); break;
    case PixelFormat::Raw14Pack: UnpackRaw14Pack(frame.data, frame.trailerLength, size.width, size.height); break;
    case PixelFormat::Raw12Pack:
      UnpackRaw12Pack(frame.data, frame.trailerLength, size.width, size.height,
                      SimdIf(HasPrivateFlag(PrivateFlag::kSimd)));
      break;
    case PixelFormat::Gmcy8: return FilterRawFrame<uint8_t>(frame, size);
    case PixelFormat::Gmcy12: return FilterRawFrame<uint16_t>(frame, size);
    default: return;
  }
  // Other frames had their defects repaired on the grab thread; packed samples could not be reached there.
  parts_.pipeline.CalDefectFrame(frame);
}

template <typename T>
void FramePreparer::FilterRawFrame(FrontBuffer& frame, Size size) {
  const size_t bytes = size.Area() * sizeof(T);
  if (bytes > scratch_.size()) return;

  const auto mosaic = ImageView<T>::Packed(reinterpret_cast<T*>(frame.data), size.width, size.height);
  const auto bayer = ImageView<T>::Packed(scratch_.As<T>().data(), size.width, size.height);
  GmcyToBayer<T>(mosaic, bayer, static_cast<int>(MaxSample(BitDepth(frame.format))));
  std::memcpy(frame.data, scratch_.data(), bytes);
}

}  // namespace orvex

#include "viewer/libs/kavrel/sdk_frames.h"

#include <cstring>

namespace skylarq::kavrel {
namespace {

constexpr size_t kColourBytes = 3;
constexpr size_t kWideBytes = 6;
constexpr size_t kLargestRawBytes = 4;
/// Covers the padding of rows, whichever way the frame is turned.
constexpr size_t kPaddingPixels = 4;

int SampleBits(unsigned pixelFormat) {
  switch (pixelFormat) {
    case ORVEX_PIXELFORMAT_RAW10:
    case ORVEX_PIXELFORMAT_RAW10PACK: return 10;
    case ORVEX_PIXELFORMAT_RAW11: return 11;
    case ORVEX_PIXELFORMAT_RAW12:
    case ORVEX_PIXELFORMAT_RAW12PACK:
    case ORVEX_PIXELFORMAT_GMCY12: return 12;
    case ORVEX_PIXELFORMAT_RAW14:
    case ORVEX_PIXELFORMAT_RAW14PACK: return 14;
    case ORVEX_PIXELFORMAT_RAW16:
    case ORVEX_PIXELFORMAT_HDR8HL:
    case ORVEX_PIXELFORMAT_HDR10HL:
    case ORVEX_PIXELFORMAT_HDR11HL:
    case ORVEX_PIXELFORMAT_HDR12HL:
    case ORVEX_PIXELFORMAT_HDR14HL: return 16;
    default: return 8;
  }
}

SharedImage CopyUpright(ImagePool& pool, const void* rows, QSize size, ImageFormat format) {
  const std::shared_ptr<ImageDib> image = pool.Take(size, format);
  if (!image) return nullptr;
  const size_t stride = image->Stride();
  for (int y = 0; y < size.height(); ++y) {
    std::memcpy(image->Row(size.height() - 1 - y), static_cast<const uint8_t*>(rows) + y * stride, stride);
  }
  return image;
}

}  // namespace

bool IsSensorData(unsigned fourCc) {
  using enum BayerCode;
  const auto code = static_cast<BayerCode>(fourCc);
  return code == Rggb || code == Bggr || code == Grbg || code == Gbrg || code == Mono;
}

void* SdkFrames::BufferOf(Plane& plane, size_t bytesPerPixel) const {
  if (!plane.buffer) {
    const size_t pixels = (largest_.width() + kPaddingPixels) * (largest_.height() + kPaddingPixels);
    plane.buffer.reset(new (std::nothrow) uint8_t[pixels * bytesPerPixel]);
  }
  return plane.buffer.get();
}

void SdkFrames::Provide(CaptureFormat format, unsigned pixelFormat, void** image, void** raw, void** wide,
                        bool alsoRaw) {
  *image = BufferOf(image_, kColourBytes);
  if (format == CaptureFormat::Raw || alsoRaw) *raw = BufferOf(raw_, kLargestRawBytes);
  if (format == CaptureFormat::Rgb48 && SampleBits(pixelFormat) > 8) *wide = BufferOf(wide_, kWideBytes);
}

Frame SdkFrames::Collect(const void* image, const void* raw, const void* wide, const OrvexFrameInfoExt& info,
                         unsigned pixelFormat, unsigned fourCc, bool rawIsTransposed) {
  const QSize size(static_cast<int>(info.width), static_cast<int>(info.height));
  const int bits = SampleBits(pixelFormat);

  Frame frame{.info = info};
  // A deep still comes in one buffer, under both names.
  if (image && image != wide) frame.image = CopyUpright(image_.pool, image, size, {24});
  if (wide) frame.deep = CopyUpright(wide_.pool, wide, size, {3 * bits});
  if (raw && IsSensorData(fourCc)) {
    const QSize rawSize = rawIsTransposed ? size.transposed() : size;
    const BayerCode code = FlipBayerRows(static_cast<BayerCode>(fourCc), rawSize.height());
    frame.raw = CopyUpright(raw_.pool, raw, rawSize, {bits, code});
  }
  return frame;
}

}  // namespace skylarq::kavrel

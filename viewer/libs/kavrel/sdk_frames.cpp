#include "viewer/libs/kavrel/sdk_frames.h"

#include <cstring>

namespace skylarq::kavrel {
namespace {

constexpr ImageFormat kColour{24};
/// Deep colour at its widest; the frame's own depth is known only once it has come.
constexpr ImageFormat kWidest{48};
constexpr size_t kLargestRawBytes = 4;
/// Covers the padding of rows, whichever way the frame is turned.
constexpr int kPaddingPixels = 4;
/// A frame that fills less than three quarters of its buffer is copied: frames of a region, binned or of a smaller
/// resolution. A frame held then keeps at most a third more memory than it needs.
constexpr size_t kFilledQuarters = 3;
constexpr size_t kQuarters = 4;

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

SharedImage CopyUpright(ImagePool& pool, const void* rows, QSize size, ImageFormat format, bool bottomUp) {
  const std::shared_ptr<ImageDib> image = pool.Take(size, format);
  if (!image) return nullptr;
  const size_t stride = image->Stride();
  if (!bottomUp) {
    std::memcpy(image->Bytes().data(), rows, image->Bytes().size());
    return image;
  }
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

SdkFrames::SdkFrames(QSize largestVideo, QSize largestStill) {
  const QMargins padding(0, 0, kPaddingPixels, kPaddingPixels);
  kinds_[0].room = largestVideo.grownBy(padding);
  kinds_[1].room = largestStill.expandedTo(largestVideo).grownBy(padding);
}

void SdkFrames::Provide(bool still, CaptureFormat format, unsigned pixelFormat, void** image, void** raw, void** wide,
                        bool alsoRaw) {
  Kind& kind = kinds_[still ? 1 : 0];
  // What the SDK did not fill last time, because the frame failed or was copied, it gets again.
  if (!kind.lentColour) kind.lentColour = kind.colour.Take(kind.room, kColour, kind.room);
  *image = kind.lentColour ? kind.lentColour->Bytes().data() : nullptr;
  if (format == CaptureFormat::Raw || alsoRaw) {
    const size_t bytes = size_t{1} * kind.room.width() * kind.room.height() * kLargestRawBytes;
    if (!kind.raw) kind.raw.reset(new (std::nothrow) uint8_t[bytes]);
    *raw = kind.raw.get();
  }
  if (format == CaptureFormat::Rgb48 && SampleBits(pixelFormat) > 8) {
    if (!kind.lentWide) kind.lentWide = kind.wide.Take(kind.room, kWidest, kind.room);
    *wide = kind.lentWide ? kind.lentWide->Bytes().data() : nullptr;
  }
}

SharedImage SdkFrames::Adopt(std::shared_ptr<ImageDib> Kind::*lent, ImagePool& copies, const void* pixels, QSize size,
                             ImageFormat format, bool bottomUp) {
  // The SDK delivers a still from the stream in a buffer that it asked for as video.
  for (Kind& kind : kinds_) {
    std::shared_ptr<ImageDib>& buffer = kind.*lent;
    if (!buffer || buffer->Bytes().data() != pixels) continue;
    const std::optional<ImageLayout> layout = ComputeImageLayout(size.width(), size.height(), format);
    const bool fillsMost = layout && layout->bytes * kQuarters >= buffer->Bytes().size() * kFilledQuarters;
    if (!fillsMost || !buffer->Reshape(size.width(), size.height(), format)) break;
    if (bottomUp) buffer->FlipRows();
    return std::move(buffer);
  }
  return CopyUpright(copies, pixels, size, format, bottomUp);
}

Frame SdkFrames::Collect(const void* image, const void* raw, const void* wide, const OrvexFrameInfoExt& info,
                         unsigned pixelFormat, unsigned fourCc, bool rawIsTransposed) {
  const QSize size(static_cast<int>(info.width), static_cast<int>(info.height));
  const int bits = SampleBits(pixelFormat);

  Frame frame{.info = info};
  const bool developed = IsSensorData(fourCc);
  const bool bottomUp = !developed || !developedTopDown_;
  // A deep still comes in one buffer, under both names.
  if (image && image != wide) frame.image = Adopt(&Kind::lentColour, colourCopies_, image, size, kColour, bottomUp);
  if (wide) frame.deep = Adopt(&Kind::lentWide, wideCopies_, wide, size, {3 * bits}, bottomUp);
  if (raw && developed) {
    const QSize rawSize = rawIsTransposed ? size.transposed() : size;
    const BayerCode code = FlipBayerRows(static_cast<BayerCode>(fourCc), rawSize.height());
    frame.raw = CopyUpright(raw_, raw, rawSize, {bits, code}, true);
  }
  return frame;
}

}  // namespace skylarq::kavrel

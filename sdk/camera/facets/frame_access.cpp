#include "sdk/camera/frame_access.h"

#include "include/orvex/constants.h"
#include "sdk/base/pixel_format.h"
#include "sdk/camera/facets.h"

namespace orvex {
namespace {

/// Frames are taken as padded rows of 24-bit pixels.
constexpr int kBitsPerPixel = 24;

}  // namespace

void FrameAccessFacet::Pop(bool still, BackFrame& out) {
  ReturnFrame(out);
  const auto pull = [&](void* image, OrvexFrameInfoExt* info) {
    return still ? camera_.self.pull_stillimage(0, image, kBitsPerPixel, ORVEX_PITCH_PADDED, info)
                 : camera_.self.pull_image(0, image, kBitsPerPixel, ORVEX_PITCH_PADDED, info);
  };
  OrvexFrameInfoExt info{};
  // The first call only reads what waits; the second takes it.
  if (pull(nullptr, &info) != S_OK || info.width == 0 || info.height == 0) return;
  std::vector<uint8_t> pixels = Spare();
  pixels.resize(PaddedRowBytes(static_cast<int32_t>(info.width), kBitsPerPixel) * info.height);
  if (pull(pixels.data(), &info) != S_OK) {
    Keep(std::move(pixels));
    return;
  }
  out.pixels = std::move(pixels);
  out.width = static_cast<int>(info.width);
  out.height = static_cast<int>(info.height);
  out.info = info;
}

int FrameAccessFacet::ReturnFrame(BackFrame& frame) {
  if (!frame.Empty()) Keep(std::move(frame.pixels));
  frame = {};
  return 0;
}

int FrameAccessFacet::FreeFrame(BackFrame& frame) {
  frame = {};
  return 0;
}

std::vector<uint8_t> FrameAccessFacet::Spare() {
  const std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  std::vector<uint8_t> pixels = std::move(spare_.back());
  spare_.pop_back();
  return pixels;
}

void FrameAccessFacet::Keep(std::vector<uint8_t> pixels) {
  const std::lock_guard lock(mutex_);
  // A front end holds one frame at a time; a few more cover a still beside it.
  if (spare_.size() < kSpares) spare_.push_back(std::move(pixels));
}

}  // namespace orvex

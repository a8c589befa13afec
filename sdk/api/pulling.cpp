// The exports that fetch a frame. The camera fills the newest information record; each generation of exports hands on
// as much of its beginning as the caller's record holds.

#include <cstring>

#include "sdk/api/forward.h"

using namespace orvex;

namespace {

using Fetch = decltype(&ICam::pull_image);

constexpr unsigned kNoWait = 0;
constexpr Fetch kVideo = &ICam::pull_image;
constexpr Fetch kStill = &ICam::pull_stillimage;
constexpr Fetch kTriggered = &ICam::TriggerSync;

Fetch QueueOf(int still) { return still ? kStill : kVideo; }

template <typename Info>
HRESULT FetchFrame(Fetch fetch, OrvexHandle h, unsigned waitMs, void* image, int bits, int rowPitch, Info* info) {
  static_assert(sizeof(Info) <= sizeof(FrameInfoExt));
  FrameInfoExt whole{};
  const HRESULT result = Forward(fetch, h, waitMs, image, bits, rowPitch, info ? &whole : nullptr);
  if (SUCCEEDED(result) && info) std::memcpy(info, &whole, sizeof(Info));
  return result;
}

/// The first generation has no record, only the size.
HRESULT FetchWithSize(Fetch fetch, OrvexHandle h, void* image, int bits, int rowPitch, int* width, int* height) {
  FrameInfoV2 info{};
  const HRESULT result = FetchFrame(fetch, h, kNoWait, image, bits, rowPitch, &info);
  RETURN_IF_FAILED(result);
  if (width) *width = static_cast<int>(info.width);
  if (height) *height = static_cast<int>(info.height);
  return result;
}

}  // namespace

extern "C" {

HRESULT Orvex_PullImage(OrvexHandle h, void* image, int bits, int* width, int* height) noexcept {
  LOG_API("Api_PullImage", "%p, %p, %d, %p, %p", h, image, bits, width, height);
  return FetchWithSize(kVideo, h, image, bits, ORVEX_PITCH_PADDED, width, height);
}

HRESULT Orvex_PullStillImage(OrvexHandle h, void* image, int bits, int* width, int* height) noexcept {
  LOG_API("Api_PullStillImage", "%p, %p, %d, %p, %p", h, image, bits, width, height);
  return FetchWithSize(kStill, h, image, bits, ORVEX_PITCH_PADDED, width, height);
}

HRESULT Orvex_PullImageWithRowPitch(OrvexHandle h, void* image, int bits, int rowPitch, int* width,
                                    int* height) noexcept {
  LOG_API("Api_PullImageWithRowPitch", "%p, %p, %d, %d, %p, %p", h, image, bits, rowPitch, width, height);
  return FetchWithSize(kVideo, h, image, bits, rowPitch, width, height);
}

HRESULT Orvex_PullStillImageWithRowPitch(OrvexHandle h, void* image, int bits, int rowPitch, int* width,
                                         int* height) noexcept {
  LOG_API("Api_PullStillImageWithRowPitch", "%p, %p, %d, %d, %p, %p", h, image, bits, rowPitch, width, height);
  return FetchWithSize(kStill, h, image, bits, rowPitch, width, height);
}

HRESULT Orvex_PullImageV2(OrvexHandle h, void* image, int bits, OrvexFrameInfoV2* info) noexcept {
  LOG_API("Api_PullImageV2", "%p, %p, %d, %p", h, image, bits, info);
  return FetchFrame(kVideo, h, kNoWait, image, bits, ORVEX_PITCH_PADDED, info);
}

HRESULT Orvex_PullStillImageV2(OrvexHandle h, void* image, int bits, OrvexFrameInfoV2* info) noexcept {
  LOG_API("Api_PullStillImageV2", "%p, %p, %d, %p", h, image, bits, info);
  return FetchFrame(kStill, h, kNoWait, image, bits, ORVEX_PITCH_PADDED, info);
}

HRESULT Orvex_PullImageWithRowPitchV2(OrvexHandle h, void* image, int bits, int rowPitch,
                                      OrvexFrameInfoV2* info) noexcept {
  LOG_API("Api_PullImageWithRowPitchV2", "%p, %p, %d, %d, %p", h, image, bits, rowPitch, info);
  return FetchFrame(kVideo, h, kNoWait, image, bits, rowPitch, info);
}

HRESULT Orvex_PullStillImageWithRowPitchV2(OrvexHandle h, void* image, int bits, int rowPitch,
                                           OrvexFrameInfoV2* info) noexcept {
  LOG_API("Api_PullStillImageWithRowPitchV2", "%p, %p, %d, %d, %p", h, image, bits, rowPitch, info);
  return FetchFrame(kStill, h, kNoWait, image, bits, rowPitch, info);
}

HRESULT Orvex_PullImageV3(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                          OrvexFrameInfoV3* info) noexcept {
  LOG_API("Api_PullImageV3", "%p, %p, %d, %d, %d, %p", h, image, still, bits, rowPitch, info);
  return FetchFrame(QueueOf(still), h, kNoWait, image, bits, rowPitch, info);
}

HRESULT Orvex_PullImageV4(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                          OrvexFrameInfoV4* info) noexcept {
  LOG_API("Api_PullImageV4", "%p, %p, %d, %d, %d, %p", h, image, still, bits, rowPitch, info);
  return FetchFrame(QueueOf(still), h, kNoWait, image, bits, rowPitch, info);
}

HRESULT Orvex_WaitImageV3(OrvexHandle h, unsigned waitMs, void* image, int still, int bits, int rowPitch,
                          OrvexFrameInfoV3* info) noexcept {
  LOG_API("Api_WaitImageV3", "%p, %u, %p, %d, %d, %d, %p", h, waitMs, image, still, bits, rowPitch, info);
  return FetchFrame(QueueOf(still), h, waitMs, image, bits, rowPitch, info);
}

HRESULT Orvex_WaitImageV4(OrvexHandle h, unsigned waitMs, void* image, int still, int bits, int rowPitch,
                          OrvexFrameInfoV4* info) noexcept {
  LOG_API("Api_WaitImageV4", "%p, %u, %p, %d, %d, %d, %p", h, waitMs, image, still, bits, rowPitch, info);
  return FetchFrame(QueueOf(still), h, waitMs, image, bits, rowPitch, info);
}

HRESULT Orvex_TriggerSync(OrvexHandle h, unsigned waitMs, void* image, int bits, int rowPitch,
                          OrvexFrameInfoV3* info) noexcept {
  LOG_API("Api_TriggerSync", "%p, %u, %p, %d, %d, %p", h, waitMs, image, bits, rowPitch, info);
  return FetchFrame(kTriggered, h, waitMs, image, bits, rowPitch, info);
}

HRESULT Orvex_TriggerSyncV4(OrvexHandle h, unsigned waitMs, void* image, int bits, int rowPitch,
                            OrvexFrameInfoV4* info) noexcept {
  LOG_API("Api_TriggerSyncV4", "%p, %u, %p, %d, %d, %p", h, waitMs, image, bits, rowPitch, info);
  return FetchFrame(kTriggered, h, waitMs, image, bits, rowPitch, info);
}

HRESULT DllPullImageWithRowPitchV2(OrvexHandle h, void* image, int bits, int rowPitch,
                                   OrvexFrameInfoV2* info) noexcept {
  return Orvex_PullImageWithRowPitchV2(h, image, bits, rowPitch, info);
}

HRESULT DllPullImageV3(OrvexHandle h, void* image, int still, int bits, int rowPitch, OrvexFrameInfoV3* info) noexcept {
  return Orvex_PullImageV3(h, image, still, bits, rowPitch, info);
}

HRESULT DllPullImageV4(OrvexHandle h, void* image, int still, int bits, int rowPitch, OrvexFrameInfoV4* info) noexcept {
  return Orvex_PullImageV4(h, image, still, bits, rowPitch, info);
}

HRESULT DllPullImageExt(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                        OrvexFrameInfoExt* info) noexcept {
  LOG_API("DllPullImageExt", "%p, %p, %d, %d, %d, %p", h, image, still, bits, rowPitch, info);
  if (!image && !info) return E_INVALIDARG;
  return Forward(QueueOf(still), h, kNoWait, image, bits, rowPitch, info);
}

HRESULT DllPullImagePtr(OrvexHandle h) noexcept { return Forward(&ICam::PullImagePtr, h); }
HRESULT DllPutImagePtr(OrvexHandle h) noexcept { return Forward(&ICam::PutImagePtr, h); }

}  // extern "C"

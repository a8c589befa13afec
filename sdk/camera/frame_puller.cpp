#include "sdk/camera/frame_puller.h"

#include <chrono>

#include "sdk/base/log.h"
#include "sdk/camera/pull_copy.h"

namespace orvex {

void FramePuller::Open() {
  images_ = 0;
  inflight_.Reopen();
}

HRESULT FramePuller::Pull(FrameKind kind, uint32_t waitMs, const PullTarget& target) {
  const char* logName = kind == FrameKind::Video ? "pull_image" : "pull_stillimage";
  const InflightCounter::Visit visit(inflight_);
  if (!visit || !state_.running) {
    LOG_ERROR(logName, "unexpected");
    return E_UNEXPECTED;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  HRESULT result = TryPull(kind, target);
  // A loop, because another thread may pull the frame that this one was woken for.
  while (result == E_PENDING && waitMs != 0) {
    result = state_.back.WaitForFrame(kind, deadline);
    if (result == E_PENDING) {
      LOG_DEBUG(logName, "timeout, %u", waitMs);
      return RPC_E_TIMEOUT;
    }
    if (result == S_OK) result = TryPull(kind, target);
  }

  if (SUCCEEDED(result)) {
    LogSuccess(kind, logName, target.info);
  } else if (result == E_PENDING && !target.image) {
    LOG_DEBUG("peekbuffer", "pending");
  } else {
    LOG_DEBUG(logName, "failed, 0x%08x", result);
  }
  return result;
}

HRESULT FramePuller::TryPull(FrameKind kind, const PullTarget& target) {
  const RgbMode mode = parts_.pipeline.State().rgbMode;
  int bits = target.bits;
  // A wrong depth is told at once, not only when a frame arrives. A still may turn out to be raw, and have none.
  if (target.image && kind == FrameKind::Video && !parts_.cfg.raw) RETURN_IF_FAILED(PullCopy::CheckBits(mode, bits));

  PullCopy copy;
  BackRecord record;
  const HRESULT result = state_.back.TakeIf(kind, record, [&](const BackRecord& oldest) {
    const Size size{static_cast<int32_t>(oldest.info.width), static_cast<int32_t>(oldest.info.height)};
    if (target.image) {
      RETURN_IF_FAILED(oldest.raw ? copy.PlanRaw(size, oldest.format, target.rowPitch)
                                  : copy.PlanImage(size, mode, bits, target.rowPitch));
    }
    if (target.info) *target.info = oldest.info;
    return target.image ? S_OK : S_FALSE;
  });
  if (result != S_OK) return FAILED(result) ? result : S_OK;

  copy.Run(record.Data(), target.image);
  state_.back.Recycle(std::move(record));
  ++(kind == FrameKind::Video ? images_ : stills_);
  return S_OK;
}

std::optional<BackRecord> FramePuller::Borrow(FrameKind kind) {
  BackRecord record;
  const HRESULT result =
      state_.back.TakeIf(kind, record, [](const BackRecord& oldest) { return oldest.raw ? S_FALSE : S_OK; });
  return result == S_OK ? std::optional(std::move(record)) : std::nullopt;
}

void FramePuller::LogSuccess(FrameKind kind, const char* logName, const FrameInfoExt* info) const {
  if (kind == FrameKind::Still) {
    LOG_VERBOSE(logName, "hr = 0x%08x, ok = %u", S_OK, Pulled(kind));
  } else if (info && (info->flag & ORVEX_FRAMEINFO_SEQ)) {
    LOG_VERBOSE(logName, "ok = %u, seq = %u, ts = %llu", Pulled(kind), info->seq,
                static_cast<unsigned long long>(info->timestamp));
  } else {
    LOG_VERBOSE(logName, "ok = %u", Pulled(kind));
  }
}

}  // namespace orvex

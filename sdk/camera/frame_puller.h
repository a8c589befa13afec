#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "sdk/camera/stream_state.h"
#include "sdk/device/inflight_counter.h"

namespace orvex {

/// Where and in which form an application wants a frame.
struct PullTarget {
  void* image = nullptr;  ///< Null only reads the frame's information, and leaves it queued.
  int bits = 0;
  int rowPitch = 0;
  FrameInfoExt* info = nullptr;
};

/// The application's end of the back queues. Any number of threads may pull at once.
class FramePuller {
 public:
  FramePuller(const CameraParts& parts, StreamState& state) : parts_(parts), state_(state) {}

  /// Copies the oldest frame of that kind. With no frame, E_PENDING when `waitMs` is 0 and RPC_E_TIMEOUT after it
  /// otherwise; E_UNEXPECTED when the stream is not running or ends during the wait.
  HRESULT Pull(FrameKind kind, uint32_t waitMs, const PullTarget& target);

  /// For a front end that shows processed frames without copying them. A borrowed record stays valid whatever happens
  /// to the stream, and is missed by it until `GiveBack`. Empty when no processed frame is next.
  std::optional<BackRecord> Borrow(FrameKind kind);
  void GiveBack(BackRecord record) { state_.back.Recycle(std::move(record)); }

  /// Admits pulls, for a stream that is about to run.
  void Open();
  /// Returns once no pull reads a frame any more. The stream has been told to stop.
  void Drain() { inflight_.Drain(); }

  uint32_t Pulled(FrameKind kind) const { return kind == FrameKind::Video ? images_ : stills_; }

 private:
  HRESULT TryPull(FrameKind kind, const PullTarget& target);
  void LogSuccess(FrameKind kind, const char* logName, const FrameInfoExt* info) const;

  const CameraParts parts_;
  StreamState& state_;
  InflightCounter inflight_;
  std::atomic<uint32_t> images_ = 0;
  std::atomic<uint32_t> stills_ = 0;
};

}  // namespace orvex

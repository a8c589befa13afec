#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sdk/base/result.h"
#include "sdk/camera/front_pool.h"
#include "sdk/device/interrupt_gate.h"

namespace orvex {

/// The memory for one frame that waits to be pulled, and the frame's description once it has one.
struct BackRecord {
  /// Where the record goes when its frame has been used.
  enum class Home : uint8_t {
    None,       ///< Nowhere: it only carried a front buffer.
    FreeQueue,  ///< One of the fixed number that video frames are processed into.
    StillPool,  ///< Made for a still at the still resolution.
  };

  const uint8_t* Data() const { return front ? front->data : buffer.data(); }

  Home home = Home::None;
  AlignedBuffer buffer;
  FrontBuffer* front = nullptr;  ///< Holds the frame in place of `buffer`: raw frames are never copied on the way.
  FrameInfoExt info{};
  PixelFormat format = PixelFormat::Raw8;
  bool raw = false;  ///< Samples in `format`, not an image in the output mode.
};

enum class FrameKind { Video, Still };

/// The finished frames of pull mode, and the free records for the next ones. Thread-safe; video never allocates.
class BackQueues {
 public:
  explicit BackQueues(FrontPool& frontPool) : frontPool_(frontPool) {}

  /// Provides `count` free records of `bytes` each (0: for raw frames), keeping the present ones if they match, and
  /// lets `WaitForFrame` wait. Returns how many records there are.
  uint32_t Open(uint32_t count, size_t bytes);
  /// Ends every `WaitForFrame`, now and until the next `Open`.
  void Close();
  /// Recycles every waiting frame. No front buffer is referred to afterwards.
  void Reset();
  /// Gives all memory back.
  void Free();

  /// A record for the next video frame. Waits for one, unless `mayDrop` lets it sacrifice the oldest of several waiting
  /// frames. Empty when `gate` asks its worker to stop, or when `Wake` is called during the wait.
  std::optional<BackRecord> TakeFree(bool mayDrop, const InterruptGate& gate);
  /// Ends the waits of `TakeFree`, so that its caller looks at what it was asked meanwhile.
  void Wake();

  /// A record of at least `bytes` from the still pool. Empty when memory is short.
  std::optional<BackRecord> TakeStillRecord(size_t bytes);
  /// The size of each video record.
  size_t RecordBytes() const;

  /// Queues a finished frame. With `newestOnly` those of its kind that still wait are dropped.
  void Push(FrameKind kind, BackRecord record, bool newestOnly);

  /// S_OK as soon as a frame waits, E_PENDING at the deadline, E_UNEXPECTED when closed.
  HRESULT WaitForFrame(FrameKind kind, std::chrono::steady_clock::time_point deadline);

  /// Shows the oldest frame to `accept` and moves it to `out` when that answers S_OK; returns that answer, or E_PENDING
  /// when no frame waits. `accept` runs under the mutex. The taker hands the record to `Recycle`.
  template <typename Accept>
  HRESULT TakeIf(FrameKind kind, BackRecord& out, Accept accept) {
    const std::lock_guard lock(mutex_);
    std::vector<BackRecord>& queue = QueueOf(kind);
    if (queue.empty()) return E_PENDING;
    const HRESULT result = accept(std::as_const(queue.front()));
    if (result == S_OK) {
      out = std::move(queue.front());
      queue.erase(queue.begin());
    }
    return result;
  }

  /// Sends a record home, and the front buffer it refers to back to its pool.
  void Recycle(BackRecord record);

  /// Drops the waiting video frames and returns their number.
  uint32_t FlushVideo();

  uint32_t WaitingVideo() const;
  uint32_t Overflows() const;

 private:
  std::vector<BackRecord>& QueueOf(FrameKind kind) { return kind == FrameKind::Video ? video_ : stills_; }

  // The mutex is held in these three.
  void SendHome(BackRecord record);
  uint32_t RecycleOldest(std::vector<BackRecord>& queue, size_t count);
  void Discard(std::vector<BackRecord>& queue, size_t count, const char* logName);

  FrontPool& frontPool_;
  mutable std::mutex mutex_;
  std::condition_variable recordFreed_;
  std::condition_variable frameQueued_;
  std::vector<BackRecord> free_;
  std::vector<BackRecord> stillPool_;
  std::vector<BackRecord> video_;  ///< Oldest first, like `stills_`.
  std::vector<BackRecord> stills_;
  uint32_t count_ = 0;
  size_t bytes_ = 0;
  bool open_ = false;
  uint32_t discards_ = 0;
  uint32_t overflows_ = 0;
  uint64_t wakes_ = 0;  ///< Counts the calls of `Wake`.
};

}  // namespace orvex

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "sdk/base/model.h"
#include "sdk/device/front_buffer.h"
#include "sdk/platform/aligned_buffer.h"
#include "sdk/platform/event.h"

namespace orvex {

/// Frame memory starts at multiples of this, which suits every vector kernel.
inline constexpr size_t kFrameAlignment = 256;

/// The size of one front buffer for frames of `format` at a resolution whose binned size is `binned`.
uint32_t FrontBufferSize(const Model& model, unsigned resolution, Size binned, PixelFormat format);

/// The buffers that raw frames are read into, each either free, queued for the pipeline, or taken by someone.
/// Thread-safe, and allocates only in `Allocate`.
class FrontPool {
 public:
  static constexpr uint32_t kMaxBuffers = 1024;

  /// Receives the buffers that have become free, for a transport that fills them in an order of its own.
  using Recycler = std::function<void(std::span<FrontBuffer* const>)>;

  explicit FrontPool(Recycler recycler) : recycler_(std::move(recycler)) {}

  /// Makes `count` free buffers, or as many as memory allows, and returns their number. With `reuseNewest` a returned
  /// buffer is the next to be filled, so that a deep pool that is rarely needed stays out of the cache and of RAM.
  uint32_t Allocate(uint32_t count, uint32_t bytes, bool reuseNewest);
  /// Nobody may hold a buffer.
  void Free();

  /// All records, for a transport that announces them to its driver. Stable from `Allocate` to `Free`.
  std::span<FrontBuffer* const> Records() const { return all_; }
  /// While set, freed buffers go to the recycler, on the thread that frees them, in place of setting `freeEvent`.
  void SetCyclic(bool cyclic) { cyclic_ = cyclic; }

  /// A buffer to fill, or null. With `mayDrop` the oldest queued frame gives way, unless it is the only one.
  FrontBuffer* TakeFree(bool mayDrop);
  /// Takes that very buffer off the free list; false when it is not there.
  bool Claim(FrontBuffer& buffer);
  /// Queues a filled buffer. With `newestOnly` the frames that still wait are dropped.
  void Queue(FrontBuffer& buffer, bool newestOnly);

  /// The oldest queued frame or, with `newestOnly`, the newest after dropping the rest. Null when there is none.
  FrontBuffer* TakeQueued(bool newestOnly);
  /// Undoes `TakeQueued`.
  void Requeue(FrontBuffer& buffer);

  /// Frees a buffer whose frame has been used.
  void Return(FrontBuffer& buffer) { Release(buffer, reuseNewest_); }
  /// Frees a buffer that received no frame.
  void PutBack(FrontBuffer& buffer) { Release(buffer, true); }
  /// Frees every queued frame without counting it as dropped, and returns their number.
  uint32_t Flush();

  /// Counts that the filler found no free buffer; only the first time in a row counts.
  void NoteOverflow(const char* logName);

  uint32_t FreeCount() const;
  uint32_t Discards() const;
  uint32_t Overflows() const;

  /// Set whenever a buffer has become free, or a frame has been queued. Others set them to end a wait.
  Event& freeEvent() { return freeEvent_; }
  Event& frameEvent() { return frameEvent_; }

 private:
  class Batch;

  void Release(FrontBuffer& buffer, bool toHead);
  /// Moves all but the `keep` newest queued frames to the free list. The mutex is held.
  void FreeQueued(size_t keep, Batch& freed);
  void DropQueued(size_t keep, Batch& dropped);
  /// Tells the filler about freed buffers. The mutex is not held.
  void Announce(const Batch& freed);

  mutable std::mutex mutex_;
  std::vector<AlignedBuffer> memory_;
  std::vector<FrontBuffer> records_;
  std::vector<FrontBuffer*> all_;
  std::vector<FrontBuffer*> free_;
  std::vector<FrontBuffer*> queued_;  ///< Oldest first.
  Recycler recycler_;
  std::atomic<bool> cyclic_ = false;
  bool reuseNewest_ = false;
  bool overflowing_ = false;
  uint32_t discards_ = 0;
  uint32_t overflows_ = 0;
  Event freeEvent_;
  Event frameEvent_;
};

}  // namespace orvex

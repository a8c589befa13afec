#include "sdk/camera/back_queues.h"

#include <algorithm>

#include "sdk/base/log.h"

namespace orvex {
namespace {

/// Zeroed, so that row padding never shows the caller what the memory held before.
std::optional<BackRecord> MakeRecord(BackRecord::Home home, size_t bytes) {
  BackRecord record;
  record.home = home;
  if (bytes == 0) return record;

  record.buffer = AlignedBuffer::TryAllocate(bytes, kFrameAlignment);
  if (record.buffer.empty()) return std::nullopt;
  std::ranges::fill(record.buffer.span(), uint8_t{0});
  return record;
}

unsigned CountOf(const std::vector<BackRecord>& records) { return static_cast<unsigned>(records.size()); }

}  // namespace

uint32_t BackQueues::Open(uint32_t count, size_t bytes) {
  const std::lock_guard lock(mutex_);
  open_ = true;
  overflows_ = 0;
  if (count == count_ && bytes == bytes_) return count_;

  free_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::optional<BackRecord> record = MakeRecord(BackRecord::Home::FreeQueue, bytes);
    if (!record) {
      LOG_DEBUG("init_backbuffer", "out of memory, i = %u, size = %u", i, static_cast<unsigned>(bytes));
      break;
    }
    free_.push_back(std::move(*record));
  }
  count_ = CountOf(free_);
  bytes_ = bytes;
  video_.reserve(count_);
  LOG_DEBUG("init_backbuffer", "num = %u, backend = %d, size = %u, free = %u", count, static_cast<int>(count),
            static_cast<unsigned>(bytes), count_);
  return count_;
}

void BackQueues::Close() {
  const std::lock_guard lock(mutex_);
  open_ = false;
  frameQueued_.notify_all();
  recordFreed_.notify_all();
}

void BackQueues::Reset() {
  LOG_DEBUG("reset_backbuffer");
  const std::lock_guard lock(mutex_);
  RecycleOldest(video_, video_.size());
  RecycleOldest(stills_, stills_.size());
  LOG_DEBUG("reset_backbuffer", "backend = %d, free = %u", static_cast<int>(count_), CountOf(free_));
}

void BackQueues::Free() {
  const std::lock_guard lock(mutex_);
  const auto release = [](std::vector<BackRecord>& records, const char* what) {
    LOG_DEBUG("stop", "%s, %u", what, CountOf(records));
    records.clear();
  };
  release(stillPool_, "still front buffer");
  release(free_, "free back buffer");
  release(video_, "used back buffer");
  release(stills_, "still back buffer");
  count_ = 0;
  bytes_ = 0;
  discards_ = 0;
}

std::optional<BackRecord> BackQueues::TakeFree(bool mayDrop, const InterruptGate& gate) {
  std::unique_lock lock(mutex_);
  const uint64_t wakes = wakes_;
  for (bool waited = false; gate.IsRunning() && wakes_ == wakes; waited = true) {
    if (free_.empty() && mayDrop && video_.size() > 1) Discard(video_, 1, "pop_backbuffer");
    if (!free_.empty()) {
      // The one freed last is the likeliest to be in the cache.
      BackRecord record = std::move(free_.back());
      free_.pop_back();
      return record;
    }
    if (!waited) {
      ++overflows_;
      LOG_DEBUG("pop_backbuffer", "back buffer overflow, %u", overflows_);
    }
    recordFreed_.wait(lock);
  }
  return std::nullopt;
}

void BackQueues::Wake() {
  const std::lock_guard lock(mutex_);
  ++wakes_;
  recordFreed_.notify_all();
}

std::optional<BackRecord> BackQueues::TakeStillRecord(size_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    while (!stillPool_.empty()) {
      BackRecord record = std::move(stillPool_.back());
      stillPool_.pop_back();
      if (record.buffer.size() >= bytes) return record;
    }
  }
  return MakeRecord(BackRecord::Home::StillPool, bytes);
}

size_t BackQueues::RecordBytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

void BackQueues::Push(FrameKind kind, BackRecord record, bool newestOnly) {
  {
    const std::lock_guard lock(mutex_);
    std::vector<BackRecord>& queue = QueueOf(kind);
    if (newestOnly) Discard(queue, queue.size(), "pipeline_accept");
    queue.push_back(std::move(record));
  }
  frameQueued_.notify_all();
}

HRESULT BackQueues::WaitForFrame(FrameKind kind, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  const bool woken = frameQueued_.wait_until(lock, deadline, [&] { return !open_ || !QueueOf(kind).empty(); });
  if (!woken) return E_PENDING;
  return open_ ? S_OK : E_UNEXPECTED;
}

void BackQueues::Recycle(BackRecord record) {
  const std::lock_guard lock(mutex_);
  SendHome(std::move(record));
}

uint32_t BackQueues::FlushVideo() {
  const std::lock_guard lock(mutex_);
  return RecycleOldest(video_, video_.size());
}

uint32_t BackQueues::WaitingVideo() const {
  const std::lock_guard lock(mutex_);
  return CountOf(video_);
}

uint32_t BackQueues::Overflows() const {
  const std::lock_guard lock(mutex_);
  return overflows_;
}

void BackQueues::SendHome(BackRecord record) {
  if (record.front) frontPool_.Return(*std::exchange(record.front, nullptr));

  if (record.home == BackRecord::Home::StillPool) {
    stillPool_.push_back(std::move(record));
  } else if (record.home == BackRecord::Home::FreeQueue && record.buffer.size() == bytes_) {
    // The size differs only for a record that was borrowed across a change of resolution.
    free_.push_back(std::move(record));
    recordFreed_.notify_one();
  }
}

uint32_t BackQueues::RecycleOldest(std::vector<BackRecord>& queue, size_t count) {
  for (size_t i = 0; i < count; ++i) SendHome(std::move(queue[i]));
  queue.erase(queue.begin(), queue.begin() + static_cast<ptrdiff_t>(count));
  return static_cast<uint32_t>(count);
}

void BackQueues::Discard(std::vector<BackRecord>& queue, size_t count, const char* logName) {
  if (count == 0) return;
  discards_ += RecycleOldest(queue, count);
  LOG_DEBUG(logName, "back discard, %u, %u", static_cast<unsigned>(count), discards_);
}

}  // namespace orvex

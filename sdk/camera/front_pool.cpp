#include "sdk/camera/front_pool.h"

#include <algorithm>
#include <array>

#include "sdk/base/log.h"

namespace orvex {
namespace {

/// Room behind the samples for whatever a device appends to a frame, in pixels.
constexpr uint32_t kTrailerPixels = 8192;

uint32_t BytesWithTrailer(uint32_t width, uint32_t height, int bytesPerPixel) {
  return (width * height + kTrailerPixels) * static_cast<uint32_t>(bytesPerPixel);
}

int WidestPixel(const Model& model) {
  int widest = 1;
  for (const PixelFormatTraits& format : kPixelFormatTraits) {
    if ((model.flags & format.modelFlag) != 0) widest = std::max<int>(widest, format.bytesPerPixel);
  }
  return widest;
}

}  // namespace

uint32_t FrontBufferSize(const Model& model, unsigned resolution, Size binned, PixelFormat format) {
  if (!model.IsUsb()) {
    return BytesWithTrailer(static_cast<uint32_t>(binned.width), static_cast<uint32_t>(binned.height),
                            BytesPerPixel(format));
  }
  // A model that states a size of its own sends more than its resolutions say, and always gets that size.
  const ResolutionRecord& full = model.resolutionTable[0];
  if (model.frameBytes != BytesWithTrailer(full.width, full.height, WidestPixel(model))) return model.frameBytes;

  const ResolutionRecord& current = model.resolutionTable[resolution];
  return BytesWithTrailer(current.width, current.height, BytesPerPixel(format));
}

/// The buffers that one operation has freed, remembered until the mutex is released.
class FrontPool::Batch {
 public:
  void Add(FrontBuffer* buffer) { buffers_[count_++] = buffer; }
  std::span<FrontBuffer* const> buffers() const { return {buffers_.data(), count_}; }

 private:
  std::array<FrontBuffer*, kMaxBuffers> buffers_;
  size_t count_ = 0;
};

uint32_t FrontPool::Allocate(uint32_t count, uint32_t bytes, bool reuseNewest) {
  count = std::min(count, kMaxBuffers);
  LOG_DEBUG("InitFrontbuffer", "num = %d, size = %u", static_cast<int>(count), bytes);

  const std::lock_guard lock(mutex_);
  for (uint32_t i = 0; i < count; ++i) {
    AlignedBuffer memory = AlignedBuffer::TryAllocate(bytes, kFrameAlignment);
    if (memory.empty()) {
      LOG_ERROR("InitFrontbuffer", "out of memory, i = %d, size = %u", static_cast<int>(i), bytes);
      break;
    }
    FrontBuffer& record = records_.emplace_back();
    record.data = record.buffer = memory.data();
    record.capacity = bytes;
    memory_.push_back(std::move(memory));
  }
  for (FrontBuffer& record : records_) all_.push_back(&record);
  free_ = all_;
  queued_.reserve(records_.size());

  reuseNewest_ = reuseNewest;
  overflowing_ = false;
  discards_ = 0;
  overflows_ = 0;
  return static_cast<uint32_t>(records_.size());
}

void FrontPool::Free() {
  const std::lock_guard lock(mutex_);
  LOG_DEBUG("FiniFrontbuffer", "num = %d, free = %d", static_cast<int>(records_.size()),
            static_cast<int>(free_.size()));
  all_.clear();
  free_.clear();
  queued_.clear();
  records_.clear();
  memory_.clear();
}

FrontBuffer* FrontPool::TakeFree(bool mayDrop) {
  const std::lock_guard lock(mutex_);
  if (free_.empty() && mayDrop && queued_.size() > 1) {
    Batch reused;
    DropQueued(queued_.size() - 1, reused);
  }
  if (free_.empty()) return nullptr;

  FrontBuffer* buffer = free_.front();
  free_.erase(free_.begin());
  overflowing_ = false;
  return buffer;
}

bool FrontPool::Claim(FrontBuffer& buffer) {
  const std::lock_guard lock(mutex_);
  if (std::erase(free_, &buffer) == 0) return false;
  overflowing_ = false;
  return true;
}

void FrontPool::Queue(FrontBuffer& buffer, bool newestOnly) {
  Batch dropped;
  {
    const std::lock_guard lock(mutex_);
    if (newestOnly) DropQueued(0, dropped);
    queued_.push_back(&buffer);
  }
  Announce(dropped);
  frameEvent_.Set();
}

FrontBuffer* FrontPool::TakeQueued(bool newestOnly) {
  Batch dropped;
  FrontBuffer* buffer = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (queued_.empty()) return nullptr;
    if (newestOnly) DropQueued(1, dropped);
    buffer = queued_.front();
    queued_.erase(queued_.begin());
  }
  Announce(dropped);
  return buffer;
}

void FrontPool::Requeue(FrontBuffer& buffer) {
  {
    const std::lock_guard lock(mutex_);
    queued_.insert(queued_.begin(), &buffer);
  }
  frameEvent_.Set();
}

uint32_t FrontPool::Flush() {
  Batch flushed;
  {
    const std::lock_guard lock(mutex_);
    FreeQueued(0, flushed);
  }
  Announce(flushed);
  return static_cast<uint32_t>(flushed.buffers().size());
}

void FrontPool::NoteOverflow(const char* logName) {
  const std::lock_guard lock(mutex_);
  if (std::exchange(overflowing_, true)) return;
  ++overflows_;
  LOG_DEBUG(logName, "front buffer overflow, %u", overflows_);
}

uint32_t FrontPool::FreeCount() const {
  const std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(free_.size());
}

uint32_t FrontPool::Discards() const {
  const std::lock_guard lock(mutex_);
  return discards_;
}

uint32_t FrontPool::Overflows() const {
  const std::lock_guard lock(mutex_);
  return overflows_;
}

void FrontPool::Release(FrontBuffer& buffer, bool toHead) {
  {
    const std::lock_guard lock(mutex_);
    free_.insert(toHead ? free_.begin() : free_.end(), &buffer);
  }
  Batch released;
  released.Add(&buffer);
  Announce(released);
}

void FrontPool::FreeQueued(size_t keep, Batch& freed) {
  const auto end = queued_.end() - static_cast<ptrdiff_t>(keep);
  for (auto buffer = queued_.begin(); buffer != end; ++buffer) {
    free_.push_back(*buffer);
    freed.Add(*buffer);
  }
  queued_.erase(queued_.begin(), end);
}

void FrontPool::DropQueued(size_t keep, Batch& dropped) {
  const auto count = static_cast<uint32_t>(queued_.size() - keep);
  if (count == 0) return;
  FreeQueued(keep, dropped);
  discards_ += count;
  LOG_DEBUG("FrontPool", "front discard, %u, %u", count, discards_);
}

void FrontPool::Announce(const Batch& freed) {
  if (freed.buffers().empty()) return;
  if (cyclic_) {
    recycler_(freed.buffers());
  } else {
    freeEvent_.Set();
  }
}

}  // namespace orvex

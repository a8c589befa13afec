/*
 * Runs work on frames on a thread of its own, fed by a bounded queue. One mutex guards the queue
 * and both flags, and one condition variable tells of their changes: `Offer` wakes the thread for
 * a frame, the thread wakes `Settle` once a frame is done, and the destructor wakes it to end.
 */
#include "viewer/libs/pixwerk/frame_worker.h"

#include <algorithm>
#include <new>
#include <opencv2/core.hpp>

namespace skylarq::pixwerk {

FrameFailure CurrentFrameFailure() {
  try {
    // Rethrown only to be sorted by type; with no exception in flight this would end the program.
    throw;
  } catch (const std::bad_alloc&) {
    return FrameFailure::Memory;
  } catch (const cv::Exception&) {
    return FrameFailure::Memory;
  } catch (...) {
    return FrameFailure::Unexpected;
  }
}

FrameWorker::FrameWorker(std::function<void(const ImageDib& frame)> work, Failed failed, int queue)
    : work_(std::move(work)),
      failed_(std::move(failed)),
      capacity_(static_cast<size_t>(std::max(queue, 1))),
      thread_([this] { Work(); }) {}

FrameWorker::~FrameWorker() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool FrameWorker::Offer(SharedImage frame) {
  if (!frame || frame->BitCount() != 24) return false;
  {
    const std::lock_guard lock(mutex_);
    // The frame in work has left the queue but still counts: at a capacity of 2, one in work and
    // one waiting refuse a third.
    if (queue_.size() + (busy_ ? 1 : 0) >= capacity_) return false;
    queue_.push_back(std::move(frame));
  }
  changed_.notify_all();
  return true;
}

void FrameWorker::Settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_ && queue_.empty(); });
}

void FrameWorker::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (ending_) {
      queue_.clear();
      changed_.notify_all();
      return;
    }
    const SharedImage frame = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // `busy_` is set before the lock goes, so `Settle` cannot take the emptied queue for finished
    // work.
    lock.unlock();
    // Thrown out of this thread, an exception would end the program, and every picture not yet saved with it.
    try {
      work_(*frame);
    } catch (...) {
      if (failed_) failed_(CurrentFrameFailure());
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace skylarq::pixwerk

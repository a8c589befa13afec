#include "viewer/libs/pixwerk/frame_worker.h"

namespace skylarq::pixwerk {

FrameWorker::FrameWorker(std::function<void(const ImageDib& frame)> work)
    : work_(std::move(work)), thread_([this] { Work(); }) {}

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
    if (busy_ || mailbox_) return false;
    mailbox_ = std::move(frame);
  }
  changed_.notify_all();
  return true;
}

void FrameWorker::Settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_ && !mailbox_; });
}

void FrameWorker::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return ending_ || mailbox_; });
    if (ending_) return;
    const SharedImage frame = std::move(mailbox_);
    mailbox_.reset();
    busy_ = true;
    lock.unlock();
    work_(*frame);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace skylarq::pixwerk

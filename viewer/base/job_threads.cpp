#include "viewer/base/job_threads.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <new>
#include <utility>

namespace skylarq {
namespace {

/// How long an idle thread waits for the next job before it ends, so that a job that follows soon, such as the next
/// frame of a video, finds it.
constexpr auto kKeepIdle = std::chrono::seconds(30);

}  // namespace

JobThreads::JobThreads(int maxThreads, QThread::Priority priority)
    : maxThreads_(std::max(1, maxThreads)), priority_(priority) {}

JobThreads::~JobThreads() { End(); }

void JobThreads::End() {
  std::vector<std::unique_ptr<QThread>> threads;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return living_ == 0; });
    threads = std::exchange(threads_, {});
    stopping_ = false;
  }
  for (const auto& thread : threads) thread->wait();
  // A thread's own clean-up may still run once `wait` has returned, so its object is kept until a later start of a
  // thread, or the end of this: a program that exits meanwhile keeps what the clean-up has yet to free.
  const std::scoped_lock lock(mutex_);
  std::ranges::move(threads, std::back_inserter(threads_));
}

void JobThreads::Run(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  if (idle_ > 0) wake_.notify_one();
  if (std::cmp_less_equal(queue_.size(), idle_) || living_ >= maxThreads_) return;  // a thread there takes it
  DropEnded();
  std::unique_ptr<QThread> thread;
  try {
    thread.reset(QThread::create([this] { TakeJobs(); }));
  } catch (const std::bad_alloc&) {
    // No memory for one more thread: those running take the job, or this thread does below.
  }
  if (thread) {
    ++living_;
    // It takes the lock first, and so cannot end before the check below.
    thread->start(priority_);
    if (thread->isRunning()) {
      threads_.push_back(std::move(thread));
      return;
    }
    --living_;
  }
  if (living_ > 0) return;
  // No thread is left to take it, and the queue held nothing else, as a thread ends only once it is empty.
  std::function<void()> mine = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  mine();
}

void JobThreads::TakeJobs() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!queue_.empty()) {
      std::function<void()> job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes before whoever waits goes on
      lock.lock();
    }
    ++idle_;
    done_.notify_all();
    const bool woken = wake_.wait_for(lock, kKeepIdle, [this] { return !queue_.empty() || stopping_; });
    --idle_;
    if (!woken || queue_.empty()) break;
  }
  --living_;
  done_.notify_all();
}

void JobThreads::WaitForDone() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return queue_.empty() && idle_ == living_; });
}

void JobThreads::DropEnded() {
  std::erase_if(threads_, [](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); });
}

JobThreads& BackgroundThreads() {
  // Never deleted, as the pool of bands: the application waits for its jobs before it exits.
  static JobThreads* const threads = new JobThreads(QThread::idealThreadCount());
  return *threads;
}

}  // namespace skylarq

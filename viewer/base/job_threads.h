#pragma once

#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace skylarq {

/// Threads for whole jobs, made as they are needed and ended once they have been idle for a while. Unlike a pool,
/// which gives a job to a thread that then cannot start and so loses it and waits for it for ever, this knows at once
/// when a thread did not start: the job then waits for a thread that runs, or runs on the calling thread when there is
/// none.
class JobThreads {
 public:
  explicit JobThreads(int maxThreads, QThread::Priority priority = QThread::InheritPriority);
  /// Waits for every job, the queued ones too, and ends the threads.
  ~JobThreads();
  JobThreads(const JobThreads&) = delete;
  JobThreads& operator=(const JobThreads&) = delete;

  int MaxThreads() const { return maxThreads_; }
  /// Runs `job` on one of the threads, or queues it while all of them are busy.
  void Run(std::function<void()> job);
  /// Returns once every job handed in so far has ended. The threads stay, idle.
  void WaitForDone();
  /// Waits for every job, the queued ones too, and ends the threads; a job handed in later starts new ones.
  void End();

 private:
  /// What each thread does: jobs as they come, until none has come for a while.
  void TakeJobs();
  /// Deletes the threads that have ended. Holds the lock.
  void DropEnded();

  const int maxThreads_;
  const QThread::Priority priority_;
  std::mutex mutex_;
  std::condition_variable wake_;  // for the idle threads: a job is queued, or they are to end
  std::condition_variable done_;  // for the waiters: a thread has become idle, or has ended
  std::deque<std::function<void()>> queue_;
  int living_ = 0;  // threads started, or about to be, and not ended
  int idle_ = 0;    // of those, the ones waiting for a job
  bool stopping_ = false;
  std::vector<std::unique_ptr<QThread>> threads_;
};

/// The threads of `RunInBackground`, as many as the machine has cores. The application waits for them before it exits.
JobThreads& BackgroundThreads();

}  // namespace skylarq

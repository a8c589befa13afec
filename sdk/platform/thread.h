#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

/// A variable of each thread of this library, kept in the block that the loader sets aside for every thread where the
/// platform has one. The library is loaded at run time, and its variables would otherwise be found through the loader
/// at each use; the sanitizers' leak check also misreads the blocks found that way and stops the process.
#if defined(__ELF__)
#define ORVEX_THREAD_LOCAL __attribute__((tls_model("initial-exec"))) thread_local
#else
#define ORVEX_THREAD_LOCAL thread_local
#endif

namespace orvex {

/// The values are the levels of the thread-priority option.
enum class ThreadPriority : unsigned { Normal = 0, AboveNormal = 1, Highest = 2, TimeCritical = 3 };

/// The number by which the operating system, its debuggers and the log know the calling thread. Never 0.
uint32_t CurrentThreadId();
uint32_t CurrentProcessId();

/// Names the calling thread for debuggers and profilers. POSIX keeps the first 15 bytes.
void SetCurrentThreadName(const std::string& name);

/// Best effort: a level that is unknown, or that the process has no right to, leaves the thread as it was.
void SetCurrentThreadPriority(ThreadPriority priority);

/// A named thread that is joined when its owner goes.
class Thread {
 public:
  Thread() = default;
  Thread(std::string name, std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { Join(); }

  /// Runs `body` on a new thread, after joining the previous one. False when the system has no thread to give.
  bool Start(std::string name, std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);

  /// Waits for the body to return; does nothing when not started. From the thread itself it detaches instead.
  void Join();

  /// From `Start` until `Join`, whether or not the body has returned.
  [[nodiscard]] bool IsStarted() const { return started_; }

  /// Whether the caller runs inside the body. Safe from any thread at any time.
  [[nodiscard]] bool IsCurrent() const;

 private:
  std::thread thread_;
  std::atomic<bool> started_ = false;
};

}  // namespace orvex

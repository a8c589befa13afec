#include "sdk/platform/thread.h"

#include <system_error>
#include <utility>

namespace orvex {
namespace {

/// The object whose body this thread runs. Only ever compared: the object may be gone after a detach.
ORVEX_THREAD_LOCAL const Thread* current_thread = nullptr;

}  // namespace

Thread::Thread(std::string name, std::function<void()> body, ThreadPriority priority) {
  Start(std::move(name), std::move(body), priority);
}

bool Thread::Start(std::string name, std::function<void()> body, ThreadPriority priority) {
  Join();
  started_ = true;
  try {
    thread_ = std::thread([this, name = std::move(name), body = std::move(body), priority] {
      current_thread = this;
      SetCurrentThreadName(name);
      if (priority != ThreadPriority::Normal) SetCurrentThreadPriority(priority);
      body();
    });
  } catch (const std::system_error&) {
    started_ = false;
  }
  return started_;
}

void Thread::Join() {
  if (!thread_.joinable()) return;
  if (IsCurrent()) {
    current_thread = nullptr;
    thread_.detach();
  } else {
    thread_.join();
  }
  started_ = false;
}

bool Thread::IsCurrent() const { return current_thread == this; }

}  // namespace orvex

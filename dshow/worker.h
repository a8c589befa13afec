#pragma once

// A pin's worker thread and the channel on which the graph sends it commands, each answered before the sender goes on.

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace orvex::dshow {

enum class Command { Run, Pause, Stop };

class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  /// Runs `create` on a new thread and, when it succeeds, `loop`; `destroy` runs after the loop. The result is that of
  /// `create`.
  HRESULT Start(std::function<HRESULT()> create, std::function<void()> loop, std::function<void()> destroy);
  /// Sends a command and waits for the worker's reply. Without a running worker the answer is E_FAIL at once.
  HRESULT Send(Command command);
  /// Waits for the thread to end.
  void Join();
  bool Running() const { return thread_.joinable(); }

  // The worker's side.
  /// The waiting command, if any; it stays waiting until `Reply`.
  std::optional<Command> Peek();
  /// Blocks until a command waits.
  void WaitForCommand();
  void Reply(HRESULT result);
  /// Set while a command waits, so that the worker can end a wait of its own for it.
  HANDLE CommandEvent() const { return commandEvent_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Command> pending_;
  std::optional<HRESULT> reply_;
  bool ended_ = false;
  HANDLE commandEvent_;
  std::thread thread_;
};

}  // namespace orvex::dshow

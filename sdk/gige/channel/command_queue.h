#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "sdk/base/result.h"
#include "sdk/gige/wire/command_codec.h"
#include "sdk/platform/clock.h"

namespace orvex::gige {

/// The outcome of a command.
struct GRes {
  HRESULT result = S_OK;
  Bytes data;
};

/// Sends commands one at a time, repeats them, and matches replies to them. It owns no socket and no thread: any
/// thread posts, and one thread calls `Tick` and passes on what it receives.
class GQueue {
 public:
  using Sender = std::function<void(const GCmd&)>;

  struct Entry;
  using Ticket = std::shared_ptr<Entry>;

  /// `wake` is to bring about a `Tick` soon. `send` is called with the queue locked.
  GQueue(const Clock& clock, bool wired, Sender send, std::function<void()> wake);

  /// Queues a command. One that nobody will wait for is sent once, and gives way to a newer value of its parameter.
  Ticket Post(GCmd command, bool waited);
  /// RPC_E_TIMEOUT when the time for all tries has passed.
  GRes Await(const Ticket& ticket);
  /// Ends what has not been sent yet with RPC_E_TIMEOUT.
  void Flush();

  /// Repeats or gives up the current command when its time has come, and starts the next.
  void Tick();
  /// False when the reply is not to the current command.
  bool OnReply(const Message& reply);
  /// Replies to an open and to a close carry no sequence number.
  void OnSessionReply(Type type, ByteSpan status);

  uint16_t TimeoutMs() const;
  uint16_t RetryLimit() const;
  void SetTimeoutMs(uint16_t milliseconds);
  void SetRetryLimit(uint16_t tries);

 private:
  void StartNext();
  void Send();
  void Finish(Entry& entry, HRESULT result, ByteSpan data = {});
  void FinishCurrent(HRESULT result, ByteSpan data = {});

  const Clock& clock_;
  const Sender send_;
  const std::function<void()> wake_;

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  uint16_t timeoutMs_;
  uint16_t retryLimit_;
  uint32_t sequence_ = 0;
  std::deque<Ticket> queue_;
  Ticket current_;
};

}  // namespace orvex::gige

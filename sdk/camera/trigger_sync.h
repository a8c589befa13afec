#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orvex {

/// Lets a `TriggerSync` call claim the next image, which then raises no image event.
class TriggerSyncWaiter {
 public:
  /// One call's claim. It lapses with the object, so that a call that gave up swallows no later image.
  class Claim {
   public:
    explicit Claim(TriggerSyncWaiter& waiter);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    /// Waits for the image, at most `milliseconds` unless that is ORVEX_WAIT_FOREVER, and gives the claim up. False
    /// when it was cancelled.
    bool Wait(uint32_t milliseconds);

   private:
    TriggerSyncWaiter& waiter_;
    uint64_t cancellationsBefore_;
  };

  /// Announces an image. False when nobody has claimed it.
  bool Offer();

  /// Ends the waits of all claims made so far.
  void Cancel();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool claimed_ = false;
  uint64_t cancellations_ = 0;
};

}  // namespace orvex

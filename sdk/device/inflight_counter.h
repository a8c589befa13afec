#pragma once

#include <condition_variable>
#include <mutex>

namespace orvex {

/// Counts the calls that are using a resource, so that its owner can turn new ones away and wait for the rest before
/// it frees the resource.
class InflightCounter {
 public:
  /// One call's stay. It tests false when the counter was being drained, and the call must then touch nothing.
  class Visit {
   public:
    explicit Visit(InflightCounter& counter) : counter_(counter), admitted_(counter.Enter()) {}
    ~Visit() {
      if (admitted_) counter_.Leave();
    }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

    explicit operator bool() const { return admitted_; }

   private:
    InflightCounter& counter_;
    bool admitted_;
  };

  /// Counts a call in; false between `Drain` and `Reopen`.
  bool Enter();
  void Leave();

  /// Turns new calls away and waits until the last one has left.
  void Drain();

  /// Admits calls again after `Drain`.
  void Reopen();

 private:
  std::mutex mutex_;
  std::condition_variable empty_;
  int count_ = 0;
  bool closing_ = false;
};

}  // namespace orvex

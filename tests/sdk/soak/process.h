#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "include/orvex/orvex.h"
#include "tests/support/eventually.h"

namespace orvex::soak {

/// The frames that show that a camera streams.
inline constexpr uint64_t kFramesOfAStream = 3;

/// What the process holds, as the kernel counts it.
struct Footprint {
  double residentMiB = 0;
  int threads = 0;
  int descriptors = 0;
  double heapInUseMiB = 0;  ///< What the program has allocated and not freed, whatever is resident.
  double heapFreeMiB = 0;   ///< What the heap holds free, some of it resident.
  int heaps = 0;            ///< glibc gives threads heaps of their own, as many as ran at once.

  static Footprint Now();
  std::string Text() const;
};

/// Gives the heap's free pages back to the system, so that what stays resident afterwards is memory still in use.
void TrimHeap();

/// Ends the process with a message when `Beat` is not called for `patience`: a hang is a failure, not a wait.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds patience);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();

  /// `doing` names the step that begins, for the message.
  void Beat(const char* doing);

 private:
  void Watch();

  const std::chrono::seconds patience_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  const char* doing_ = "starting";
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::thread thread_;
};

/// Opens the camera of `id` as an application does; null when it cannot.
OrvexHandle OpenId(const std::string& id);

/// Seconds since `start`.
double SecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace orvex::soak

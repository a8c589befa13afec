#pragma once

// The stream of one GenTL camera: the producer fills the camera's own front buffers, and one thread hands each filled
// buffer on as its event arrives.

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "common/gentl_types.h"
#include "sdk/base/result.h"
#include "sdk/device/front_buffer.h"
#include "sdk/device/interrupt_gate.h"
#include "sdk/platform/thread.h"

namespace orvex::grabber {

class CtiModule;

/// Parks a stream thread between two frames, or lets it go: false from the thread itself, or once it has ended.
bool ParkStreamThread(InterruptGate& gate, const std::thread& thread, bool enter);

class CtiEng {
 public:
  /// What the engine needs of its camera: the frame hand-off and the device event of a broken stream.
  struct Owner {
    std::function<void(FrontBuffer&)> onframe;
    std::function<void()> onbroken;
  };

  /// Opens the first data stream of `device`, announces and queues every buffer and starts the thread. A failure is
  /// kept in `status`, and a failed engine has no thread.
  CtiEng(const CtiModule& module, gentl::DEV_HANDLE device, std::string id, Owner owner,
         std::span<FrontBuffer* const> buffers, ThreadPriority priority = ThreadPriority::Normal);
  ~CtiEng();
  CtiEng(const CtiEng&) = delete;
  CtiEng& operator=(const CtiEng&) = delete;

  [[nodiscard]] HRESULT status() const { return status_; }
  /// Queues buffers at the producer again; the first failure ends it.
  HRESULT cycle(std::span<FrontBuffer* const> buffers);
  /// Parks the receive thread between two frames, or lets it go. False when it cannot be parked, from the receive
  /// thread itself or once it has ended.
  bool interrupt_grab(bool enter);
  /// The receive thread takes it before its next frame.
  void SetPriority(ThreadPriority priority) { priority_ = priority; }

 private:
  void loop();
  HRESULT Fail(const char* step, gentl::GC_ERROR error);

  const CtiModule& module_;
  std::string id_;
  Owner owner_;
  HRESULT status_ = S_OK;
  gentl::DS_HANDLE stream_ = nullptr;
  gentl::EVENT_HANDLE event_ = nullptr;
  std::atomic<ThreadPriority> priority_;
  InterruptGate gate_;
  /// Set by a destructor that runs on the receive thread itself, inside a callback: the loop then leaves at once.
  bool* destroyed_ = nullptr;
  std::thread thread_;
};

/// The camera's thread-priority setting; one that names no priority leaves the normal one.
ThreadPriority StreamPriority(uint32_t setting);

}  // namespace orvex::grabber

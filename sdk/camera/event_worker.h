#pragma once

#include <cstdint>
#include <span>

#include "sdk/camera/stream_state.h"

namespace orvex {

/// The event thread of a USB camera: it turns the records on the device's event pipe into camera events.
class EventWorker {
 public:
  EventWorker(const CameraParts& parts, DeviceSession& session, StreamState& state)
      : parts_(parts), session_(session), state_(state) {}

  /// Whether the camera has an event pipe, and the application wants it read.
  bool IsWanted() const;
  /// False when the system has no thread to give.
  bool Start();
  /// Ends the read that the thread may be blocked in, and waits for it. The stream has been told to stop.
  void Stop();
  const Thread& thread() const { return thread_; }

 private:
  void Run();
  void Handle(uint8_t type, std::span<const uint8_t> body);
  void CheckFocusPos();

  const CameraParts parts_;
  DeviceSession& session_;
  StreamState& state_;
  uint16_t focusPosition_ = 0;
  Thread thread_;
};

}  // namespace orvex

#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "sim/gige/network_camera.h"

namespace orvex::sim {

/// Puts a simulated network camera on the private network, with a thread of its own. Throws outside that network.
class CameraServer {
 public:
  explicit CameraServer(const NetworkDescription& description);
  CameraServer(const CameraServer&) = delete;
  CameraServer& operator=(const CameraServer&) = delete;
  ~CameraServer();

  /// Runs `action` on the camera, between two of its steps.
  template <typename Action>
  auto With(Action action) {
    const std::lock_guard lock(mutex_);
    Wake();
    return action(camera_);
  }

  /// Without its cable the camera runs on, but hears and says nothing.
  void SetPlugged(bool plugged) { plugged_ = plugged; }

  /// Sends any datagram from one of the camera's ports, and from any address of the network.
  void Forge(NetworkAddress from, NetworkAddress to, ByteSpan head, ByteSpan body = {}) const;

 private:
  void Serve();
  void Receive(uint16_t port, int socket);
  void Wake() const;

  std::map<uint16_t, int> sockets_;
  int doorbell_;
  std::atomic<bool> plugged_ = true;
  std::atomic<bool> running_ = true;
  std::mutex mutex_;
  NetworkCamera camera_;
  std::thread thread_;
};

}  // namespace orvex::sim

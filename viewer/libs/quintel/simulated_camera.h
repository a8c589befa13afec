#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "include/quintel/quintel.h"
#include "viewer/libs/quintel/video_link.h"

namespace quintel {

/// A camera that renders its own scene: a gradient and colour bars under a moving disc, lit by the exposure and
/// gain, tinted by the white balance and turned by the flips. It reports every parameter that changes as an event,
/// as the cameras of this kind do, and runs automatic exposure and one white balance of its own.
class SimulatedCamera {
 public:
  static NetworkDeviceRecord Describe();
  /// The compressions that it streams, as the library lists them.
  static int Codecs(uint32_t codes[QUINTEL_MAX_CODECS]);

  SimulatedCamera();
  ~SimulatedCamera();

  const NetworkDeviceRecord& Record() const { return record_; }
  int Get(unsigned id, int* value);
  int Put(unsigned id, int value);
  void Size(int* width, int* height);

  int Start(QuintelFrameCallback frame, QuintelEventCallback event, void* context);
  int Stop();
  /// Renders one picture of the current size and hands it over at once.
  int Capture(QuintelFrameCallback still, void* context);

 private:
  void Run(const std::stop_token& stop);
  void Render(std::vector<uint8_t>& pixels, int width, int height, uint64_t tick);
  void Report(unsigned id, int value);
  void FollowAutomatics(const std::vector<uint8_t>& pixels);

  NetworkDeviceRecord record_;
  std::mutex lock_;
  std::array<int, QUINTEL_PARA_COUNT> values_{};
  QuintelFrameCallback frame_ = nullptr;
  QuintelEventCallback event_ = nullptr;
  void* context_ = nullptr;
  int balanceRounds_ = 0;  ///< of the camera's thread
  VideoLink link_;         ///< of the camera's thread
  std::jthread thread_;
};

}  // namespace quintel

#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "include/quintel/quintel.h"
#include "viewer/libs/quintel/video_link.h"

namespace quintel {

/// A camera that renders its own scene: a gradient and colour bars under a moving disc, lit by the exposure and
/// gain, tinted by the white balance, turned by the flips and inverted when negative. It reports every parameter that
/// changes as an event, as the cameras of this kind do, and runs automatic exposure and one white balance of its own.
/// Three of the models have a motorised lens, which travels by itself while it focuses or goes home.
class SimulatedCamera {
 public:
  /// The cameras that the library finds, in this order.
  enum class Model { Plain, ZoomLens, ElectronicLens, FocusLens };
  static constexpr Model kModels[] = {Model::Plain, Model::ZoomLens, Model::ElectronicLens, Model::FocusLens};

  static NetworkDeviceRecord Describe(Model model);
  /// The model of a camera's id; nothing for a camera that there is not.
  static std::optional<Model> ModelOf(const char* id);
  /// The compressions that it streams, as the library lists them.
  static int Codecs(uint32_t codes[QUINTEL_MAX_CODECS]);

  explicit SimulatedCamera(Model model = Model::Plain);
  ~SimulatedCamera();

  const NetworkDeviceRecord& Record() const { return record_; }
  int Get(unsigned id, int* value);
  int Put(unsigned id, int value);
  void Size(int* width, int* height);
  int GetNegative(int* negative);
  int PutNegative(int negative);
  /// Only the models that the record marks with QUINTEL_FLAG_CHROME answer.
  int GetChrome(int* grey);
  int PutChrome(int grey);

  int Start(QuintelFrameCallback frame, QuintelEventCallback event, void* context);
  int Stop();
  /// Renders one picture of the current size and hands it over at once.
  int Capture(QuintelFrameCallback still, void* context);

 private:
  void Run(const std::stop_token& stop);
  void Render(std::vector<uint8_t>& pixels, int width, int height, uint64_t tick);
  void Report(unsigned id, int value);
  void FollowAutomatics(const std::vector<uint8_t>& pixels);
  /// One step of a lens that travels by itself, once a frame.
  void MoveLens();

  Model model_;
  NetworkDeviceRecord record_;
  std::mutex lock_;
  std::array<int, QUINTEL_PARA_COUNT> values_{};
  bool negative_ = false;
  bool grey_ = false;
  int calibrating_ = 0;  ///< frames that the calibration of an electronic lens still takes
  QuintelFrameCallback frame_ = nullptr;
  QuintelEventCallback event_ = nullptr;
  void* context_ = nullptr;
  int balanceRounds_ = 0;  ///< of the camera's thread
  VideoLink link_;         ///< of the camera's thread
  std::jthread thread_;
};

}  // namespace quintel

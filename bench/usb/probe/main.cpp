// Streams from the first camera at its smallest resolution and prints three numbers: the frames pulled in a second, the
// frames that the camera is set to take in a second, and the share of a processor used while it waits for a trigger.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "include/orvex/orvex.h"

namespace {

using Seconds = std::chrono::duration<double>;

constexpr Seconds kMeasuringTime{3};
constexpr unsigned kFrameWaitMs = 10'000;
constexpr int kWarmUpFrames = 20;
constexpr int kBitsPerPixel = 24;

/// 0 when the stream fails.
double PulledFrameRate(OrvexHandle camera) {
  int width = 0;
  int height = 0;
  Orvex_get_FinalSize(camera, &width, &height);
  const int pitch = width * kBitsPerPixel / 8;
  std::vector<unsigned char> image(static_cast<size_t>(pitch) * height);
  const auto pull = [&] {
    return Orvex_WaitImageV4(camera, kFrameWaitMs, image.data(), 0, kBitsPerPixel, pitch, nullptr) >= 0;
  };

  for (int i = 0; i < kWarmUpFrames; ++i) {
    if (!pull()) return 0;
  }
  const auto started = std::chrono::steady_clock::now();
  for (int frames = 1; pull(); ++frames) {
    const Seconds elapsed = std::chrono::steady_clock::now() - started;
    if (elapsed >= kMeasuringTime) return frames / elapsed.count();
  }
  return 0;
}

double IdleProcessorShare() {
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(kMeasuringTime);
  return static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC / kMeasuringTime.count();
}

}  // namespace

int main() {
  const OrvexHandle camera = Orvex_Open(nullptr);
  if (camera == nullptr) return 1;
  Orvex_put_eSize(camera, static_cast<unsigned>(Orvex_get_ResolutionNumber(camera)) - 1);
  if (Orvex_StartPullModeWithCallback(
          camera, [](unsigned, void*) {}, nullptr) < 0)
    return 1;

  int tenths = 0;
  Orvex_get_Option(camera, ORVEX_OPTION_MAX_PRECISE_FRAMERATE, &tenths);
  Orvex_put_Option(camera, ORVEX_OPTION_PRECISE_FRAMERATE, tenths);
  const double pulled = PulledFrameRate(camera);

  Orvex_put_Option(camera, ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE);
  std::printf("%f %f %f\n", pulled, tenths / 10.0, IdleProcessorShare());
  Orvex_Close(camera);
  return 0;
}

// orvex-network-probe camera SIDE FPS     serves a square monochrome camera until it is killed
// orvex-network-probe receive SECONDS     receives its raw frames, and prints how many came and how many did not

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "include/orvex/orvex.h"
#include "sim/gige/server/camera_server.h"

namespace {

using namespace orvex;

[[noreturn]] void Serve(int side, int framesPerSecond) {
  sim::NetworkDescription description = sim::NetworkDescription::Of("mono");
  description.modes = {{side, side}};
  description.framesPerSecond = framesPerSecond;
  sim::CameraServer server(description);
  server.With([](sim::NetworkCamera& camera) { camera.linkMbps = 0; });  // In bursts, as the peer's camera sends.
  for (;;) pause();
}

struct Tally {
  std::atomic<unsigned> delivered = 0;
  std::atomic<unsigned> taken = 0;
};

int Receive(unsigned seconds) {
  Orvex_put_Option(nullptr, ORVEX_OPTION_GVCP_TIMEOUT, 150);
  Orvex_GigeEnable(nullptr, nullptr);
  OrvexHandle camera = nullptr;
  for (int tries = 0; tries < 100 && camera == nullptr; ++tries) {
    usleep(100'000);
    camera = Orvex_Open("ip:10.66.0.10");
  }

  Orvex_put_AutoExpoEnable(camera, 0);
  Orvex_put_ExpoTime(camera, 100);
  Orvex_put_Option(camera, ORVEX_OPTION_RAW, 1);
  Orvex_put_Option(camera, ORVEX_OPTION_TEST_PATTERN, 3);
  Tally tally;
  const auto count = [](const void*, const OrvexFrameInfoExt* info, int, void* context) {
    ++static_cast<Tally*>(context)->delivered;
    static_cast<Tally*>(context)->taken = info->seq + 1;
  };
  if (Orvex_StartPushModeV4(camera, count, &tally, nullptr, nullptr) < 0) return EXIT_FAILURE;
  sleep(seconds);
  Orvex_Close(camera);
  std::printf("n_completed_buffers = %u\nn_failures = %u\n", tally.delivered.load(), tally.taken - tally.delivered);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int count, char** arguments) {
  if (count == 4) Serve(std::atoi(arguments[2]), std::atoi(arguments[3]));
  return count == 3 ? Receive(std::atoi(arguments[2])) : EXIT_FAILURE;
}

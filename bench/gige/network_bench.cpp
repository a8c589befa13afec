// What it costs to receive a network camera's frames at an MTU of 1500, beside Aravis with its own fake camera.

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench/bench.h"

namespace orvex::bench {
namespace {

constexpr int kSide = 2048;
constexpr double kFrameMegabytes = kSide * kSide / 1e6;

struct Reception {
  double frames = 0;
  double failures = 0;
  double cpuSeconds = 0;

  double MegabytesPerCpuSecond() const { return frames * kFrameMegabytes / cpuSeconds; }
};

/// Runs a camera and a receiver on a private network. Only the receiver's processor time counts, start-up included.
Reception Run(const std::string& camera, const std::string& receiver) {
  const std::string script = "unset LD_PRELOAD; " + camera +
                             " >/dev/null & sleep 1; TIMEFORMAT=\"cpu = %U %S\"; time " + receiver + "; kill $!";
  FILE* const output = popen(("'" ORVEX_SIM "' --network -- env LC_ALL=C bash -c '" + script + "' 2>&1").c_str(), "r");
  if (output == nullptr) throw std::runtime_error("cannot run the simulator");

  Reception reception;
  for (char line[256]; std::fgets(line, sizeof line, output) != nullptr;) {
    double user = 0, system = 0;
    std::sscanf(line, "n_completed_buffers = %lf", &reception.frames);
    std::sscanf(line, "n_failures = %lf", &reception.failures);
    if (std::sscanf(line, "cpu = %lf %lf", &user, &system) == 2) reception.cpuSeconds = user + system;
  }
  pclose(output);
  if (reception.frames == 0 || reception.cpuSeconds == 0) throw std::runtime_error("no frames from " + receiver);
  return reception;
}

Reception Ours(int framesPerSecond, int seconds) {
  const std::string probe = "\"" ORVEX_NETWORK_PROBE "\"";
  return Run(probe + " camera " + std::to_string(kSide) + " " + std::to_string(framesPerSecond),
             probe + " receive " + std::to_string(seconds));
}

Reception Aravis(int framesPerSecond, int seconds) {
  const std::string side = std::to_string(kSide);
  return Run("arv-fake-gv-camera-0.8 -i 127.0.0.1",
             "arv-camera-test-0.8 -n 127.0.0.1 --no-packet-socket --auto -j never -i 1500 -w " + side + " -h " + side +
                 " -f " + std::to_string(framesPerSecond) + " --duration " + std::to_string(seconds));
}

/// The run of median speed.
Reception Median(std::vector<Reception> runs) {
  const auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
  std::ranges::nth_element(runs, middle, {}, &Reception::MegabytesPerCpuSecond);
  return *middle;
}

/// The two sides take turns, so that both meet the same changes in the machine's other load, and the median of each
/// side's runs counts, so that one disturbed run decides nothing.
const Case kCpu("gige/cpu", [] {
  constexpr int kFramesPerSecond = 25;
  constexpr int kSeconds = 8;
  constexpr int kRuns = 3;
  std::vector<Reception> ourRuns, peerRuns;
  for (int run = 0; run < kRuns; ++run) {
    ourRuns.push_back(Ours(kFramesPerSecond, kSeconds));
    peerRuns.push_back(Aravis(kFramesPerSecond, kSeconds));
  }
  const Reception ours = Median(ourRuns);
  const Reception peer = Median(peerRuns);
  char remark[128];
  std::snprintf(remark, sizeof remark, "median of %d runs; %.0f and %.0f frames came, %.0f and %.0f failed", kRuns,
                ours.frames, peer.frames, ours.failures, peer.failures);
  return Result{ours.MegabytesPerCpuSecond(), peer.MegabytesPerCpuSecond(), "MB/CPU s", "Aravis", 1.6, remark};
});

const Case kTopRate("gige/lossless", [] {
  constexpr int kSeconds = 3;
  double best = 0;
  for (const int framesPerSecond : {25, 50, 100, 200, 400}) {
    const Reception reception = Ours(framesPerSecond, kSeconds);
    if (reception.failures > 0) break;
    best = std::max(best, reception.frames * kFrameMegabytes / kSeconds);
  }
  return Result{best, 0, "MB/s", "", 0, "the highest rate at which no frame was lost; the simulator may be the limit"};
});

}  // namespace
}  // namespace orvex::bench

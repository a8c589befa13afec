// A streaming camera pulled out and plugged in again, over and over.

#include <array>
#include <cstdio>

#include "tests/sdk/soak/modes.h"
#include "tests/sdk/soak/process.h"
#include "tests/sdk/soak/stream_counts.h"
#include "tests/support/usb/simulated_bus.h"

namespace orvex::soak {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;
constexpr int kFailuresNamed = 5;
/// How often the figures are printed as the cycles go.
constexpr int kCyclesPerLine = 100;

/// The event that a cycle waits for once the cable is out.
constexpr std::array kDisconnection{ORVEX_EVENT_DISCONNECTED};

/// One cycle: open, stream, pull the cable, see it reported, close, plug in. Returns what went wrong, or null.
const char* Cycle(sim::UsbCamera& device, const std::string& id, Watchdog& watchdog) {
  StreamCounts counts{.counted = kDisconnection};
  watchdog.Beat("opening");
  const OrvexHandle camera = OpenId(id);
  if (camera == nullptr) return "the camera does not open after being plugged in";
  Orvex_put_AutoExpoEnable(camera, 0);
  const char* failure = nullptr;
  watchdog.Beat("starting");
  if (FAILED(StartCounting(camera, counts))) {
    failure = "the camera does not start";
  } else if (watchdog.Beat("waiting for frames");
             !Eventually([&] { return counts.frames >= kFramesOfAStream; }, kPatience)) {
    failure = "the camera does not stream";
  } else {
    watchdog.Beat("unplugging");
    device.Unplug();
    if (!Eventually([&] { return counts.events > 0; }, kPatience)) failure = "the unplugging is not reported";
  }
  watchdog.Beat("closing");
  Orvex_Close(camera);
  if (!device.IsPlugged()) device.Plug();
  return failure;
}

}  // namespace

bool RunReplugs(int cycles) {
  std::printf("== %d unplug and replug cycles of a streaming camera\n", cycles);
  const Footprint start = Footprint::Now();
  SimulatedBus bus;
  Watchdog watchdog(kPatience + 10s);
  sim::UsbCamera& device = bus.Attach(kMonoCamera, {.pace = 4ms});
  const std::string id = bus.IdOf(device);

  // The first cycle starts what the library keeps for good, such as its log and its watchers.
  const char* failure = Cycle(device, id, watchdog);
  const Footprint warm = Footprint::Now();
  const auto begun = std::chrono::steady_clock::now();
  int failures = failure ? 1 : 0;
  for (int cycle = 1; cycle < cycles; ++cycle) {
    if (const char* wrong = Cycle(device, id, watchdog)) {
      if (failures++ < kFailuresNamed) std::printf("  cycle %d: %s\n", cycle, wrong);
    }
    if (cycle % kCyclesPerLine == 0) {
      std::printf("  %5d cycles, %6.1f s: %s\n", cycle, SecondsSince(begun), Footprint::Now().Text().c_str());
    }
  }
  const Footprint end = Footprint::Now();
  const bool leaked = end.threads > warm.threads || end.descriptors > warm.descriptors;
  std::printf("  %d cycles in %.1f s, %d failed\n  start: %s\n  after one: %s\n  after all: %s\n", cycles,
              SecondsSince(begun), failures, start.Text().c_str(), warm.Text().c_str(), end.Text().c_str());
  std::printf("  %s: %s\n", failures == 0 && !leaked ? "PASS" : "FAIL",
              leaked ? "threads or descriptors LEAKED" : "no thread or descriptor left behind, no hang");
  return failures == 0 && !leaked;
}

}  // namespace orvex::soak

// Load and faults over the library and its simulated cameras. Run by hand, from the simulator's private network:
//
//     orvex-sim --usb 140a --usb 13d4 --usb 140a --usb 13d2 --network -- orvex-soak all
//                                                    every mode at full length
//     orvex-sim --network -- orvex-soak check        each mode briefly, for the tests
//     orvex-sim --network -- orvex-soak streams [frames] [still] [spoilt] [perblock]
//     orvex-sim --usb 140a --usb 13d4 --usb 140a --usb 13d2 -- orvex-soak streams [frames] external
//     orvex-sim --network -- orvex-soak replug|faults|network [count]
//
// Cameras simulated in this process share its heap, so the memory of the library alone is judged only against the
// cameras that the simulator attaches from its own process.
//
// Each mode prints its figures and a PASS or FAIL line; the exit status is 0 only when every mode passed.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "include/orvex/orvex.h"
#include "tests/sdk/soak/modes.h"

namespace {

using namespace orvex::soak;

/// The simulator's options for the cameras whose memory is judged.
constexpr const char* kExternalCameras = "--usb 140a --usb 13d4 --usb 140a --usb 13d2";

struct Mode {
  std::string_view name;
  std::function<bool(const std::vector<std::string>&)> run;
};

uint64_t Argument(const std::vector<std::string>& arguments, size_t index, uint64_t otherwise) {
  return index < arguments.size() ? std::strtoull(arguments[index].c_str(), nullptr, 10) : otherwise;
}

/// Whether the simulator attached the four cameras of the memory run from its own process.
bool HasExternalCameras() {
  OrvexDeviceEntry entries[ORVEX_MAX_DEVICES];
  return Orvex_EnumV2(entries) >= 4;
}

bool All(uint64_t frames, uint64_t externalFrames, int cycles, int faultLimit, uint32_t networkFrames, bool brief) {
  // The library's memory is judged first, while the heap has not yet served the cameras simulated in this process.
  bool good = true;
  if (HasExternalCameras()) {
    good = RunStreams({.frames = externalFrames, .external = true, .judgeFlat = !brief});
  } else {
    std::printf("== memory not judged: run under orvex-sim %s\n", kExternalCameras);
  }
  good = RunStreams({.frames = frames, .changes = false, .judgeFlat = !brief}) && good;
  good = RunStreams({.frames = frames, .judgeFlat = !brief}) && good;
  // Spoilt blocks are spread over frames that come five times slower.
  for (const bool perBlock : {false, true}) {
    good =
        RunStreams(
            {.frames = frames / 5, .changes = false, .spoilBlocks = true, .perBlock = perBlock, .judgeFlat = !brief}) &&
        good;
  }
  good = RunReplugs(cycles) && good;
  good = RunRequestFaults(faultLimit) && good;
  return RunNetworkLoss(networkFrames) && good;
}

const std::vector<Mode> kModes = {
    {"streams",
     [](const auto& a) {
       const auto has = [&](std::string_view word) { return std::ranges::find(a, word) != a.end(); };
       return RunStreams({.frames = Argument(a, 0, 100'000),
                          .changes = !has("still") && !has("spoilt"),
                          .external = has("external"),
                          .spoilBlocks = has("spoilt") && !has("external"),
                          .perBlock = has("perblock")});
     }},
    {"replug", [](const auto& a) { return RunReplugs(static_cast<int>(Argument(a, 0, 1000))); }},
    {"faults", [](const auto& a) { return RunRequestFaults(static_cast<int>(Argument(a, 0, 0))); }},
    {"network", [](const auto& a) { return RunNetworkLoss(static_cast<uint32_t>(Argument(a, 0, 2000))); }},
    {"all", [](const auto&) { return All(100'000, 20'000, 1000, 0, 2000, false); }},
    {"check", [](const auto&) { return All(1000, 500, 3, 3, 100, true); }},
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // The figures of a long run show as they come, also in a file.
  const std::string_view name = argc > 1 ? argv[1] : "";
  for (const Mode& mode : kModes) {
    if (mode.name == name) return mode.run(std::vector<std::string>(argv + 2, argv + argc)) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: orvex-soak streams|replug|faults|network|all|check [count]\n");
  return 2;
}

#pragma once

#include <cstdint>

namespace orvex::soak {

/// Each mode prints its figures and returns whether everything held.
struct StreamLoad {
  uint64_t frames = 100'000;
  bool changes = true;
  /// The cameras are those that the simulator attached from its own process, which keeps its memory apart.
  bool external = false;
  /// Whether blocks of the cameras' frames are spoilt while they stream (stalled, cut short or led by stray bytes), and
  /// every frame that a spoilt grab cost is checked to be accounted for. Only for cameras simulated in this process.
  bool spoilBlocks = false;
  /// Whether each block of a frame is timed and its failure handled on its own, as the Windows transports read.
  bool perBlock = false;
  /// Whether the memory must not climb while streaming: a short run is too short to tell a climb from a swing.
  bool judgeFlat = true;
};
bool RunStreams(const StreamLoad& load);

bool RunReplugs(int cycles);

/// `limit` is how many requests are failed in each phase, spread over them; 0 fails each of them.
bool RunRequestFaults(int limit);

bool RunNetworkLoss(uint32_t frames);

}  // namespace orvex::soak

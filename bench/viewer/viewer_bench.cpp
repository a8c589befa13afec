// The viewer's main window at 1920 x 1080, measured by a program of its own because it needs the simulator around it.

#include <cstdio>
#include <stdexcept>

#include "bench/bench.h"

namespace orvex::bench {
namespace {

/// Fills in the two figures that the probe prints.
Result Probe(const std::string& measurement, Result result) {
  const std::string command = "'" ORVEX_SIM "' --usb 140a -- '" SKYLARQ_PROBE "' " + measurement;
  FILE* const probe = popen(command.c_str(), "r");
  if (probe == nullptr) throw std::runtime_error("cannot run the simulator");
  const int fields = std::fscanf(probe, "%lf %lf", &result.ours, &result.peer);
  if (pclose(probe) != 0 || fields != 2) throw std::runtime_error("the viewer did not run");
  return result;
}

const Case kLive("viewer/live", [] {
  return Probe("live", {.unit = "frames/s", .peerName = "delivered by the camera; ours are painted", .goal = 0.95});
});
const Case kFit("viewer/paint/fit", [] {
  return Probe("fit", {.unit = "images/s", .peerName = "memcpy of the 26-megapixel image", .goal = 1});
});
const Case kActual("viewer/paint/actual", [] {
  return Probe("actual", {.unit = "images/s", .peerName = "a 3-megapixel image; ours has 26", .goal = 0.8});
});
const Case kObjects("measure/paint", [] {
  return Probe("objects", {.unit = "repaints/s",
                           .peerName = "the same canvas drawing the lines and labels by a bare QPainter loop",
                           .goal = 0.8,
                           .remark = "1,000 labelled lines, one dragged, over 6240 x 4168 fitted to 1920 x 1080"});
});
const Case kMemory("viewer/memory", [] {
  return Probe("memory",
               {.unit = "MiB", .peerName = "resident after 10,000 more frames; ours is before", .goal = 0.98});
});

}  // namespace
}  // namespace orvex::bench

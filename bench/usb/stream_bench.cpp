// The whole road of a frame, from a simulated camera through the real libusb to the application.

#include <cstdio>
#include <stdexcept>

#include "bench/bench.h"

namespace orvex::bench {
namespace {

Result Stream(const std::string& productId) {
  const std::string command = "'" ORVEX_SIM "' --usb " + productId + " -- '" ORVEX_STREAM_PROBE "'";
  FILE* const probe = popen(command.c_str(), "r");
  if (probe == nullptr) throw std::runtime_error("cannot run the simulator");
  double pulled = 0;
  double nominal = 0;
  double idleShare = 0;
  const int fields = std::fscanf(probe, "%lf %lf %lf", &pulled, &nominal, &idleShare);
  if (pclose(probe) != 0 || fields != 3 || pulled == 0) throw std::runtime_error("the camera did not stream");

  char remark[64];
  std::snprintf(remark, sizeof remark, "%.1f%% of a core while waiting for a trigger", 100 * idleShare);
  return {pulled, nominal, "frames/s", "the model's top rate", 0.97, remark};
}

const Case kColour("usb/stream/colour", [] { return Stream("140a"); });
const Case kMono("usb/stream/mono", [] { return Stream("13d4"); });

}  // namespace
}  // namespace orvex::bench

#pragma once

#include <memory>
#include <optional>

#include "sim/camera/profile.h"
#include "sim/sensor/isp.h"

namespace orvex::sim {

/// Everything that goes into one frame, copied out of the camera so that it can be rendered without the lock.
struct FrameOrder {
  std::shared_ptr<const Stage> stage;
  Shot shot;
  Encoding encoding = Encoding::Byte;
  int bits = 0;                    ///< As in `Readout`.
  std::optional<IspSettings> isp;  ///< None while the image processor is off.
  Window exposureArea;             ///< Where the image processor measures, on a camera that has one.
  Window whiteArea;
  uint32_t sequence = 0;
  bool dark = false;  ///< As in `Readout`.
};

/// Reads the image processor's registers into `order`.
void OrderIsp(const Registers& registers, std::shared_ptr<const std::vector<uint16_t>> gamma, FrameOrder& order);

/// What a camera shows in place of its scene: diagonal (3), vertical (5) or horizontal (7) ramps in grey, or diagonal
/// ones in colour (9).
Scene TestPattern(uint16_t pattern);

/// Renders frames as a camera sends them: the samples, then the trailer. Used by one thread at a time.
class FrameRenderer {
 public:
  explicit FrameRenderer(const CameraProfile& profile);

  void Render(const FrameOrder& order, Bytes& frame);

 private:
  const CameraProfile& profile_;
  SensorSpec spec_;
  Sensor sensor_;
};

}  // namespace orvex::sim

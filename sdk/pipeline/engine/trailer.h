#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/byte_io.h"

namespace orvex {

/// The luma, red, green and blue histograms of an image, as applications receive them.
using Histograms = std::array<std::array<float, 256>, 4>;

/// What a device that exposes by itself says about one frame.
struct DeviceAeReport {
  uint32_t time = 0;
  uint16_t gain = 0;
  bool valid = false;
  bool converged = false;
  bool overBright = false;
  bool overDark = false;
  bool overTime = false;
};

/// The statistics that a device appends to a frame. Which of them it holds depends on the model; whatever does not fit
/// the trailer that arrived is reported as absent.
class Trailer {
 public:
  /// Sums of red, green and blue over a measuring window.
  using Sums = std::array<int64_t, 3>;

  struct LevelRange {
    uint8_t low;
    uint8_t high;
  };

  Trailer() = default;
  explicit Trailer(ByteSpan bytes) : bytes_(bytes) {}

  std::optional<Sums> ExposureSums() const;
  std::optional<Sums> WhiteBalanceSums() const;
  std::optional<Sums> BlackBalanceSums() const;
  /// The one sum of a monochrome device, three times.
  std::optional<Sums> MonoBlackSums() const;
  std::optional<DeviceAeReport> AeReport() const;
  std::optional<LevelRange> Levels() const;
  /// The one histogram of a monochrome device, four times.
  std::optional<Histograms> Histogram() const;

 private:
  std::optional<Sums> SumsAt(size_t offset, size_t step) const;
  bool IsFlagged(size_t offset) const;

  ByteSpan bytes_;
};

}  // namespace orvex

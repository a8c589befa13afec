#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace orvex::sim {

/// A lens on an electronic mount, as its camera's lens bridge sees it: a focus motor over a range of steps, an
/// aperture, and a scene whose sharpness peaks at one motor position. Used by one thread at a time, except for the
/// scene, which a test may change at any time.
class SimulatedLens {
 public:
  struct Spec {
    uint16_t id = 4146;
    uint16_t shortestFocal = 18;
    uint16_t longestFocal = 55;
    uint16_t focal = 50;
    int32_t travel = 3000;  ///< Motor steps from the near end to the far end.
    uint8_t widest = 16;    ///< Aperture codes, in eighths of a stop.
    uint8_t narrowest = 72;
  };

  /// The report of a finished motor move: type 3, the position big-endian, the status, the flags.
  using MoveReport = std::array<uint8_t, 6>;
  /// The report of one frame's sharpness: type 4, the sum, the luminance and the sequence number, little-endian.
  using SharpnessReport = std::array<uint8_t, 17>;

  static constexpr uint16_t kRegReady = 0x3100;
  static constexpr uint16_t kReady = 0x91;

  explicit SimulatedLens(Spec spec) : spec_(spec), aperture_(spec.narrowest) {}

  /// A register write; a motor command answers with the report of its move.
  std::optional<MoveReport> Write(uint16_t address, uint16_t value);
  uint16_t Read(uint16_t address) const;
  /// The report of the next frame.
  SharpnessReport Frame();

  /// Where the scene is sharpest, in motor steps from the near end.
  std::atomic<int32_t> peak = 1200;
  std::atomic<uint32_t> luminance = 10000;

  int32_t Position() const { return position_; }
  uint8_t Aperture() const { return aperture_; }
  /// The sharpness of the scene with the motor at `position`.
  double SharpnessAt(int32_t position) const;

 private:
  MoveReport MoveTo(int64_t position);

  Spec spec_;
  std::atomic<int32_t> position_ = 700;  ///< Atomic, so that a test may watch the motor.
  std::atomic<uint8_t> aperture_;
  uint32_t sequence_ = 0;
};

}  // namespace orvex::sim

#include "sim/accessories/lens.h"

#include <algorithm>
#include <cmath>

namespace orvex::sim {
namespace {

constexpr uint16_t kRegOpenAperture = 0x3010;
constexpr uint16_t kRegCloseAperture = 0x3011;
constexpr uint16_t kRegApertureStep = 0x3012;
constexpr uint16_t kRegToNearEnd = 0x3013;
constexpr uint16_t kRegToFarEnd = 0x3014;
constexpr uint16_t kRegFocusSteps = 0x3015;

constexpr uint16_t kRegLensId = 0x3108;
constexpr uint16_t kRegShortestFocal = 0x3109;
constexpr uint16_t kRegLongestFocal = 0x310A;
constexpr uint16_t kRegFocal = 0x3110;
constexpr uint16_t kRegWidest = 0x3113;
constexpr uint16_t kRegNarrowest = 0x3114;
constexpr uint16_t kRegPosition = 0x3116;

constexpr uint8_t kMoveType = 3;
constexpr uint8_t kSharpnessType = 4;
constexpr uint8_t kEndReached = 0x10;

// The scene: a floor of texture, and a peak that falls off over a few hundred steps.
constexpr double kFloor = 300;
constexpr double kPeakHeight = 3700;
constexpr double kPeakWidth = 400;

}  // namespace

std::optional<SimulatedLens::MoveReport> SimulatedLens::Write(uint16_t address, uint16_t value) {
  switch (address) {
    case kRegToNearEnd: return MoveTo(0);
    case kRegToFarEnd: return MoveTo(spec_.travel);
    case kRegFocusSteps: return MoveTo(int64_t{position_.load()} + static_cast<int16_t>(value));
    case kRegOpenAperture: aperture_ = spec_.widest; break;
    case kRegCloseAperture: aperture_ = spec_.narrowest; break;
    case kRegApertureStep:
      aperture_ =
          static_cast<uint8_t>(std::clamp<int>(aperture_ + static_cast<int16_t>(value), spec_.widest, spec_.narrowest));
      break;
    default: break;
  }
  return std::nullopt;
}

uint16_t SimulatedLens::Read(uint16_t address) const {
  switch (address) {
    case kRegReady: return kReady;
    case kRegLensId: return spec_.id;
    case kRegShortestFocal: return spec_.shortestFocal;
    case kRegLongestFocal: return spec_.longestFocal;
    case kRegFocal: return spec_.focal;
    case kRegWidest: return spec_.widest;
    case kRegNarrowest: return spec_.narrowest;
    case kRegPosition: return static_cast<uint16_t>(position_.load());
    default: return 0;
  }
}

SimulatedLens::MoveReport SimulatedLens::MoveTo(int64_t position) {
  const bool end = position <= 0 || position >= spec_.travel;
  position_ = static_cast<int32_t>(std::clamp<int64_t>(position, 0, spec_.travel));
  const auto at = static_cast<uint16_t>(position_.load());
  return {kMoveType,
          static_cast<uint8_t>(at >> 8),
          static_cast<uint8_t>(at),
          0,
          static_cast<uint8_t>(end ? kEndReached : 0),
          0};
}

double SimulatedLens::SharpnessAt(int32_t position) const {
  const double off = (position - peak.load()) / kPeakWidth;
  return kFloor + kPeakHeight * std::exp(-off * off);
}

SimulatedLens::SharpnessReport SimulatedLens::Frame() {
  const uint32_t light = luminance;
  const auto sum = static_cast<uint64_t>(SharpnessAt(position_) * light);
  const uint32_t sequence = ++sequence_;
  SharpnessReport report{kSharpnessType};
  for (int i = 0; i < 8; ++i) report[1 + i] = static_cast<uint8_t>(sum >> (8 * i));
  for (int i = 0; i < 4; ++i) report[9 + i] = static_cast<uint8_t>(light >> (8 * i));
  for (int i = 0; i < 4; ++i) report[13 + i] = static_cast<uint8_t>(sequence >> (8 * i));
  return report;
}

}  // namespace orvex::sim

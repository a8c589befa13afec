#include "sim/sensor/line_stream.h"

#include <algorithm>

namespace orvex::sim {
namespace {

constexpr size_t kStreamBytes = 1'110'228;
constexpr size_t kPeriods = 2149;
/// The host pairs a period's signal with the reset of the next, so its first pixel at marker 51 lies in period 50.
constexpr size_t kFirstLitPeriod = 50;
constexpr int kSamplesPerPeriod = 125;
constexpr int kFirstSignalSample = 60;

constexpr int32_t kResetLevel = 300'000;
constexpr int64_t kFullSwing = 384'000;
/// By how much the signal of a dark pixel lies above the reset level.
constexpr int32_t kDarkOffset = 200;

constexpr uint8_t kPixelMarker[] = {0xFF, 0xFF, 0, 0, 0x00, 0x00, 0, 0, 0x12, 0x34, 0, 0, 0xFF, 0xFF, 0, 0};
constexpr uint8_t kFillerMarker[] = {0xFF, 0xFF, 0, 0, 0x22, 0x22, 0, 0, 0x33, 0x33, 0, 0, 0xFF, 0xFF, 0, 0};
constexpr uint8_t kEndMarker[] = {0xFF, 0xFF, 0, 0, 0x00, 0x11, 0, 0, 0x22, 0x33, 0, 0, 0xFF, 0xFF};
constexpr size_t kEndBytes = 20;

}  // namespace

void EncodeLineStream(std::span<const uint16_t> pixels, uint32_t frameId, Bytes& stream) {
  stream.assign(kStreamBytes, 0);
  uint8_t* out = stream.data();
  for (size_t period = 0; period < kPeriods; ++period) {
    const bool lit = period >= kFirstLitPeriod && period - kFirstLitPeriod < pixels.size();
    const auto swing = static_cast<int32_t>(lit ? pixels[period - kFirstLitPeriod] * kFullSwing / 0xFFFF : 0);
    for (int sample = 0; sample < kSamplesPerPeriod; ++sample, out += 4) {
      const int32_t level = sample < kFirstSignalSample ? kResetLevel : kResetLevel + kDarkOffset - swing;
      StoreBe(out, static_cast<uint16_t>(level));
      out[3] = static_cast<uint8_t>(level >> 16 & 0x0F);
    }
    out = std::ranges::copy(kPixelMarker, out).out;
  }
  while (out + sizeof kFillerMarker + kEndBytes <= stream.data() + stream.size()) {
    out = std::ranges::copy(kFillerMarker, out).out;
  }
  StoreBe(std::ranges::copy(kEndMarker, out).out, frameId);
}

}  // namespace orvex::sim

/*
 * Turns an order copied from a camera's registers into the bytes of one frame. `OrderIsp` fills in
 * the image processor's part of the order, and `TestPattern` supplies a scene to expose in place
 * of the real one. `Render` then exposes, measures, develops, reduces the depth, encodes and
 * appends the trailer, in that order, since the later steps work on samples that the earlier ones
 * changed in place. A line stream leaves right after the exposure.
 */
#include "sim/camera/frame.h"

#include <algorithm>
#include <cmath>

#include "sim/camera/gps.h"
#include "sim/sensor/line_stream.h"

namespace orvex::sim {
namespace {

// Each is three 64-bit sums in the trailer.
constexpr size_t kExposureSumsOffset = 0;
constexpr size_t kWhiteSumsOffset = 24;

/// 256 counts of 64 bits, and a byte that says they are valid.
void WriteHistogram(std::span<const uint16_t> samples, int bits, uint8_t* trailer) {
  // Needs `bits` of at least 8 and samples that fit in them: at 12 bits, 4095 >> 4 is the last
  // count, 255. The counts fill bytes 64 to 2111, where a GPS record would also start, so a layout
  // has room for only one of the two.
  constexpr size_t kCountsOffset = 64;
  constexpr size_t kValidOffset = 2128;
  std::array<uint64_t, 256> counts{};
  for (const uint16_t sample : samples) ++counts[sample >> (bits - 8)];
  std::memcpy(trailer + kCountsOffset, counts.data(), sizeof counts);
  trailer[kValidOffset] = 1;
}

// The filter becomes an empty optional on a monochrome camera, which is what later makes `Render`
// skip developing and demosaicing.
SensorSpec SpecOf(const CameraProfile& profile) {
  const SensorMode& whole = profile.family->modes.front();
  return {whole.width, whole.height, profile.family->bits,
          profile.filter != nullptr ? std::optional(*profile.filter) : std::nullopt};
}

}  // namespace

void OrderIsp(const Registers& registers, std::shared_ptr<const std::vector<uint16_t>> gamma, FrameOrder& order) {
  const auto item = [&](uint16_t first, int i) {
    return registers[static_cast<uint16_t>(first + i * kIspRegisterStep)];
  };
  const auto area = [&](uint16_t first) {
    return Window{item(first, 0) * 4, item(first, 1), item(first, 2) * 4, item(first, 3)};
  };
  // Set even while the processor is off, because `Render` sums both areas for the trailer
  // regardless.
  order.exposureArea = area(kRegIspExposureWindow);
  order.whiteArea = area(kRegIspWhiteWindow);
  if (registers[kRegIspOn] == 0) return;

  // A block whose own switch is off keeps the defaults of `IspSettings`.
  IspSettings& isp = order.isp.emplace();
  if (registers[kRegIspGainsOn] != 0) {
    for (int i = 0; i < 3; ++i) isp.gains[i] = static_cast<float>(item(kRegIspGains, i)) / kIspUnitGain;
  }
  if (registers[kRegIspMatrixOn] != 0) {
    // Coefficients are signed: the cast reads 0xFFFF as -1, not 65535.
    for (int i = 0; i < 9; ++i)
      isp.matrix[i] = static_cast<int16_t>(item(kRegIspMatrix, i)) / float{kIspUnitCoefficient};
  }
  if (registers[kRegIspGammaOn] != 0) isp.gamma = std::move(gamma);
}

Scene TestPattern(uint16_t pattern) {
  return [pattern](const Spot& spot) {
    // Rises from 0 to just under 1 every 256 pixels: position 300 gives 44 / 256. The colour
    // pattern shifts its channels by about a third of that.
    const auto ramp = [](float position) { return position / 256 - std::floor(position / 256); };
    if (pattern == 5) return Grey(ramp(spot.x));
    if (pattern == 7) return Grey(ramp(spot.y));
    const float diagonal = spot.x + spot.y;
    return pattern == 9 ? Colour{ramp(diagonal), ramp(diagonal + 85), ramp(diagonal + 170)} : Grey(ramp(diagonal));
  };
}

// The profile is kept by reference and must outlive the renderer. `spec_` has to stay declared
// before `sensor_`, which is built from it.
FrameRenderer::FrameRenderer(const CameraProfile& profile)
    : profile_(profile), spec_(SpecOf(profile)), sensor_(spec_) {}

void FrameRenderer::Render(const FrameOrder& order, Bytes& frame) {
  const RawImage image{sensor_.Expose(order.stage, order.shot), order.shot.window, spec_.bits};
  if (order.encoding == Encoding::LineStream) return EncodeLineStream(image.samples, order.sequence, frame);

  // Measured before the gains, since the host works out the gains from them.
  const auto exposureSums = SumChannels(image, spec_.filter, order.exposureArea);
  const auto whiteSums = SumChannels(image, spec_.filter, order.whiteArea);
  if (order.isp && spec_.filter) Develop(image, *spec_.filter, *order.isp);
  // Bytes are encoded from the sensor's full depth, so an order's `bits` is ignored for them.
  // Sending a 16-bit sensor as 12 bits shifts by 4, and 65535 becomes 4095.
  const int bits = order.bits != 0 && order.encoding != Encoding::Byte ? order.bits : spec_.bits;
  if (const int surplus = spec_.bits - bits; surplus > 0) {
    for (uint16_t& sample : image.samples) sample >>= surplus;
  }
  if (order.encoding == Encoding::Rgb && spec_.filter) {
    Encode(Demosaic(image, *spec_.filter), bits, order.encoding, frame);
  } else {
    Encode(image.samples, bits, order.encoding, frame);
  }

  const TrailerLayout& layout = profile_.family->trailer;
  if (layout.length == 0) return;
  frame.resize(frame.size() + layout.length);
  // Taken after the resize, which may move the buffer.
  uint8_t* trailer = &frame[frame.size() - layout.length];
  std::memcpy(trailer + kExposureSumsOffset, exposureSums.data(), sizeof exposureSums);
  std::memcpy(trailer + kWhiteSumsOffset, whiteSums.data(), sizeof whiteSums);
  StoreLe(trailer + layout.sequenceOffset, order.sequence);
  StoreLe(trailer + layout.clockOffset, static_cast<uint64_t>(order.shot.seconds * 1e6 * layout.clockPerUs));
  if (layout.histogram) WriteHistogram(image.samples, bits, trailer);
  // Written after the sums, because the mark may lie among them: at offset 24 it replaces the
  // first byte of the white sums.
  if (order.dark && layout.darkMarkOffset) trailer[*layout.darkMarkOffset] = 1;
  if (layout.gps) std::ranges::copy(GpsRecord(order.shot.seconds, order.shot.exposureUs), trailer + kGpsRecordOffset);
}

}  // namespace orvex::sim

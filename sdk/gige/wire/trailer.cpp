#include "sdk/gige/wire/trailer.h"

#include <cstddef>
#include <cstring>

#include "sdk/device/gps_record.h"

namespace orvex::gige {
namespace {

/// Where a number goes in the frame information, whose member is as wide as the number.
struct Destination {
  size_t offset;
  size_t width;
  uint32_t flag;
};

#define MEMBER(name) offsetof(FrameInfoExt, name), sizeof(FrameInfoExt::name)
/// By `TrailerId`.
constexpr Destination kDestinations[] = {
    {MEMBER(seq), ORVEX_FRAMEINFO_SEQ},
    {MEMBER(timestamp), ORVEX_FRAMEINFO_TIMESTAMP},
    {MEMBER(expoTime), ORVEX_FRAMEINFO_EXPO_TIME},
    {MEMBER(expoGain), ORVEX_FRAMEINFO_EXPO_GAIN},
    {MEMBER(valueD), ORVEX_FRAMEINFO_VALUE_D},
    {MEMBER(valueA), ORVEX_FRAMEINFO_VALUE_A},
    {MEMBER(lum), ORVEX_FRAMEINFO_AUTOFOCUS},
    {MEMBER(fv), ORVEX_FRAMEINFO_AUTOFOCUS},
    {MEMBER(brightness), 0},
    {MEMBER(peakBrightness), 0},
    {MEMBER(counterB), ORVEX_FRAMEINFO_COUNTERS},
    {MEMBER(counterA), ORVEX_FRAMEINFO_COUNTERS},
    {MEMBER(counterC), ORVEX_FRAMEINFO_COUNTERS},
};
#undef MEMBER

/// 0 when the camera's clock gives no time that fits.
uint64_t ToTimestamp(uint64_t ticks, double clock) {
  const double time = clock > 0 ? static_cast<double>(ticks) / clock : 0;
  return time < 0x1p64 ? static_cast<uint64_t>(time) : 0;
}

}  // namespace

size_t TrailerWidth(uint16_t id) { return id < std::size(kDestinations) ? kDestinations[id].width : 0; }

void read_trailer(FrameInfoExt& info, const DiscoveryRecord& camera, ByteSpan frame) {
  for (const auto [id, offset] : camera.trailer) {
    const size_t width = id == kTrailerGps ? kGpsRecordBytes : TrailerWidth(id);
    if (width == 0 || offset < width || offset > frame.size()) continue;
    const ByteSpan value = frame.last(offset);

    if (id == kTrailerGps) {
      if (ParseGpsInfo(info.gps, value.first<kGpsRecordBytes>())) info.flag |= ORVEX_FRAMEINFO_GPS;
      continue;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(&info) + kDestinations[id].offset, value.data(), width);
    info.flag |= kDestinations[id].flag;
    if (id == kTrailerTimestamp) info.timestamp = ToTimestamp(info.timestamp, camera.timestampClock);
  }
}

}  // namespace orvex::gige

#include "sdk/gige/wire/stream_codec.h"

namespace orvex::gige {
namespace {

void AppendWords(ByteWriter& datagram, std::initializer_list<int32_t> values) {
  for (const int32_t value : values) datagram.Le<uint16_t>(static_cast<uint16_t>(value));
}

Bytes EncodeRanges(uint8_t session, uint32_t frame, std::span<const PacketRange> ranges, size_t slots) {
  constexpr PacketRange kUnused{UINT32_MAX, UINT32_MAX};
  ByteWriter datagram = GigeHeader(Type::Lost, session);
  datagram.Le<uint32_t>(frame);
  for (size_t slot = 0; slot < slots; ++slot) {
    const PacketRange range = slot < ranges.size() ? ranges[slot] : kUnused;
    datagram.Le<uint32_t>(range.first).Le<uint32_t>(range.last);
  }
  return datagram.Take();
}

}  // namespace

uint8_t MtuClass(uint32_t payloadSize) {
  constexpr std::pair<uint32_t, uint8_t> kClasses[] = {{8832, 5}, {8800, 3}, {8000, 0},
                                                       {6400, 4}, {4000, 2}, {3968, 6}};
  constexpr uint8_t kStandardClass = 1;
  for (const auto& [size, code] : kClasses) {
    if (payloadSize >= size) return code;
  }
  return kStandardClass;
}

Bytes EncodeStart(uint8_t session, const StreamRequest& request, uint32_t payloadSize,
                  std::span<const uint16_t> morePorts) {
  ByteWriter datagram = GigeHeader(Type::Start, session);
  datagram.U8(request.resolution).U8(IsDeep(request.format)).U8(MtuClass(payloadSize)).U8(CodeOf(request.format));
  AppendWords(datagram, {request.roi.left, request.roi.top, request.roi.Width(), request.roi.Height()});
  datagram.U8(0).U8(static_cast<uint8_t>(request.regions.size()));
  for (const Rect& region : request.regions)
    AppendWords(datagram, {region.left, region.top, region.right, region.bottom});
  for (const uint16_t port : morePorts) datagram.Le<uint16_t>(port);
  return datagram.Take();
}

Bytes EncodeStop(uint8_t session) { return GigeHeader(Type::Stop, session).Take(); }

Bytes EncodeFrameAcknowledgement(uint8_t session, uint32_t frame) {
  return GigeHeader(Type::Acknowledge, session).Le<uint32_t>(frame).Take();
}

Bytes EncodeResend(uint8_t session, uint32_t frame, PacketRange range) {
  return EncodeRanges(session, frame, {&range, 1}, 1);
}

Bytes EncodeResend(uint8_t session, uint32_t frame, std::span<const PacketRange> ranges) {
  return EncodeRanges(session, frame, ranges, kRangesPerRequest);
}

}  // namespace orvex::gige

#pragma once

#include <optional>
#include <span>
#include <vector>

#include "sdk/base/geometry.h"
#include "sdk/base/pixel_format.h"
#include "sdk/gige/wire/header.h"

namespace orvex::gige {

/// The payload of a stream packet on an adapter without jumbo frames.
inline constexpr uint32_t kStandardPayload = 1408;
/// As many as fit into a start datagram beside the ports of four streams.
inline constexpr size_t kMostStartRegions = 184;
inline constexpr size_t kRangesPerRequest = 8;

/// What the camera is to send.
struct StreamRequest {
  uint8_t resolution = 0;
  PixelFormat format = PixelFormat::Raw8;
  Rect roi;  ///< All zero for the whole frame.
  std::vector<Rect> regions;
};

/// `morePorts` are those of the second to fourth stream; the first goes to the sender of this datagram.
Bytes EncodeStart(uint8_t session, const StreamRequest& request, uint32_t payloadSize,
                  std::span<const uint16_t> morePorts);
Bytes EncodeStop(uint8_t session);
Bytes EncodeFrameAcknowledgement(uint8_t session, uint32_t frame);

/// The code by which the start datagram names a payload size.
uint8_t MtuClass(uint32_t payloadSize);

/// Packet numbers, both included.
struct PacketRange {
  uint32_t first = 0;
  uint32_t last = 0;

  uint32_t Count() const { return last - first + 1; }
  bool operator==(const PacketRange&) const = default;
};

/// Asks for packets again; the range {0, 0} also stands for a frame of which nothing arrived.
Bytes EncodeResend(uint8_t session, uint32_t frame, PacketRange range);
/// The same with up to `kRangesPerRequest` ranges.
Bytes EncodeResend(uint8_t session, uint32_t frame, std::span<const PacketRange> ranges);

struct DataPacket {
  uint32_t fno = 0;  ///< The frame, counted from 1.
  uint32_t pno = 0;  ///< The packet, counted from 0.
  uint32_t tot = 0;  ///< The packets of the frame.
  ByteSpan payload;
};

/// Nothing unless the datagram is a packet of a frame of at most `mostPackets`. The fields end the header.
inline std::optional<DataPacket> DecodeDataPacket(ByteSpan datagram, uint32_t headerSize, uint32_t mostPackets) {
  constexpr size_t kFieldBytes = 16;
  if (datagram.size() <= headerSize) return std::nullopt;
  const uint8_t* fields = &datagram[headerSize - kFieldBytes];
  const DataPacket packet{LoadLe<uint32_t>(fields + 4), LoadLe<uint32_t>(fields + 8), LoadLe<uint32_t>(fields + 12),
                          datagram.subspan(headerSize)};
  if (LoadLe<uint16_t>(fields) != kMagic || packet.tot > mostPackets || packet.pno >= packet.tot) return std::nullopt;
  return packet;
}

}  // namespace orvex::gige

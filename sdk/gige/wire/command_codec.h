#pragma once

#include <array>
#include <optional>

#include "include/orvex/orvex.h"
#include "sdk/gige/wire/header.h"
#include "sdk/gige/wire/parameters.h"
#include "sdk/platform/adapters.h"

namespace orvex::gige {

/// The unit in which long data, EEPROM and flash travel.
inline constexpr size_t kBlockBytes = 1024;
inline constexpr size_t kEnumBytes = 1280;
/// A stored text's length travels as one byte.
inline constexpr size_t kLongestStoredText = 255;
inline constexpr uint16_t kWholeReply = 0xFFFF;

/// What a camera needs, beyond the usual time-out, to read and to write this much of its EEPROM.
constexpr uint16_t ReadTimeMs(size_t bytes) { return std::min(bytes, kEnumBytes) * 40 / kBlockBytes + 40; }
constexpr uint16_t WriteTimeMs(size_t bytes) { return std::min(bytes, kEnumBytes) * 80 / kBlockBytes + 40; }

using Words = std::array<uint32_t, 4>;

/// One get or put of a parameter.
struct GCmd {
  Para para{};
  Words value{};
  Bytes data;
  Type type = Type::Put;
  uint16_t extraMs = 0;     ///< What the camera needs for this command beyond the usual time-out.
  uint16_t replyLimit = 0;  ///< The most reply bytes to keep.
  uint16_t copies = 1;      ///< Datagrams for each try.
  uint8_t session = 0;
  uint32_t sequence = 0;
  MacAddress adapter{};  ///< The adapter that an address command leaves through.
};

/// Whether the command's data fits its datagram.
bool FitsDatagram(const GCmd& command);
Bytes EncodeCommand(const GCmd& command);
Bytes EncodeKeepAlive(uint8_t session);

/// A reply, an event or a notification.
struct Message {
  Type type{};
  uint32_t sequence = 0;
  uint32_t code = 0;  ///< A parameter, or an event's code.
  HRESULT result = 0;
  ByteSpan data;
};

/// Nothing for another kind of datagram, and for one that is too short.
std::optional<Message> DecodeMessage(ByteSpan datagram);
Bytes EncodeAcknowledgement(const Message& message, uint8_t session);

/// What the caller of a get wants of its reply: block transfers wrap their data. Empty when the reply is malformed.
ByteSpan ReplyContent(const GCmd& command, ByteSpan reply);

/// Commands that name their camera by its MAC address, so that they reach it on any subnet.
GCmd MakeAddressCommand(const MacAddress& camera, const MacAddress& replacement);
GCmd MakeAddressCommand(const MacAddress& camera, const GigeIpRecord& configuration);

}  // namespace orvex::gige

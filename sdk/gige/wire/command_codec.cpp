#include "sdk/gige/wire/command_codec.h"

namespace orvex::gige {
namespace {

constexpr uint16_t kAddressWriteMs = 40;
constexpr size_t kLongReply = 1288;
/// The two words that come before the data of most block transfers.
constexpr size_t kBlockPrefix = 8;

/// A put whose datagram has one length whatever its data.
struct FixedForm {
  size_t words;
  bool hasLength;
  size_t room;
  size_t total;
};

std::optional<FixedForm> FixedFormOf(const GCmd& command) {
  if (command.para == Para::FirmwareWrite) return FixedForm{1, false, kBlockBytes, 1040};
  if (WithoutZone(command.para) == Para::FlashWrite) return FixedForm{2, false, kBlockBytes, 1044};
  if (command.type != Type::Put) return std::nullopt;
  switch (command.para) {
    case Para::UserName:
    case Para::OemName:
    case Para::ProductionDate: return FixedForm{2, true, kLongestStoredText, 1300};
    case Para::EnumWrite:
    case Para::EepromWrite: return FixedForm{2, false, kEnumBytes, 1300};
    default: return std::nullopt;
  }
}

ByteWriter Begin(Type type, uint8_t session, uint32_t sequence, uint32_t code) {
  ByteWriter datagram = GigeHeader(type, session);
  datagram.Le<uint32_t>(sequence).Le<uint32_t>(code);
  return datagram;
}

/// `count` bytes from `offset` of a reply that must be `length` long.
ByteSpan Slice(ByteSpan reply, size_t length, size_t offset, size_t count) {
  return reply.size() == length && count <= length - offset ? reply.subspan(offset, count) : ByteSpan{};
}

}  // namespace

bool FitsDatagram(const GCmd& command) {
  const std::optional<FixedForm> form = FixedFormOf(command);
  return command.data.size() <= (form ? form->room : kBlockBytes);
}

Bytes EncodeCommand(const GCmd& command) {
  if (command.para == Para::Open) return GigeHeader(Type::Open, command.session).Take();
  if (command.para == Para::Close) return GigeHeader(Type::Close, command.session).Take();

  const std::optional<FixedForm> form = FixedFormOf(command);
  ByteWriter datagram = Begin(form ? Type::Put : command.type, command.session, command.sequence, IdOf(command.para));
  if (form) {
    for (size_t word = 0; word < form->words; ++word) datagram.Le<uint32_t>(command.value[word]);
    if (form->hasLength) datagram.U8(static_cast<uint8_t>(command.data.size()));
    datagram.Append(command.data).PadTo(form->total);
  } else if (command.data.empty()) {
    for (const uint32_t word : command.value) datagram.Le<uint32_t>(word);
  } else {
    const auto [chunk, chunks, unused, unusedToo] = command.value;
    if (chunks != 0) datagram.U8(static_cast<uint8_t>(chunk)).U8(static_cast<uint8_t>(chunks));
    datagram.Append(command.data);
  }
  return datagram.Take();
}

Bytes EncodeKeepAlive(uint8_t session) { return Begin(Type::Put, session, 0, IdOf(Para::KeepAlive)).Take(); }

std::optional<Message> DecodeMessage(ByteSpan datagram) {
  const std::optional<Type> type = TypeOf(datagram);
  if (type != Type::Reply && type != Type::ReplyWithResult && type != Type::Event && type != Type::Notification) {
    return std::nullopt;
  }
  ByteReader in(datagram.subspan(kHeaderBytes));
  Message message{*type, in.Le<uint32_t>(), in.Le<uint32_t>()};
  if (type == Type::ReplyWithResult) message.result = in.Le<int32_t>();
  message.data = in.Rest();
  return in.Ok() ? std::optional(message) : std::nullopt;
}

Bytes EncodeAcknowledgement(const Message& message, uint8_t session) {
  return Begin(Type::Acknowledge, session, message.sequence, message.code).Take();
}

ByteSpan ReplyContent(const GCmd& command, ByteSpan reply) {
  if (WithoutZone(command.para) == Para::FlashRead) {
    return Slice(reply, kBlockPrefix + kBlockBytes, kBlockPrefix, kBlockBytes);
  }
  ByteReader in(reply);
  switch (command.para) {
    case Para::UserName:
    case Para::OemName:
    case Para::ProductionDate: in.Skip(kBlockPrefix); return Slice(reply, kLongReply, kBlockPrefix + 1, in.U8());
    case Para::FirmwareRead: return Slice(reply, sizeof(uint32_t) + kBlockBytes, sizeof(uint32_t), kBlockBytes);
    case Para::EnumRead: return Slice(reply, kLongReply, kBlockPrefix, kEnumBytes);
    case Para::EepromRead: {
      const uint32_t count = in.Le<uint32_t>();
      return count <= command.value[0] ? Slice(reply, kLongReply, kBlockPrefix, count) : ByteSpan{};
    }
    default: return reply;
  }
}

GCmd MakeAddressCommand(const MacAddress& camera, const MacAddress& replacement) {
  return {.para = Para::MacAddress,
          .data = ByteWriter().Append(replacement).Append(camera).Take(),
          .extraMs = kAddressWriteMs};
}

GCmd MakeAddressCommand(const MacAddress& camera, const GigeIpRecord& configuration) {
  ByteWriter data;
  data.Be<uint32_t>(configuration.address).Append(camera).Be<uint32_t>(configuration.mask).U8(configuration.mode);
  return {.para = Para::IpAddress, .data = data.Take(), .extraMs = kAddressWriteMs};
}

}  // namespace orvex::gige

#include "sdk/gige/channel/command_channel.h"

using namespace orvex;
using namespace orvex::gige;

/// The input is the camera's side of a session: datagrams, each after its length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in({data, size});
  VirtualClock clock;
  // The camera has its say, and then time passes until every command is settled, all before a caller waits.
  CommandChannel channel(
      clock, "fuzz", true, [](ByteSpan, auto) {},
      [&] {
        for (int round = 0; round < 6; ++round) {
          channel.tick();
          const size_t length = in.Le<uint16_t>() % kLongestDatagram;
          ByteWriter datagram;
          channel.onread(datagram.Le<uint16_t>(kMagic).Append(in.Take(length % 32)).PadTo(length).View());
          clock.Advance(std::chrono::seconds(1));
        }
      });

  channel.open([] { return 1; }, [](uint32_t, ByteSpan event) { Bytes(event.begin(), event.end()); });
  for (const Para para : {Para::UserName, Para::FirmwareRead, Para::FlashRead, Para::EnumRead, Para::EepromRead}) {
    channel.get({.para = para, .value = {UINT32_MAX}, .replyLimit = kWholeReply});
  }
  uint32_t value = 0;
  for (const Para para : {Para::Temperature, Para::Uptime}) channel.GetCached(para, value);
  channel.close();
  return 0;
}

#include <gtest/gtest.h>

#include "sdk/gige/channel/command_channel.h"

namespace orvex::gige {
namespace {

using namespace std::chrono_literals;

Bytes Datagram(Type type, std::initializer_list<uint32_t> words) {
  ByteWriter datagram = GigeHeader(type, 1);
  for (const uint32_t word : words) datagram.Le<uint32_t>(word);
  return datagram.Take();
}

struct Queue : testing::Test {
  void Pass(std::chrono::milliseconds time) {
    for (; time > 0ms; --time) {
      queue.Tick();
      clock.Advance(1ms);
    }
  }

  VirtualClock clock;
  std::vector<GCmd> sent;
  GQueue queue{clock, true, [this](const GCmd& command) { sent.push_back(command); }, [] {}};
};

TEST_F(Queue, OnlyAWaitedCommandIsRepeatedAndOnlyAnUnwaitedOneGivesWay) {
  const GQueue::Ticket waited = queue.Post({Para::ExpoTime, {1}}, true);
  queue.Post({Para::ExpoTime, {2}}, false);
  queue.Post({Para::ExpoTime, {3}}, false);
  Pass(200ms);
  std::vector<uint32_t> values;
  values.reserve(sent.size());
  for (const GCmd& command : sent) values.push_back(command.value[0]);
  EXPECT_EQ(values, (std::vector<uint32_t>{1, 1, 1, 1, 3}));
  EXPECT_EQ(queue.Await(waited).result, RPC_E_TIMEOUT);
}

TEST_F(Queue, AReplyMustCarryTheSequenceNumberAndMayCarryAFailure) {
  const GQueue::Ticket ticket = queue.Post({Para::Heat}, true);
  queue.Tick();
  EXPECT_FALSE(queue.OnReply({Type::Reply, 2}));
  EXPECT_TRUE(
      queue.OnReply(*DecodeMessage(Datagram(Type::ReplyWithResult, {1, 32, static_cast<uint32_t>(E_NOTIMPL)}))));
  EXPECT_EQ(queue.Await(ticket).result, E_NOTIMPL);
}

/// A channel whose camera answers before the caller begins to wait.
struct Channel : testing::Test {
  void Answer() {
    channel.tick();
    for (; answered < sent.size(); ++answered) {
      const Bytes command = sent[answered];
      const Type type = *TypeOf(command);
      if (type == Type::Open || type == Type::Close) channel.onread(Datagram(type, {status}));
      if (type != Type::Put && type != Type::Get) continue;
      channel.onread(
          Datagram(Type::Reply, {LoadLe<uint32_t>(&command[4]), LoadLe<uint32_t>(&command[8]), 77, 0, 0, 0}));
    }
  }

  HRESULT Open() {
    return channel.open([] { return 9; }, [this](uint32_t event, ByteSpan) { events.push_back(event); });
  }

  VirtualClock clock;
  std::vector<Bytes> sent;
  size_t answered = 0;
  uint32_t status = 0;
  std::vector<uint32_t> events;
  CommandChannel channel{clock, "test", true,
                         [this](ByteSpan datagram, auto) { sent.emplace_back(datagram.begin(), datagram.end()); },
                         [this] { Answer(); }};
};

TEST_F(Channel, ABusyCameraLeavesTheSessionClosedAndAnOpenOneIsNotAskedAgain) {
  status = 'B';
  EXPECT_EQ(Open(), E_BUSY);
  EXPECT_EQ(channel.Session(), 0);
  status = 0;
  ASSERT_EQ(Open(), S_OK);
  const size_t before = sent.size();
  EXPECT_EQ(Open(), E_BUSY);
  EXPECT_EQ(sent.size(), before);

  EXPECT_EQ(channel.put(Para::Trigger, {1}), S_OK);
  EXPECT_EQ(sent.size(), before + 5);
}

TEST_F(Channel, EventsAreAcknowledgedAlwaysDeliveredOnceAndCountedAfreshInEachSession) {
  ASSERT_EQ(Open(), S_OK);
  for (const uint32_t sequence : {1U, 1U, UINT32_MAX}) {
    channel.onread(Datagram(Type::Event, {sequence, 0x10}));
    EXPECT_EQ(TypeOf(sent.back()), Type::Acknowledge);
  }
  channel.close();
  channel.onread(Datagram(Type::Event, {1, 0x20}));
  ASSERT_EQ(Open(), S_OK);
  channel.onread(Datagram(Type::Event, {1, 0x30}));
  EXPECT_EQ(events, (std::vector<uint32_t>{0x10, 0x10, 0x30}));
}

TEST_F(Channel, ALongReplyAboutANotifiedValueAlsoEndsItsCommand) {
  uint32_t value = 0;
  EXPECT_EQ(channel.GetCached(Para::TecVoltage, value), E_INVALIDARG);
  EXPECT_EQ(channel.put(Para::TecVoltage, {5}), S_OK);
  EXPECT_EQ(channel.GetCached(Para::TecVoltage, value), S_OK);
  EXPECT_EQ(value, 77U);
}

TEST_F(Channel, LongDataGoesInNumberedChunksAndOverlongDataNowhere) {
  ASSERT_EQ(channel.WriteBlock(Para::Gamma, Bytes(2500, 7)), S_OK);
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(std::tuple(sent[2].size(), sent[2][12], sent[2][13], sent[2][14]), std::tuple(14U + 452, 2, 3, 7));
  EXPECT_EQ(channel.put({.para = Para::EnumWrite, .data = Bytes(1281)}), E_INVALIDARG);
  EXPECT_EQ(channel.put({.para = Para::UserName, .data = Bytes(256)}), E_INVALIDARG);
  EXPECT_EQ(sent.size(), 3U);
}

}  // namespace
}  // namespace orvex::gige

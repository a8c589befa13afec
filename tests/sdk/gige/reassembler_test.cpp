/*
 * Scripts the packets of a camera's frames through a ReassemblyRig and checks the two records it
 * keeps: the frames delivered and the datagrams sent back. Each test sets the packets per frame
 * and the wait percent with the rig's first two arguments. Time is virtual and moves only when a
 * test advances the clock.
 */
#include <gmock/gmock.h>

#include "tests/sdk/gige/reassembly_rig.h"

namespace orvex::gige {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

Bytes Ack(uint32_t fno) { return EncodeFrameAcknowledgement(0, fno); }
Bytes Resend(uint32_t fno, uint32_t first, uint32_t last) { return EncodeResend(0, fno, PacketRange{first, last}); }
Bytes Resend(uint32_t fno, const std::vector<PacketRange>& ranges) { return EncodeResend(0, fno, ranges); }

TEST(Reassembler, PutsPacketsInOrderAndIgnoresThoseThatDoNotBelong) {
  ReassemblyRig rig(3, 1);
  rig.Packet(1, 2);
  rig.Packet(1, 2);
  rig.Packet(1, 5, 6);  // Would make three with the next one.
  rig.Packet(1, 0);
  EXPECT_THAT(rig.delivered, IsEmpty());
  rig.Packet(1, 1);
  rig.Packet(1, 1);
  ASSERT_THAT(rig.delivered, ElementsAre(1));
  EXPECT_EQ(std::tuple(rig.lastFrame[0], rig.lastFrame[16], rig.lastFrame[47]), std::tuple(0, 1, 2));
  const auto& counters = rig.reassembler.counters();
  EXPECT_EQ(std::tuple(counters.duplicated, counters.discard, counters.beind), std::tuple(1U, 1U, 1U));
  EXPECT_THAT(rig.sent, ElementsAre(Resend(1, 0, 1), Ack(1)));

  for (const uint32_t pno : {0, 1}) rig.Packet(2, pno, 2);
  EXPECT_THAT(rig.delivered, ElementsAre(1)) << "a short frame";
}

TEST(Reassembler, TheWaitPercentDecidesWhetherAnOlderFrameHoldsBackANewerOne) {
  const std::pair<uint32_t, std::vector<uint32_t>> kCases[] = {{0, {2}}, {10, {2}}, {20, {1, 2}}, {100, {1, 2}}};
  for (const auto& [percent, expected] : kCases) {
    ReassemblyRig rig(10, percent);
    // Two of ten packets are missing, 20 percent: limits of 0 and 10 give frame 1 up when frame 2
    // completes, while 20 and 100 still wait for it.
    rig.Frame(1, {4, 5});
    rig.Frame(2);
    rig.Frame(1);
    EXPECT_EQ(rig.delivered, expected) << percent;
    EXPECT_EQ(rig.FreeCount(), 5U);
  }
}

TEST(Reassembler, WhereNoFrameMayBeLostAMissingOneIsAskedForUntilTheCameraGivesItUp) {
  ReassemblyRig rig(4, 100);
  rig.Frame(1);
  rig.Frame(3);
  EXPECT_THAT(rig.sent, Contains(Resend(2, 0, 0)));
  EXPECT_THAT(rig.delivered, ElementsAre(1));
  rig.Report(Type::Drop, 2);
  EXPECT_THAT(rig.delivered, ElementsAre(1, 3));
}

TEST(Reassembler, AStalledFrameIsAskedForInRanges) {
  ReassemblyRig rig(12, 1, 0, static_cast<uint32_t>(Feature::RangeResend));
  rig.Frame(1, {3, 4, 5, 9, 11});
  rig.sent.clear();
  rig.clock.Advance(3ms);
  rig.Report(Type::Acknowledge, 1);
  EXPECT_THAT(rig.sent, ElementsAre(Resend(1, 11, 11), Resend(1, {{3, 5}, {9, 9}, {11, 11}}), Ack(0)));
}

TEST(Reassembler, OnFourStreamsOnlyGapsOfTheSameStreamAreAskedFor) {
  ReassemblyRig rig(600, 1, Bits(kFourStreams));
  rig.Packet(1, 0);
  rig.Packet(1, 64);
  EXPECT_THAT(rig.sent, IsEmpty());
  // Blocks of 64 packets go to the four streams in turn. Packet 512 opens block 8, again on the
  // stream of packet 0, whose gaps are block 4 (256 to 319) and the rest of block 0.
  rig.Packet(1, 512);
  EXPECT_THAT(rig.sent, ElementsAre(Resend(1, {{256, 319}, {1, 63}})));
}

TEST(Reassembler, TheCreditFollowsTheFreeFrameBuffers) {
  ReassemblyRig rig(1, 1);
  for (const uint32_t fno : {1, 2, 3}) rig.Frame(fno);
  const std::vector<FrontBuffer*> all = rig.free;
  rig.free.resize(2);
  for (const uint32_t fno : {4, 5, 6}) rig.Frame(fno);
  EXPECT_EQ(rig.sent.back(), Ack(4));
  rig.free = all;
  // Refilling the list by hand tells the reassembler nothing, so it has to be asked to work out
  // the credit again.
  rig.reassembler.update_ackfno();
  EXPECT_EQ(rig.sent.back(), Ack(6));
}

TEST(Reassembler, AJumpOfTheFrameNumberCostsAFewDatagrams) {
  for (const uint32_t percent : {1, 100}) {
    ReassemblyRig rig(2, percent, 0, static_cast<uint32_t>(Feature::ResendAtStart));
    rig.Frame(1);
    // Nearly the whole number range lies between the two frames, so a request for each missing
    // frame would run to billions of datagrams.
    rig.Frame(UINT32_MAX - 1);
    rig.Report(Type::Acknowledge, UINT32_MAX);
    EXPECT_LT(rig.sent.size(), 20U);
  }
}

}  // namespace
}  // namespace orvex::gige

#include <gmock/gmock.h>

#include <sstream>
#include <thread>

#include "tests/sim/host.h"

namespace orvex::sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t kSessionWord = 0x1234;
constexpr uint16_t kKey = 0x1243;  // 0x1234 ^ 0x5A3C = 0x4808, turned 0x8084, ^ 0xC396 = 0x4312, swapped.

TEST(Controller, RegistersAreScrambledAndTheFirstReplyIsStale) {
  Host host;
  std::ostringstream log;
  host.camera->SetTrace(std::make_shared<Trace>(log));
  EXPECT_EQ(host.Out(kReqWriteRegister, 1, 2), kRefused) << "no key yet";
  EXPECT_THAT(host.In(kReqSelfCheck, 2, kSessionWord), ElementsAre(0xA5, 0));
  EXPECT_EQ(host.Out(kReqWriteRegister, 0x0007 ^ kKey, 0xEC03 ^ kKey), kAccepted);
  host.Out(kReqWriteTriples, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0xBA, 0x02, 0x00, 0x09, 0xCD, 0xAB});
  EXPECT_EQ(log.str(),
            "req 0B 0001 0002 0000\nreq 16 1234 0000 0002\nreq 0B 1244 FE40 0000\nreg EC03 0007\n"
            "req 22 0000 0000 000C\nreg 0900 ABCD\n");

  EXPECT_THAT(host.In(kReqReadRegister, 2, kKey, 0xFF00 ^ kKey), ElementsAre(0, 0));
  EXPECT_THAT(host.In(kReqReadRegister, 2, kKey, 0xEA03 ^ kKey), ElementsAre(0x26, 0x4A));
  EXPECT_THAT(host.In(kReqReadRegister, 2, kKey, 0xEA03 ^ kKey), ElementsAre(0, 7));
}

TEST(Controller, RefusesWhatIsMalformed) {
  struct Case {
    const char* what;
    uint16_t revision;
    Request request;
  };
  const Case kCases[] = {
      {"unknown request", kCurrentRevision, {false, 0xC7}},
      {"read with the wrong key", kCurrentRevision, {true, kReqReadRegister, kKey ^ 1, 0, 2}},
      {"answer without a challenge", kCurrentRevision, {true, kReqFirstAnswer, 0, 0, 16}},
      {"short challenge", kCurrentRevision, {false, kReqFirstChallenge, 0, 0, 15}},
      {"half a pair", kCurrentRevision, {false, kReqWritePairs, 0, 0, 6}},
      {"overlong list", kCurrentRevision, {false, kReqWritePairs, 0, 0, 4100}},
      {"past the end of the EEPROM", kCurrentRevision, {false, kReqWriteEeprom, 0x3FFF, 0, 2}},
      {"past the end of the gamma table", kCurrentRevision, {false, kReqWriteTable, 0, 0x2A00, 2048}},
      {"start outside a session", kCurrentRevision, {false, kReqStart}},
      {"old form of a write", kCurrentRevision, {true, kReqWriteRegister, 0, 0, 1}},
      {"new form of a write", kLegacyRevision, {false, kReqWriteRegister}},
      {"new form of a flush", kLegacyRevision, {false, kReqFlush}},
      {"new form of open", kLegacyRevision, {false, kReqOpen}},
  };
  for (const auto& [what, revision, request] : kCases) {
    Host host(kMono, {.unit = {.revision = revision}});
    host.In(kReqSelfCheck, 2, kSessionWord);
    Bytes data(request.length);
    EXPECT_EQ(host.link.Control(request, data), kRefused) << what;
  }
}

TEST(Controller, FlashOnlyClearsBitsUntilItIsErased) {
  Host host;
  const auto program = [&](uint8_t byte) {
    host.Write({{kRegFlashAddressLow, 0x0400}, {kRegFlashAddressHigh, 1}});
    host.Out(kReqWriteTable, 0, 0x3700, {byte});
    host.Write({{kRegFlashProgram, 1}});
    return host.camera->Peek(Store::Flash, 0x10400, 2);
  };
  EXPECT_THAT(program(0x3C), ElementsAre(0x3C, 0xFF));
  EXPECT_THAT(program(0xF0), ElementsAre(0x30, 0xFF));
  host.Write({{kRegFlashEraseAddressHigh, 1}, {kRegFlashEraseLengthHigh, 1}, {kRegFlashErase, 1}});
  EXPECT_THAT(program(0xF0), ElementsAre(0xF0, 0xFF));
}

TEST(UsbLink, UnpluggingEndsAWaitingReadAndKeepsOnlyTheMemories) {
  Host host;
  ASSERT_TRUE(host.link.Claim());
  EXPECT_FALSE(UsbLink(host.camera).Claim());
  host.Out(kReqWriteEeprom, 200, 0, {1, 2});
  host.Write({{kRegCropHeight, 9}});

  Bytes buffer(16);
  BulkIn read{kEventEndpoint, buffer};
  ASSERT_EQ(host.link.Submit(read), Status::Ok);
  const std::jthread hand([&] { host.camera->Unplug(); });
  ASSERT_EQ(host.link.Await(kNever), &read);
  EXPECT_EQ(read.outcome->status, Status::Gone);

  host.camera->Plug();
  EXPECT_EQ(host.Out(kReqSetLed).status, Status::Gone) << "the old link stays dead";
  EXPECT_TRUE(UsbLink(host.camera).Claim());
  EXPECT_THAT(host.camera->Peek(Store::Eeprom, 200, 2), ElementsAre(1, 2));
  EXPECT_EQ(host.camera->Register(kRegCropHeight), 0);
}

TEST(UsbLink, OnlyTheNthRequestFails) {
  for (const auto& [fault, expected] : {std::pair{RequestFault::Stall, kRefused},
                                        {RequestFault::Timeout, Outcome{Status::Timeout}},
                                        {RequestFault::Short, Outcome{Status::Ok, 1}},
                                        {RequestFault::Unplug, Outcome{Status::Gone}}}) {
    Host host;
    Bytes data(2);
    const auto ask = [&] { return host.link.Control({true, kReqEepromSize}, data); };
    host.camera->FailRequest(2, fault);
    EXPECT_EQ(ask().length, 2U);
    EXPECT_EQ(ask(), expected);
    EXPECT_EQ(ask().length, fault == RequestFault::Unplug ? 0U : 2U);
  }
}

TEST(UsbLink, FramesComeInBlocksThatFaultsCanSpoil) {
  // A frame is 64 x 32 x 2 + 68 = 4164 bytes; -1 is a stall.
  struct Case {
    size_t block;
    std::optional<BlockFault> second;
    std::vector<int> lengths;
  };
  const Case kCases[] = {
      {2048, std::nullopt, {2048, 2048, 68, 2048}},
      {2082, std::nullopt, {2082, 2082, 0, 2082}},
      {2048, BlockFault::Short, {2048, 1024, 2048, 2048, 68}},
      {2048, BlockFault::Stray, {2048, 13, 2048, 68}},
      {2048, BlockFault::Stall, {2048, -1, -1}},
  };
  for (const auto& [block, second, lengths] : kCases) {
    Host host;
    host.Start();
    if (second) host.camera->FailBlock(2, *second);
    Bytes buffer(block);
    for (const int length : lengths) {
      const Outcome outcome = host.Read(buffer);
      EXPECT_EQ(outcome == kRefused ? -1 : static_cast<int>(outcome.length), length);
    }
    if (second != BlockFault::Stall) continue;
    host.link.ClearHalt(kFrameEndpoint);
    EXPECT_EQ(host.Message().size(), 4164U);
  }
}

TEST(Controller, TheEventPipeIsSilentUntilItIsFedOrAnEventIsWanted) {
  Host host;
  host.Start();
  host.Message();
  EXPECT_THAT(host.Message(Duration::zero(), kEventEndpoint), IsEmpty());
  host.Out(kReqFeedPipe, 2);
  EXPECT_THAT(host.Message(kPatience, kEventEndpoint), ElementsAre(0xFF));

  host.In(kReqSelfCheck, 2, kSessionWord);
  host.Out(kReqSetHardwareEvent, 1 ^ kKey, 0x4001 ^ kKey);
  host.Message();
  EXPECT_THAT(host.Message(kPatience, kEventEndpoint), ElementsAre(2, 1, 0, 0, 0)) << "end of the second exposure";
}

}  // namespace
}  // namespace orvex::sim

#include <gmock/gmock.h>

#include <numeric>

#include "sdk/usb/handshake.h"
#include "sdk/usb/usb_devices.h"
#include "sdk/usb/usb_id.h"
#include "tests/support/usb/driver_rig.h"

namespace orvex {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::Ge;
using testing::Le;

TEST(Handshake, MatchesItsFixedVectors) {
  EXPECT_EQ(RegisterKey(0), 0x5360);
  EXPECT_EQ(RegisterKey(0x1234), 0x1243);

  HandshakeBlock challenge;
  std::iota(challenge.begin(), challenge.end(), 0);
  EXPECT_EQ(CalcAnswer(challenge), (HandshakeBlock{0x7F, 0x6B, 0x46, 0xF9, 0x68, 0xE9, 0x51, 0x0E, 0xCC, 0x56, 0x24,
                                                   0x8D, 0x56, 0x85, 0xFD, 0xB2}));

  Bytes body{0, 1, 2, 3, 4, 5};
  DescrambleFw(body);
  EXPECT_EQ(body, (Bytes{0x80, 0x07, 0xF9, 0xCF, 0x51, 0x69}));
}

TEST(UsbId, ParsesItsThreeForms) {
  const UsbId withPort = ParseUsbId(FormatUsbId(1, 4, 7, 0x0547, 0x140A)).value();
  EXPECT_EQ(std::tie(withPort.bus, withPort.port, withPort.address, withPort.vid, withPort.pid),
            std::make_tuple(1, 4, 7, 0x0547, 0x140A));
  const UsbId withoutPort = ParseUsbId("qx-1-7-0547-1234;x").value();
  EXPECT_EQ(std::tie(withoutPort.port, withoutPort.address, withoutPort.pid), std::make_tuple(std::nullopt, 7, 0x1234));
  EXPECT_EQ(ParseUsbId("fd-5-0547-13d4").value().descriptor, 5);

  for (const char* bad : {"", "qx", "qx-1-7-0547", "qx-1-70000-0547-13d4", "fd--1-0547-1234", "fd-5-0000-1234",
                          "fd-5-0547-0000", "ip:1.2.3.4"}) {
    EXPECT_FALSE(ParseUsbId(bad)) << bad;
  }
}

TEST(Session, NewProtocolOpensStartsStopsAndCloses) {
  DriverRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  EXPECT_THAT(rig.TakeRequestCodes(), ElementsAre(0x16, AllOf(Ge(0x41), Le(0x60)), AllOf(Ge(0x61), Le(0x80)), 0x87,
                                                  0x0A, 0x0A, 0x10, 0x0A, 0x0A));
  EXPECT_EQ(rig.cam.StartTransfer(), S_OK);
  rig.cam.StopTransfer();
  EXPECT_TRUE(rig.cam.bIsOpen());
  rig.cam.release();
  EXPECT_THAT(rig.TakeRequestCodes(), ElementsAre(0x8A, 0x8B, 0x88));
  EXPECT_FALSE(rig.device.IsClaimed());
  EXPECT_EQ(rig.cam.bFlush(), E_UNEXPECTED);
}

TEST(Session, OldProtocolIsClosedByAStopAndOpenedAgain) {
  DriverRig rig(kMonoCamera, {.unit = {.revision = sim::kLegacyRevision}});
  for (int round = 0; round < 2; ++round) {
    rig.bus.Trace().Clear();
    ASSERT_EQ(rig.Start(1), S_OK);
    EXPECT_EQ(rig.Grab(), kGrabFrame);
    EXPECT_EQ(rig.cam.bPause(true), S_FALSE);
    rig.cam.StopTransfer();
    EXPECT_EQ(rig.cam.OpenResult(), E_UNEXPECTED);

    std::vector<int> steps;
    for (const sim::Request& request : rig.bus.Trace().Requests()) {
      if (request.code == 0x01) steps.push_back(request.value);
    }
    EXPECT_THAT(steps, ElementsAre(1, 0, 1, 3, 0));
    EXPECT_EQ(rig.TakeRequestCodes().back(), 0x17);
  }
}

TEST(Session, RefusesADeviceThatIsNotWhatItClaims) {
  EXPECT_EQ(DriverRig(kMonoCamera, {.unit = {.becomesReady = false}}).Open(), E_ACCESSDENIED);
  EXPECT_EQ(DriverRig(kMonoCamera, {.unit = {.genuine = false}}).Open(), E_CRC);

  DriverRig rig;
  rig.device.PinRegister(0xFF00, 0x1234);
  const uint64_t started = rig.bus.Time().NowMs();
  EXPECT_EQ(rig.Open(), E_GEN_FAILURE);
  EXPECT_GE(rig.bus.Time().NowMs() - started, 2000U);
  EXPECT_FALSE(rig.cam.bIsOpen());
}

TEST(Session, UnpluggingAtAnyRequestEndsInAnErrorAndLetsGo) {
  size_t requests = 0;
  {
    DriverRig rig;
    ASSERT_EQ(rig.Start(1), S_OK);
    requests = rig.TakeRequestCodes().size();
  }
  for (size_t nth = 1; nth <= requests; ++nth) {
    DriverRig rig;
    rig.device.FailRequest(static_cast<int>(nth), sim::RequestFault::Unplug);
    EXPECT_EQ(rig.Start(1), E_GEN_FAILURE) << "request " << nth;
    rig.cam.release();
    EXPECT_FALSE(IsUsbDeviceBusy(rig.cam.Id()));
  }
}

TEST(Session, OneCameraAndAnyErrandsShareADevice) {
  DriverRig rig;
  const std::string id = rig.cam.Id();
  EXPECT_FALSE(IsUsbDeviceBusy(id));
  ASSERT_EQ(rig.Start(1), S_OK);
  EXPECT_TRUE(IsUsbDeviceBusy(id));
  EXPECT_EQ(MakeUsbDevice(rig.model, id, rig.config)->OpenUSB(), E_BUSY);

  std::string text;
  EXPECT_EQ(WriteNameByPath(id, "left eye"), S_OK);
  EXPECT_EQ(ReadNameByPath(id, text), S_OK);
  EXPECT_EQ(text, "left eye");
  EXPECT_EQ(ReadSnByPath(id, text), S_OK);
  EXPECT_EQ(text, sim::SerialNumberOf(1));
  EXPECT_EQ(ReadSnByPath(id.substr(0, id.size() - 4) + "140a", text), E_FAIL) << "the id of another product";
  EXPECT_EQ(rig.Grab(), kGrabFrame);

  CUsb guider(id);
  ASSERT_EQ(guider.NewHandle(), S_OK);
  rig.cam.release();
  EXPECT_FALSE(IsUsbDeviceBusy(id));
  EXPECT_EQ(guider.bST4PlusGuide(1, 95), S_OK);
  EXPECT_EQ(rig.bus.Trace().Requests().back(), (sim::Request{false, 0x83, 3, 5}));
  EXPECT_EQ(guider.bST4PlusGuide(6, 95), E_INVALIDARG) << "that code would end the session";
  guider.DelHandle();
  EXPECT_FALSE(rig.device.IsClaimed());
}

TEST(Session, ShortAndMissingRepliesAreFailures) {
  DriverRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  uint16_t value = 7;
  rig.device.FailRequest(2, sim::RequestFault::Short);
  EXPECT_EQ(rig.cam.ReadRegister(0xFF00, value), E_FAIL);
  EXPECT_EQ(value, 7);
  rig.device.FailRequest(1, sim::RequestFault::Short);
  EXPECT_EQ(rig.cam.bEEPROMSize(), E_FAIL);
  rig.device.FailRequest(1, sim::RequestFault::Short);
  EXPECT_EQ(rig.cam.bReadFPGA(0xFE00, value), E_FAIL) << "the status came, but not the whole reply";
  EXPECT_EQ(value, 7);
  ASSERT_EQ(rig.cam.bReadFPGA(0xFE00, value), S_OK);
  EXPECT_NE(value, 7);

  rig.device.FailRequests([](const sim::Request&) { return sim::RequestFault::Timeout; });
  EXPECT_EQ(rig.cam.bEEPROMSize(), E_GEN_FAILURE);
  EXPECT_EQ(rig.cam.GetUsbCounters()->failedRequests, 0U);
  EXPECT_EQ(rig.cam.bRwcFlash(FlashWord(FlashAction::Busy), 0, 0, nullptr), E_GEN_FAILURE);
  EXPECT_EQ(rig.cam.GetUsbCounters()->failedRequests, 1U);
}

TEST(Session, AWriteThatTheDeviceTakesOnlyInPartIsAFailure) {
  DriverRig rig;
  const auto shorten = [&](uint8_t first, uint8_t last) {
    rig.device.FailRequests([first, last](const sim::Request& request) {
      const bool chosen = !request.in && request.code >= first && request.code <= last;
      return chosen ? sim::RequestFault::Short : sim::RequestFault::None;
    });
  };
  shorten(request::kChallengeFirst, request::kChallengeLast);
  EXPECT_EQ(rig.Open(), E_FAIL) << "the device answered a challenge that it did not get whole";
  rig.device.FailRequests(nullptr);
  ASSERT_EQ(rig.Open(), S_OK);

  shorten(request::kWritePairs, request::kWritePairs);
  EXPECT_EQ(rig.cam.bWriteRegBulk({{0x10, 1}, {0x12, 2}}), E_FAIL);
  rig.device.FailRequests(nullptr);
  EXPECT_EQ(rig.cam.bWriteRegBulk({{0x10, 1}, {0x12, 2}}), S_OK);
}

TEST(Session, AVersionTextThatFillsItsRecordIsEndedInsideTheBuffer) {
  DriverRig rig(kMonoCamera, {.unit = {.firmwareVersion = "0123456789ABCDEF"}});
  ASSERT_EQ(rig.Open(), S_OK);
  std::array<char, 17> text{};
  text.fill('x');
  ASSERT_EQ(rig.cam.bQueryName("fwversion", text.data(), 16), S_OK);
  EXPECT_EQ(std::string(text.data(), 17), std::string("0123456789ABCDE") + '\0' + 'x');
  ASSERT_EQ(rig.cam.bQueryName("hwversion", text.data(), 16), S_OK);
  EXPECT_STREQ(text.data(), "2.0");
}

TEST(Session, PipeReadEndsWithARecordOrAStop) {
  DriverRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  Bytes record(256);
  rig.device.PostEvent({4, 5, 6});
  EXPECT_EQ(rig.cam.bReadPipe(2, record, rig.stop), 3);
  EXPECT_EQ(record[2], 6);
  rig.stop.Set();
  EXPECT_EQ(rig.cam.bReadPipe(2, record, rig.stop), E_UNEXPECTED);
  EXPECT_EQ(rig.cam.bWritePipe(0x82, record), E_INVALIDARG);
}

}  // namespace
}  // namespace orvex

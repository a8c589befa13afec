/*
 * Checks two related camera models against a simulated device, mostly by comparing the register
 * writes that a driver call produces. A typical test builds its own DriverRig, opens or starts it,
 * and hands one call to WritesOf. The recorded writes must then match a whole sequence, or contain
 * a few chosen ones. Settings and trigger modes are stored on the rig or camera before the call
 * that acts on them, so the order of these lines matters.
 */
#include <gmock/gmock.h>

#include "tests/support/usb/driver_rig.h"

namespace orvex {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsSupersetOf;

constexpr uint16_t kMonoCameraOnUsb2 = 0x13D5;

TEST(Mdl37, ExposureSetsSensorFpgaAndStrobe) {
  DriverRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  // The rate is in tenths of a frame per second, so 356 is 35.6. It shows up below in 0xEC35 and
  // 0xEC36, which join to 0x156E22 = 1'404'450 ticks, about 28.1 ms at 50 ticks per microsecond.
  rig.host.settings.precise = 356;
  const auto expose = [&](uint32_t time) { return rig.WritesOf([&] { return rig.cam.bSetExpoTime(time); }); };

  // Low bytes sent to consecutive sensor registers join into one number, lowest first: 0x8D to
  // 0x8F give 0x000546 = 1350, which 0xEC31 repeats, and 0x10 to 0x12 give 0x00082E = 2094. For
  // the FPGA, 0xEC06 and 0xEC10 join to 0x00079E64 = 499'300 ticks; with the 700 in 0xEC26 that is
  // 500'000, or 10'000 us at 50 ticks each. The sensor writes must stay between 0x0801 and 0x0800,
  // as the comparison is exact and ordered.
  EXPECT_EQ(
      expose(10'000),
      (Writes{{0x1002, 0x0801}, {0x1002, 0x8D46}, {0x1002, 0x8E05},       {0x1002, 0x8F00},          {0x1002, 0x102E},
              {0x1002, 0x1108}, {0x1002, 0x1200}, {0x1002, 0x0800},       {0xEC06, 0x0007},          {0xEC10, 0x9E64},
              {0xEC26, 0x02BC}, {0xEC0C, 0x0015}, {0xEC25, 0x92DA},       {0xEC35, 0x0015},          {0xEC36, 0x6E22},
              {0xEC30, 0},      {0xEC31, 0x0546}, {0xEC1C, 908100 >> 16}, {0xEC1D, 908100 & 0xFFFF}, {0xEC20, 0},
              {0xEC21, 0}}));
  // The 21 writes leave in five requests, so at least one request carries several of them. Sending
  // the same values one by one would fail here, though the writes above would still match.
  EXPECT_THAT(rig.TakeRequestCodes(), ElementsAre(0xDA, 0x0B, 0x0B, 0x0B, 0x0B));

  // 15 us still gets one line: 2094 - 1 = 2093. For 100'000 us the frame has to grow: 0x2D and
  // 0x1D make 0x1D2D = 7469, and with the start at 10 that leaves 7459 lines. At 15 s the frame
  // length has reached 0x0FFFFF.
  EXPECT_THAT(expose(15), Contains(sim::RegisterWrite{0xEC31, 2093}));
  EXPECT_THAT(expose(100'000), IsSupersetOf(Writes{{0xEC31, 10}, {0x1002, 0x102D}, {0x1002, 0x111D}}));
  EXPECT_THAT(expose(15'000'000), IsSupersetOf(Writes{{0x1002, 0x10FF}, {0x1002, 0x11FF}, {0x1002, 0x120F}}));
}

TEST(Mdl37, GainIsInTenthsOfADecibel) {
  DriverRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  // The gain is a percentage: 5000 is 50 times, and 20 * log10(50) = 33.98 dB, cut to 339 tenths.
  // That is 0x0153, sent as the bytes 0x53 and 0x01.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetExpoGain(5000); }),
            (Writes{{0x1002, 0x0801}, {0x1004, 0x0453}, {0x1004, 0x0501}, {0x1002, 0x0800}}));
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetSequencerExpoGain(2, 100); }),
            (Writes{{0xEC52, 2}, {0xEC42, 0}, {0xEC43, 1}}));
}

TEST(Mdl37, SensorCropsAtFullResolutionAndFpgaWhenBinned) {
  DriverRig rig;
  ASSERT_EQ(rig.Start(0), S_OK);
  const auto crop = [&] { return rig.WritesOf([&] { return rig.cam.bWriteRoi({96, 200, 608, 712}); }); };
  // The sensor counts rows from the far edge: 2048 - 712 = 1336 = 0x0538, while the left edge 96 =
  // 0x0060 goes in unchanged. The 512 x 512 window is written as 532 x 522, and the FPGA then
  // takes 512 / 4 = 128 for the width. Only the first 12 writes are compared, because more may
  // follow.
  Writes writes = crop();
  writes.resize(12);
  EXPECT_EQ(writes, (Writes{{0x1005, 0x1060},
                            {0x1005, 0x1100},
                            {0x1005, 0x1238},
                            {0x1005, 0x1305},
                            {0x1005, 0x1414},
                            {0x1005, 0x1502},
                            {0x1005, 0x160A},
                            {0x1005, 0x1702},
                            {0x0800, 128},
                            {0x0900, 512},
                            {0x0A00, 1},
                            {0x0B00, 10}}));

  ASSERT_EQ(rig.Start(1), S_OK);
  writes = crop();
  writes.resize(4);
  // With binning no sensor write comes first; the FPGA offsets carry the position instead. They
  // rise from 1 to 1 + 96 / 4 = 25 and from 10 to 10 + 200 = 210.
  EXPECT_EQ(writes, (Writes{{0x0800, 128}, {0x0900, 512}, {0x0A00, 25}, {0x0B00, 210}}));
}

TEST(Mdl37, BandwidthLaysOutMemoryAndSetsTheRateLimits) {
  DriverRig rig;
  ASSERT_EQ(rig.Start(0), S_OK);
  // The bytes 0xE4 and 0x03 near the end make 0x03E4 = 996, the line length that the test below
  // reads back at 100 %.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetBandwidth(100, false); }), (Writes{{0xB600, 101},
                                                                                     {0xB800, 0x9000},
                                                                                     {0xBA00, 0x004C},
                                                                                     {0xBC00, 0xD000},
                                                                                     {0xBE00, 0x1E34},
                                                                                     {0x5A00, 0x1902},
                                                                                     {0x5C00, 6144},
                                                                                     {0x1002, 0x0801},
                                                                                     {0x1002, 0x14E4},
                                                                                     {0x1002, 0x1503},
                                                                                     {0x1002, 0x0800}}));
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetRealtime(false); }), (Writes{{0xB600, 101}}));
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 356U);
  rig.cam.PutTriggerMode(TriggerMode::Software);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 353U);
  // Put back before the next start, so that 876 is a rate without a trigger.
  rig.cam.PutTriggerMode(TriggerMode::Video);
  ASSERT_EQ(rig.Start(1), S_OK);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 876U);
}

TEST(Mdl37, WindowGridAndLineLengthByBandwidth) {
  DriverRig rig;
  ASSERT_EQ(rig.Start(0), S_OK);
  // Small windows grow to 256 x 32, and one at the far corner is moved back inside: 2448 - 256 =
  // 2192 and 2048 - 32 = 2016. The left edge drops to a multiple of 16 (17 to 16) and the width is
  // rounded up (983 to 992), but the top edge 5 is kept. An empty window means the whole picture.
  const std::pair<Rect, Rect> kWindows[] = {{{10, 5, 100, 20}, {0, 5, 256, 37}},
                                            {{2400, 2040, 2448, 2048}, {2192, 2016, 2448, 2048}},
                                            {{17, 0, 1000, 1000}, {16, 0, 1008, 1000}},
                                            {{}, {0, 0, 2448, 2048}}};
  for (const auto& [asked, given] : kWindows) EXPECT_EQ(rig.cam.bAdjustRoi(asked), given);

  // The length grows as the share falls: 996 * 100 / 13 = 7661.5, rounded to 7662. At 1 % it would
  // be 99'600 and stops at 0xFFFE; the 100 % that follows shows that the limit leaves nothing
  // behind.
  for (const auto& [percent, lineLength] : {std::pair{13, 7662U}, {1, 0xFFFEU}, {100, 996U}}) {
    ASSERT_EQ(rig.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(rig.cam.bGetLineLength(), lineLength) << percent << " %";
  }
}

TEST(Mdl37, AnEndlessBurstIsNotRemembered) {
  DriverRig rig;
  rig.cam.PutTriggerMode(TriggerMode::Software);
  ASSERT_EQ(rig.Start(0), S_OK);
  EXPECT_THAT(rig.WritesOf([&] { return rig.cam.bTrigger(kTriggerContinuous); }),
              Contains(sim::RegisterWrite{0xEC03, 0xFFFF}));
  // A count of 0 must fall back to 1 here and not repeat the 0xFFFF of the endless burst.
  EXPECT_THAT(rig.WritesOf([&] { return rig.cam.bTrigger(0); }), Contains(sim::RegisterWrite{0xEC03, 1}));
}

TEST(Mdl37, DeepSamplesDoubleTheLineOnUsb2) {
  DriverRig rig(kMonoCameraOnUsb2);
  rig.host.settings.bandwidth = 50;
  ASSERT_EQ(rig.Start(0), S_OK);
  rig.host.settings.pixelFormat = PixelFormat::Raw12;
  EXPECT_THAT(rig.WritesOf([&] { return rig.cam.bSetPixelFormat(true); }),
              IsSupersetOf(Writes{{0x0200, 1}, {0xB600, 50}, {0x5A00, 0x3204}, {0x5C00, 10240}}));
  EXPECT_EQ(rig.cam.bGetLineLength(), 20800U);
}

TEST(Mdl37, MembersDifferInDenoiseAndIsp) {
  const struct {
    uint16_t productId;
    sim::RegisterWrite lastDenoiseWrite;
    int ispEnable;
  } kMembers[] = {{kMonoCamera, {0x9F00, 0}, 0}, {kColourCamera, {0x8000, 8}, 0}, {kIspCamera, {0x8000, 8}, 1}};
  for (const auto& member : kMembers) {
    DriverRig rig(member.productId);
    ASSERT_EQ(rig.Start(1), S_OK);
    EXPECT_EQ(rig.device.Register(0xF200), member.ispEnable);
    const Writes denoise = rig.WritesOf([&] { return rig.cam.bSetDenoise(0); });
    // Fatal on a mismatch, because back() below needs a list that isn't empty.
    ASSERT_EQ(denoise.size(), 29U);
    EXPECT_THAT(denoise, IsSupersetOf(Writes{{0x8100, 15}, {0x9600, 0}, {0x9700, 15}, {0x9C00, 0}}));
    EXPECT_EQ(denoise.back(), member.lastDenoiseWrite);
  }
}

TEST(Mdl37, FiltersFromFpgaVersion5) {
  // The two words differ by 0x28, so two capability bits appear between versions 0x04FF and
  // 0x0500. The version is pinned before Open so that it holds from the first request on.
  for (const auto& [version, caps] : {std::pair{0x04FF, 0x30000043U}, {0x0500, 0x3000006BU}}) {
    DriverRig rig;
    rig.device.PinRegister(0xFE00, static_cast<uint16_t>(version));
    ASSERT_EQ(rig.Open(), S_OK);
    EXPECT_EQ(rig.cam.bQueryCaps().Word(), caps);
  }
}

TEST(Mdl37, FrameCarriesItsNumberAndTime) {
  DriverRig rig;
  rig.host.settings.precise = 500;
  ASSERT_EQ(rig.Start(1), S_OK);
  ASSERT_EQ(rig.Grab(), kGrabFrame);
  // A copy, since the next Grab fills the same frame.
  const FrameInfoExt first = rig.frame.info;
  ASSERT_EQ(rig.Grab(), kGrabFrame);
  const FrameInfoExt& second = rig.frame.info;
  EXPECT_EQ(second.flag, ORVEX_FRAMEINFO_SEQ | ORVEX_FRAMEINFO_TIMESTAMP);
  ASSERT_GT(second.seq, first.seq);
  // 500 tenths are 50 frames a second, so frames lie 20'000 us apart; one microsecond is left for
  // rounding.
  EXPECT_GE(second.timestamp - first.timestamp, 19'999U);

  int16_t temperature = 0;
  EXPECT_EQ(rig.cam.bGetTemperature(temperature), S_OK);
  EXPECT_EQ(temperature, 319);

  rig.frame.capacity = 1216 * 1018;
  EXPECT_EQ(rig.cam.GrabRaw(rig.frame, rig.cam.GetBinSize(), rig.stop), kGrabFailed) << "no room for the trailer";
}

TEST(Mdl37, SoftwareTriggerFiresWhateverSourceWasStored) {
  DriverRig rig;
  rig.cam.Io()->SetTriggerSource(0);
  rig.cam.PutTriggerMode(TriggerMode::Software);
  ASSERT_EQ(rig.Start(1), S_OK);
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bTrigger(2); }),
            (Writes{{0xEC03, 2}, {0xEC0A, 0}, {0xEC0A, 1}, {0xEC0A, 0}}));
  EXPECT_EQ(rig.Grab(), kGrabFrame);
  EXPECT_EQ(rig.Grab(), kGrabFrame);
  EXPECT_THAT(rig.WritesOf([&] { return rig.cam.bTrigger(kTriggerCancel); }), Contains(sim::RegisterWrite{0xEC03, 1}));

  rig.cam.PutTriggerMode(TriggerMode::External);
  // The argument is the mode being left; the new one has already been stored by PutTriggerMode.
  // The switch to Video below follows the same order.
  ASSERT_EQ(rig.cam.bSetTrigger(TriggerMode::Software), S_OK);
  rig.cam.Io()->IoControl(0, ORVEX_IO_SET_TRIGGER_SOURCE, 0, nullptr);
  // With an external source only the count is written. The pulse on 0xEC0A seen above is absent,
  // and the frame comes from the input.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bTrigger(1); }), (Writes{{0xEC03, 1}}));
  rig.device.PulseInput(0);
  EXPECT_EQ(rig.Grab(), kGrabFrame);

  rig.cam.PutTriggerMode(TriggerMode::Video);
  ASSERT_EQ(rig.cam.bSetTrigger(TriggerMode::External), S_OK);
  EXPECT_EQ(rig.Grab(), kGrabFrame);
}

TEST(Mdl37, EveryFailedWriteOfAStartOrAWindowIsReported) {
  DriverRig rig(kIspCamera);
  ASSERT_EQ(rig.Open(), S_OK);
  const std::function<HRESULT()> kOperations[] = {[&] { return rig.cam.StartStream(0); },
                                                  [&] {
                                                    return rig.cam.bWriteRoi({0, 0, 512, 512});
                                                  },
                                                  [&] { return rig.cam.bSetPixelFormat(false); }};
  for (const auto& operation : kOperations) {
    // An undisturbed run counts the requests of the operation. Each of them is then made to fail
    // in turn, from the last to the first, and the error has to reach the caller every time.
    rig.WritesOf(operation);
    for (int nth = static_cast<int>(rig.TakeRequestCodes().size()); nth > 0; --nth) {
      rig.device.FailRequest(nth);
      EXPECT_EQ(operation(), E_FAIL) << "request " << nth;
    }
  }
}

TEST(Mdl38, HasTheOlderBoardsRegisters) {
  DriverRig rig(0x131A);
  ASSERT_EQ(rig.Open(), S_OK);
  EXPECT_EQ(rig.cam.bQueryCaps().Word(), 0x3000006BU);
  // The width is again in fours, 2448 / 4 = 612. The pair 0x1902 and 6144 goes to 0x5C00 and
  // 0x5E00, where Mdl37 uses 0x5A00 and 0x5C00.
  EXPECT_THAT(rig.WritesOf([&] { return rig.cam.StartStream(0); }), IsSupersetOf(Writes{{0xA200, 612},
                                                                                        {0xA400, 2048},
                                                                                        {0xA600, 0},
                                                                                        {0xA800, 6},
                                                                                        {0xB600, 101},
                                                                                        {0xB800, 0x4808},
                                                                                        {0xBA00, 0x0026},
                                                                                        {0xBC00, 0x6B28},
                                                                                        {0xBE00, 0x0F1A},
                                                                                        {0x5C00, 0x1902},
                                                                                        {0x5E00, 6144},
                                                                                        {0x4200, 14}}));
  EXPECT_THAT(rig.TakeRequestCodes(), testing::Not(Contains(0xDA)));
  // The same 499'300 ticks as on Mdl37, but split over 0xEC05 and 0xEC06.
  EXPECT_THAT(rig.WritesOf([&] { return rig.cam.bSetExpoTime(10'000); }),
              IsSupersetOf(Writes{{0xEC05, 0x0007}, {0xEC06, 0x9E64}, {0xEC24, 0x0015}}));
}

}  // namespace
}  // namespace orvex

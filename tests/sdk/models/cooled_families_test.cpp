// The writes of the cooled cameras Mdl09 to Mdl21, Mdl58, Mdl66 and Mdl67, against values worked out by hand.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

using enum PixelFormat;

// Cases for a camera on USB 2 add kOnUsb2 to one of these, as 0x13D8 becomes 0x13D9.
constexpr uint16_t kMdl09 = 0x12F2;
constexpr uint16_t kMdl10 = 0x13D8;
constexpr uint16_t kMdl11 = 0x124F;
constexpr uint16_t kMdl12 = 0x14F3;
constexpr uint16_t kMdl15 = 0x1247;
constexpr uint16_t kMdl16 = 0x13E6;
constexpr uint16_t kMdl18 = 0x13E4;
constexpr uint16_t kMdl19 = 0x1410;
constexpr uint16_t kMdl21 = 0x1617;
constexpr uint16_t kMdl58 = 0x1527;
constexpr uint16_t kMdl66 = 0x159E;
constexpr uint16_t kMdl66Gps = 0x15A0;
constexpr uint16_t kMdl67 = 0x14FD;
/// Added to a product id.
constexpr uint16_t kOnUsb2 = 1;

// clang-format off
TEST(Mdl09, Writes) {
  // 10,000 microseconds are 250,000 ticks, 0x3D090, split over 0xEC06 and 0xEC10; divided by 1558
  // they give the 160 lines. In the older row 0x2D and 0x2B48 join to 2,960,200, which is 1900
  // such lines. The newer binned window doubles rows but not columns: top 20 and height 40 become
  // 40 and 80, while 8 and 128 stay.
  ExpectRegisters({
      // Lines of 518 + 1040 clocks: 160 of them, and 1900 more to the end of the readout.
      {"exposure", kMdl10, Expose(10'000),
       {{0x1F05, 0}, {0x1F06, 160}, {0xEC05, 0}, {0xEC06, 3}, {0xEC10, 0xD090}, {0xEC24, 0}, {0xEC0C, 0x5D},
        {0xEC25, 0x30E0}, {0xEC30, 0x5D}, {0xEC31, 0x30E0}}},
      {"older exposure", kMdl09, Expose(10'000),
       {{0x7600, 160}, {0xEC0C, 0x30}, {0xEC25, 0xB616}, {0xEC30, 0x2D}, {0xEC31, 0x2B48}}},
      {"unit gain", kMdl10, Amplify(128), {{0x100C, 0x0A61}, {0x100D, 0x24D2}}},
      {"HDR gain", kMdl10, Amplify(800), {{0x100C, 0x8A61}, {0x100D, 0x24D3}}, 0, {.conversionGain = 2}},
      {"older gain", kMdl09, Amplify(500), {{0x100C, 0x2A69}, {0x100D, 0x201B}}, 0, {.conversionGain = 1}},
      {"binned window", kMdl10, Crop({8, 20, 136, 60}),
       {{0x0B00, 40}, {0x0900, 80}, {0x0A00, 8}, {0x0800, 128}, {0x1F08, 43}, {0x1F09, 93}, {0x1F03, 1}}, 1},
      {"older window", kMdl09, Crop({8, 20, 136, 60}),
       {{0xA800, 20}, {0xA400, 80}, {0x8000, 44}, {0x6200, 47}, {0x5200, 9224}, {0x5A00, 8}, {0x5C00, 10}}, 1},
      {"longest line", kMdl10 + kOnUsb2, AtSpeed(0), {{0x1F0B, 518 + 22716}}, 0, {Raw16}},
  });
}

TEST(Mdl58, Writes) {
  // 1000 microseconds are 50,000 ticks, or 20.6 half lines: 20, then 21, then 22. 0x97 and 0x0250
  // join to 9,896,528, which is 4076 half lines. The HDR cases run in an HDR format, which they
  // name in their settings.
  ExpectRegisters({
      // Half lines of 2428 clocks: 20, and one more, made even.
      {"exposure", kMdl58, Expose(1000), {{0x1F06, 22}, {0xEC10, 50'000}, {0xEC0C, 0x97}, {0xEC25, 0x0250}}},
      {"binned window", kMdl58, Crop({16, 20, 144, 60}), {{0x0B00, 21}, {0x0900, 80}, {0x1F08, 40}, {0x1F09, 92}}, 1},
      {"speed", kMdl58 + kOnUsb2, AtSpeed(1), {{0x1F0B, 3 * 5740}}, 0, {Hdr11Hl}},
      {"HDR gain", kMdl58, [](DriverRig& rig) { return rig.cam.bSetHdrGain(1700, 350); },
       {{0x100B, 0xA9F0}, {0x100A, 0x0911}, {0x1009, 0x499F}}, 0, {Hdr11Hl}},
      {"blending", kMdl58, [](DriverRig& rig) { return rig.cam.bSetHdrKb(1000, 10); },
       {{0x1F0C, 1280}, {0x1F0D, 33}}, 0, {Hdr11Hl}},
      {"sequencer gain", kMdl58, [](DriverRig& rig) { return rig.cam.bSetSequencerExpoGain(1, 2150); },
       {{0xEC52, 1}, {0xEC42, 63}, {0xEC43, 42}}},
  });
}

TEST(Mdl66, Writes) {
  // The exposure goes out in plain microseconds, high half first: 65,536 + 4464 = 70,000. Gain and
  // window are written as asked too, so there is little to convert here.
  ExpectRegisters({
      {"exposure", kMdl66, Expose(70'000, 150), {{0x1F05, 1}, {0x1F06, 4464}, {0x5100, 150}}},
      {"gain", kMdl67, Amplify(250), {{0x5000, 250}}},
      {"window", kMdl66, Crop({16, 20, 144, 60}),
       {{0x0B00, 20}, {0x0900, 40}, {0x0A00, 16}, {0x0800, 128}, {0x1F03, 1}}},
      {"binned blending", kMdl67, [](DriverRig& rig) { return rig.cam.bSetHdrKb(232, 10); },
       {{0x1F0C, 2560}, {0x1F0D, 217}}, 1},
  });
}

TEST(Mdl11, Writes) {
  // The timer counts 20 ticks a microsecond, five microseconds short: (1000 - 5) * 20 = 19,900.
  // 300 seconds would be 6,000,000,000 ticks, more than 32 bits hold, so both halves stop at
  // 0xFFFF instead of wrapping. The values sent to 0x1004 carry a register number in the high byte
  // and a byte of the setting in the low one.
  ExpectRegisters({
      {"exposure", kMdl11, Expose(1000),
       {{0x1002, 0x3401}, {0x1004, 0x4061}, {0x1004, 0x4104}, {0x1004, 0x4200}, {0x1002, 0x3400}, {0x4000, 0},
        {0x5000, 1176}, {0xEC05, 0}, {0xEC06, 19'900}}},
      {"ticks saturate", kMdl11, Expose(300'000'000), {{0x1004, 0x400C}, {0xEC05, 0xFFFF}, {0xEC06, 0xFFFF}}},
      {"gain", kMdl11, Amplify(25'000), {{0x1007, 0x14DF}, {0x1007, 0x1501}}},
      {"whole window", kMdl11, Crop({}),
       {{0x1003, 0x2450}, {0x1003, 0x2506}, {0xA200, 400}, {0xA800, 0x23}, {0x5C00, 0x1006}, {0x5E00, 7700}}, 0, {Raw12}},
      {"binned window", kMdl15, Crop({16, 8, 32, 16}), {{0x1003, 0x0400}, {0xA600, 6}, {0xA800, 26}}, 1},
      {"speed", kMdl15 + kOnUsb2, AtSpeed(0), {{0x8000, 6192}}, 0, {Raw12}},
      {"binned still", kMdl15, [](DriverRig& rig) { return rig.cam.SwitchResolution(1, true, false); },
       {{0x1002, 0x3C02}, {0xEC06, (2500 - 5) * 20}, {0x0A00, 0xFFFF}}},
  });
}

TEST(Mdl12, Writes) {
  ExpectRegisters({
      {"exposure", kMdl12, Expose(1000, 1000),
       {{0x1004, 0x4026}, {0x1004, 0x4104}, {0x0600, 1176}, {0xEC30, 7}, {0xEC31, 0x10B8}, {0xEC10, 0xC256},
        {0xEC0C, 7}, {0xEC25, 0xD2E0}, {0xEC63, 115}, {0xEC66, 1176}}},
      {"exposure past the frame", kMdl12, Expose(2'000'000, 1000), {{0x0500, 3}, {0x0600, 0x7FFD}}},
      {"layout", kMdl12, Crop({}),
       {{0x0B00, 0x23}, {0xB600, 289}, {0xB800, 0xEB00}, {0xBA00, 26}, {0x5A00, 0x3400}, {0x5C00, 1718}}},
      {"large exposure", kMdl16, Expose(1000, 510),
       {{0x1004, 0x406F}, {0x1004, 0x4108}, {0x1002, 0xD4E2}, {0x1002, 0xD508}, {0xEC26, 250},
        {0xEC25, 974'006 & 0xFFFF}, {0xEC36, 980'350 & 0xFFFF}}},
      {"rows from the bottom", kMdl16, Crop({0, 100, 3200, 1100}), {{0x1003, 0x224C}, {0x1003, 0x2304}}},
      {"binned window", kMdl18, Crop({32, 8, 288, 40}), {{0x0A00, 9}, {0x0B00, 25}}, 1},
  });
}

TEST(Mdl19, Writes) {
  // The low rate stretches the frame to about ten seconds. The delay before the exposure, at 50
  // ticks a microsecond, is then 9.9988 seconds, which needs both halves of the register pair.
  const auto sequence = [](DriverRig& rig) {
    rig.host.settings.precise = 1;
    return rig.cam.bSetSequencerExpoTime(2, 1000);
  };
  // Half of 3624 is 1812, or 0x0714, sent as the low bytes of 0x1814 and 0x1907. The gain cases
  // sit on both sides of each change of range, told by 0x4F: 199 gives 2038, or 0x07F6, in the low
  // range, and 200 gives 2048, or 0x0800, in the middle one. The window cases show that binning by
  // two and by three, and halving in the FPGA, set the same region differently.
  ExpectRegisters({
      // 600 lines of 1200 clocks in a frame of 4224; the sensor counts the 3624 before them in twos.
      {"exposure", kMdl19, Expose(10'000, 143),
       {{0x1F0B, 4224}, {0x1000, 0x1814}, {0x1000, 0x1907}, {0x0600, 4224}, {0x1F07, 2424}, {0xEC06, 7},
        {0xEC10, 0xA120}, {0xEC63, 601}, {0xEC66, 4224}, {0x1F0C, 0}}},
      {"short exposure", kMdl19, Expose(500), {{0x1F0C, 1}}},
      {"gain", kMdl19, Amplify(794), {{0x1000, 0x30FC}, {0x1000, 0x310D}, {0x1000, 0x2F11}, {0x1000, 0x4F04}},
       0, {.conversionGain = 1}},
      {"last gain of the middle range", kMdl19, Amplify(793), {{0x1000, 0x30FB}, {0x1000, 0x310D}, {0x1000, 0x4F02}}},
      {"first gain of the middle range", kMdl19, Amplify(200), {{0x1000, 0x3000}, {0x1000, 0x3108}, {0x1000, 0x4F02}}},
      {"last gain of the low range", kMdl19, Amplify(199), {{0x1000, 0x30F6}, {0x1000, 0x3107}, {0x1000, 0x4F00}}},
      {"window", kMdl19, Crop({32, 8, 128, 40}),
       {{0x1000, 0x0821}, {0x1000, 0x0A48}, {0x1000, 0xA802}, {0x1001, 0xDD88}, {0x0A00, 6}, {0x0B00, 44},
        {0x0700, 450}}},
      {"window by three", kMdl19, Crop({32, 8, 128, 40}), {{0x1000, 0x0833}, {0x0A00, 12}, {0x0B00, 22}}, 2},
      {"window halved by the FPGA", kMdl21, Crop({32, 8, 128, 40}),
       {{0x1000, 0x0829}, {0x1000, 0x0A68}, {0x1000, 0xA804}, {0x1001, 0xDDE8}, {0x0A00, 3}, {0x0B00, 19}}, 1},
      // 24,997 lines of 28,800 clocks are 499,940,000 ticks.
      {"long sequencer delay", kMdl19 + kOnUsb2, sequence, {{0xEC40, 0x1DCC}, {0xEC41, 0x7AA0}}, 0, {Raw16}},
  });
}

TEST(Cooling, Writes) {
  const auto cool = [](DriverRig& rig) { return rig.cam.bSetTec(true); };
  // The speed is captured by value, because the returned function runs after this one has ended.
  const auto fan = [](uint16_t speed) { return [=](DriverRig& rig) { return rig.cam.bSetFan(speed); }; };
  // The cooler is first switched off and only switched on by the last write, once the fan and the
  // target are set. Stopping the fan also switches the cooler off, and does so first. Fan speeds
  // are steps, not register values: 2 stands for 300 and 7 for 5000.
  ExpectRegisters({
      {"cooler", kMdl12, cool, {{0x4200, 0}, {0x4900, 0}, {0x4400, 0}, {0x4800, 48}, {0x4200, 1}}},
      {"older cooler", kMdl09, cool, {{0x4700, 0}, {0x3200, 0}, {0x8C00, 0}, {0x9600, 48}, {0x4700, 1}}},
      {"no fan, no cooler", kMdl19, fan(0), {{0x4200, 0}, {0x4A00, 0}, {0x4500, 0}}},
      {"fan", kMdl58, fan(2), {{0x4900, 0}, {0x4C00, 300}}},
      {"fastest fan", kMdl21, fan(7), {{0x4C00, 5000}}},
      {"heater", kMdl66, [](DriverRig& rig) { return rig.cam.bSetHeat(3); }, {{0x4E00, 150}, {0x4D00, 1}}},
  });
}
// clang-format on

TEST(Cooling, ReachesItsTargetButNotWithoutTheFan) {
  // The register that starts the fan differs between the families, so there is one product for
  // each layout.
  const std::pair<uint16_t, uint16_t> kFanSwitches[] = {
      {kMdl09, 0x3200}, {kMdl11, 0xB000}, {kMdl16, 0x4900}, {kMdl58, 0x4900}};
  for (const auto& [product, fanOn] : kFanSwitches) {
    DriverRig rig(product);
    ASSERT_EQ(rig.Open(), S_OK);
    int16_t temperature = 0;
    // Set while the cooler is off; in tenths of a degree, so -12.3.
    ASSERT_EQ(rig.cam.bSetTecTarget(-123), S_OK);
    rig.device.RefuseWritesTo(fanOn);
    // The fan does not answer, so the cooler must stay off: the temperature below is still the
    // 25.0 degrees of the start.
    EXPECT_LT(rig.cam.bSetTec(true), 0);
    EXPECT_EQ(rig.cam.bGetTemperature(temperature), S_OK);
    EXPECT_EQ(temperature, 250);

    // The same call has to work once the fan answers, so the failure must not leave a state behind
    // that blocks it.
    rig.device.RefuseWritesTo(std::nullopt);
    EXPECT_EQ(rig.cam.bSetTec(true), S_OK);
    EXPECT_EQ(rig.cam.bGetTemperature(temperature), S_OK);
    EXPECT_EQ(temperature, -123);
    EXPECT_GT(rig.cam.bGetTecVoltage(), 0);
    rig.device.Unplug();
    // A lost device has to give an error, not the last temperature read.
    EXPECT_EQ(rig.cam.bGetTemperature(temperature), E_FAIL);
  }
}

TEST(Mdl09, DoesNotStartWithAnUntrainedLink) {
  // Each product with the register that reports its link. A pinned 1 never turns into the trained
  // state, so the start has to give up instead of waiting forever.
  const std::pair<uint16_t, uint16_t> kStates[] = {{kMdl09, 0x7E00}, {kMdl10, 0x1F01}, {kMdl58, 0x1F01}};
  for (const auto& [product, state] : kStates) {
    DriverRig rig(product);
    rig.device.PinRegister(state, 1);
    EXPECT_EQ(rig.Start(), E_GEN_FAILURE);
  }
}

TEST(Mdl11, WidensASmallWindowInsideTheFrame) {
  DriverRig rig(kMdl11);
  ASSERT_EQ(rig.Start(), S_OK);
  // An empty region means the whole frame.
  EXPECT_EQ(rig.cam.bAdjustRoi({}), (Rect{0, 0, 1600, 1100}));
  // 64 columns from 1590 would end past 1600, so the window moves left to 1536. The 30 rows grow
  // to 64 downwards, where there is room.
  EXPECT_EQ(rig.cam.bAdjustRoi({1590, 0, 1600, 30}), (Rect{1536, 0, 1600, 64}));
}

TEST(Mdl12, WindowGridRateLimitsAndLineLength) {
  DriverRig rig(kMdl12);
  ASSERT_EQ(rig.Start(), S_OK);
  // Near the corner the least window of 256 x 32 moves back to 1600 - 256 = 1344 and 1100 - 32 =
  // 1068. A width of 0 with some height is not taken as the whole frame but widened.
  const std::pair<Rect, Rect> kWindows[] = {
      {{}, {0, 0, 1600, 1100}}, {{1590, 1090, 1600, 1100}, {1344, 1068, 1600, 1100}}, {{0, 0, 0, 20}, {0, 0, 256, 32}}};
  for (const auto& [asked, given] : kWindows) EXPECT_EQ(rig.cam.bAdjustRoi(asked), given);
  // In tenths of a frame a second: 50,000,000 / (436 * 1176) is 97.5.
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 975U);
  EXPECT_EQ(rig.cam.bGetMinFrameRate(), 1U);
  // The line of 436 clocks is stretched by the share of the bus: 436 / 0.5 = 872, and 436 / 0.03 =
  // 14,533.3, rounded up to an even 14,534.
  for (const auto& [percent, lineLength] : {std::pair{50, 872U}, {3, 14'534U}}) {
    ASSERT_EQ(rig.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(rig.cam.bGetLineLength(), lineLength) << percent << " %";
  }
}

TEST(Mdl12, LargeModelsRateLimitsAndLineLength) {
  DriverRig rig(kMdl16);
  ASSERT_EQ(rig.Start(1), S_OK);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 1338U);
  ASSERT_EQ(rig.Start(0), S_OK);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 514U);
  EXPECT_EQ(rig.cam.bGetLineLength(), 640U);

  DriverRig slow(kMdl16 + kOnUsb2);
  // Set before the start, which works out the line length from the format.
  slow.host.settings.pixelFormat = Raw12;
  ASSERT_EQ(slow.Start(0), S_OK);
  // Half the bus gives 26,320 clocks, so a fifth would need 65,800. That is past 16 bits and stops
  // at 0xFFFE, the largest even value.
  for (const auto& [percent, lineLength] : {std::pair{50, 26'320U}, {20, 0xFFFEU}}) {
    ASSERT_EQ(slow.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(slow.cam.bGetLineLength(), lineLength) << percent << " %";
  }
}

TEST(Mdl12, ExposesForMinutesAndThenBrieflyAgain) {
  DriverRig rig(kMdl16);
  ASSERT_EQ(rig.Start(), S_OK);
  const uint32_t rate = rig.cam.bGetMaxFrameRate();
  // The long exposure is reached both directly and by way of a bandwidth change that sets the
  // timing anew, as both paths have to take it from the host's settings.
  for (const bool retimed : {false, true}) {
    rig.host.settings.expoTime = 200'000'000;
    ASSERT_EQ(retimed ? rig.cam.bSetBandwidth(100, true) : rig.host.CallExpoTime(), S_OK);
    EXPECT_NEAR(rig.device.Settings().exposureUs, 200e6, 300);
    ASSERT_EQ(rig.cam.bSetExpoTime(1000), S_OK);
    EXPECT_NEAR(rig.device.Settings().exposureUs, 1000, 5);
    // A long exposure must not leave its stretched timing behind in the rate limit.
    EXPECT_EQ(rig.cam.bGetMaxFrameRate(), rate);
  }
}

TEST(Mdl19, WindowGridAndLineLengthOnUsb2) {
  DriverRig rig(kMdl19 + kOnUsb2);
  ASSERT_EQ(rig.Start(), S_OK);
  // The width goes up to the next multiple of 16, from 100 to 112, and the height to the least of
  // 32.
  EXPECT_EQ(rig.cam.bAdjustRoi({0, 0, 100, 10}), (Rect{0, 0, 112, 32}));
  EXPECT_EQ(rig.cam.bAdjustRoi({0, 8, 0, 40}).right, 96);
  // Half the bus doubles the line; one percent would need 1,440,000 clocks and stops at the
  // largest even 16-bit value.
  for (const auto& [percent, lineLength] : {std::pair{100, 14'400U}, {50, 28'800U}, {1, 0xFFFEU}}) {
    ASSERT_EQ(rig.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(rig.cam.bGetLineLength(), lineLength) << percent << " %";
  }
}

TEST(Mdl19, DigitalGainStartsAtOneAndTakesPowersOfTwo) {
  DriverRig rig(kMdl19);
  ASSERT_EQ(rig.Open(), S_OK);
  int32_t gain = 0;
  ASSERT_EQ(rig.cam.bGetDigitalGain(gain), S_OK);
  EXPECT_EQ(gain, 1);
  // Refused, not rounded to 2 or 4.
  EXPECT_EQ(rig.cam.bSetDigitalGain(3), E_INVALIDARG);
  ASSERT_EQ(rig.cam.bSetDigitalGain(4), S_OK);
  ASSERT_EQ(rig.cam.bGetDigitalGain(gain), S_OK);
  EXPECT_EQ(gain, 4);
}

TEST(Mdl19, StaysInLongExposureModeUntilAShortOne) {
  using testing::IsSupersetOf;
  DriverRig rig(kMdl19);
  rig.cam.PutTriggerMode(TriggerMode::Software);
  ASSERT_EQ(rig.Start(), S_OK);
  ASSERT_EQ(rig.cam.bTrigger(3), S_OK);
  // Gives the writes of this one call, so that each step below is judged apart from the earlier
  // ones.
  const auto expose = [&](uint32_t time) { return rig.WritesOf([&] { return rig.cam.bSetExpoTime(time); }); };
  // Five seconds is the first long exposure, and one microsecond less is already a short one. The
  // matcher ignores order and further writes.
  EXPECT_THAT(expose(5'000'000), IsSupersetOf(Writes{{0x1F03, 1}, {0xEC03, 5}, {0x1F0C, 1}}));
  EXPECT_THAT(expose(6'000'000), IsSupersetOf(Writes{{0x1F0C, 1}}));
  EXPECT_THAT(expose(4'999'999), IsSupersetOf(Writes{{0x1F03, 0}, {0xEC03, 3}, {0x1F0C, 0}}));
}

TEST(Mdl66, StampsFramesWithTimeAndPlace) {
  DriverRig rig(kMdl66Gps);
  ASSERT_EQ(rig.Start(1), S_OK);
  // Tells that the receiver was found; without one the value is -1, as the next test shows.
  EXPECT_EQ(rig.cam.bGetValueD(), 1);
  ASSERT_EQ(rig.Grab(), kGrabFrame);
  const OrvexGps& gps = rig.frame.info.gps;
  EXPECT_TRUE(rig.frame.info.flag & ORVEX_FRAMEINFO_GPS);
  EXPECT_NEAR(static_cast<double>(gps.utcend - gps.utcstart), 10e6, 2);
  // Negative values are south and west, so the signs must survive the way through the frame's
  // trailer.
  EXPECT_EQ(std::tuple(gps.latitude, gps.longitude, gps.altitude, gps.satellite),
            std::tuple(-30'250'000, -70'750'000, 2'200'500, 9));
}

TEST(Mdl66, OpensWithoutItsReceiver) {
  DriverRig rig(kMdl66Gps);
  // The receiver no longer identifies itself. The camera is still worth opening without it, so
  // this must not fail the opening.
  rig.device.PinRegister(0x6F00, 0x9999);
  ASSERT_EQ(rig.Open(), S_OK);
  EXPECT_EQ(rig.cam.bGetValueD(), -1);
}

}  // namespace
}  // namespace orvex

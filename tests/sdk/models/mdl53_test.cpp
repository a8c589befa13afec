// Mdl52 to Mdl55.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl52 = 0x1332;
constexpr uint16_t kMdl53 = 0x138A;
constexpr uint16_t kMdl54 = 0x1649;
constexpr uint16_t kMdl55 = 0x13BF;

TEST(Mdl53, Registers) {
  const auto shortThenNormal = [](DriverRig& rig) {
    rig.host.settings.precise = 300;
    RETURN_IF_FAILED(rig.cam.bSetExpoTime(7));
    return rig.cam.bSetExpoTime(8);
  };
  const auto shortStep = [](DriverRig& rig) { return rig.cam.bSetSequencerExpoTime(0, 5); };
  // clang-format off
  const RegisterCase kCases[] = {
      // The short timing set, and seven microseconds of ticks; then the normal set, and the fewest ticks.
      {"short exposure", kMdl53, shortThenNormal,
       {{0x1004, 0xD007}, {0x1012, 0x1A72}, {0x1004, 0x401A}, {0xEC06, 350}, {0x1004, 0xD0EA}, {0x1012, 0x1AEF},
        {0xEC06, 50}}},
      // One line of 377 ticks, and what the readout of 403501 ticks leaves of it.
      {"Mdl54 exposure in lines", kMdl54, Expose(3, 300),
       {{0x1004, 0xD007}, {0xEC05, 0}, {0xEC06, 377}, {0xEC24, 6}, {0xEC25, 0x26B4}}},
      // Half a line of 1363 clocks is one line: the exposure starts at line 557 of 558.
      {"Mdl55 shorter than half a line", kMdl55 + 1, Expose(15), {{0x1004, 0x402D}, {0x1004, 0x4102}, {0xEC06, 350}}},
      {"gain", kMdl53, Amplify(1500), {{0x1002, 0x3401}, {0x1007, 0x14EB}, {0x1007, 0x1500}, {0x1002, 0x3400}}, 0, {},
       {0xDA}},
      {"window", kMdl53, Crop({256, 100, 640, 400}),
       {{0x1002, 0x3401}, {0x1003, 0x2264}, {0x1003, 0x2466}, {0x1003, 0x2505}, {0x1003, 0x2634}, {0x1003, 0x2701},
        {0x1002, 0x3400}, {0xA200, 96}, {0xA400, 300}, {0xA600, 88}, {0xA800, 22}}},
      {"Mdl54 binned window", kMdl54, Crop({64, 16, 320, 144}), {{0xA200, 64}, {0xA400, 128}, {0xA600, 28}, {0xA800, 34}},
       1},
      {"Mdl55 window", kMdl55, Crop({0, 0, 640, 512}), {{0x1003, 0x24E6}, {0x1003, 0x2502}}},
      // A step of the sequencer shorter than the sensor's offset is timed like a short exposure.
      {"short step", kMdl53, shortStep, {{0xEC52, 0}, {0xEC41, 0}, {0xEC42, 250}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl52, Registers) {
  // clang-format off
  const RegisterCase kCases[] = {
      // 6 lines of 516 clocks at the fastest speed, in a frame of 1070.
      {"exposure", kMdl52, Expose(50),
       {{0x1002, 0x3401}, {0x1004, 0x4028}, {0x1004, 0x4104}, {0x1004, 0x4200}, {0x1002, 0xD42E}, {0x1002, 0xD504},
        {0x1002, 0xD600}, {0x1002, 0x3400}, {0x7E00, 0}, {0xEC05, 0}, {0xEC06, 2100}, {0xEC26, 400}, {0xEC24, 5},
        {0xEC25, 0xAC55}}, 0, {.speed = 2}, {0xDA}},
      {"binned speed on USB 2.0", kMdl52 + 1, AtSpeed(1),
       {{0xAA00, 2800}, {0x1002, 0x3401}, {0x1002, 0xD8F0}, {0x1002, 0xD90A}, {0x1002, 0x3400}}, 1,
       {.pixelFormat = PixelFormat::Raw12}},
      {"window", kMdl52, Crop({256, 100, 640, 400}), {{0x1003, 0x2264}, {0xA200, 96}, {0xA600, 88}, {0xA800, 22}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl52, TimesAnOlderFpgaInItsOwnLines) {
  DriverRig rig(kMdl52);
  rig.device.PinRegister(0xFEFF, 0x0200);
  rig.host.settings.speed = 2;
  ASSERT_EQ(rig.Start(), S_OK);
  // 50 us of lines of 354 clocks at 50 MHz is 7 of them; the frame length goes to the board.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetExpoTime(50); }), (Writes{{0x1002, 0x3401},
                                                                            {0x1004, 0x4027},
                                                                            {0x1004, 0x4104},
                                                                            {0x1004, 0x4200},
                                                                            {0xAE00, 0},
                                                                            {0xAC00, 1070},
                                                                            {0x1002, 0x3400},
                                                                            {0x7E00, 1}}));
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bTrigger(3); }), (Writes{{0x0A00, 0}, {0x0A00, 3}}));
}

TEST(Mdl52, ArmsATriggerChosenBeforeTheStart) {
  DriverRig rig(kMdl52);
  rig.cam.PutTriggerMode(TriggerMode::Software);
  const Writes writes = rig.WritesOf([&] { return rig.Start(); });
  EXPECT_THAT(writes, testing::Contains(sim::RegisterWrite{0x1006, 0x0001}));
  EXPECT_THAT(writes, testing::Contains(sim::RegisterWrite{0xEC00, 1}));
}

TEST(Mdl53, CoolerStopsAtAFailedWrite) {
  for (const uint16_t product : {kMdl53, kMdl55}) {
    DriverRig rig(product);
    ASSERT_EQ(rig.Open(), S_OK);
    int writes = 0;
    rig.device.FailRequests([&](const sim::Request& request) {
      return request.code == sim::kReqWriteRegister && ++writes == 2 ? sim::RequestFault::Stall
                                                                     : sim::RequestFault::None;
    });
    EXPECT_TRUE(FAILED(rig.cam.bSetTec(true))) << product;
    rig.device.FailRequests(nullptr);
    EXPECT_EQ(rig.device.Register(0x4000), 0) << "the gate stays shut";
  }
}

}  // namespace
}  // namespace orvex

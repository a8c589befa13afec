/*
 * Runs a table of driver calls for four product ids and compares the register writes of each, then
 * checks window rounding, rate limits, triggering and the thermometer directly on a DriverRig. A
 * table row names a product, an operation and the writes expected of it, with optional start
 * conditions and request codes. Operations that need a mode or setting first are small lambdas
 * that store it and then make the call under test.
 */
#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl41 = 0x1351;
constexpr uint16_t kMdl42 = 0x1491;
constexpr uint16_t kMdl43 = 0x1353;
constexpr uint16_t kMdl44 = 0x1493;

// Captures by value, because the returned lambda outlives this call. A still taken from a binned
// stream is exposed longer to make up for the lost binning: 20'000 us becomes 0x3D086A + 150 =
// 4'000'000 ticks, which is 80'000 us at 50 ticks each, four times as long.
auto Still(bool raw) {
  return [=](DriverRig& rig) { return rig.cam.SwitchResolution(0, true, raw); };
}

TEST(Mdl41, Registers) {
  const auto halfBandwidth = [](DriverRig& rig) { return rig.cam.bSetBandwidth(50, false); };
  // The mode has to be stored first, as it changes how the time is split. Triggered, 28 us of the
  // 1000 go to 0xEC26 and 972 to 0xEC06; without a trigger the first part is only 150 ticks, or 3
  // us.
  const auto exposeTriggered = [](DriverRig& rig) {
    rig.cam.PutTriggerMode(TriggerMode::Software);
    return rig.cam.bSetExpoTime(1000);
  };
  // Both calls pass false for raw, yet the video ends with 0xF200 at 0. Video therefore follows
  // config.raw, and the plain still in between must not change that.
  const auto stillAndRawVideo = [](DriverRig& rig) {
    rig.config.raw = true;
    RETURN_IF_FAILED(rig.cam.SwitchResolution(0, true, false));
    return rig.cam.SwitchResolution(1, false, false);
  };
  const auto skip = [](DriverRig& rig) {
    rig.host.settings.skip = true;
    return rig.cam.bSetBinSkip();
  };
  // clang-format off
  const RegisterCase kCases[] = {
      {"Mdl41 exposure", kMdl41, Expose(10'000, 100),
       {{0x1004, 0x408F}, {0x1004, 0x411C}, {0x1004, 0x4200}, {0x1002, 0xD4BB}, {0x1002, 0xD51F}, {0x1002, 0xD600},
        {0xEC05, 7}, {0xEC06, 0xA08A}, {0xEC26, 150}, {0xEC24, 0x2B}, {0xEC25, 0x5A05}, {0xEC35, 0x4C}, {0xEC36, 0x4B40}},
       0, {}, {0xDA}},
      {"Mdl42 exposure", kMdl42, Expose(10'000, 100), {{0xEC31, 7311}, {0xEC1C, 0x44}, {0xEC1D, 0xB2EA}}, 0, {}, {0x22}},
      {"Mdl42 long exposure", kMdl42, Expose(1'000'000, 100), {{0x1004, 0x400A}, {0x1002, 0xD45E}, {0x1002, 0xD53D}}},
      {"colour keeps to its highest rate", kMdl43, Expose(10'000, 600), {{0xEC35, 0x2B}, {0xEC36, 0x988C}}},
      {"triggered exposure", kMdl41, exposeTriggered, {{0xEC06, 972 * 50}, {0xEC26, 28 * 50}}, 1},
      {"gain", kMdl41, Amplify(1000), {{0x1007, 0x14C8}, {0x1007, 0x1500}}},
      {"analog timing", kMdl41, halfBandwidth,
       {{0xB600, 24}, {0x5C00, 0x1904}, {0x5E00, 22480}, {0x1002, 0xD824}, {0x1008, 0x4C73}, {0x1008, 0x4ECA},
        {0x1008, 0x4F08}, {0x1008, 0x9F08}}},
      {"window", kMdl41, Crop({0, 0, 1024, 1024}),
       {{0x1003, 0x2090}, {0x1003, 0x210D}, {0x1003, 0x2410}, {0x1003, 0x2650}, {0xA200, 256}, {0xA600, 2}, {0xA800, 76}}},
      {"binned window", kMdl42, Crop({64, 32, 576, 288}),
       {{0x1003, 0x2040}, {0x1003, 0x2104}, {0x1003, 0x2240}, {0x1003, 0x2410}, {0x1003, 0x2628}, {0x0800, 128},
        {0x0900, 256}, {0x0A00, 0}, {0x0B00, 20}}, 2},
      {"colour window", kMdl43, Crop({64, 32, 576, 288}), {{0xA200, 256}, {0xA400, 512}, {0xA600, 34}, {0xA800, 110}}, 2},
      {"from binning to skipping", kMdl41, skip, {{0x1002, 0x3C09}, {0x3200, 1}, {0x3300, 0}, {0x1003, 0x0400}}, 2},
      {"a still makes up for binning", kMdl42, Still(false), {{0xEC05, 0x3D}, {0xEC06, 0x086A}}, 1, {.expoTime = 20'000}},
      {"up to the longest exposure", kMdl42, Still(false), {{0xEC05, 0x2CB4}}, 2, {.expoTime = 10'000'000}},
      {"a raw still is not processed", kMdl44, Still(true), {{0xF200, 0}}, 1},
      {"a plain one is", kMdl44, Still(false), {{0xF200, 1}}, 1},
      {"raw video stays raw after a plain still", kMdl44, stillAndRawVideo, {{0xF200, 1}, {0xF200, 0}}, 1},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl41, WindowGridRateLimitsAndLineLength) {
  DriverRig rig(kMdl41);
  ASSERT_EQ(rig.Start(0), S_OK);
  // Unlike on Mdl37, the top edge is moved too, from 5 to 0.
  EXPECT_EQ(rig.cam.bAdjustRoi({10, 5, 100, 20}), (Rect{0, 0, 256, 32}));
  EXPECT_EQ(rig.cam.bAdjustRoi({4400, 4480, 4496, 4496}), (Rect{4240, 4464, 4496, 4496}));
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 175U);
  EXPECT_EQ(rig.cam.bGetMinFrameRate(), 1U);
  // 1828 * 50 / 33 = 2769.7, rounded to 2770.
  for (const auto& [percent, lineLength] : {std::pair{50, 1828U}, {33, 2770U}}) {
    ASSERT_EQ(rig.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(rig.cam.bGetLineLength(), lineLength) << percent << " %";
  }
}

TEST(Mdl41, AnEndlessBurstPulsesOnlyForTheSoftwareSource) {
  // Source 3 is stored in both rounds, so the mode alone decides whether writes follow the count.
  for (const auto& [mode, pulses] : {std::pair{TriggerMode::External, false}, {TriggerMode::Software, true}}) {
    DriverRig rig(kMdl41);
    rig.cam.Io()->SetTriggerSource(3);
    rig.cam.PutTriggerMode(mode);
    ASSERT_EQ(rig.Start(0), S_OK);
    const Writes writes = rig.WritesOf([&] { return rig.cam.bTrigger(kTriggerContinuous); });
    EXPECT_EQ(writes.front(), (sim::RegisterWrite{0xEC03, 0xFFFF}));
    EXPECT_EQ(writes.size() > 1, pulses) << (pulses ? "software" : "external");
  }
}

TEST(Mdl41, ReadsItsThermometer) {
  DriverRig rig(kMdl42);
  ASSERT_EQ(rig.Open(), S_OK);
  int16_t temperature = 0;
  // Reading has a side effect: register 0x96 is set to 1 and then back to 0, and nothing else may
  // be written.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bGetTemperature(temperature); }),
            (Writes{{0x1007, 0x9601}, {0x1007, 0x9600}}));
  EXPECT_EQ(temperature, 214);
}

}  // namespace
}  // namespace orvex

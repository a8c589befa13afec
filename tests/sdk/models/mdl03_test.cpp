/*
 * Runs Mdl03's driver against a simulated device and checks the register writes, settings and
 * results that come out. A table pairs actions with the writes they should cause, and
 * ExpectRegisters takes the whole table. The calibration test works from the other end: it fills
 * the EEPROM, opens the camera and then looks at what the driver made of the bytes, so the EEPROM
 * has to be filled before Open.
 */
#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl03 = 0x1337;

// The stretched frame follows from its exposure: 158'000 us at 50 ticks is 7'900'000 ticks,
// exactly 5000 lines of 1580, and the frame becomes two lines longer than that.
TEST(Mdl03, Registers) {
  const auto blackLevel = [](DriverRig& rig) { return rig.cam.bSetBlackLevel(100); };
  const auto fastest = [](DriverRig& rig) { return rig.cam.bSetSpeed(3); };
  // clang-format off
  const RegisterCase kCases[] = {
      // 32 lines of 1580 ticks, at the end of 1055.
      {"exposure", kMdl03, Expose(1000),
       {{0x100B, 0x1E}, {0x0500, 0}, {0x0600, 1055}, {0x100B, 0xFF}, {0x100C, 3}, {0xEC05, 0}, {0xEC06, 0},
        {0xEC10, 50000}, {0xEC30, 0x18}, {0xEC31, 0xA9D4}, {0xEC24, 0}, {0xEC0C, 0x19}, {0xEC25, 0x6F54}},
       0, {.speed = 3}, {0x22}},
      {"stretched frame", kMdl03, Expose(158'000), {{0x0600, 5002}, {0x100B, 0}, {0x100C, 0}}, 0, {.speed = 3}},
      {"least gain", kMdl03, Amplify(100), {{0x111F, 4}, {0x1120, 2}}},
      {"most gain", kMdl03, Amplify(1600), {{0x111F, 62}, {0x1120, 15}}},
      {"HDR gain", kMdl03, Amplify(500), {{0x111F, 62}, {0x1120, 4}}, 0, {.conversionGain = 2}},
      {"binned window", kMdl03, Crop({16, 200, 144, 232}),
       {{0x0B00, 6}, {0x0900, 32}, {0x0A00, 6}, {0x0800, 32}, {0x1016, 418}, {0x1017, 545}, {0x1018, 2},
        {0x1000, 0x12}, {0x1000, 0x10}}, 1},
      {"black level", kMdl03, blackLevel, {{0x116F, 0xAA}, {0x1170, 6}, {0x1171, 0x68}, {0x1172, 1}, {0x1173, 0x5D}}},
      {"speed", kMdl03, fastest, {{0xB600, 388}, {0xB800, 0x1000}, {0x5A00, 0x1001}, {0x5C00, 2048}, {0x0700, 1580}}},
      {"speed with low noise", kMdl03, fastest, {{0x0700, 1896}}, 0, {.lowNoise = true}},
      {"speed on USB 2.0", kMdl03 + 1, fastest, {{0x0700, 3872}}, 0, {.pixelFormat = PixelFormat::Raw16}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl03, TakesItsCalibrationFromTheEeprom) {
  DriverRig rig(kMdl03);
  // The words after the tag have their high byte first: 1, 2 gives 0x0102 and 4, 0 gives 0x0400.
  rig.device.Poke(sim::Store::Eeprom, 72, Bytes{'Z', 'Q', 'V', 1, 2, 0, 3, 4, 0, 'W', 'G', 'T', 0xFF, 0xFE});
  ASSERT_EQ(rig.Open(), S_OK);
  EXPECT_EQ(rig.host.settings.hdrK, 0x0102);
  EXPECT_EQ(rig.host.settings.hdrThreshold, 0x0400);

  int16_t temperature = 0;
  EXPECT_EQ(rig.cam.bGetTemperature(temperature), S_OK);
  EXPECT_EQ(temperature, 322);
  // A failure as late as the third request must still surface, not just one in the first two.
  rig.device.FailRequest(3);
  EXPECT_EQ(rig.cam.bGetTemperature(temperature), E_FAIL);
}

}  // namespace
}  // namespace orvex

// Mdl02 and Mdl56.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl02 = 0x1562;
constexpr uint16_t kMdl56 = 0x1535;

TEST(Mdl02, Registers) {
  const auto toPacked = [](DriverRig& rig) {
    rig.host.settings.pixelFormat = PixelFormat::Raw12Pack;
    return rig.cam.bSwitchPixelFormat(PixelFormat::Raw8);
  };
  // clang-format off
  const RegisterCase kCases[] = {
      // 150 lines of 490 clocks (489 raised to even) in a frame of 5052 (raised to even as well).
      {"exposure", kMdl02, Expose(1000, 300),
       {{0x1002, 0x3409}, {0x1004, 0x4026}, {0x1004, 0x4113}, {0x1004, 0x4200}, {0x1002, 0xD4BC}, {0x1002, 0xD513},
        {0x1002, 0xD600}, {0x1002, 0x3408}, {0xEC05, 0}, {0xEC06, 49600}, {0xEC26, 400}, {0xEC0C, 8}, {0xEC25, 0x3261},
        {0xEC35, 0x19}, {0xEC36, 0x6E5A}}, 0, {}, {0x22}},
      {"gain", kMdl56, Amplify(1000), {{0x1002, 0x3409}, {0x1007, 0x14C8}, {0x1007, 0x1500}, {0x1002, 0x3408}}},
      // This board counts its frame memory with the frames of the new layout: 2449 of 208896 bytes.
      {"window", kMdl02, Crop({512, 200, 1024, 600}),
       {{0x1002, 0x3409}, {0x1003, 0x22C8}, {0x1003, 0x2300}, {0x1003, 0x24A0}, {0x1003, 0x250A}, {0x1003, 0x2698},
        {0x1003, 0x2701}, {0x1002, 0x3408}, {0x0800, 128}, {0x0900, 400}, {0x0A00, 132}, {0x0B00, 24}, {0xEF00, 3},
        {0xB600, 2449}, {0xB800, 0x3000}, {0xBA00, 3}, {0xBC00, 0x3000}, {0xBE00, 0x1E7E}}},
      {"binned window", kMdl56, Crop({64, 16, 320, 144}), {{0x0800, 64}, {0x0900, 128}, {0x0A00, 17}, {0x0B00, 40}}, 1},
      // The whole frame packed: 4722688 bytes with the headroom, and 12-bit samples in 128-bit words.
      {"packed samples", kMdl02, toPacked,
       {{0xB200, 1}, {0x0200, 1}, {0xEF00, 1}, {0xB800, 0x1000}, {0xBA00, 0x48}, {0x5A00, 0x0400}, {0x5C00, 0x1200},
        {0x5E00, 0}, {0xB200, 0}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl02, ChecksTheSensorBehindTheBoard) {
  for (const uint16_t product : {kMdl02, kMdl56}) {
    DriverRig rig(product);
    rig.device.PinRegister(0x1315, 0xE2);
    EXPECT_EQ(rig.Start(), E_GEN_FAILURE) << product;
  }
}

}  // namespace
}  // namespace orvex

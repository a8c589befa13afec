// Mdl04 to Mdl08.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

using enum PixelFormat;

// Mdl03 is here for the window grid and thermometer tests, which compare it with the other models.
constexpr uint16_t kMdl03 = 0x1337;
constexpr uint16_t kMdl04 = 0x133B;
constexpr uint16_t kMdl05 = 0x1605;
constexpr uint16_t kMdl06 = 0x149F;
constexpr uint16_t kMdl07 = 0x1629;
constexpr uint16_t kMdl08 = 0x1341;

// Gain and scan direction meet in register 0x1009, so a gain write has to carry the direction
// along. A driver that rebuilt the register from the gain alone would turn the picture back.
HRESULT ReverseThenAmplify(DriverRig& rig) {
  RETURN_IF_FAILED(rig.cam.bSetScanDirection(1));
  // Clearing the trace leaves the gain's own writes to be checked; otherwise the write that set
  // the direction could satisfy the row.
  rig.bus.Trace().Clear();
  return rig.cam.bSetExpoGain(100);
}

// Exposure is counted at 50 ticks a microsecond over two registers, high half first: 10'000 us is
// 500'000 ticks, or 0x7A120, so Mdl04 gets 7 in 0xEC05 and 0xA120 in 0xEC06.
TEST(Mdl04, Registers) {
  // clang-format off
  const RegisterCase kCases[] = {
      {"Mdl04 exposure", kMdl04, Expose(10'000),
       {{0x7C00, 0}, {0x7600, 287}, {0xEC05, 7}, {0xEC06, 0xA120}, {0xEC24, 0x36}, {0xEC25, 0xD1C0}, {0xEC30, 0x2F},
        {0xEC31, 0x2E90}}, 0, {}, {0xDA}},
      {"Mdl04 long exposure", kMdl04, Expose(1'000'000), {{0x7600, 28670}, {0xEC30, 0}, {0xEC31, 1744}}},
      {"Mdl05 exposure", kMdl05, Expose(10'000, 430),
       {{0x7600, 893}, {0x7800, 16}, {0xEC24, 0xA}, {0xEC25, 0x1BD0}, {0xEC30, 0xA}, {0xEC31, 0x1BD0}}},
      {"no rate yet", kMdl05, Expose(100), {{0x7600, 9}, {0x7800, 2}}},
      {"gain", kMdl04, Amplify(1000), {{0x100B, 0xB120}, {0x100A, 4}, {0x1009, 0x819E}, {0x1007, 0x89F1}}},
      {"digital gain", kMdl04, Amplify(2100), {{0x100B, 0xB1F0}, {0x100A, 7}, {0x1009, 0xC19E}, {0x1007, 0xA9F1}}},
      {"HDR gain", kMdl04, Amplify(1000), {{0x100B, 0xB010}, {0x100A, 4}, {0x1009, 0xC19E}}, 0, {.conversionGain = 2}},
      {"gain keeps the scan direction", kMdl05, ReverseThenAmplify, {{0x1009, 0x459E}}},
      {"memory", kMdl04, Crop({}),
       {{0x6600, 120}, {0x6800, 0x1008}, {0x6A00, 0x40}, {0x6C00, 0x83C0}, {0x6E00, 0x1E07}, {0x5A00, 8},
        {0x5C00, 8192}, {0x5E00, 0}, {0x8800, 748}, {0xE800, 1}, {0x7200, 1}}},
      {"binned window", kMdl05, Crop({8, 100, 136, 132}),
       {{0xA800, 100}, {0xA400, 64}, {0xA600, 8}, {0xA200, 128}, {0x8000, 200}, {0x6200, 76}}, 1},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

// The same 500'000 ticks of a 10'000 us exposure go to 0xEC06 and 0xEC10 on these models, while
// 0xEC05 gets 0. The halves are therefore not interchangeable with Mdl04's.
TEST(Mdl06, Registers) {
  const auto hdrKb = [](DriverRig& rig) { return rig.cam.bSetHdrKb(100, 100); };
  // At 50 ticks a microsecond this step is 5'000'000'000 ticks, more than 32 bits hold, so both
  // halves must stop at 0xFFFF instead of wrapping to a much shorter step.
  const auto longStep = [](DriverRig& rig) { return rig.cam.bSetSequencerExpoTime(1, 100'000'000); };
  // The factors differ so that a mix-up of the axes shows: 2048 columns by 2 leave 1024 in 0x0800,
  // and 2048 rows by 4 leave 512 in 0x0900. On these models 0x0800 counts single columns, and the
  // sensor still reads 2060 rows.
  const auto binAndStart = [](DriverRig& rig) {
    rig.cam.PutHardwareBin({.valueIndex = 5, .methodIndex = 1, .x = 2, .y = 4});
    return rig.cam.StartStream(0);
  };
  // The settings already hold the new format when the switch is called, and the argument names the
  // one being left.
  const auto toHdr12 = [](DriverRig& rig) {
    rig.host.settings.pixelFormat = Hdr12Hl;
    return rig.cam.bSwitchPixelFormat(Raw8);
  };
  // clang-format off
  const RegisterCase kCases[] = {
      {"exposure", kMdl06, Expose(10'000, 430),
       {{0x1F05, 0}, {0x1F06, 0x377}, {0x1F07, 1}, {0xEC05, 0}, {0xEC06, 7}, {0xEC10, 0xA120}, {0xEC24, 0},
        {0xEC0C, 0xA}, {0xEC25, 0x1A78}, {0xEC30, 0xA}, {0xEC31, 0x1A78}}, 0, {.pixelFormat = Raw12}, {0x22}},
      {"exposure at 11 bits", kMdl06, Expose(10'000, 430), {{0x1F06, 943}, {0x1F07, 133}}, 0, {.pixelFormat = Raw11}},
      {"exposure with global reset", kMdl07, Expose(10'000, 430), {{0xEC0C, 0x11}, {0xEC25, 0xBCA4}, {0xEC31, 0x1A78}},
       0, {.pixelFormat = Raw12, .globalReset = true}},
      {"a step beyond 32 bits", kMdl06, longStep, {{0xEC44, 0xFFFF}, {0xEC46, 0xFFFF}}},
      {"gain at 11 bits", kMdl06, Amplify(1000), {{0x100B, 0xA920}, {0x100A, 0x914}, {0x1009, 0x899F}, {0x1007, 0x89F1}}},
      {"HDR gain", kMdl06, Amplify(2100), {{0x100B, 0xA810}, {0x100A, 0x915}, {0x1009, 0x099F}, {0x1007, 0x89F1}}, 0,
       {.pixelFormat = Hdr11Hl}},
      {"gain keeps the scan direction", kMdl07, ReverseThenAmplify, {{0x1009, 0x4D9F}}},
      {"HDR merge at 11 bits", kMdl06, hdrKb, {{0x1F0C, 128}, {0x1F0D, 333}}},
      {"window", kMdl06, Crop({}),
       {{0x0B00, 1}, {0x0900, 2048}, {0x0A00, 0}, {0x0800, 2048}, {0x1F08, 0}, {0x1F09, 2060}, {0xB600, 120},
        {0xB800, 0x1000}, {0xBA00, 0x20}, {0xBC00, 0x8000}, {0xBE00, 0xF07}, {0x5A00, 8}, {0x5C00, 8192}, {0x1F0B, 4}}},
      {"binning", kMdl07, binAndStart, {{0x0D00, 3}, {0x0E00, 0x64}, {0x0900, 512}, {0x0800, 1024}, {0x1F09, 2060}}},
      {"retraining", kMdl06, toHdr12, {{0x100D, 0xE67F}, {0x1F10, 0}, {0x1F02, 1}, {0x1F03, 1}, {0x0C00, 2}, {0x0200, 1}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl07, BinsInHardwareAndWidensAWindowInsideTheBinnedFrame) {
  DriverRig rig(kMdl07, {.scene = sim::FlatScene(sim::Grey(1.0F / 32))});
  rig.host.settings.expoTime = 4000;
  // A scene at 1/32 of full scale is about 8 in an 8-bit sample. Method 0 averages the 16 pixels
  // of a 4x4 bin and stays at 8; method 1 adds them up to 16 * 8 = 128.
  for (const auto& [method, level] : {std::pair{0, 8}, {1, 128}}) {
    rig.cam.PutHardwareBin({.valueIndex = 8, .methodIndex = static_cast<uint8_t>(method), .x = 4, .y = 4});
    ASSERT_EQ(rig.Start(), S_OK);
    ASSERT_EQ(rig.Grab(), kGrabFrame);
    // The last sample of the 512x512 picture is the one looked at, so the binned frame has to be
    // filled to its end.
    EXPECT_NEAR(rig.samples[512 * 512 - 1], level, 1);
  }
  // The 4x4 bin of the last pass still holds, so the frame is 512x512 here. The 16x8 request grows
  // to 128x16, and as it already touches the far corner it grows to the left and upwards: 512 -
  // 128 = 384 and 512 - 16 = 496.
  EXPECT_EQ(rig.cam.bAdjustRoi({496, 504, 512, 512}), (Rect{384, 496, 512, 512}));
}

// The window row shows the order of the four registers: top 100, height 32, left 8 and width 520,
// the last in single columns.
TEST(Mdl08, Registers) {
  // clang-format off
  const RegisterCase kCases[] = {
      {"exposure", kMdl08, Expose(1000), {{0x7600, 13}, {0xEC06, 21000}, {0xEC24, 48}, {0xEC25, 46614}}, 0, {}, {0xDA}},
      {"gain", kMdl08, Amplify(369), {{0x100C, 0xAA69}, {0x100D, 0x24CD}}},
      {"high conversion gain", kMdl08, Amplify(370), {{0x100C, 0xAA69}, {0x100D, 0x2016}}, 0, {.conversionGain = 1}},
      {"window", kMdl08, Crop({8, 100, 528, 132}),
       {{0xA800, 100}, {0xA400, 32}, {0xA600, 8}, {0xA200, 520}, {0x8000, 104}, {0x6200, 23}, {0x5A00, 0x0101},
        {0x5C00, 64}, {0x5E00, 0}, {0x8800, 1558}, {0x7200, 1}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl04, NoMemberStartsWithAnUntrainedLink) {
  for (const uint16_t productId : {kMdl04, kMdl05, kMdl06, kMdl07, kMdl08}) {
    DriverRig rig(productId);
    // The status register depends on the family: 0x1F01 for Mdl06 and Mdl07, 0x7E00 for the
    // others. A 1 in it stands for a link that is not trained.
    rig.device.PinRegister(productId == kMdl06 || productId == kMdl07 ? 0x1F01 : 0x7E00, 1);
    EXPECT_EQ(rig.Start(), E_GEN_FAILURE) << rig.model.modelCode;
    // A start that fails here must leave 0xEE00 at 0.
    EXPECT_EQ(rig.device.Register(0xEE00), 0);
  }
}

// A start is rounded down to the model's grid and a small window is widened to the model's least
// size. Near the far edge the window moves back instead of growing past it: Mdl04 keeps the corner
// at 2040, 2040 and begins at 2040 - 128 = 1912 and 2040 - 32 = 2008.
TEST(Mdl04, WindowsKeepToTheirGrids) {
  const struct {
    uint16_t productId;
    Rect asked;
    Rect given;
  } kCases[] = {{kMdl03, {5, 5, 70, 20}, {0, 4, 128, 36}},
                {kMdl04, {8, 4, 40, 20}, {8, 4, 136, 36}},
                {kMdl04, {2000, 2020, 2040, 2040}, {1912, 2008, 2040, 2040}},
                {kMdl06, {8, 0, 40, 8}, {0, 0, 128, 16}},
                {kMdl08, {10, 3, 50, 20}, {8, 0, 272, 32}}};
  for (const auto& [productId, asked, given] : kCases) {
    DriverRig rig(productId);
    ASSERT_EQ(rig.Start(), S_OK);
    EXPECT_EQ(rig.cam.bAdjustRoi(asked), given) << rig.model.modelCode;
    // An empty rectangle asks for the whole frame at the current resolution.
    EXPECT_EQ(rig.cam.bAdjustRoi({}), Rect::FromSize(rig.cam.GetResolution())) << rig.model.modelCode;
  }
}

TEST(Mdl04, AFailedThermometerReadIsReported) {
  // Mdl03 reads its thermometer in two halves.
  for (const auto& [productId, reads] : {std::pair{kMdl03, 2}, {kMdl04, 1}, {kMdl06, 1}}) {
    DriverRig rig(productId);
    ASSERT_EQ(rig.Start(), S_OK);
    int16_t temperature = 0;
    for (int nth = 1; nth <= reads; ++nth) {
      // The failure is set again for each request in turn, so an error in the second half of a
      // reading counts as much as one in the first.
      rig.device.FailRequest(nth);
      EXPECT_EQ(rig.cam.bGetTemperature(temperature), E_FAIL) << rig.model.modelCode << ", request " << nth;
    }
  }
}

TEST(Mdl04, ReadsItsThermometerPowerAndRateLimit) {
  DriverRig rig(kMdl05 + 1);
  // The words after the tag have their low byte first here: 0xD0, 0x07 is 2000 and 0x08, 0x07 is
  // 1800, the two numbers in the temperature expected below.
  rig.device.Poke(sim::Store::Eeprom, 72, Bytes{'Z', 'Q', 'V', 0xD0, 0x07, 0x08, 0x07});
  ASSERT_EQ(rig.Start(), S_OK);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 78U);
  int32_t milliwatts = 0;
  EXPECT_EQ(rig.cam.bGetPower(milliwatts), S_OK);
  EXPECT_EQ(milliwatts, 2000);

  int16_t temperature = 0;
  EXPECT_EQ(rig.cam.bGetTemperature(temperature), S_OK);
  EXPECT_EQ(temperature, 2000 - 1800);
  rig.device.FailRequest(1);
  EXPECT_EQ(rig.cam.bGetTemperature(temperature), E_FAIL);
}

}  // namespace
}  // namespace orvex

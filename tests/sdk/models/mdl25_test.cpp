// Mdl25 to Mdl36.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

using enum PixelFormat;

// The product id one above a model's stands for the same camera on USB 2.0, which the tests write
// as the constant plus 1.
constexpr uint16_t kMdl25 = 0x1288;
constexpr uint16_t kMdl26 = 0x1402;
constexpr uint16_t kMdl27 = 0x148D;
constexpr uint16_t kMdl28 = 0x128A;
constexpr uint16_t kMdl30 = 0x148F;
constexpr uint16_t kMdl31 = 0x1284;
constexpr uint16_t kMdl32 = 0x1489;
constexpr uint16_t kMdl34 = 0x148B;
constexpr uint16_t kMdl35 = 0x14CE;
constexpr uint16_t kMdl36 = 0x15F9;

/// Into a still and back, while the video is raw.
auto StillAndBack(uint8_t resolution, bool raw) {
  // The lambda runs after this function has returned, so it takes copies of both parameters.
  return [=](DriverRig& rig) {
    // The return trip passes false for raw, yet both users of this helper expect 0xF200 to end at
    // 0. The video's rawness has to come from this setting and not from the argument.
    rig.config.raw = true;
    // The video's resolution is noted before the first switch, so that the way back does not
    // depend on what the still leaves in the host.
    const uint8_t video = rig.host.resolution;
    RETURN_IF_FAILED(rig.cam.SwitchResolution(resolution, true, raw));
    return rig.cam.SwitchResolution(video, false, false);
  };
}

// These sensors have an offset of 5 us: 1000 - 5 = 995 us makes 49750 ticks in 0xEC06, and the
// offset's 250 go to 0xEC26. Of the frame's 3867 lines (0x0F1B) the exposure takes 115, which
// leaves 3752 (0x0EA8) for the bytes 0x40A8 and 0x410E, and again for 0xEC31. The Mdl25 window is
// mirrored sideways: columns 0 to 800 of 1600 start at 1600 - 800 = 800, or 0x0320.
TEST(Mdl25, Registers) {
  // On USB 2.0 the base line of 3320 clocks at 33 % becomes 10060, or 0x274C, hence 0xD84C and
  // 0xD927.
  const auto slowDown = [](DriverRig& rig) { return rig.cam.bSetBandwidth(33, false); };
  // clang-format off
  const RegisterCase kCases[] = {
      {"Mdl25 exposure", kMdl25, Expose(1000, 300),
       {{0x1002, 0x3401}, {0x1004, 0x40A8}, {0x1004, 0x410E}, {0x1004, 0x4200}, {0x1002, 0xD41B}, {0x1002, 0xD50F},
        {0x1002, 0xD600}, {0x1002, 0x3400}, {0xEC05, 0}, {0xEC06, 49750}, {0xEC26, 250}, {0xEC24, 7}, {0xEC25, 0x20E3},
        {0xEC35, 0x19}, {0xEC36, 0x6E5A}, {0xEC30, 0}, {0xEC31, 3752}, {0xEC1C, 0x18}, {0xEC1D, 0xB30C}, {0xEC20, 0},
        {0xEC21, 0}}, 0, {}, {0xDA}},
      {"Mdl26 exposure", kMdl26, Expose(1000, 300), {{0xEC24, 7}, {0xEC25, 0x26B2}, {0xEC31, 3741}}, 0, {},
       {0xDA, 0xDA, 0xDA}},
      {"Mdl28 guard time", kMdl28, Expose(100'000), {{0xEC24, 0}, {0xEC25, 9076}, {0xEC31, 12}}},
      {"Mdl30 guard time", kMdl30, Expose(100'000), {{0xEC24, 0}, {0xEC25, 7347}}, 0, {}, {0x22}},
      {"gain", kMdl27, Amplify(5000), {{0x1002, 0x3401}, {0x1007, 0x1453}, {0x1007, 0x1501}, {0x1002, 0x3400}}},
      {"Mdl25 window", kMdl25, Crop({0, 4, 800, 604}),
       {{0x1003, 0x0403}, {0x1003, 0x2020}, {0x1003, 0x2103}, {0x1003, 0x2204}, {0x1003, 0x2300}, {0x1003, 0x2430},
        {0x1003, 0x2503}, {0x1003, 0x2660}, {0x1003, 0x2702}, {0xA200, 201}, {0xA400, 600}, {0xA600, 1}, {0xA800, 0x23},
        {0x5C00, 0x3200}, {0x5E00, 600}}},
      {"Mdl27 window", kMdl27, Crop({}),
       {{0x1003, 0x2448}, {0x0800, 400}, {0x0B00, 0x22}, {0xB600, 289}, {0xB800, 0xEB00}, {0x5A00, 0x3400},
        {0x5C00, 1718}, {0x5E00, 0}}},
      {"USB 2.0", kMdl28 + 1, slowDown, {{0x1002, 0xD84C}, {0x1002, 0xD927}, {0xEC28, 9000}}},
      {"priming", kMdl28, StartTriggered, {{0xEC00, 1}, {0xEC06, 2250}, {0xEC03, 3}, {0xEC0A, 1}, {0xEC03, 1}, {0xB200, 1}}},
      {"priming of two frames", kMdl26, StartTriggered, {{0xEC03, 2}, {0xEC0A, 1}, {0xEC03, 1}}},
      {"raw video stays raw", kMdl27, StillAndBack(0, true), {{0xF200, 0}, {0xF200, 0}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl25, WindowGridRateLimitsAndLineLength) {
  DriverRig rig(kMdl25);
  ASSERT_EQ(rig.Start(0), S_OK);
  // The least window is 256x32. The last request touches the far corner, so it grows backwards to
  // 1600 - 256 = 1344 and 1100 - 32 = 1068.
  const std::pair<Rect, Rect> kWindows[] = {{{}, {0, 0, 1600, 1100}},
                                            {{10, 5, 100, 20}, {0, 4, 256, 36}},
                                            {{1500, 1090, 1600, 1100}, {1344, 1068, 1600, 1100}}};
  for (const auto& [asked, given] : kWindows) EXPECT_EQ(rig.cam.bAdjustRoi(asked), given);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 986U);
  EXPECT_EQ(rig.cam.bGetMinFrameRate(), 1U);
  ASSERT_EQ(rig.cam.bSetBandwidth(7, false), S_OK);
  EXPECT_EQ(rig.cam.bGetLineLength(), 9142U);

  DriverRig slow(kMdl25 + 1);
  ASSERT_EQ(slow.Start(0), S_OK);
  // The length is the base of 3320 divided by the percentage. At 1 % that would be 332'000, which
  // does not fit 16 bits, so it stops at 0xFFFE, the largest even value that does.
  for (const auto& [percent, lineLength] : {std::pair{100, 3320U}, {33, 10060U}, {1, 0xFFFEU}}) {
    ASSERT_EQ(slow.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(slow.cam.bGetLineLength(), lineLength) << percent << " %";
  }
}

// The rows sit on both sides of the versions where something changes. Mdl28 moves its realtime
// register from 0xB000 to 0xB600 between 0x704 and 0x705, and Mdl31 between 0x205 and 0x206, with
// the capabilities unchanged in both. Mdl25 at 0x107 reports no capabilities at all, and it keeps
// 0xB000 even at 0x705.
TEST(Mdl25, EarlyFpgasLackFeatures) {
  const struct {
    uint16_t productId;
    uint16_t version;
    uint64_t caps;
    uint16_t realtimeRegister;
  } kCases[] = {
      {kMdl25, 0x107, 0, 0xB000},          {kMdl25, 0x205, 0x30000003, 0xB000}, {kMdl25, 0x705, 0x3000006B, 0xB000},
      {kMdl28, 0x704, 0x30000043, 0xB000}, {kMdl28, 0x705, 0x30000043, 0xB600}, {kMdl31, 0x205, 0x30000003, 0xB000},
      {kMdl31, 0x206, 0x30000003, 0xB600}, {kMdl32, 0x9FF, 0x30000047, 0xB600}, {kMdl35, 0x1000, 0x3000002B, 0xB600},
  };
  for (const auto& [productId, version, caps, realtimeRegister] : kCases) {
    DriverRig rig(productId);
    // Both version registers get the same value, so a row need not say which of them its model
    // reads.
    rig.device.PinRegister(0xFEFF, version);
    rig.device.PinRegister(0xFE00, version);
    ASSERT_EQ(rig.Start(), S_OK);
    EXPECT_EQ(rig.cam.bQueryCaps().Word(), caps) << rig.model.modelCode << ' ' << version;
    // The address of the first write is what counts here, since the register moves with the FPGA
    // version.
    EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetRealtime(true); }).at(0).address, realtimeRegister);
  }
}

TEST(Mdl31, Registers) {
  // As with the other format switches, the settings name the new format first and the argument is
  // the old one. The row expects 0xB200 to be raised before the change and lowered after it.
  const auto toRaw12 = [](DriverRig& rig) {
    rig.host.settings.pixelFormat = Raw12;
    return rig.cam.bSwitchPixelFormat(Raw8);
  };
  // clang-format off
  const RegisterCase kCases[] = {
      // 115 lines of 3867, and what they leave of a readout of 2260.
      {"Mdl31 exposure", kMdl31, Expose(1000, 300),
       {{0x1004, 0x40A8}, {0x1004, 0x410E}, {0x1002, 0xD41B}, {0xEC05, 0}, {0xEC06, 49750}, {0xEC26, 250}, {0xEC24, 14},
        {0xEC25, 0x1966}}, 0, {}, {0xDA}},
      // 1143 lines: thirteen fewer than the frame has.
      {"Mdl32 exposure at the limit", kMdl32, Expose(7415, 2000), {{0x1004, 0x400E}, {0x1002, 0xD483}, {0x1002, 0xD504}},
       1, {}, {0x22}},
      {"gain", kMdl31, Amplify(1000), {{0x1007, 0x14C8}, {0x1007, 0x1500}}, 0, {}, {0xDA}},
      {"window", kMdl31, Crop({96, 1000, 352, 2000}),
       {{0x1003, 0x0403}, {0x1003, 0x2060}, {0x1003, 0x22C8}, {0x1003, 0x2410}, {0x1003, 0x2501}, {0x1003, 0x26F0},
        {0xA200, 64}, {0xA400, 1000}, {0xA600, 2}, {0xA800, 20}, {0xEC28, 40}}},
      {"binned window", kMdl34, Crop({96, 8, 352, 40}),
       {{0x1003, 0x0400}, {0x1003, 0x0500}, {0x0800, 64}, {0x0900, 32}, {0x0A00, 26}, {0x0B00, 24}}, 1},
      {"whole-frame packing", kMdl32, Crop({}), {{0x5A00, 0x0400}, {0x5C00, 6875}, {0x5E00, 0}}},
      {"third depth", 0x162F, toRaw12, {{0xB200, 1}, {0x0200, 3}, {0x1002, 0xD905}, {0xB200, 0}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl31, WindowGridRateLimitsAndLineLength) {
  // The grid must be the same at both resolutions: 100, 10 rounds down to 96, 8, and the window
  // grows to 256x32.
  for (const uint8_t resolution : {0, 1}) {
    DriverRig rig(kMdl31);
    ASSERT_EQ(rig.Start(resolution), S_OK);
    EXPECT_EQ(rig.cam.bAdjustRoi({100, 10, 200, 20}), (Rect{96, 8, 352, 40})) << "resolution " << int{resolution};
    EXPECT_EQ(rig.cam.bGetMinFrameRate(), 1U);
  }
  DriverRig rig(kMdl31);
  ASSERT_EQ(rig.Start(0), S_OK);
  // A quotient that comes out odd is raised to even: 640 * 100 / 33 is 1939, so the line has 1940
  // clocks.
  for (const auto& [percent, lineLength] : {std::pair{100, 640U}, {33, 1940U}}) {
    ASSERT_EQ(rig.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(rig.cam.bGetLineLength(), lineLength) << percent << " %";
  }
  DriverRig slow(kMdl31 + 1);
  ASSERT_EQ(slow.Start(0), S_OK);
  ASSERT_EQ(slow.cam.bSetBandwidth(100, false), S_OK);
  EXPECT_EQ(slow.cam.bGetLineLength(), 6580U);
}

// The offset is 14 us here: 10'000 us less 14 is 499'300 ticks, or 0x79E64, with the other 700 in
// 0xEC26. An exposure of 10 us is shorter than the offset, so 50 of its 500 ticks are kept as
// exposure and 0xEC26 drops to 450. Mdl36's doubled window halves the rows for the sensor: 5000
// becomes 2500, or 0x09C4, and 1000 rows become 500.
TEST(Mdl35, Registers) {
  // The new mode is put first, and bSetTrigger is told the mode being left.
  const auto toSoftware = [](DriverRig& rig) {
    rig.cam.PutTriggerMode(TriggerMode::Software);
    return rig.cam.bSetTrigger(TriggerMode::Video);
  };
  // clang-format off
  const RegisterCase kCases[] = {
      // 712 lines of 1042 clocks, in a frame of 3562.
      {"exposure", kMdl35, Expose(10'000, 200),
       {{0x1002, 0x0801}, {0x1002, 0x8D22}, {0x1002, 0x8E0B}, {0x1002, 0x10EA}, {0x1002, 0x110D}, {0x1002, 0x0800},
        {0xEC06, 7}, {0xEC10, 0x9E64}, {0xEC26, 700}, {0xEC31, 2850}}, 0, {}, {0x22}},
      {"short exposure", kMdl35, Expose(10), {{0xEC10, 50}, {0xEC26, 450}}},
      {"two frames a picture", kMdl36, Expose(10'000, 100), {{0x1002, 0x10EA}, {0x1002, 0x9022}, {0x1002, 0x910B}}},
      {"gain and black level", kMdl35, Amplify(200), {{0x1004, 0x0853}, {0x1004, 0x0901}, {0x1004, 0x043C}, {0x1004, 0x0500}},
       0, {.expoGain = 200, .blackLevel = 25}, {0x22, 0x22}},
      {"quarter window", kMdl35, Crop({16, 100, 272, 132}), {{0x0800, 128}, {0x0900, 64}, {0x0A00, 9}, {0x0B00, 211}}, 2},
      {"doubled window", kMdl36, Crop({0, 5000, 4096, 6000}),
       {{0x1005, 0x12C4}, {0x1005, 0x1309}, {0x1005, 0x16FC}, {0x1005, 0x1701}, {0x0900, 500}}},
      {"arming", kMdl35, toSoftware, {{0xEC03, 1}, {0xEC0A, 1}, {0xEC0A, 0}, {0xEC03, 1}}},
      {"a still of single frames", kMdl36, StillAndBack(1, false),
       {{0x0400, 0}, {0x1002, 0x2100}, {0x1004, 0x0001}, {0xF200, 1}, {0x1002, 0x2101}, {0x0400, 2}, {0xF200, 0}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl35, RateLimitsAndLineLength) {
  DriverRig rig(kMdl35);
  ASSERT_EQ(rig.Start(0), S_OK);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 234U);
  EXPECT_EQ(rig.cam.bGetMinFrameRate(), 1U);
  // The base of 1041 clocks is odd, and a line is always even.
  for (const auto& [percent, lineLength] : {std::pair{33, 3154U}, {100, 1042U}}) {
    ASSERT_EQ(rig.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(rig.cam.bGetLineLength(), lineLength) << percent << " %";
  }
  // The line length on USB 2.0 depends on the resolution too, so the same rig is started again at
  // resolution 1 before the second check.
  DriverRig slow(kMdl35 + 1);
  ASSERT_EQ(slow.Start(0), S_OK);
  EXPECT_EQ(slow.cam.bGetLineLength(), 9132U);
  ASSERT_EQ(slow.Start(1), S_OK);
  EXPECT_EQ(slow.cam.bGetLineLength(), 4404U);
}

TEST(Mdl35, AWindowEndsWithTheFrame) {
  DriverRig rig(kMdl35);
  ASSERT_EQ(rig.Start(2), S_OK);
  // The 50 rows from 700 to 750 must come back as they were asked for, neither rounded up in
  // height nor moved upwards.
  EXPECT_EQ(rig.cam.bAdjustRoi({0, 700, 256, 750}), (Rect{0, 700, 256, 750}));
}

}  // namespace
}  // namespace orvex

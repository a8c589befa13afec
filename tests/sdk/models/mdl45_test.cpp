/*
 * Compares the register writes of several related products with a table of expected values, then
 * checks how windows are rounded and how line length and frame rate are limited. The lambdas at
 * the top prepare what a plain table row can't: a stored trigger mode, two sequencer steps in a
 * row, or a setting that must change just before the call.
 */
#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

using enum PixelFormat;

constexpr uint16_t kMdl45 = 0x1293;
constexpr uint16_t kMdl46 = 0x154C;
constexpr uint16_t kMdl48 = 0x154A;

// The exposure rows count 72 ticks per microsecond: 10'000 us is 0x0AFC80 = 720'000. The bytes
// 0x33 and 0x07 make 1843, counted in pairs of lines, so 4286 - 2 * 1843 = 600 lines of 1200 ticks
// give the same 720'000. With low noise the lines are counted singly, as 0x0E66 = 3686. Gain isn't
// in decibels here: 300 % becomes 4096 * (1 - 1/3) = 2730 = 0x0AAA.
TEST(Mdl45, Registers) {
  const auto exposeTriggered = [](DriverRig& rig) {
    rig.cam.PutTriggerMode(TriggerMode::Software);
    return Expose(10'000, 140)(rig);
  };
  const auto step = [](DriverRig& rig) {
    RETURN_IF_FAILED(rig.cam.bSetSequencerExpoTime(1, 10'000));
    return rig.cam.bSetSequencerExpoGain(2, 1000);
  };
  // The format change moves the trigger to source 5 and pulses it, so the stored source 0 has to
  // be written back afterwards. Otherwise the external input would be dead after a change of
  // format.
  const auto deepenExternal = [](DriverRig& rig) {
    rig.cam.PutTriggerMode(TriggerMode::External);
    rig.cam.StoreTriggerSource(0);
    rig.host.settings.pixelFormat = Raw16;
    return rig.cam.bSetPixelFormat(true);
  };
  const auto lowNoise = [](DriverRig& rig) {
    rig.host.settings.lowNoise = true;
    return rig.cam.bSetLowNoise(true);
  };
  // clang-format off
  const RegisterCase kCases[] = {
      {"Mdl45 exposure", kMdl45, Expose(10'000, 140),
       {{0x1000, 0x1833}, {0x1000, 0x1907}, {0x4000, 0}, {0x5000, 0x10BE}, {0xEC05, 0xA}, {0xEC06, 0xFC80},
        {0xEC42, 0x43}, {0xEC43, 0x7E20}, {0xEC24, 0}, {0xEC29, 0x9B}, {0xEC25, 0xD2A0}}, 0, {}, {0xDA}},
      {"long exposure", kMdl45, Expose(1'000'000, 140), {{0x1000, 0x1801}, {0x5000, 60002}, {0xEC43, 2400}}},
      {"Mdl46 exposure", kMdl46, Expose(10'000, 140),
       {{0x1F0A, 0}, {0x1F0B, 0x10BE}, {0x1000, 0x1833}, {0x0600, 0x10BE}, {0xEC06, 0xFC80}, {0xEC30, 0x43},
        {0xEC31, 0x7E20}, {0xEC24, 0}, {0xEC0C, 0x4D}, {0xEC25, 0x5800}}, 0, {}, {0x22, 0x22}},
      {"single trigger", kMdl48, exposeTriggered, {{0x1F0B, 608}, {0x1000, 0x1802}, {0xEC30, 0}, {0xEC31, 1200}}},
      {"single lines with low noise", kMdl48, Expose(10'000, 140), {{0x1000, 0x1866}, {0x1000, 0x190E}}, 0,
       {.lowNoise = true}},
      {"sequencer", kMdl46, step,
       {{0xEC52, 1}, {0xEC45, 0xA}, {0xEC46, 0xFC80}, {0xEC48, 1842}, {0xEC4A, 4285}, {0xEC40, 0x21}, {0xEC41, 0xBA60},
        {0xEC52, 2}, {0xEC42, 0x0410}, {0xEC43, 3687}}, 0, {.precise = 140}},
      {"gain", kMdl45, Amplify(300),
       {{0x1000, 0x30AA}, {0x1000, 0x310A}, {0x1000, 0x32AA}, {0x1000, 0x330A}, {0x1000, 0x2F00}, {0x1000, 0x4F02}}},
      {"high gain", kMdl48, Amplify(1000), {{0x1000, 0x3066}, {0x1000, 0x2F11}, {0x1000, 0x4F04}}, 0, {.conversionGain = 1}},
      {"Mdl45 window", kMdl45, Crop({}),
       {{0x5A00, 0x0506}, {0x5C00, 29176}, {0x5E00, 0}, {0x1000, 0x0819}, {0x1000, 0x0A70}, {0x1000, 0x0B10},
        {0xA200, 1556}, {0xA400, 4168}, {0xA600, 5}, {0xA800, 43}, {0x8000, 1200}, {0xEC28, 500}}},
      {"Mdl48 window", kMdl48, Crop({16, 100, 144, 132}),
       {{0x1000, 0xA701}, {0x1001, 0xD804}, {0x1000, 0x087D}, {0x1000, 0xA87C}, {0x1000, 0xA901}, {0x1001, 0xDDA8},
        {0x0800, 32}, {0x0A00, 5}, {0x0B00, 45}}},
      {"packed samples", kMdl46, Crop({}),
       {{0xB600, 12}, {0xB800, 0xD1C0}, {0xBA00, 0x251}, {0x5A00, 32}, {0x5C00, 0x9470}, {0x0700, 1800}}, 0,
       {.pixelFormat = Raw12Pack}},
      {"low noise", kMdl48, lowNoise, {{0x1000, 0x0101}, {0x1002, 0xD301}, {0x0B00, 43}, {0x0700, 5000}}, 0,
       {.pixelFormat = Raw16}},
      {"the trigger input outlasts a format change", kMdl48, deepenExternal, {{0xEC01, 5}, {0xEC0A, 1}, {0xEC01, 0}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl45, WindowGridAndLineLengthByBandwidth) {
  DriverRig rig(kMdl45);
  ASSERT_EQ(rig.Start(0), S_OK);
  // The width goes up in steps of 16 (97 to 112) and is at least 32, the height at least 32, and
  // the top edge drops to an even row.
  const std::pair<Rect, Rect> kWindows[] = {
      {{3, 5, 100, 20}, {0, 4, 112, 36}}, {{6208, 0, 6224, 40}, {6192, 0, 6224, 40}}, {{}, {0, 0, 6224, 4168}}};
  for (const auto& [asked, given] : kWindows) EXPECT_EQ(rig.cam.bAdjustRoi(asked), given);
  ASSERT_EQ(rig.Start(2), S_OK);
  ASSERT_EQ(rig.cam.bSetBandwidth(3, false), S_OK);
  EXPECT_EQ(rig.cam.bGetLineLength(), 15'134U);

  DriverRig slow(kMdl45 + 1);
  slow.host.settings.pixelFormat = Raw16;
  ASSERT_EQ(slow.Start(0), S_OK);
  // 65'454 * 44 / 40 would be about 72'000, so the second length stops at 0xFFFE.
  for (const auto& [percent, lineLength] : {std::pair{44, 65'454U}, {40, 0xFFFEU}}) {
    ASSERT_EQ(slow.cam.bSetBandwidth(percent, false), S_OK);
    EXPECT_EQ(slow.cam.bGetLineLength(), lineLength) << percent << " %";
  }
}

TEST(Mdl45, RateLimitsAndWindowGrid) {
  DriverRig rig(kMdl48);
  ASSERT_EQ(rig.Start(0), S_OK);
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 142U);
  EXPECT_EQ(rig.cam.bGetMinFrameRate(), 19U);
  EXPECT_EQ(rig.cam.bAdjustRoi({3, 3, 100, 20}), (Rect{0, 2, 128, 34}));
  ASSERT_EQ(rig.Start(2), S_OK);
  // Here the top edge moves up two rows while the bottom stays, so the height grows from 84 to 86.
  EXPECT_EQ(rig.cam.bAdjustRoi({0, 1302, 128, 1386}), (Rect{0, 1300, 128, 1386}));
}

}  // namespace
}  // namespace orvex

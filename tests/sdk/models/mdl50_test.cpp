// Mdl50 and Mdl51.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl50 = 0x1531;
constexpr uint16_t kMdl51 = 0x155E;

TEST(Mdl50, Registers) {
  // clang-format off
  const RegisterCase kCases[] = {
      // 132 lines of 560 clocks in a frame of 4419; the start line 4287 is raised to even.
      {"exposure", kMdl50, Expose(1000, 300),
       {{0x1002, 0x3409}, {0x1004, 0x40C0}, {0x1004, 0x4110}, {0x1004, 0x4200}, {0x1002, 0xD443}, {0x1002, 0xD511},
        {0x1002, 0xD600}, {0x1002, 0x3408}, {0xEC05, 0}, {0xEC06, 49600}, {0xEC26, 400}, {0xEC24, 0xC}, {0xEC25, 0x505B},
        {0xEC35, 0x19}, {0xEC36, 0x6E5A}}, 0, {}, {0xDA}},
      // 152 lines of 490 in a frame of 5051: Mdl51 keeps an odd start line.
      {"Mdl51 exposure", kMdl51, Expose(1008, 300), {{0x1004, 0x4023}, {0x1004, 0x4113}, {0x1002, 0xD4BB}}},
      // An exposure shorter than half a line of 5774 clocks is one line, not a whole frame.
      {"shorter than half a line", kMdl50 + 1, Expose(15), {{0x1004, 0x405E}, {0x1004, 0x4108}, {0x1002, 0xD45F}}},
      {"gain", kMdl50, Amplify(300), {{0x1002, 0x3409}, {0x1007, 0x145F}, {0x1007, 0x1500}, {0x1002, 0x3408}}, 0, {},
       {0xDA}},
      // The fill length counts the 96 frames of the whole picture.
      {"window", kMdl50, Crop({256, 100, 768, 500}),
       {{0x1002, 0x3409}, {0x1003, 0x2264}, {0x1003, 0x2300}, {0x1003, 0x24A0}, {0x1003, 0x250A}, {0x1003, 0x2698},
        {0x1003, 0x2701}, {0x1002, 0x3408}, {0xA200, 128}, {0xA400, 400}, {0xA600, 64}, {0xA800, 24}, {0xB600, 2449},
        {0xB800, 0x3008}, {0xBA00, 3}, {0xBC00, 0x0300}, {0xBE00, 0x132}, {0x5A00, 8}, {0x5C00, 400}, {0x5E00, 0}}},
      // Two frames of 50 us from the software source, flushed once the real exposure is back.
      {"priming", kMdl50, StartTriggered,
       {{0x1002, 0x0C01}, {0x1006, 0x0001}, {0x1004, 0x302B}, {0xEC00, 1}, {0x1002, 0x0C00}, {0xEC01, 5},
        {0xEC06, 2100}, {0xEC03, 2}, {0xEC0A, 1}, {0xEC03, 1}, {0xEC06, 0x9F90}, {0xEC01, 5}, {0xB200, 1}}},
      {"binned window", kMdl51, Crop({64, 16, 320, 144}), {{0xA200, 64}, {0xA400, 128}, {0xA600, 16}, {0xA800, 40}}, 1},
      // (1000 - 8) x 50 ticks; a step within the sensor's 8 us offset counts none rather than wrapping.
      {"sequencer step", kMdl50, [](DriverRig& rig) { return rig.cam.bSetSequencerExpoTime(3, 1000); },
       {{0xEC52, 3}, {0xEC41, 0}, {0xEC42, 49600}}},
      {"sequencer step within the offset", kMdl50, [](DriverRig& rig) { return rig.cam.bSetSequencerExpoTime(3, 6); },
       {{0xEC52, 3}, {0xEC41, 0}, {0xEC42, 0}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl50, FeedsTheSensorsTemperatureToTheCooler) {
  const struct {
    uint16_t low;
    uint16_t high;
    int16_t tenths;
    uint16_t fed;
  } kCases[] = {{0xF8, 0x0F, -10, 0xFFF6}, {0xFF, 0x0F, -1, 0xFFFE}, {0x90, 0x01, 500, 500}};
  for (const auto& [low, high, tenths, fed] : kCases) {
    DriverRig rig(kMdl50);
    rig.device.PinRegister(0x1A90, low);
    rig.device.PinRegister(0x1A91, high);
    ASSERT_EQ(rig.Open(), S_OK);
    int16_t temperature = 0;
    const Writes writes = rig.WritesOf([&] { return rig.cam.bGetTemperature(temperature); });
    EXPECT_EQ(temperature, tenths);
    EXPECT_EQ(writes, (Writes{{0x1007, 0x8832}, {0x1007, 0x8833}, {0x8800, fed}, {0x8800, fed}}));
  }
}

TEST(Mdl50, SwitchesItsOutputsThroughTheBoard) {
  DriverRig rig(kMdl51);
  ASSERT_EQ(rig.Open(), S_OK);
  const Writes writes = rig.WritesOf([&] { return rig.cam.Io()->IoControl(0, ORVEX_IO_SET_OUTPUT_PAUSE, 7, nullptr); });
  EXPECT_EQ(writes, (Writes{{0x7F00, 1}}));
}

TEST(Mdl50, ReadsUpToEightRegions) {
  DriverRig rig(kMdl50);
  ASSERT_EQ(rig.Start(), S_OK);
  const Rect regions[] = {{0, 0, 256, 100}, {512, 0, 768, 100}};
  Rect merged;
  ASSERT_EQ(rig.cam.bCalcRoiN(merged, regions), S_OK);
  ASSERT_EQ(merged, (Rect{0, 0, 512, 100}));
  const Writes writes = rig.WritesOf([&] { return rig.cam.bWriteRoi(regions, merged); });
  // Two regions enabled; the second, being the last, is read 8 rows taller; rows count up from 2048.
  for (const sim::RegisterWrite& write : {sim::RegisterWrite{0x1003, 0x040F},
                                          {0x1003, 0x2060},
                                          {0x1003, 0x229C},
                                          {0x1003, 0x2307},
                                          {0x1003, 0x2860},
                                          {0x1003, 0x2902},
                                          {0x1003, 0x2E6C},
                                          {0xA200, 128},
                                          {0xA400, 100},
                                          {0xA800, 24}}) {
    EXPECT_THAT(writes, testing::Contains(write)) << testing::PrintToString(write);
  }
}

}  // namespace
}  // namespace orvex

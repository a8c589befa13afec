// Mdl01 and Mdl57.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl01 = 0x14E9;
constexpr uint16_t kMdl57 = 0x14E7;

// Long values go out in pieces, and the rows spell the pieces out. In the exposure row the sensor
// takes one byte at a time, with the byte's index on top: 0xD4BC, 0xD512 and 0xD600 make 0x12BC,
// the 4796 lines of the frame, and 0x402D, 0x4112 and 0x4200 make 4653, which is 4796 - 143. The
// board takes 16-bit halves at 50 ticks a microsecond: 1000 us less the 8 us offset is 49600 ticks
// in 0xEC06, and the offset itself is the 400 in 0xEC26.
TEST(Mdl01, Registers) {
  // A trigger count of zero cancels. The mode is put first so that the call finds the camera in
  // software trigger mode.
  const auto cancel = [](DriverRig& rig) {
    rig.cam.PutTriggerMode(TriggerMode::Software);
    return rig.cam.bTrigger(0);
  };
  // The line stretches by the inverse of the percentage: at 1 % the 516 clocks become 51600, or
  // 0xC990, which the row expects as 0xD890 and 0xD9C9.
  const auto narrow = [](DriverRig& rig) { return rig.cam.bSetBandwidth(1, false); };
  // clang-format off
  const RegisterCase kCases[] = {
      // 143 lines of 516 clocks in a frame of 4796; the readout's 371797 ticks less the exposure's.
      {"exposure", kMdl01, Expose(1000, 300),
       {{0x1002, 0x3401}, {0x1004, 0x402D}, {0x1004, 0x4112}, {0x1004, 0x4200}, {0x1002, 0xD4BC}, {0x1002, 0xD512},
        {0x1002, 0xD600}, {0x1002, 0x3400}, {0x1F01, 0}, {0xEC05, 0}, {0xEC06, 49600}, {0xEC26, 400}, {0xEC0C, 4},
        {0xEC25, 0xEA95}, {0xEC35, 0x19}, {0xEC36, 0x6E5A}}, 0, {}, {0x22}},
      {"gain", kMdl01, Amplify(1500), {{0x1002, 0x3401}, {0x1007, 0x14EB}, {0x1007, 0x1500}, {0x1002, 0x3400}}, 0, {},
       {0x22}},
      // The frame memory's total still counts the 388 frames of the whole picture.
      {"window", kMdl01, Crop({256, 100, 640, 400}),
       {{0x1002, 0x3401}, {0x1003, 0x2000}, {0x1003, 0x2100}, {0x1003, 0x2264}, {0x1003, 0x2300}, {0x1003, 0x2466},
        {0x1003, 0x2505}, {0x1003, 0x2634}, {0x1003, 0x2701}, {0x1002, 0x3400}, {0x0800, 96}, {0x0900, 300},
        {0x0A00, 90}, {0x0B00, 18}, {0xB600, 4290}, {0xB800, 0xD200}, {0xBA00, 1}, {0xBC00, 0x4800}, {0xBE00, 0x2C2},
        {0x5A00, 0x2400}, {0x5C00, 112}}},
      {"binned window", kMdl01, Crop({64, 16, 320, 144}), {{0x0800, 64}, {0x0900, 128}, {0x0A00, 30}, {0x0B00, 34}}, 1},
      {"Mdl57 binned window", kMdl57, Crop({64, 16, 320, 144}), {{0x0800, 64}, {0x0900, 128}, {0x0A00, 29}, {0x0B00, 34}},
       1},
      {"Mdl57 sensor width", kMdl57, Crop({0, 0, 640, 512}), {{0x1003, 0x24E6}, {0x1003, 0x2502}, {0x1003, 0x2608}}},
      {"bandwidth of one percent", kMdl01, narrow, {{0x0700, 34747}, {0x1002, 0xD890}, {0x1002, 0xD9C9}}},
      // Two frames at the shortest frame and line, with a readout of 371797 ticks; then the line length is put back.
      {"priming", kMdl01, StartTriggered,
       {{0x1002, 0x0C01}, {0x1006, 0x0001}, {0x1006, 0x3CF0}, {0x1004, 0x3201}, {0xEC00, 1}, {0x1002, 0x0C00},
        {0xEC01, 5}, {0x1002, 0x3401}, {0x1002, 0xD804}, {0x1002, 0xD902}, {0x1002, 0xD42E}, {0x1002, 0xD504},
        {0xEC06, 50}, {0xEC0C, 5}, {0xEC25, 0xAC55}, {0x1002, 0x3400}, {0xEC03, 2}, {0xEC0A, 1}, {0xEC03, 1},
        {0x1002, 0x3401}, {0x1002, 0xD804}, {0x1002, 0x3400}, {0xEC06, 0x9F90}, {0xEC01, 5}, {0xB200, 1}}},
      {"Mdl57 cancel", kMdl57, cancel, {{0xEC00, 0}, {0xEC00, 1}, {0xB200, 1}}},
      // A sequencer step within the sensor's 8 us offset counts no ticks, rather than wrapping to about 86 s.
      {"sequencer step of 5 us", kMdl01, [](DriverRig& rig) { return rig.cam.bSetSequencerExpoTime(1, 5); },
       {{0xEC52, 1}, {0xEC44, 0}, {0xEC46, 0}}},
      {"sequencer step of 1000 us", kMdl01, [](DriverRig& rig) { return rig.cam.bSetSequencerExpoTime(2, 1000); },
       {{0xEC52, 2}, {0xEC44, 0}, {0xEC46, 49600}}},
  };
  // clang-format on
  ExpectRegisters(kCases);
}

TEST(Mdl01, BinsInTheBoardOnSomeFpgas) {
  DriverRig rig(kMdl01);
  // The version has to be in place before Open, because the list of bin values is checked straight
  // after it.
  rig.device.PinRegister(0xFE00, 0x0500);
  ASSERT_EQ(rig.Open(), S_OK);
  EXPECT_EQ(rig.cam.bBinValues().size(), 9U);
  rig.cam.PutHardwareBin({.valueIndex = 4, .methodIndex = 1, .x = 2, .y = 2});
  // The bin was chosen before the start, so its registers must appear among the writes of Start
  // itself.
  const Writes writes = rig.WritesOf([&] { return rig.Start(); });
  // Rows are read twice over, and the binned window is all that the board sends.
  for (const sim::RegisterWrite& write : {sim::RegisterWrite{0x0D00, 3},
                                          {0x0E00, 0x44},
                                          {0x1003, 0x2608},
                                          {0x1003, 0x2704},
                                          {0x0800, 160},
                                          {0x0900, 512},
                                          {0x0A00, 13},
                                          {0x0B00, 8}}) {
    // This asks that the write occurs somewhere among those captured; neither the order nor extra
    // writes matter. 0x0800 counts columns in fours, so 160 stands for the 640 columns left of
    // 1280 by a 2x2 bin.
    EXPECT_THAT(writes, testing::Contains(write)) << testing::PrintToString(write);
  }

  // A second rig with no pinned version shows that the feature depends on the FPGA and not on the
  // product id.
  DriverRig later(kMdl01);
  ASSERT_EQ(later.Open(), S_OK);
  EXPECT_TRUE(later.cam.bBinValues().empty()) << "the sim's FPGA shutters instead";
}

TEST(Mdl01, ReadsUpToEightRegions) {
  DriverRig rig(kMdl01);
  ASSERT_EQ(rig.Start(), S_OK);
  const Rect regions[] = {{0, 0, 256, 100}, {512, 0, 768, 100}};
  Rect merged;
  ASSERT_EQ(rig.cam.bCalcRoiN(merged, regions), S_OK);
  // The merged picture closes the gap between columns 256 and 512: two regions 256 wide make one
  // of 512, still 100 rows high.
  ASSERT_EQ(merged, (Rect{0, 0, 512, 100}));
  // The first region ends at row 100, so its start is 1024 - 100 = 924, or 0x039C, sent as 0x229C
  // and 0x2303. The last one has 256 + 100 = 356 columns, or 0x0164, and 100 + 8 = 108 rows, or
  // 0x6C.
  const Writes writes = rig.WritesOf([&] { return rig.cam.bWriteRoi(regions, merged); });
  // Rows count up from 1024, and the last region is read 100 columns wider and 8 rows taller.
  for (const sim::RegisterWrite& write : {sim::RegisterWrite{0x1003, 0x040F},
                                          {0x1003, 0x2000},
                                          {0x1003, 0x229C},
                                          {0x1003, 0x2303},
                                          {0x1003, 0x2C64},
                                          {0x1003, 0x2D01},
                                          {0x1003, 0x2E6C},
                                          {0x0800, 128},
                                          {0x0900, 100},
                                          {0x0A00, 24},
                                          {0x0B00, 22}}) {
    EXPECT_THAT(writes, testing::Contains(write)) << testing::PrintToString(write);
  }
}

TEST(Mdl01, ReadsTheSensorsThermometer) {
  // The two registers form a 12-bit signed number in eighths of a degree, reported in tenths.
  // 0x0C8 is 200 eighths, so 250; 0xFF8 is -8, so -10. 0xFFF is -1, which scales to -1.25 and must
  // round towards zero to -1, where an arithmetic shift would give -2.
  const struct {
    uint16_t low;
    uint16_t high;
    int16_t tenths;
  } kCases[] = {{0xC8, 0x00, 250}, {0xF8, 0x0F, -10}, {0xFF, 0x0F, -1}, {0x90, 0x01, 500}};
  for (const auto& [low, high, tenths] : kCases) {
    DriverRig rig(kMdl57);
    rig.device.PinRegister(0x1490, low);
    rig.device.PinRegister(0x1491, high);
    ASSERT_EQ(rig.Open(), S_OK);
    int16_t temperature = 0;
    ASSERT_EQ(rig.cam.bGetTemperature(temperature), S_OK);
    EXPECT_EQ(temperature, tenths) << low << ' ' << high;
  }
}

}  // namespace
}  // namespace orvex

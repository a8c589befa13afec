// The writes of the uncooled cameras with an image processor, against values worked out by hand.

#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

using enum PixelFormat;

constexpr uint16_t kMdl22 = 0x1217;
constexpr uint16_t kMdl23 = 0x15D5;
constexpr uint16_t kMdl24 = 0x1388;
constexpr uint16_t kMdl24OnUsb2 = 0x1389;
constexpr uint16_t kMdl59 = 0x15ED;
constexpr uint16_t kMdl59OnUsb30 = 0x15EE;
constexpr uint16_t kMdl60 = 0x1607;
constexpr uint16_t kMdl61 = 0x1609;

// The level is captured by value, because the returned function runs only later, on the rig of its
// case.
auto BlackLevel(uint16_t level) {
  return [=](DriverRig& rig) { return rig.cam.bSetBlackLevel(level); };
}

// clang-format off
TEST(Mdl22, Writes) {
  // The exposure is split into bytes, low one first: 1704 is 0x06A8. The writes to 0x3007 enclose
  // it, so that the sensor does not see half of a value. A gain of 5000 percent is 50 times, or
  // 34.0 dB, written as 340 tenths: 0x54 and 1. Black level 10 becomes 160, sixteen for each step.
  // Three bytes a pixel triple the length of the line in memory and on the bus.
  ExpectRegisters({
      {"exposure", kMdl22, Expose(10'000),
       {{0x3007, 1}, {0x3034, 1704 & 0xFF}, {0x3035, 1704 >> 8}, {0x3036, 0}, {0x3007, 0}, {0x4000, 0}, {0x5000, 2128}}},
      {"gain", kMdl22, Amplify(5000), {{0x301F, 0x54}, {0x3020, 1}}},
      {"black level", kMdl22, BlackLevel(10), {{0x3015, 0xA0}, {0x3016, 0}}},
      {"binned window", kMdl22, Crop({16, 2, 192, 162}),
       {{0x319C, 32}, {0x31A0, 0xFC}, {0x31A1, 0x0F}, {0x319E, 0x80}, {0x319F, 1}, {0x31A2, 0x50}, {0xA600, 1},
        {0xA800, 10}}, 1},
      {"layout", kMdl23, Crop({}),
       {{0x1FB6, 80}, {0x1FB8, 0x1000}, {0x1FBA, 0x60}, {0x1FBE, 0x1E05}, {0x1F5A, 0x0400}, {0x1F5C, 6144}}},
      {"three bytes a pixel", kMdl23, Crop({}), {{0x1F5C, 3 * 6144}, {0x8000, 3 * 340}}, 0, {Rgb888}},
  });
}

TEST(Mdl24, Writes) {
  // Speed and exposure are joined with a bitwise or, which stays negative if either fails. The
  // speed goes first, as it sets the line of 2000 clocks: at 74.25 MHz, 15 seconds are 556,875
  // lines, and 8 more make the frame of 0x087F53. Columns count from the far side: a right edge of
  // 1000 gives 2840, out of 3840.
  ExpectRegisters({
      {"exposure", kMdl24, Expose(10'000),
       {{0x3001, 1}, {0x3050, 2024 & 0xFF}, {0x3051, 2024 >> 8}, {0x3028, 0xCA}, {0x3029, 8}, {0x302C, 0xD0}, {0x3001, 0}}},
      {"longer lines", kMdl59, [](DriverRig& rig) { return rig.cam.bSetSpeed(5) | rig.cam.bSetExpoTime(15'000'000); },
       {{0x3050, 8}, {0x3028, 0x53}, {0x3029, 0x7F}, {0x302A, 0x08}, {0x302C, 2000 & 0xFF}, {0x302D, 2000 >> 8}}},
      {"longest line", kMdl24OnUsb2, AtSpeed(0), {{0x302C, 0xFE}, {0x302D, 0xFF}}, 0, {Raw12}},
      {"slower bus", kMdl59OnUsb30, AtSpeed(4), {{0x302C, 620 & 0xFF}, {0x302D, 620 >> 8}}},
      {"gain", kMdl24, Amplify(5000), {{0x306C, 128}, {0x306D, 0}}, 0, {.conversionGain = 1}},
      {"columns from the right", kMdl24, Crop({0, 0, 1000, 1000}),
       {{0x303C, 2840 & 0xFF}, {0x303D, 2840 >> 8}, {0x3044, 0}, {0xA600, 11}, {0xA800, 34}}},
      {"binned window", kMdl59, Crop({64, 4, 320, 36}),
       {{0x303C, 0x80}, {0x303D, 0x0C}, {0x303E, 0x20}, {0x303F, 2}, {0x3044, 8}, {0x3046, 80}, {0x0B00, 10}}, 1},
  });
}

TEST(Mdl60, Writes) {
  ExpectRegisters({
      {"exposure", kMdl60, Expose(10'000), {{0x1001, 0x20F0}, {0x1001, 0x2105}, {0x1002, 0x20F0}, {0x0600, 1880}}},
      {"low gain", kMdl60, Amplify(100), {{0x1000, 0x98E7}, {0x1001, 0x7E7F}, {0x1002, 0x7F01}}},
      {"high gain", kMdl60, Amplify(260), {{0x1000, 0x9800}}},
      {"long exposure", kMdl60, Expose(1'000'000), {{0x1001, 0x200F}, {0x1001, 0x2100}, {0x0600, 36'015}}},
      {"binned exposure", kMdl60, Expose(10'000), {{0x1001, 0x2022}, {0x1001, 0x2103}, {0x0600, 2002}}, 2,
       {.speed = 0}},
      {"last low gain", kMdl60, Amplify(259), {{0x1000, 0x98E7}, {0x1001, 0x7E2A}, {0x1002, 0x7F05}}},
      {"most gain", kMdl60, Amplify(2200), {{0x1000, 0x9800}, {0x1001, 0x7EA4}, {0x1002, 0x7F07}}},
      {"speed by three", kMdl60, AtSpeed(0), {{0x0700, 600}, {0x1000, 0x1010}, {0x1000, 0x1103}}, 2},
      {"window", kMdl60, Crop({}), {{0x1001, 0x5003}, {0x1002, 0x5003}, {0x0A00, 14}, {0x0B00, 0x11}}, 1},
      {"black level", kMdl60, BlackLevel(10), {{0x1001, 0x3E28}}},
      {"paced exposure", kMdl61, Expose(10'000, 140), {{0x1000, 0x0EB4}, {0x1000, 0x0F2E}, {0x0600, 13'900}}},
      {"other gain", kMdl61, Amplify(2200), {{0x1000, 0x26A2}, {0x1000, 0x2707}, {0x1000, 0x28A2}}},
      {"other window", kMdl61, Crop({}), {{0x1000, 0x1C36}, {0x1000, 0x1E5E}, {0x0A00, 6}, {0x0B00, 55}}, 2},
  });
}
// clang-format on

TEST(Mdl22, WindowsKeepToTheirGrids) {
  const struct {
    uint16_t productId;
    uint8_t resolution;
    Rect asked;
    Rect given;
  } kCases[] = {{kMdl22, 0, {1, 1, 100, 100}, {0, 0, 368, 320}}, {kMdl24, 1, {5, 5, 10, 10}, {4, 4, 12, 12}}};
  for (const auto& [productId, resolution, asked, given] : kCases) {
    DriverRig rig(productId);
    ASSERT_EQ(rig.Start(resolution), S_OK);
    EXPECT_EQ(rig.cam.bAdjustRoi(asked), given) << rig.model.modelCode;
  }
}

TEST(Mdl24, ReadsTheBoardsThermometer) {
  DriverRig rig(kMdl24);
  ASSERT_EQ(rig.Open(), S_OK);
  int16_t temperature = 0;
  EXPECT_EQ(rig.cam.bGetTemperature(temperature), S_OK);
  // In tenths, so 31.5 degrees; this needs no cooler.
  EXPECT_EQ(temperature, 315);
}

TEST(Mdl60, WidensASmallWindowOnItsGrid) {
  DriverRig rig(kMdl60);
  ASSERT_EQ(rig.Start(), S_OK);
  // The top goes from 10 down to 8 and the left edge to 0, and the window then grows to its least
  // size of 128 x 32.
  EXPECT_EQ(rig.cam.bAdjustRoi({10, 10, 20, 20}), (Rect{0, 8, 128, 40}));
}

TEST(Mdl60, Mdl61sRateLimits) {
  DriverRig rig(kMdl61);
  ASSERT_EQ(rig.Start(0), S_OK);
  // In tenths of a frame a second, for the full resolution. The next test relies on this limit
  // being far below 2000.
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 470U);
  EXPECT_EQ(rig.cam.bGetMinFrameRate(), 60U);
}

TEST(Mdl60, AStillLeavesTheFrameRateAlone) {
  DriverRig rig(kMdl61);
  // 200 frames a second, which the small resolution reaches but the full one, at no more than 47,
  // does not.
  rig.host.settings.precise = 2000;
  ASSERT_EQ(rig.Start(2), S_OK);
  // Into the still at full resolution and back to video. Cutting the rate to the still's limit
  // would leave 470 in the settings for the video that follows.
  ASSERT_EQ(rig.cam.SwitchResolution(0, true, false), S_OK);
  ASSERT_EQ(rig.cam.SwitchResolution(2, false, false), S_OK);
  EXPECT_EQ(rig.host.settings.precise, 2000U);
}

}  // namespace
}  // namespace orvex

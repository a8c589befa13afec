// The short-wave infrared cameras Mdl62 to Mdl65 and Mdl68 to Mdl71, against values worked out by hand.

#include <algorithm>

#include "tests/sdk/models/calibration_record.h"
#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

using enum PixelFormat;

// Product ids. Each test gives one to a DriverRig, so the same call can be checked against boards
// whose register values, limits and fans differ.
constexpr uint16_t kMdl62 = 0x15E7;
constexpr uint16_t kMdl63 = 0x155A;
constexpr uint16_t kMdl64 = 0x1592;
constexpr uint16_t kMdl65 = 0x15C8;
constexpr uint16_t kMdl68 = 0x15CC;
constexpr uint16_t kMdl69 = 0x161B;
constexpr uint16_t kMdl70 = 0x15F5;
constexpr uint16_t kMdl71 = 0x1627;

// Halves a 640 x 512 sensor to 320 x 256 binned pixels. The start of Mdl68 further down expects 4
// in 0x0E00 for it, where 4 x 4 with the same method index gives 6.
constexpr HardwareBin kTwoByTwoAdded{.valueIndex = 1, .methodIndex = 1, .x = 2, .y = 2};
// Leaves methodIndex at its default. A 640 x 512 sensor becomes 160 x 128 binned pixels.
constexpr HardwareBin kFourByFour{.valueIndex = 2, .x = 4, .y = 4};

// Lets a case that is handed a whole rig use a lambda written against the camera alone. The lambda
// is captured by value because the returned closure outlives this call.
template <typename Call>
auto Calls(Call call) {
  return [=](DriverRig& rig) { return call(rig.cam); };
}

// clang-format off
TEST(Mdl62, Writes) {
  // Wide values are split into 16-bit words: 70,000 is 1 x 65,536 + 4464. Gain is scaled by 4.96,
  // so 300 gives 1488. A slot is the picture plus 4096 bytes, and 0xB600 gets one less than the
  // slots that fit into 256,000,000 bytes, or 128,000,000 on Mdl71: 659,456 fits 194 times there,
  // hence 193. 0x5C00 counts whole 1024 bytes. The 100 x 100 packed pixels take 15,000 bytes: 14
  // such blocks, and 664 bytes that round up to 21 units of 32, which on top of a base of 2 give
  // 23 in 0x5A00.
  ExpectRegisters({
      {"exposure", kMdl62, Expose(70'000, 150), {{0x5100, 150}, {0x5300, 4464}, {0x5200, 1}}},
      {"frame rate held to its 16 bits", kMdl63, Expose(1000, 70'000), {{0x5100, 0xFFFF}, {0x5300, 1000}, {0x5200, 0}}},
      {"gain", kMdl62, Amplify(300), {{0x2F06, 1488}}},
      {"highest gain", kMdl70, Amplify(350), {{0x2F06, 1736}}},
      // 1024 pixels and 4096 spare bytes make a slot of 5120; 49,999 of them fill 255,994,880 bytes.
      {"window", kMdl63, Crop({64, 100, 192, 108}),
       {{0x0800, 128}, {0x0900, 8}, {0x0A00, 64}, {0x0B00, 100}, {0xB600, 49'999}, {0xB800, 5120}, {0xBA00, 0},
        {0xBC00, 0x2C00}, {0xBE00, 0x0F42}, {0x5A00, 2}, {0x5C00, 1}, {0x5E00, 0}, {0xB200, 1}, {0xB200, 0},
        {0x5100, 0}}, 0, {}, {0x22, 0x22, 0x22, 0x0B, 0x2A, 0x0B, 0x0B, 0x0B, 0x0B}},
      // 655,360 bytes and 4096 spare; the rest counts 16 bytes.
      {"finer timing", kMdl71, Crop({}),
       {{0xB600, 193}, {0xB800, 0x1000}, {0xBA00, 10}, {0xBC00, 0x1000}, {0xBE00, 0x0796}, {0x5A00, 4},
        {0x5C00, 640}}, 0, {Raw14}},
      // 491,520 bytes; 12 x 327,680 bits make whole units of 32 bytes.
      {"packed", kMdl62, Crop({}),
       {{0xB600, 515}, {0xB800, 0x9000}, {0xBA00, 7}, {0xBC00, 0xB000}, {0xBE00, 0x0F36}, {0x5A00, 2},
        {0x5C00, 480}}, 0, {Raw12Pack}},
      {"packed, rounded up", kMdl63, Crop({0, 0, 100, 100}), {{0xB600, 13'404}, {0x5A00, 23}, {0x5C00, 14}}, 0,
       {Raw12Pack}},
      {"sample form", kMdl65, Calls([](CUsb& cam) { return cam.bSwitchPixelFormat(Raw8); }),
       {{0x0200, 1}, {0x1F02, 2}, {0xB600, 387}, {0xB200, 1}, {0xB200, 0}}, 0, {Raw14}},
      {"sequencer step", kMdl69, Calls([](CUsb& cam) { return cam.bSetSequencerExpoTime(1, 100'000); }),
       {{0xEC52, 1}, {0xEC45, 0x86A0}, {0xEC46, 1}}, 0, {}, {0x22}},
      {"denoise off", kMdl70, Calls([](CUsb& cam) { return cam.bSetDenoise(0); }),
       {{0x8100, 15}, {0x8200, 0}, {0x9600, 0}, {0x9700, 15}, {0x9C00, 0}, {0x8000, 8}}, 0, {}, {0x22}},
      {"CDS", kMdl63, Calls([](CUsb& cam) { return cam.bSetCDS(7); }), {{0x2F02, 7}, {0x2F04, 1}}},
      {"conversion gain", kMdl71, Calls([](CUsb& cam) { return cam.bSetCG(2); }), {{0x5000, 2}}},
      {"voltage bias", kMdl71, Calls([](CUsb& cam) { return cam.bSetVoltageBias(3100); }), {{0x2F06, 3100}}},
      {"shutter", kMdl64, Calls([](CUsb& cam) { return cam.bSetMechanicalShutter(2); }), {{0x3900, 2}}},
      {"cooler target", kMdl69, Calls([](CUsb& cam) { return cam.bSetTecTarget(-200); }), {{0x4300, 0xFF38}}},
      {"cooler", kMdl62, Calls([](CUsb& cam) { return cam.bSetTec(true); }),
       {{0x4200, 0}, {0x4900, 0}, {0x4400, 0}, {0x4800, 48}, {0x4200, 1}}},
      {"fan off", kMdl68, Calls([](CUsb& cam) { return cam.bSetFan(0); }), {{0x4200, 0}, {0x4A00, 0}, {0x4500, 0}}},
  });
}
// clang-format on

TEST(Mdl62, WritesExactlyTheseForSomeSettings) {
  struct Case {
    const char* name;
    uint16_t product;
    std::function<HRESULT(CUsb&)> operation;
    // Compared as a whole list, so one extra, absent or reordered write fails the case.
    Writes expected;
  };
  // Mdl64 takes -4 as its dark pattern, with 0x1000 and a write to 0x3B00, while Mdl63 passes the
  // same -4 on as a level, 0xFFFC in 16 bits. Speeds 4 and 9 of the Mdl65 fan differ in 0x4C00
  // alone, 0 against 150.
  const Case kCases[] = {
      {"CDS off", kMdl63, [](CUsb& cam) { return cam.bSetCDS(0); }, {{0x2F04, 0}}},
      {"fastest of four fans", kMdl65, [](CUsb& cam) { return cam.bSetFan(4); }, {{0x4900, 0}, {0x4C00, 0}}},
      {"beyond the fastest", kMdl65, [](CUsb& cam) { return cam.bSetFan(9); }, {{0x4900, 0}, {0x4C00, 150}}},
      {"a fan of one speed", kMdl63, [](CUsb& cam) { return cam.bSetFan(1); }, {{0x4900, 0}}},
      {"dark pattern",
       kMdl64,
       [](CUsb& cam) { return cam.bSetFpncHw(-4); },
       {{0x5700, 0x1000}, {0x5600, 0}, {0x3B00, 1}}},
      {"a level like any other",
       kMdl63,
       [](CUsb& cam) { return cam.bSetFpncHw(-4); },
       {{0x5700, 0xFFFC}, {0x5600, 0}, {0x5400, 1}}},
      {"stored pattern", kMdl64, [](CUsb& cam) { return cam.bSetFpncHw(-1); }, {{0x5700, 0}, {0x5600, 1}, {0x5400, 1}}},
      {"take a pattern", kMdl62, [](CUsb& cam) { return cam.bSetFpncHw(-3); }, {{0x5500, 1}}},
      {"no pattern", kMdl62, [](CUsb& cam) { return cam.bSetFpncHw(-2); }, {{0x5400, 0}}},
      {"binning method",
       kMdl68,
       [](CUsb& cam) {
         // bSetBinning takes no bin as an argument and works from the one stored here, so this has
         // to come first.
         cam.PutHardwareBin({.valueIndex = 2, .methodIndex = 1, .x = 4, .y = 4});
         return cam.bSetBinning();
       },
       {{0x0E00, 6}}},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    DriverRig rig(test.product);
    // Opened outside WritesOf, so that the writes of opening stay out of the comparison.
    ASSERT_EQ(rig.Open(), S_OK);
    EXPECT_EQ(rig.WritesOf([&] { return test.operation(rig.cam); }), test.expected);
  }
}

TEST(Mdl62, OffersWhatItsBoardHas) {
  // Reload, trigger mix, denoise, loop trigger, anti-shutter, readout mode, pattern and defect correction, sequencer
  // and UART on every one; CDS and a shutter on some.
  const std::pair<uint16_t, uint64_t> kCases[] = {
      {kMdl62, 0x3201A163}, {kMdl70, 0x3001A163}, {kMdl63, 0x3011A163}, {kMdl64, 0x3211A163},
      {kMdl65, 0x3011A163}, {kMdl68, 0x3011A163}, {kMdl69, 0x3011A163}, {kMdl71, 0x3011A163},
  };
  // The ten shared features make 0x3001A163, the word of Mdl70, which has neither extra. CDS adds
  // 0x00100000 and the shutter 0x02000000, so Mdl64 with both has 0x3211A163.
  for (const auto& [product, caps] : kCases) {
    DriverRig rig(product);
    ASSERT_EQ(rig.Open(), S_OK);
    EXPECT_EQ(rig.cam.bQueryCaps().Word(), caps) << std::hex << product;
    EXPECT_EQ(rig.cam.bGetLineLength(), 16U);
    EXPECT_EQ(rig.cam.bGetMinFrameRate(), 10U);
  }
}

TEST(Mdl62, CoolsUntilTheFanStops) {
  DriverRig rig(kMdl69);
  ASSERT_EQ(rig.Open(), S_OK);
  int16_t temperature = 0;
  // The simulated camera reaches its target at once, so the value set here is the temperature read
  // back below.
  ASSERT_EQ(rig.cam.bSetTecTarget(-123), S_OK);
  ASSERT_EQ(rig.cam.bSetTec(true), S_OK);
  // While the cooler runs, a reading must not write to the camera at all.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bGetTemperature(temperature); }), Writes{});
  EXPECT_EQ(temperature, -123);
  EXPECT_GT(rig.cam.bGetTecVoltage(), 0);

  // Without the fan the cooler is off, and its controller must be woken for a reading.
  ASSERT_EQ(rig.cam.bSetFan(0), S_OK);
  // One reading now costs two writes to 0x4000. The 250 is what the simulated sensor reads once
  // cooling has ended, so the old target must not linger.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bGetTemperature(temperature); }), (Writes{{0x4000, 0}, {0x4000, 0}}));
  EXPECT_EQ(temperature, 250);
}

// The result is the lower of two limits, held to 16 bits. For Mdl63 at full frame, 3,800,000,000 /
// 655,360 bytes gives 5798 for Raw14, below the sensor's 7243. Raw8 would give 11,596 and
// Raw12Pack, at one and a half bytes a pixel, 7731; both lie above 7243, so there the sensor
// decides.
TEST(Mdl62, KnowsItsHighestFrameRate) {
  struct Case {
    uint16_t product;
    PixelFormat format;
    Rect window;
    uint32_t tenthsOfFps;
  };
  // The sensor's limit at full frame, unless the bus is slower: 3.8 GB/s, halved for two bytes a sample.
  const Case kCases[] = {
      {kMdl62, Raw8, {}, 1175},
      {kMdl63, Raw8, {}, 7243},
      {kMdl63, Raw14, {}, 5798},
      {kMdl63, Raw12Pack, {}, 7243},
      {kMdl64, Raw8, {}, 2074},
      {kMdl65, Raw8, {}, 3031},
      {kMdl68, Raw8, {}, 4042},
      {kMdl69, Raw8, {}, 2740},
      {kMdl70, Raw8, {}, 2351},
      {kMdl71, Raw8, {}, 4365},
      // 233,983 would not fit the register.
      {kMdl63, Raw8, {0, 0, 32, 32}, 0xFFFF},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << test.product << ' ' << PixelFormatName(test.format));
    DriverRig rig(test.product);
    // Set before the start, so that the camera runs in the format whose limit is asked for.
    rig.host.settings.pixelFormat = test.format;
    ASSERT_EQ(rig.Start(), S_OK);
    ASSERT_EQ(rig.cam.bWriteRoi(test.window), S_OK);
    EXPECT_EQ(rig.cam.bGetMaxFrameRate(), test.tenthsOfFps);
  }

  DriverRig rig(kMdl62);
  ASSERT_EQ(rig.Start(), S_OK);
  // Changed while the camera runs, and the next query must take it up: 40 percent of 1175 is 470.
  rig.host.settings.bandwidth = 40;
  EXPECT_EQ(rig.cam.bGetMaxFrameRate(), 470);
}

// Rectangles hold left, top, right and bottom, the last two exclusive. A window at the edge grows
// inwards: on Mdl62, columns 600 to 640 become 480 to 640 to reach the width of 160.
TEST(Mdl62, AlignsWindows) {
  struct Case {
    uint16_t product;
    Rect asked;
    Rect window;
    // Empty means no binning. With a bin, both rectangles count binned pixels.
    HardwareBin bin = {};
  };
  // A 40 x 4 window on Mdl63 widens to 64 columns and then needs 16 rows to hold 1024 pixels; in
  // the corner, 32 columns need 32 rows. On Mdl69 rows 3 to 9 move out to multiples of 4, 0 to 12.
  // Binned two by two, the picture of Mdl68 ends at column 320, so its 128 columns begin at 192.
  const Case kCases[] = {
      // Mdl62 keeps to a grid, and to 160 x 16, growing towards more room.
      {kMdl62, {0, 0, 100, 10}, {0, 0, 160, 16}},
      {kMdl62, {600, 500, 640, 512}, {480, 496, 640, 512}},
      {kMdl62, {}, {0, 0, 640, 512}},
      // The others need 1024 pixels, and widths of 32.
      {kMdl70, {0, 0, 100, 10}, {0, 0, 128, 10}},
      {kMdl63, {0, 0, 40, 4}, {0, 0, 64, 16}},
      {kMdl63, {630, 500, 635, 511}, {608, 480, 640, 512}},
      {kMdl71, {20, 0, 639, 2}, {0, 0, 640, 2}},
      {kMdl64, {1250, 0, 1279, 40}, {1248, 0, 1280, 40}},
      {kMdl69, {0, 3, 640, 9}, {0, 0, 640, 12}},
      {kMdl68, {300, 0, 400, 8}, {192, 0, 320, 8}, kTwoByTwoAdded},
      {kMdl68, {}, {0, 0, 160, 128}, kFourByFour},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << test.product << std::dec << " at " << test.asked.left << ", "
                                    << test.asked.top);
    DriverRig rig(test.product);
    // The device is not opened, so the alignment has to work from the model and the stored bin
    // alone.
    rig.cam.PutHardwareBin(test.bin);
    EXPECT_EQ(rig.cam.bAdjustRoi(test.asked), test.window);
  }
}

// Binned pixels set the amount of data, sensor pixels the window registers. 320 x 256 x 2 bytes
// and 4096 spare make 167,936, or 0x29000, while 0x0800 and 0x0900 hold 640 and 512. 762 such
// slots fit into 128,000,000 bytes, so 0xB600 gets 761.
TEST(Mdl68, BinsInTheFpgaAndCountsTheWindowInSensorPixels) {
  DriverRig rig(kMdl68);
  rig.cam.PutHardwareBin(kTwoByTwoAdded);
  rig.host.settings.pixelFormat = Raw14;
  ASSERT_EQ(rig.Open(), S_OK);
  // 320 x 256 binned pixels of two bytes.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.StartStream(0); }),
            (Writes{{0x0200, 1},      {0x1F02, 2}, {0x0D00, 1},   {0x0E00, 4},      {0x0800, 640}, {0x0900, 512},
                    {0x0A00, 0},      {0x0B00, 0}, {0xB600, 761}, {0xB800, 0x9000}, {0xBA00, 2},   {0xBC00, 0x1000},
                    {0xBE00, 0x079E}, {0x5A00, 4}, {0x5C00, 160}, {0x5E00, 0},      {0xB200, 1},   {0xB200, 0},
                    {0xB200, 1},      {0xB200, 0}, {0xEC00, 0},   {0xB200, 1},      {0xB200, 0},   {0x5100, 0},
                    {0x5300, 10'000}, {0x5200, 0}, {0xEE00, 1}}));

  rig.cam.PutHardwareBin(kFourByFour);
  // The first write carries the width: 32 binned columns times 4 are 128 sensor columns.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bWriteRoi({8, 4, 40, 36}); })[0], (sim::RegisterWrite{0x0800, 128}));
  ASSERT_EQ(rig.Start(), S_OK);
  ASSERT_EQ(rig.Grab(), kGrabFrame);
  // A new start takes the full binned frame, not the smaller window written just before.
  EXPECT_EQ(rig.device.Settings().window, (sim::Window{0, 0, 160, 128}));
}

TEST(Mdl62, ArmsATriggerChosenBeforeTheStart) {
  for (const uint16_t product : {kMdl62, kMdl64, kMdl68}) {
    DriverRig rig(product);
    // Chosen while the camera is still closed, so the start has to carry it to the device.
    rig.cam.PutTriggerMode(TriggerMode::Software);
    ASSERT_EQ(rig.Open(), S_OK);
    const Writes writes = rig.WritesOf([&] { return rig.cam.StartStream(0); });
    // Keeps the index below from wrapping around when fewer than two writes arrive.
    ASSERT_GE(writes.size(), 2U);
    // One write alone follows the arming. Without a trigger, the start of Mdl68 above writes 0 to
    // this register, and does so before the exposure.
    EXPECT_EQ(writes[writes.size() - 2], (sim::RegisterWrite{0xEC00, 1})) << std::hex << product;
  }
}

TEST(Mdl62, ReportsWhatTheDeviceRefused) {
  const std::tuple<const char*, uint16_t, uint16_t, std::function<HRESULT(CUsb&)>> kCases[] = {
      {"pulse", kMdl63, 0xEC0A, [](CUsb& cam) { return cam.bTrigger(kTriggerContinuous); }},
      {"pulse of a burst", kMdl70, 0xEC0A, [](CUsb& cam) { return cam.bTrigger(2); }},
      {"fan off", kMdl65, 0x4A00, [](CUsb& cam) { return cam.bSetFan(0); }},
      {"fan speed", kMdl65, 0x4900, [](CUsb& cam) { return cam.bSetFan(2); }},
      {"cooler", kMdl69, 0x4800, [](CUsb& cam) { return cam.bSetTec(true); }},
      {"trigger mode", kMdl71, 0xEC29,
       [](CUsb& cam) {
         // Stores Video as the mode to leave, so that the call below is a real change of mode.
         cam.PutTriggerMode(TriggerMode::Video);
         return cam.bSetTrigger(TriggerMode::Software);
       }},
  };
  for (const auto& [name, product, refused, operation] : kCases) {
    DriverRig rig(product);
    ASSERT_EQ(rig.Start(), S_OK);
    // The refusal begins after the start, which has to succeed first.
    rig.device.RefuseWritesTo(refused);
    // Failures are negative HRESULTs, so neither S_OK nor S_FALSE would pass here.
    EXPECT_LT(operation(rig.cam), 0) << name;
  }
}

TEST(Mdl62, WritesItsCalibrationOnlyWhenItHasReadItWhole) {
  for (const bool whole : {true, false}) {
    for (const uint16_t product : {kMdl70, kMdl68}) {
      SCOPED_TRACE(testing::Message() << std::hex << product << (whole ? " whole" : " in part"));
      DriverRig rig(product);
      rig.device.Poke(sim::Store::Eeprom, kCalibrationAt, kCalibration);
      int reads = 0;
      // The conditions stop at the first false one, so reads counts EEPROM requests alone, afresh
      // for each rig. Stalling the second lets the first part of the record arrive and no more.
      rig.device.FailRequests([&](const sim::Request& request) {
        return !whole && request.code == sim::kReqReadEeprom && ++reads == 2 ? sim::RequestFault::Stall
                                                                             : sim::RequestFault::None;
      });
      // One reads it at open, and the other at every start.
      const Writes writes = rig.WritesOf([&] { return rig.Start(); });
      // std::search finds these only side by side and in this order.
      const Writes calibration{{0x2F06, 2894}, {0x2F07, 0x1234}, {0x2F08, 0x5678}};
      EXPECT_EQ(std::search(writes.begin(), writes.end(), calibration.begin(), calibration.end()) != writes.end(),
                whole);
      if (!whole) {
        // Looks for 0x2F07 because 0x2F06 proves nothing: on Mdl70 the gain is written there too.
        EXPECT_EQ(std::ranges::count(writes, uint16_t{0x2F07}, &sim::RegisterWrite::address), 0);
      }
    }
  }
}

}  // namespace
}  // namespace orvex

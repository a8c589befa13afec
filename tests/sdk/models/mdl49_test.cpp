/*
 * Tests a camera whose pixels are computed from a stream of samples. Synthetic streams go straight
 * into ParseLineSamples and CombineHalfLines, and a simulated device then shows both at work, as a
 * grabbed line is the sum of two halves.
 */
#include "common/byte_io.h"
#include "sdk/models/families/mdl49_samples.h"
#include "tests/support/eventually.h"
#include "tests/support/usb/register_cases.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl49 = 0x15AC;
// Periods at the start of a stream that yield no pixel; a test needs at least one more to see a
// value.
constexpr int kDarkPeriods = 51;

/// A stream in which every pixel period is alike. One signal sample is off by `spike`.
Bytes Periods(int count, int32_t reset, int32_t signal, int32_t spike = 0) {
  Bytes stream;
  for (int period = 0; period < count; ++period) {
    for (int sample = 1; sample <= 120; ++sample) {
      const int32_t level = sample < 60 ? reset : signal + (sample == 110 ? spike : 0);
      // A level is 24 bits wide, sent as middle, low, filler and high byte. With the 16 bytes
      // added below, a period takes 120 * 4 + 16 = 496 bytes.
      for (const int32_t byte : {level >> 8, level, 0x5A, level >> 16}) stream.push_back(static_cast<uint8_t>(byte));
    }
    stream.insert(stream.end(), {0xFF, 0xFF, 1, 1, 0, 0, 1, 1, 0x12, 0x34, 1, 1, 0xFF, 0xFF, 1, 1});
  }
  return stream;
}

TEST(Mdl49, APixelIsResetLessSignal) {
  const struct {
    int32_t reset, signal, spike;
    // The signal may exceed the reset level by 200, which gives 1; at 201 the pixel becomes
    // 65'535, as it does when one sample is far off.
    uint16_t pixel;
  } kCases[] = {{200'000, 104'200, 0, 16'383},
                {100'000, -50'000, 0, 25'599},
                {1000, 1200, 0, 1},
                {1000, 1201, 0, 65'535},
                {200'000, 104'200, 16'001, 65'535}};
  for (const auto& [reset, signal, spike, pixel] : kCases) {
    std::array<uint16_t, 2> line{};
    mdl49::ParseLineSamples(Periods(kDarkPeriods + 1, reset, signal, spike), line);
    EXPECT_THAT(line, testing::ElementsAre(pixel, 0)) << reset << " - " << signal;
  }
}

TEST(Mdl49, ParsesNoFurtherThanStreamAndLine) {
  Bytes stream = Periods(kDarkPeriods + 4, 5000, 0);
  stream.insert(stream.end(), {9, 9, 0xFF, 0xFF, 9, 9, 0, 0x11, 9, 9, 0x22, 0x33, 9, 9, 0xFF, 0xFF, 1, 2, 3, 4});
  std::array<uint16_t, 3> line{};
  // The result is the last four bytes, highest first. Only two pixels are offered, so the third
  // must stay 0.
  EXPECT_EQ(mdl49::ParseLineSamples(stream, std::span(line).first(2)), 0x01020304U);
  EXPECT_EQ(line[2], 0);
  // The tail is 20 bytes long, so cuts from 20 on reach into the last period. Each must return 0.
  for (size_t cut = 1; cut < 40; ++cut) {
    EXPECT_EQ(mdl49::ParseLineSamples(Bytes(stream.begin(), stream.end() - cut), line), 0U);
  }
}

TEST(Mdl49, HalvesAreAddedWhereTheyAgree) {
  std::array<uint16_t, 3> first{1000, 1200, 40'000};
  mdl49::CombineHalfLines(first, std::array<uint16_t, 3>{1050, 1000, 40'000});
  // 1000 and 1050 are added. 1200 and 1000 lie too far apart, so 1000 is doubled, and 80'000 is
  // held at 65'535.
  EXPECT_THAT(first, testing::ElementsAre(2050, 2000, 65'535));
}

TEST(Mdl49, Writes) {
  ExpectRegisters({
      {"exposure", kMdl49, Expose(30'000), {{0xEC05, 0}, {0xEC06, 3}, {0xEC10, 0x0D40}}},
      {"within the readout", kMdl49, Expose(21'999), {{0xEC06, 0}, {0xEC10, 0}}},
      {"window", kMdl49, Crop({8, 0, 72, 1}), {{0x0800, 16}, {0x0900, 1}, {0x0A00, 8}, {0x5A00, 2}, {0x5C00, 2}}},
  });
}

TEST(Mdl49, BrightnessFollowsExposureAndALostHalfIsSkipped) {
  DriverRig rig(kMdl49, {.pace = std::chrono::milliseconds(1)});
  rig.host.settings.pixelFormat = PixelFormat::Raw16;
  ASSERT_EQ(rig.Start(), S_OK);
  const auto lastPixel = [&] { return LoadLe<uint16_t>(&rig.samples[2 * (mdl49::kLinePixels - 1)]); };
  const auto lastPixelAt = [&](uint32_t time) {
    EXPECT_EQ(rig.cam.bSetExpoTime(time), S_OK);
    EXPECT_EQ(rig.Grab(), kGrabFrame);
    return lastPixel();
  };
  const int dim = lastPixelAt(30'000);
  EXPECT_GT(dim, 1000);
  EXPECT_NEAR(lastPixelAt(60'000), 2 * dim, 8);

  // A pair with the orphan, which is half as bright, would be as dim as before.
  ASSERT_EQ(rig.cam.bSetExpoTime(30'000), S_OK);
  Bytes lost(mdl49::kStreamBytes);
  // Takes a single half off the stream, so the next Grab meets its orphaned partner first and has
  // to pass over it.
  ASSERT_EQ(rig.cam.UsbGrabFrame(lost, kPatience, rig.stop), kGrabFrame);
  ASSERT_EQ(rig.cam.bSetExpoTime(60'000), S_OK);
  ASSERT_EQ(rig.Grab(), kGrabFrame);
  EXPECT_NEAR(lastPixel(), 2 * dim, 8);
}

}  // namespace
}  // namespace orvex

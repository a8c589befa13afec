// The binning member of the short-wave infrared cameras, through the camera object: what it bins, and what its
// calibration tells the camera object.

#include <iterator>

#include "tests/sdk/models/calibration_record.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

constexpr uint16_t kMdl68 = 0x15CC;

using Mdl68Camera = CameraTest;

TEST_F(Mdl68Camera, TakesItsVoltageBiasFromACalibrationInRange) {
  // The word is stored high byte first, 2894 being 0x0B4E. The register takes either word as it
  // stands, but the option reports 2750, which is out of range, as 3000.
  for (const auto& [word, bias] : {std::pair{2894, 2894}, {2750, 3000}}) {
    sim::UsbCamera& camera = bus.Attach(kMdl68);
    Bytes record(std::begin(kCalibration), std::end(kCalibration));
    record[3] = static_cast<uint8_t>(word >> 8);
    record[4] = static_cast<uint8_t>(word);
    // The record has to be in the EEPROM before the camera is opened and started.
    camera.Poke(sim::Store::Eeprom, kCalibrationAt, record);
    OpenCamera opened = Open(camera);
    ASSERT_EQ(opened.Start(), S_OK);
    EXPECT_EQ(camera.Register(0x2F06), word);
    EXPECT_EQ(opened.Get(ORVEX_OPTION_VOLTAGE_BIAS), bias);
  }
}

TEST_F(Mdl68Camera, SendsBinnedFrames) {
  sim::UsbCamera& device = bus.Attach(kMdl68);
  OpenCamera camera = Open(device);
  ASSERT_GE(camera.Put(ORVEX_OPTION_RAW, 1), S_OK);
  ASSERT_GE(Orvex_put_ExpoTime(camera, 500), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  const double single = camera.PullFresh(device, 16).Mean();
  // Binning changes the frame size, so the stream is stopped first and started anew.
  ASSERT_EQ(Orvex_Stop(camera), S_OK);

  ASSERT_EQ(Orvex_put_Binning(camera, "2x2", "Add"), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  const PulledFrame binned = camera.PullFresh(device, 16);
  EXPECT_EQ(binned.width, 320);
  EXPECT_EQ(binned.height, 256);
  // "Add" sums four pixels, so the mean grows fourfold, where averaging would leave the ratio near
  // 1. This holds only while the sum stays below the sample's maximum.
  EXPECT_NEAR(binned.Mean() / single, 4, 0.5);
}

}  // namespace
}  // namespace orvex

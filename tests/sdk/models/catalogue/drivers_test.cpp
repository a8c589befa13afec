// What holds for every driver, below the camera object.

#include "tests/sdk/models/catalogue/registrations.h"
#include "tests/support/usb/driver_rig.h"

namespace orvex {
namespace {

TEST(Catalogue, EveryCameraHasADriverAndASimulatedDevice) {
  // Collects the codes of all failing models, so one run names every gap instead of stopping at
  // the first.
  std::string lacking;
  for (const Model& model : RegisteredModels()) {
    if (model.IsAccessory()) continue;
    const sim::CameraProfile* profile = sim::FindProfile(model.pids[0]);
    const Implcfg config(model);
    const SimulatedBus bus;
    if (!profile || profile->name != model.modelCode || !MakeUsbDevice(model, "", config)) {
      lacking += std::string(model.modelCode) + ' ';
    }
  }
  EXPECT_EQ(lacking, "");
}

// Only these requests count as writes in the test below; reads and other requests pass without a
// fault.
bool IsRegisterWrite(const sim::Request& request) {
  return request.code == sim::kReqWriteRegister || request.code == sim::kReqWritePairs ||
         request.code == sim::kReqWriteTriples || request.code == sim::kReqWriteSensor;
}

using EveryDriver = testing::TestWithParam<uint16_t>;

TEST_P(EveryDriver, ReportsEveryFailedWrite) {
  DriverRig rig(GetParam());
  rig.host.settings.pixelFormat = static_cast<PixelFormat>(rig.model.defpixelformat);
  ASSERT_EQ(rig.Start(), S_OK);
  // A driver that answers E_NOTIMPL has no gain to set, and its gain operation then counts as a
  // success without writes.
  const bool hasGain = rig.cam.bSetExpoGain(100) != E_NOTIMPL;
  const bool triggered = rig.model.Has(ModelFlag::AnyTrigger);
  const Rect window = rig.cam.bAdjustRoi({0, 0, 256, std::min(256, rig.cam.GetBinHeight())});
  const std::pair<const char*, std::function<HRESULT()>> kOperations[] = {
      {"exposure", [&] { return rig.cam.bSetExpoTime(1000); }},
      {"gain", [&] { return hasGain ? rig.cam.bSetExpoGain(200) : S_OK; }},
      {"window", [&] { return rig.cam.bWriteRoi(window); }},
      {"start", [&] { return rig.cam.StartStream(0); }},
      // A triggered start primes the sensor, and a trigger pulses it.
      {"triggered start",
       [&] {
         if (!triggered) return S_OK;
         rig.cam.PutTriggerMode(TriggerMode::Software);
         return rig.cam.StartStream(0);
       }},
      {"trigger", [&] { return triggered ? rig.cam.bTrigger(1) : S_OK; }},
  };

  for (const auto& [name, operation] : kOperations) {
    // Repeats the operation and stalls its first write, then its second, and so on. With three
    // writes, rounds 1 to 3 must fail; round 4 meets no fault, must succeed and ends the loop. So
    // the number of writes need not be known for each driver, and an operation without any ends
    // after one round.
    for (int nth = 1;; ++nth) {
      int writes = 0;
      rig.device.FailRequests([&](const sim::Request& request) {
        return IsRegisterWrite(request) && ++writes == nth ? sim::RequestFault::Stall : sim::RequestFault::None;
      });
      const HRESULT result = operation();
      // Lifts the fault before the next round, which counts its writes from zero again.
      rig.device.FailRequests(nullptr);
      EXPECT_EQ(FAILED(result), writes >= nth) << name << ", write " << nth;
      if (writes < nth) break;
    }
  }
}

TEST_P(EveryDriver, ExposesAsAskedAfterAPrimingFrame) {
  DriverRig rig(GetParam());
  if (!rig.model.Has(ModelFlag::AnyTrigger)) GTEST_SKIP() << "no trigger of its own";
  rig.host.settings.pixelFormat = static_cast<PixelFormat>(rig.model.defpixelformat);
  // Longer than any readout, and than any priming exposure by far.
  constexpr uint32_t kExposure = 50'000;
  rig.host.settings.expoTime = kExposure;
  for (const TriggerMode mode : {TriggerMode::Software, TriggerMode::External}) {
    if (mode == TriggerMode::External && !rig.model.Has(ModelFlag::TriggerExternal)) continue;
    rig.cam.PutTriggerMode(mode);
    ASSERT_EQ(rig.Start(), S_OK);
    // The margin is one percent, 500 of 50000, which allows for rounding by the sensor but not for
    // a much shorter priming exposure left in place.
    EXPECT_NEAR(rig.device.Settings().exposureUs, kExposure, kExposure / 100.0) << "after a triggered start";
    // `PutTriggerMode` sets the mode the camera object reports, and `bSetTrigger` asks the driver
    // for the next one. Each pair therefore shows the driver a change from the first mode to the
    // second: here from video to the trigger and back.
    rig.cam.PutTriggerMode(TriggerMode::Video);
    ASSERT_EQ(rig.cam.bSetTrigger(mode), S_OK);
    rig.cam.PutTriggerMode(mode);
    ASSERT_EQ(rig.cam.bSetTrigger(TriggerMode::Video), S_OK);
    EXPECT_NEAR(rig.device.Settings().exposureUs, kExposure, kExposure / 100.0) << "after a switch from video";
    rig.cam.PutTriggerMode(TriggerMode::Video);
    ASSERT_EQ(rig.cam.bSetTrigger(mode), S_OK);
  }
}

// Runs both tests above once for each simulated product, with the product's name in the test name.
INSTANTIATE_TEST_SUITE_P(, EveryDriver, testing::ValuesIn(SimulatedProducts()), ProductName);

}  // namespace
}  // namespace orvex

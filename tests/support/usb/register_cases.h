#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <span>

#include "tests/support/usb/driver_rig.h"

namespace orvex {

/// One operation on a started camera, and the writes that it must make.
struct RegisterCase {
  const char* name;
  uint16_t productId;
  std::function<HRESULT(DriverRig&)> operation;
  /// They must come in this order, though not next to each other.
  Writes expected;
  uint8_t resolution = 0;
  DeviceSettings settings{};
  /// The codes of all its requests, unless empty.
  std::vector<int> requests{};
};

inline auto Expose(uint32_t time, uint32_t precise = 0) {
  return [=](DriverRig& rig) {
    rig.host.settings.precise = precise;
    return rig.cam.bSetExpoTime(time);
  };
}

inline auto Amplify(uint16_t gain) {
  return [=](DriverRig& rig) { return rig.cam.bSetExpoGain(gain); };
}

inline auto Crop(Rect window) {
  return [=](DriverRig& rig) { return rig.cam.bWriteRoi(window); };
}

inline auto AtSpeed(uint16_t level) {
  return [=](DriverRig& rig) { return rig.host.tSetSpeed(level, true); };
}

/// Starts the stream in software trigger mode.
inline HRESULT StartTriggered(DriverRig& rig) {
  rig.cam.PutTriggerMode(TriggerMode::Software);
  return rig.cam.bStartStream();
}

inline void ExpectRegisters(std::span<const RegisterCase> cases) {
  for (const RegisterCase& test : cases) {
    SCOPED_TRACE(test.name);
    DriverRig rig(test.productId);
    rig.host.settings = test.settings;
    if (test.settings.expoTime == 0) rig.host.settings.expoTime = 10'000;
    ASSERT_EQ(rig.Start(test.resolution), S_OK);

    const Writes writes = rig.WritesOf([&] { return test.operation(rig); });
    auto next = writes.begin();
    for (const sim::RegisterWrite& write : test.expected) {
      next = std::find(next, writes.end(), write);
      if (next == writes.end()) {
        ADD_FAILURE() << testing::PrintToString(write) << " is missing from " << testing::PrintToString(writes);
        break;
      }
      ++next;
    }
    if (!test.requests.empty()) {
      EXPECT_EQ(rig.TakeRequestCodes(), test.requests);
    }
  }
}

inline void ExpectRegisters(std::initializer_list<RegisterCase> cases) { ExpectRegisters(std::span(cases)); }

}  // namespace orvex

// Goes through the whole list of exports with the worst arguments that a caller can pass without lying about memory.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

struct Export {
  std::string_view name;
  bool takesHandle;
  /// Every pointer but the handle is null and every number is `fill`. No result when it is not a status.
  std::function<std::optional<HRESULT>(OrvexHandle, int fill)> call;
};

template <typename T>
T Argument(OrvexHandle h, int fill) {
  if constexpr (std::is_same_v<T, OrvexHandle>) {
    return h;
  } else if constexpr (std::is_pointer_v<T>) {
    return nullptr;
  } else {
    return static_cast<T>(fill);
  }
}

template <typename Result, typename... Parameters>
Export Describe(std::string_view name, Result (*function)(Parameters...) noexcept) {
  const auto call = [function]([[maybe_unused]] OrvexHandle h, [[maybe_unused]] int fill) -> std::optional<HRESULT> {
    if constexpr (std::is_same_v<Result, HRESULT>) {
      return function(Argument<Parameters>(h, fill)...);
    } else {
      function(Argument<Parameters>(h, fill)...);
      return std::nullopt;
    }
  };
  return {name, (std::is_same_v<Parameters, OrvexHandle> || ...), call};
}

Export Describe(std::string_view name, void (*log)(unsigned, const char*, ...) noexcept) {
  const auto call = [log](OrvexHandle, int fill) {
    log(fill, nullptr);
    return std::optional<HRESULT>();
  };
  return {name, false, call};
}

const Export kExports[] = {
#define EXPORT(name) Describe(#name, name),
#include "exports.inc"
#undef EXPORT
};

constexpr int kFills[] = {0, 1, -1};

class EveryExport : public CameraTest {
 protected:
  ~EveryExport() override { DllputPrivateFlag(flags_, ~0U); }

 private:
  const unsigned flags_ = DllgetPrivateFlag();
};

TEST_F(EveryExport, RefusesANullHandle) {
  const std::map<std::string_view, HRESULT> kOtherAnswers = {{"DllReadPtr", E_POINTER},
                                                             {"DllWritePtr", E_POINTER},
                                                             {"Orvex_get_ProcessMode", S_OK},
                                                             {"Orvex_put_ProcessMode", S_OK}};
  // These start discovery threads that would run on through the other tests of this program.
  const std::set<std::string_view> kStartDiscovery = {"DllGigeEnable",   "Orvex_GigeEnable", "Orvex_GigeEnableV2",
                                                      "DllInitPci",      "Orvex_PciEnable",  "DllInitCti",
                                                      "Orvex_CtiEnable", "Orvex_HotPlug"};
  for (const Export& entry : kExports) {
    if (kStartDiscovery.contains(entry.name)) continue;
    // The log line is formatted before anything is checked.
    Orvex_log_Level(ORVEX_LOG_DEBUG);
    for (const int fill : kFills) {
      const std::optional<HRESULT> result = entry.call(nullptr, fill);
      if (!entry.takesHandle || !result) continue;
      const auto other = kOtherAnswers.find(entry.name);
      EXPECT_EQ(*result, other == kOtherAnswers.end() ? E_INVALIDARG : other->second) << entry.name;
    }
  }
}

TEST_F(EveryExport, LeavesACameraWorkingAfterNullPointersAndWildNumbers) {
  // One ends the camera, and the others would rightly wait for weeks for a still.
  const std::set<std::string_view> kLeftOut = {"Orvex_Close", "Orvex_WaitImageV3", "Orvex_WaitImageV4"};
  OpenCamera camera = Open(bus.Attach(kColourCamera));
  const auto smallest = static_cast<unsigned>(Orvex_get_ResolutionNumber(camera)) - 1;

  for (const Export& entry : kExports) {
    if (!entry.takesHandle || kLeftOut.contains(entry.name)) continue;
    SCOPED_TRACE(entry.name);
    for (const int fill : kFills) entry.call(camera, fill);
    Orvex_Stop(camera);
    Orvex_put_eSize(camera, smallest);
    ASSERT_EQ(camera.Start(), S_OK);
    for (const int fill : kFills) entry.call(camera, fill);
    ASSERT_EQ(Orvex_Stop(camera), S_OK);
  }

  ASSERT_EQ(camera.Start(), S_OK);
  const PulledFrame frame = camera.Pull();
  EXPECT_EQ(static_cast<int>(frame.info.width), frame.width);
}

/// What a caller can read back of a stopped camera.
std::map<std::string, int> Snapshot(OrvexHandle camera) {
  std::map<std::string, int> state;
  for (unsigned id = 0; id < 0x100; ++id) {
    int value = 0;
    if (Orvex_get_Option(camera, id, &value) == S_OK) state["option " + std::to_string(id)] = value;
  }
  unsigned time = 0;
  unsigned short gain = 0;
  unsigned short speed = 0;
  int width = 0, height = 0, hue = 0, saturation = 0, brightness = 0, contrast = 0, gamma = 0, vflip = 0, hflip = 0;
  int negative = 0, chrome = 0, hz = 0, temperature = 0, tint = 0;
  unsigned x = 0, y = 0, w = 0, h = 0;
  Orvex_get_ExpoTime(camera, &time);
  Orvex_get_ExpoAGain(camera, &gain);
  Orvex_get_Speed(camera, &speed);
  Orvex_get_Size(camera, &width, &height);
  Orvex_get_Hue(camera, &hue);
  Orvex_get_Saturation(camera, &saturation);
  Orvex_get_Brightness(camera, &brightness);
  Orvex_get_Contrast(camera, &contrast);
  Orvex_get_Gamma(camera, &gamma);
  Orvex_get_VFlip(camera, &vflip);
  Orvex_get_HFlip(camera, &hflip);
  Orvex_get_Negative(camera, &negative);
  Orvex_get_Chrome(camera, &chrome);
  Orvex_get_HZ(camera, &hz);
  Orvex_get_TempTint(camera, &temperature, &tint);
  Orvex_get_Roi(camera, &x, &y, &w, &h);
  const std::pair<const char*, int> others[] = {{"time", static_cast<int>(time)},
                                                {"gain", gain},
                                                {"speed", speed},
                                                {"width", width},
                                                {"height", height},
                                                {"hue", hue},
                                                {"saturation", saturation},
                                                {"brightness", brightness},
                                                {"contrast", contrast},
                                                {"gamma", gamma},
                                                {"vflip", vflip},
                                                {"hflip", hflip},
                                                {"negative", negative},
                                                {"chrome", chrome},
                                                {"hz", hz},
                                                {"temperature", temperature},
                                                {"tint", tint},
                                                {"roi x", static_cast<int>(x)},
                                                {"roi y", static_cast<int>(y)},
                                                {"roi width", static_cast<int>(w)},
                                                {"roi height", static_cast<int>(h)}};
  for (const auto& [name, value] : others) state[name] = value;
  return state;
}

TEST_F(EveryExport, ChangesNothingForAValueOutOfRange) {
  // A switch is on for any value but 0, and a start needs no event callback: these rightly change something.
  const std::set<std::string_view> kRightlyChanging = {"Orvex_put_Chrome",
                                                       "Orvex_put_HFlip",
                                                       "Orvex_put_VFlip",
                                                       "Orvex_put_Negative",
                                                       "Orvex_StartPullModeWithCallback",
                                                       "DllStartPullModeWithCallback"};
  OpenCamera camera = Open(bus.Attach(kColourCamera));
  // What only a started device can tell is known from here on.
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(Orvex_Stop(camera), S_OK);

  for (const Export& entry : kExports) {
    if (!entry.takesHandle || entry.name == "Orvex_Close" || kRightlyChanging.contains(entry.name)) continue;
    SCOPED_TRACE(entry.name);
    const auto before = Snapshot(camera);
    entry.call(camera, std::numeric_limits<int>::max());
    Orvex_Stop(camera);
    for (const auto& [key, value] : Snapshot(camera)) EXPECT_EQ(value, before.at(key)) << key;
  }
}

}  // namespace
}  // namespace orvex

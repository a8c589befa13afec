// Goes through the whole list of exports with the worst arguments that a caller can pass without lying about memory.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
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
  for (const Export& entry : kExports) {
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

}  // namespace
}  // namespace orvex

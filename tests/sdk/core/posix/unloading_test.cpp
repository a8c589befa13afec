#include <dlfcn.h>

#include "tests/sdk/core/loaded_library.h"
#include "tests/support/eventually.h"

namespace orvex {
namespace {

/// The process's threads and open files. What stays on the heap is for the leak checker to find.
std::pair<std::ptrdiff_t, std::ptrdiff_t> Resources() {
  const auto count = [](const char* folder) { return std::distance(std::filesystem::directory_iterator(folder), {}); };
  return {count("/proc/self/task"), count("/proc/self/fd")};
}

TEST_F(LoadedLibrary, LoadingStartsNoThreadAndUnloadingLeavesNothingBehind) {
  WriteText(Beside("log"), "");
  WriteText(Beside("ini"), "CfgIni=a folder with a name too long to be kept inside a string\n");
  std::thread([] {}).join();  // A sanitizer starts a thread of its own along with the first.
  const auto before = Resources();
  Load();
  EXPECT_LE(Resources().first, before.first);

  Export<decltype(Orvex_EnumV2)>("Orvex_EnumV2")(nullptr);
  if (auto* hotPlug = Export<void(OrvexNotifyCallback, void*)>("Orvex_HotPlug")) hotPlug([](void*) {}, nullptr);
  library_ = {};
  EXPECT_EQ(dlopen(file_.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_TRUE(Eventually([&] { return Resources().first <= before.first; }));
  EXPECT_EQ(Resources().second, before.second);
}

}  // namespace
}  // namespace orvex

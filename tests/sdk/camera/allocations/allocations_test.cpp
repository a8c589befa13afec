#include <cstdlib>
#include <new>

#include "sdk/platform/thread.h"
#include "tests/sdk/camera/scripted_camera.h"

namespace {

std::atomic<size_t> allocations = 0;

void* Allocate(size_t size) {
  ++allocations;
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace orvex {
namespace {

// A thread names itself when it first runs, which on a busy machine can be in the middle of a stream.
TEST(Threads, NameThemselvesWithoutAllocating) {
  const std::string names[] = {
      "Pull",
      "Band worker of a long pipeline name that overflows any field",
      "Vid\xC3\xA9o \xE2\x86\x92 \xF0\x9F\x93\xB7 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
      "\xFF\xC3 broken",
  };
  for (const auto& name : names) {
    const size_t before = allocations;
    SetCurrentThreadName(name);
    EXPECT_EQ(allocations - before, 0U) << name;
  }
}

TEST(Streaming, AllocatesNothingPerFrame) {
  struct Style {
    ModelFlag model;
    unsigned option;
    int value;
  };
  const Style styles[] = {
      {ModelFlag::None, ORVEX_OPTION_RAW, 0},        {ModelFlag::None, ORVEX_OPTION_RAW, 1},
      {ModelFlag::None, ORVEX_OPTION_ROTATE, 90},    {ModelFlag::Raw12Pack, ORVEX_OPTION_BITDEPTH, 1},
      {ModelFlag::Mono, ORVEX_OPTION_BINNING, 0x82}, {ModelFlag::Mono, ORVEX_OPTION_CALLBACK_THREAD, 1},
  };
  for (const auto& [model, option, value] : styles) {
    ScriptedCamera camera(model);
    camera.Put(option, value);
    ASSERT_EQ(Orvex_StartPullModeWithCallback(camera, nullptr, nullptr), S_OK);
    const auto stream = [&](int frames) {
      camera.device->frames = frames;
      for (int i = 0; i < frames; ++i) ASSERT_EQ(camera.Pull(), S_OK);
    };
    stream(10);
    const size_t before = allocations;
    stream(50);
    EXPECT_EQ(allocations - before, 0U) << "option " << option << " = " << value;
  }
}

}  // namespace
}  // namespace orvex

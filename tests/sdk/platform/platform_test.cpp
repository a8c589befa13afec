/*
 * Exercises the platform layer against the running system: clocks, events, threads, loaded
 * modules, paths, aligned memory and small text files. Each test stands alone and makes what it
 * needs. Where a call can fail, the tests expect an empty or null result that the caller can
 * check, not an exception.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/utf.h"
#include "sdk/platform/aligned_buffer.h"
#include "sdk/platform/clock.h"
#include "sdk/platform/event.h"
#include "sdk/platform/kernel_files.h"
#include "sdk/platform/module.h"
#include "sdk/platform/paths.h"
#include "sdk/platform/thread.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(Clock, SleepingMovesTimeOnByAtLeastThatMuch) {
  VirtualClock virtual_clock;
  const auto virtual_start = virtual_clock.Now();
  virtual_clock.Sleep(24h);
  // A negative sleep must not turn the clock back, or the difference below would fall short of 24
  // hours.
  virtual_clock.Sleep(-1s);
  EXPECT_EQ(virtual_clock.Now() - virtual_start, 24h);

  const auto start = SystemClock().Now();
  SystemClock().SleepMs(20);
  EXPECT_GE(SystemClock().Now() - start, 10ms);  // Windows rounds to its timer tick.
}

TEST(Event, AutoResetReleasesOnceAndManualResetUntilReset) {
  Event automatic(Event::Mode::AutoReset, true);
  EXPECT_TRUE(automatic.WaitFor(0ms));
  EXPECT_FALSE(automatic.WaitFor(1ms));

  Event manual(Event::Mode::ManualReset);
  const Thread setter("setter", [&] { manual.Set(); });
  // Now plus this timeout would overflow a deadline, yet the wait has to last until the other
  // thread sets the event.
  EXPECT_TRUE(manual.WaitFor(std::chrono::nanoseconds::max()));
  EXPECT_TRUE(manual.WaitFor(0ms));
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());
}

TEST(Thread, KnowsItsOwnBodyAndCanBeStartedAgain) {
  Thread thread;
  // The last priority has no named value here; the thread must start with it all the same.
  for (const auto priority : {ThreadPriority::Normal, ThreadPriority::Highest, ThreadPriority{9}}) {
    bool inside = false;
    // Starts as the test's own id, so the later comparison also fails if the body never runs.
    uint32_t id = CurrentThreadId();
    const auto body = [&] {
      inside = thread.IsCurrent();
      id = CurrentThreadId();
    };
    ASSERT_TRUE(thread.Start("a name longer than the system keeps", body, priority));
    EXPECT_FALSE(thread.IsCurrent());
    // The body writes to these locals without a lock, so they may be read only after the join.
    thread.Join();
    EXPECT_TRUE(inside);
    EXPECT_NE(id, CurrentThreadId());
    EXPECT_FALSE(thread.IsStarted());
  }
}

TEST(Module, ResolvesWhatExistsAndExplainsWhatDoesNot) {
  const Module missing = Module::Load("no-such-module");
  EXPECT_FALSE(missing);
  EXPECT_FALSE(missing.Error().empty());
  EXPECT_EQ(missing.Resolve("abs"), nullptr);

  const Module runtime = Module::Load(ExecutablePath().extension() == ".exe" ? "msvcrt.dll" : "libc.so.6");
  int (*absolute)(int) = nullptr;
  ASSERT_TRUE(runtime.Resolve("abs", absolute));
  EXPECT_EQ(absolute(-3), 3);
  EXPECT_FALSE(runtime.Resolve("no_such_symbol", absolute));
}

TEST(Paths, StaticallyLinkedCodeLivesInTheProgram) {
  EXPECT_EQ(ExecutablePath().stem(), "test_sdk_platform");
  EXPECT_EQ(LibraryPath(), ExecutablePath());
  EXPECT_EQ(PathFromUtf8("größe").u16string(), u"größe");
}

TEST(AlignedBuffer, IsAlignedMovesAndSurvivesAnImpossibleSize) {
  AlignedBuffer buffer(10, AlignedBuffer::kPage);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % AlignedBuffer::kPage, 0U);
  const AlignedBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.size(), 10U);
  // Rounding this size up to the alignment would overflow; the answer has to be an empty buffer.
  EXPECT_TRUE(AlignedBuffer::TryAllocate(SIZE_MAX).empty());
}

TEST(KernelFiles, ReadOneValue) {
  const std::string path = testing::TempDir() + "kernel_file_" + std::to_string(CurrentProcessId());
  const auto holding = [&](const std::string& content) -> const std::string& {
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before anyone reads it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  EXPECT_EQ(ReadFirstLine(holding("performance\r\nmore")), "performance");
  EXPECT_EQ(ReadFirstLine(holding("first\0second"s)), "first");
  EXPECT_EQ(ReadSysfsLine(holding("8.0 GT/s\r\n")), "8.0 GT/s\r");
  EXPECT_EQ(ReadSysfsLine(holding(std::string(300, 'x'))).size(), 255U);

  holding("\nMemTotal:    12 kB\nTracerPid:\t0\nmodel name\t: A: B\nbare\n");
  // A key matches as a prefix, so "Tracer" finds TracerPid. Spaces after the colon are dropped but
  // a tab is kept, and the value ends at a second colon: "A: B" gives "A".
  for (const auto& [key, value] :
       {std::pair{"MemTotal", "12 kB"}, {"Tracer", "\t0"}, {"model name", "A"}, {"bare", ""}, {"absent", ""}}) {
    EXPECT_EQ(ReadProcField(path, key), value) << key;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(ReadFirstLine(path), "");
}

}  // namespace
}  // namespace orvex

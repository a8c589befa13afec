#include "viewer/widgets/progress_dialog.h"

#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using ProgressDialogTest = ViewerTest;

TEST_F(ProgressDialogTest, DoesTheWorkHereWhenNoThreadCanStart) {
  bool done = false;
  const NoNewThreads noThreads;
  ASSERT_TRUE(noThreads.IsSet());
  EXPECT_TRUE(RunWithProgress(
      nullptr, "work", [&](JobControl&) { done = true; }, Cancellable::No));
  EXPECT_TRUE(done);
}

// The window the dialog belongs to may close while the work runs, as when the program is told to end: the work is
// waited for all the same, and the dialog goes with the window.
TEST_F(ProgressDialogTest, WaitsForTheWorkWhenItsWindowClosesMeanwhile) {
  auto* window = new QWidget;
  std::atomic<bool> closed = false;
  dialogs.OnProgress([&](QDialog&) {
    delete window;
    closed = true;
  });
  bool done = false;
  EXPECT_TRUE(RunWithProgress(
      window, "work",
      [&](JobControl&) {
        while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done = true;
      },
      Cancellable::No));
  EXPECT_TRUE(done);
}

// With the dialog gone no one can stop the work any more: a work that may stop is asked to, rather than holding the
// program until it ends by itself.
TEST_F(ProgressDialogTest, StopsAWorkThatMayStopWhenItsWindowClosesMeanwhile) {
  constexpr auto kPatience = std::chrono::seconds(5);
  auto* window = new QWidget;
  dialogs.OnProgress([&](QDialog&) { delete window; });
  bool stopped = false;
  EXPECT_FALSE(RunWithProgress(
      window, "work",
      [&](JobControl& job) {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (!job.IsCancelled() && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopped = job.IsCancelled();
      },
      Cancellable::Yes));
  EXPECT_TRUE(stopped);
}

// Work that throws must not end the program: the run ends as not done, as a cancel does, and says why once. On a thread
// of its own and, when none can start, here.
TEST_F(ProgressDialogTest, EndsAsNotDoneAndTellsOnceWhenTheWorkThrows) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    bool hasThreads;
  };
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, true},
      {"a library's error", [] { throw std::runtime_error("unreadable"); }, true},
      {"not an exception", [] { throw 1; }, true},
      {"without a thread", [] { throw std::length_error("too long"); }, false},
  };
  for (const Case& test : cases) {
    const qsizetype told = dialogs.Messages().size();
    dialogs.Press("OK");
    int kept = 1;
    {
      const std::optional<NoNewThreads> noThreads =
          test.hasThreads ? std::nullopt : std::optional<NoNewThreads>(std::in_place);
      EXPECT_FALSE(RunWithProgress(nullptr, "Saving a.tif", [&](JobControl&) {
        test.fail();
        kept = 2;
      })) << test.name;
    }
    EXPECT_EQ(kept, 1) << test.name;
    ASSERT_EQ(dialogs.Messages().size(), told + 1) << test.name;
    EXPECT_EQ(dialogs.Messages().back(), Tr("ids_workfailed", "Saving a.tif")) << test.name;
  }
  EXPECT_TRUE(dialogs.IsDone());
}

}  // namespace
}  // namespace skylarq

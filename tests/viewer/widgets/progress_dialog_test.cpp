#include "viewer/widgets/progress_dialog.h"

#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/viewer_test.h"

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

}  // namespace
}  // namespace skylarq

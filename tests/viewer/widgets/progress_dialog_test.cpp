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

}  // namespace
}  // namespace skylarq

#include "viewer/widgets/progress_dialog.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/support/resident_memory.h"
#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/heap_pictures.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/image.h"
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

// A sanitizer holds freed memory back, so what is resident cannot fall there.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A job makes its pictures on a thread of its own, whose heap keeps them once they are let go: the result, made after
// them, stands above them, so that the heap cannot give them back by itself. They go back as the job ends.
TEST_F(ProgressDialogTest, GivesBackThePicturesTheWorkLetGo) {
  const auto picture = [](int64_t width, int64_t height) {
    ImageDib image = ImageDib::Create(width, height, {24});
    std::ranges::fill(image.Bytes(), uint8_t{7});
    return image;
  };
  const PicturesInTheHeap heap;
  const size_t before = orvex::ResidentBytes();
  ImageDib result;
  ASSERT_TRUE(RunWithProgress(nullptr, "Stitching", [&](JobControl&) {
    std::array<ImageDib, 4> steps;
    std::ranges::generate(steps, [&picture] { return picture(2448, 2048); });
    result = picture(256, 256);
  }));
  EXPECT_LT(orvex::ResidentBytes(), before + (size_t{8} << 20)) << "the pictures of a job that ended stay resident";
}
#endif

}  // namespace
}  // namespace skylarq

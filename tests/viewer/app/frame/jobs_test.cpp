// Jobs in the status bar: progress, Cancel, several at once, and results that never reach an owner that has closed.

#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <semaphore>
#include <stdexcept>
#include <vector>

#include "tests/support/resident_memory.h"
#include "tests/viewer/app/frame/frame_test.h"
#include "tests/viewer/support/heap_pictures.h"
#include "viewer/app/frame/job_status.h"
#include "viewer/base/image.h"
#include "viewer/base/job_threads.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

/// Counts to a total, one step each time the test allows one, and polls the token before each step.
struct SteppedCount {
  static constexpr int kTotal = 10;

  int Run(JobControl& job) {
    for (int step = 0; step < kTotal; ++step) {
      allowed.acquire();
      if (job.IsCancelled()) return stepsDone;
      job.Report(++stepsDone, kTotal);
    }
    return stepsDone;
  }

  std::counting_semaphore<> allowed{0};
  std::atomic<int> stepsDone = 0;
};

class JobsTest : public FrameTest {
 protected:
  ~JobsTest() override {
    for (const auto& count : counts_) count->allowed.release(SteppedCount::kTotal);
    shell.reset();
  }

  /// Starts a job that counts in steps; `delivered` gets its result, if it comes.
  SteppedCount& StartCounting(QObject* owner, const QString& title, std::optional<int>& delivered) {
    auto count = counts_.emplace_back(std::make_shared<SteppedCount>());
    shell->RunJob(
        owner, title, [count](JobControl& job) { return count->Run(job); },
        [&delivered](int result) { delivered = result; });
    return *count;
  }

  /// Lets a job take steps and waits until it has taken them.
  static void Allow(SteppedCount& count, int steps) {
    const int wanted = count.stepsDone + steps;
    count.allowed.release(steps);
    ASSERT_TRUE(WaitFor([&] { return count.stepsDone == wanted; }));
  }

  /// Waits until every work function has returned and whatever it returned has been handed on.
  static void Settle() {
    BackgroundThreads().WaitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  JobStatus& Status() { return *shell->Frame().statusBar()->findChild<JobStatus*>(); }
  QToolButton* Button(const QString& name) {
    for (QToolButton* button : Status().findChildren<QToolButton*>()) {
      if (button->isVisibleTo(&Status()) && (button->accessibleName() == name || button->text() == name)) return button;
    }
    return nullptr;
  }

 private:
  std::vector<std::shared_ptr<SteppedCount>> counts_;
};

TEST_F(JobsTest, ShowsItsProgressAndStopsAtTheStepAfterCancel) {
  std::optional<int> delivered;
  SteppedCount& count = StartCounting(nullptr, "Counting", delivered);
  EXPECT_TRUE(Status().isVisibleTo(shell->MainWindow()));
  Allow(count, 4);
  auto& bar = *Status().findChild<QProgressBar*>();
  EXPECT_TRUE(WaitFor([&] { return bar.value() == 40; })) << bar.value();
  EXPECT_EQ(Status().findChild<QLabel*>()->text(), "Counting");

  Button("Cancel Counting")->click();
  EXPECT_FALSE(Status().isVisibleTo(shell->MainWindow()));
  count.allowed.release();  // the next step sees the token and takes no further one
  Settle();
  EXPECT_EQ(count.stepsDone, 4);
  EXPECT_EQ(delivered, std::nullopt);
}

TEST_F(JobsTest, SeveralRunAtOnceAndEachCanBeCancelled) {
  std::optional<int> first;
  std::optional<int> second;
  SteppedCount& counting = StartCounting(nullptr, "First", first);
  SteppedCount& other = StartCounting(nullptr, "Second", second);
  QToolButton* more = Button("1 more");
  ASSERT_TRUE(more);

  more->click();
  QMenu& menu = *Status().findChild<QMenu*>();
  QStringList lines;
  for (const QAction* action : menu.actions()) lines << action->text();
  EXPECT_EQ(lines, (QStringList{"Cancel First", "Cancel Second", "", "Cancel &All"}));
  menu.actions()[1]->trigger();
  EXPECT_FALSE(Button("1 more"));

  Allow(counting, SteppedCount::kTotal);
  other.allowed.release();
  Settle();
  EXPECT_EQ(first, SteppedCount::kTotal);
  EXPECT_EQ(second, std::nullopt);
  EXPECT_FALSE(Status().isVisibleTo(shell->MainWindow()));
}

TEST_F(JobsTest, WorkThatThrowsEndsItsJobAsFailedAndTheProgramGoesOn) {
  // With a result and without one: the user is told, the job leaves the status bar, and nothing is delivered.
  const struct {
    QString title;
    std::function<void(Shell&, const QString&, bool&)> start;
  } cases[] = {
      {"Counting",
       [](Shell& shell, const QString& title, bool& delivered) {
         shell.RunJob(
             nullptr, title, [](JobControl&) -> int { throw std::runtime_error("broken"); },
             [&delivered](int) { delivered = true; });
       }},
      {"Sorting",
       [](Shell& shell, const QString& title, bool& delivered) {
         shell.RunJob(
             nullptr, title,
             [](JobControl& job) {
               job.Report(1, 2);
               throw std::bad_alloc();
             },
             [&delivered] { delivered = true; });
       }},
  };
  for (const auto& [title, start] : cases) {
    SCOPED_TRACE(title.toStdString());
    const qsizetype shown = dialogs.Messages().size();
    dialogs.Then([](QDialog& box) { box.accept(); });
    bool delivered = false;
    start(*shell, title, delivered);
    ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
    EXPECT_EQ(dialogs.Messages().mid(shown),
              QStringList{title + " stopped at an unexpected error and was not finished."});
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(shell->Jobs().Running().empty());
    EXPECT_FALSE(Status().isVisibleTo(shell->MainWindow()));
  }

  std::optional<int> delivered;
  Allow(StartCounting(nullptr, "Counting", delivered), SteppedCount::kTotal);
  Settle();
  EXPECT_EQ(delivered, SteppedCount::kTotal);
}

// Work in the background that throws again and again, such as the thumbnails of a folder of broken files, is told
// once; work of another kind that throws later is told again.
TEST_F(JobsTest, EachKindOfBackgroundWorkThatThrowsIsToldOnceARun) {
  QObject owner;
  int done = 0;
  for (int i = 0; i < 3; ++i) {
    RunInBackground(
        &owner, []() -> std::vector<int> { throw std::runtime_error("broken"); }, [&](auto) { ++done; });
  }
  RunInBackground(
      &owner, [] { throw std::length_error("too long"); }, [&] { ++done; });
  dialogs.Press("OK");
  dialogs.Press("OK");
  ASSERT_TRUE(WaitFor([&] { return done == 4; }));
  Settle();
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(), QStringList(2, Tr("ids_backgroundfailed")));
}

TEST_F(JobsTest, ResultNeverReachesAnOwnerThatClosedWhileItRan) {
  enum class End { CloseWindow, Exit };
  const struct {
    const char* owner;
    std::function<QObject*(DocumentWindow&)> of;
    End end;
  } cases[] = {
      {"the window", [](DocumentWindow& window) { return &window; }, End::CloseWindow},
      {"its document", [](DocumentWindow& window) { return window.Document().get(); }, End::CloseWindow},
      {"nobody, at exit", [](DocumentWindow&) { return nullptr; }, End::Exit},
  };
  for (const auto& [owner, of, end] : cases) {
    Restart();
    DocumentWindow& window = *shell->OpenImageWindow({.image = AnImage()});
    std::optional<int> delivered;
    SteppedCount& count = StartCounting(of(window), "Counting", delivered);
    Allow(count, 2);

    EXPECT_TRUE(end == End::Exit ? shell->MainWindow()->close() : shell->CloseWindow(window)) << owner;
    count.allowed.release(SteppedCount::kTotal);
    Settle();
    EXPECT_EQ(count.stepsDone, 2) << owner;
    EXPECT_EQ(delivered, std::nullopt) << owner;
  }
}

// A sanitizer holds freed memory back, so what is resident cannot fall there.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A job's work makes its pictures in the heap of its thread, under the result made after them: they stay there for
// the next job, as a count asked for again while a level is dragged, and go back once none has come for a while.
TEST_F(JobsTest, GivesBackThePicturesTheWorkLetGoOnceNoJobRuns) {
  const auto picture = [](int64_t width, int64_t height) {
    auto image = std::make_shared<ImageDib>(ImageDib::Create(width, height, {24}));
    std::ranges::fill(image->Bytes(), uint8_t{7});
    return image;
  };
  const PicturesInTheHeap heap;
  const size_t before = orvex::ResidentBytes();
  std::shared_ptr<ImageDib> result;
  shell->RunJob(
      nullptr, "Counting",
      [picture](JobControl&) {
        std::array<std::shared_ptr<ImageDib>, 4> steps;
        std::ranges::generate(steps, [&picture] { return picture(2448, 2048); });
        return picture(256, 256);
      },
      [&result](std::shared_ptr<ImageDib> made) { result = std::move(made); });
  ASSERT_TRUE(WaitFor([&] { return result != nullptr; }));
  Settle();
  EXPECT_GT(orvex::ResidentBytes(), before + (size_t{40} << 20)) << "given back while the next job may still come";
  EXPECT_TRUE(WaitFor([&] { return orvex::ResidentBytes() < before + (size_t{8} << 20); }))
      << "the pictures of a job that ended stay resident";
}
#endif

}  // namespace
}  // namespace skylarq

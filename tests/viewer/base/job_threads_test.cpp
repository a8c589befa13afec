#include "viewer/base/job_threads.h"

#include <QObject>
#include <QScopeGuard>
#include <atomic>
#include <latch>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/jobs.h"

namespace skylarq {
namespace {

TEST(JobThreads, RunsEveryJobOnNoMoreThreadsThanAllowedAndWaitsForTheQueuedOnesToo) {
  constexpr int kThreads = 2;
  constexpr int kJobs = 40;
  std::atomic<int> done = 0;
  std::atomic<int> running = 0;
  std::atomic<int> mostRunning = 0;
  JobThreads threads(kThreads);
  for (int i = 0; i < kJobs; ++i) {
    threads.Run([&] {
      const int now = ++running;
      for (int most = mostRunning; now > most && !mostRunning.compare_exchange_weak(most, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --running;
      ++done;
    });
  }
  threads.WaitForDone();
  EXPECT_EQ(done, kJobs);
  EXPECT_LE(mostRunning, kThreads);
  threads.Run([&] { ++done; });  // an idle thread takes it
  threads.WaitForDone();
  EXPECT_EQ(done, kJobs + 1);

  // Ending waits for a job still running, leaves no thread behind, and a later job starts a thread of its own.
  std::optional<std::thread::id> last;
  threads.Run([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    last = std::this_thread::get_id();
  });
  threads.End();
  ASSERT_TRUE(last);
  EXPECT_NE(last, std::this_thread::get_id());
  threads.Run([&] { ++done; });
  threads.WaitForDone();
  EXPECT_EQ(done, kJobs + 2);
}

TEST(JobThreads, AJobWhoseThreadCannotStartWaitsForARunningThreadOrRunsOnTheCaller) {
  JobThreads threads(2);
  std::latch release(1);
  std::optional<std::thread::id> first, second;
  threads.Run([&] {
    first = std::this_thread::get_id();
    release.wait();
  });
  {
    const NoNewThreads noThreads;
    ASSERT_TRUE(noThreads.IsSet());
    threads.Run([&] { second = std::this_thread::get_id(); });
    EXPECT_FALSE(second) << "the running thread takes it once it is free";
    release.count_down();
    threads.WaitForDone();
    EXPECT_EQ(second, first);

    // With no thread there, the caller does the job and waits for nothing.
    JobThreads none(2);
    std::optional<std::thread::id> alone;
    none.Run([&] { alone = std::this_thread::get_id(); });
    EXPECT_EQ(alone, std::this_thread::get_id());
    none.WaitForDone();
  }
}

TEST(RunInBackground, HandsOnTheResultWhenNoThreadCanStart) {
  QObject context;
  std::optional<int> result;
  {
    const NoNewThreads noThreads;
    ASSERT_TRUE(noThreads.IsSet());
    RunInBackground(
        &context, [] { return 6 * 7; }, [&](int value) { result = value; });
  }
  EXPECT_FALSE(result) << "handed on from the event loop, as from a thread";
  ASSERT_TRUE(WaitFor([&] { return result.has_value(); })) << "the job was lost";
  EXPECT_EQ(*result, 42);
  BackgroundThreads().WaitForDone();
}

// Work that throws must not end the program: its caller gets the empty result that it handles as nothing, and the
// failure is told once.
TEST(RunInBackground, HandsOnAnEmptyResultAndTellsOnceWhenTheWorkThrows) {
  int told = 0;
  SetBackgroundFailureHandler([&](std::type_index /*kind*/) { ++told; });
  const auto discard = qScopeGuard([] { SetBackgroundFailureHandler({}); });
  const std::vector<std::function<std::vector<int>()>> works = {
      []() -> std::vector<int> { throw std::bad_alloc(); },
      []() -> std::vector<int> { throw std::runtime_error("unreadable"); },
      []() -> std::vector<int> { throw 1; },  // not even an exception of the library
  };
  for (size_t i = 0; i < works.size(); ++i) {
    QObject context;
    std::vector<std::vector<int>> delivered;
    RunInBackground(&context, works[i], [&](std::vector<int> result) { delivered.push_back(std::move(result)); });
    ASSERT_TRUE(WaitFor([&] { return !delivered.empty(); })) << "the caller waits for ever, work " << i;
    EXPECT_EQ(delivered, std::vector<std::vector<int>>{{}}) << "work " << i;
    EXPECT_EQ(told, static_cast<int>(i) + 1) << "work " << i;
  }

  // Work with no result still reaches `done`; work that returns is not told.
  QObject context;
  int done = 0;
  RunInBackground(
      &context, [] { throw std::length_error("too long"); }, [&] { ++done; });
  RunInBackground(
      &context,
      [] {
        return std::vector{1, 2};
      },
      [&](const std::vector<int>& result) {
        EXPECT_EQ(result, (std::vector{1, 2}));
        ++done;
      });
  ASSERT_TRUE(WaitFor([&] { return done == 2; }));
  EXPECT_EQ(told, static_cast<int>(works.size()) + 1);
  BackgroundThreads().WaitForDone();
}

}  // namespace
}  // namespace skylarq

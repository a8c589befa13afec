#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace skylarq {

/// What a background job and its observer share: how far it is, and whether it should stop.
class JobProgress {
 public:
  static constexpr int kUnknown = -1;

  void Report(int64_t done, int64_t total) { percent_ = total > 0 ? static_cast<int>(done * 100 / total) : kUnknown; }
  int Percent() const { return percent_; }

  void Cancel() { cancelled_ = true; }
  bool IsCancelled() const { return cancelled_; }

 private:
  std::atomic<int> percent_ = kUnknown;
  std::atomic<bool> cancelled_ = false;
};

/// Runs `work` on a pool thread, then `done` with its result on the thread of `context`.
///
/// `done` is dropped when `context` has gone meanwhile; `work` still runs to its end, so it must own what it uses and
/// must not throw. The application waits for all jobs before it exits.
template <typename Work, typename Done>
void RunInBackground(QObject* context, Work work, Done done) {
  using Result = std::invoke_result_t<Work>;
  auto* watcher = new QFutureWatcher<Result>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
    QFuture<Result> future = watcher->future();
    watcher->deleteLater();
    if constexpr (std::is_void_v<Result>) {
      done();
    } else {
      done(future.takeResult());
    }
  });
  watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace skylarq

#pragma once

#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "viewer/base/job_threads.h"

namespace skylarq {

/// What a job and whoever shows it share: how far it is, and whether it should stop. The work reports and polls; the
/// user-interface thread reads and cancels. A plain object, so that a test hands its own to the work.
class JobControl {
 public:
  static constexpr int kUnknown = -1;

  void Report(int64_t done, int64_t total) { percent_ = total > 0 ? static_cast<int>(done * 100 / total) : kUnknown; }
  /// What the work is doing now, shown after the job's title; empty for nothing.
  void Describe(const QString& text) {
    const QMutexLocker lock(&mutex_);
    text_ = text;
  }

  int Percent() const { return percent_; }
  QString Text() const {
    const QMutexLocker lock(&mutex_);
    return text_;
  }

  void Cancel() { cancelled_ = true; }
  /// Work polls this between steps and returns soon after it turns true; what it returns then is dropped.
  bool IsCancelled() const { return cancelled_; }

 private:
  std::atomic<int> percent_ = kUnknown;
  std::atomic<bool> cancelled_ = false;
  mutable QMutex mutex_;
  QString text_;
};

/// Sets what happens on the user-interface thread after work given to `RunInBackground` threw: the program tells the
/// user. Nothing happens until it is set.
void SetBackgroundFailureHandler(std::function<void(std::type_index kind)> handler);
/// Calls the handler, when there is one. The kind tells apart work that fails for reasons of its own: each place
/// that runs work in the background is one, as the type of its work.
void TellBackgroundFailure(std::type_index kind);

/// Runs `work` on one of the background threads, then `done` with its result on the thread of `context`. Nothing is
/// shown: for work that the user does not wait for and cannot cancel, such as reading the next frame. `Shell::RunJob`
/// shows a job.
///
/// `done` is dropped when `context` has gone meanwhile; `work` still runs to its end, so it must own what it uses. Work
/// that throws gives `done` an empty result, as work that found nothing would, and the failure is told through the
/// handler above. The application waits for all jobs before it exits.
template <typename Work, typename Done>
void RunInBackground(QObject* context, Work work, Done done) {
  using Result = std::invoke_result_t<Work>;
  static_assert(std::is_void_v<Result> || std::is_default_constructible_v<Result>,
                "a result that has no empty value for a failure");
  auto* watcher = new QFutureWatcher<Result>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
    QFuture<Result> future = watcher->future();
    watcher->deleteLater();
    // Only a failure cancels the future: it holds what was thrown then, and no result.
    const bool failed = future.isCanceled();
    if constexpr (std::is_void_v<Result>) {
      done();
    } else {
      done(failed ? Result{} : future.takeResult());
    }
    if (failed) TellBackgroundFailure(typeid(Work));
  });
  auto promise = std::make_shared<QPromise<Result>>();
  promise->start();
  watcher->setFuture(promise->future());
  BackgroundThreads().Run([promise, work = std::make_shared<Work>(std::move(work))] {
    // Thrown out of its thread, an exception would end the program.
    try {
      if constexpr (std::is_void_v<Result>) {
        (*work)();
      } else {
        promise->addResult((*work)());
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
}

}  // namespace skylarq

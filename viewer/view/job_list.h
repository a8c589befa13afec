#pragma once

#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "viewer/base/jobs.h"

namespace skylarq {

class Shell;

/// One running job, as the status bar shows it.
class Job : public QObject {
 public:
  Job(QObject* owner, QString title) : owner_(owner), title_(std::move(title)) {}

  const QString& Title() const { return title_; }
  const JobControl& Control() const { return *control_; }
  QObject* Owner() const { return owner_; }

 private:
  friend class JobList;

  // Shared with the work, which may still be running after the job has left the list.
  const std::shared_ptr<JobControl> control_ = std::make_shared<JobControl>();
  QPointer<QObject> owner_;
  const QString title_;
};

/// The jobs that run now, in the order of their start. A job leaves the list when its work returns, or when it is
/// cancelled: by the user, by its owner going away or its window closing, or at exit. A cancelled job's result is
/// dropped, so `done` never reaches an owner that has closed.
///
/// The list also tells the user when work run by `RunInBackground` threw, once a run for each kind of work: such work
/// is retried with the next frame, change or file, and would otherwise bring up the same message again and again,
/// while work of another kind fails for a reason of its own.
class JobList : public QObject {
  Q_OBJECT

 public:
  explicit JobList(Shell& shell);
  ~JobList() override;

  /// See `Shell::RunJob`. Work that throws ends its job as failed: the user is told, and `done` is not called.
  template <typename Work, typename Done>
  void Run(QObject* owner, const QString& title, Work work, Done done) {
    using Result = std::invoke_result_t<Work, JobControl&>;
    // What the work returned, or nothing when it threw.
    using Outcome = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
    Job& job = Add(owner, title);
    RunInBackground(
        &job,
        [work = std::move(work), control = job.control_]() mutable -> Outcome {
          try {
            if constexpr (std::is_void_v<Result>) {
              work(*control);
              return true;
            } else {
              return work(*control);
            }
          } catch (...) {
            return {};
          }
        },
        [this, &job, done = std::move(done)](Outcome outcome) mutable {
          const bool isCancelled = job.Control().IsCancelled();
          Remove(job);
          if (isCancelled) return;
          if (!outcome) return TellFailed(job);
          if constexpr (std::is_void_v<Result>) {
            done();
          } else {
            done(std::move(*outcome));
          }
        });
    static_assert(std::is_void_v<Result> || std::is_invocable_v<Done, Result>, "done takes what the work returns");
  }

  const std::vector<Job*>& Running() const { return jobs_; }
  /// Asks the work to stop, takes the job off the list and drops its result.
  void Cancel(const Job& job);
  void CancelAll();

 signals:
  /// A job started or left. Progress changes without a signal: poll `JobControl::Percent`.
  void Changed();

 private:
  Job& Add(QObject* owner, const QString& title);
  void Remove(const Job& job);
  /// The job's work ended at an error that it did not handle.
  static void TellFailed(const Job& job);
  void TellBackgroundFailed(std::type_index kind);
  void CancelOwnedBy(const QObject* owner);

  std::vector<Job*> jobs_;                            // children of this list until they leave it
  std::unordered_set<std::type_index> toldFailures_;  ///< the kinds of background work told to have failed
  QTimer giveBack_;                                   ///< runs out once no job has run for a while
};

}  // namespace skylarq

#include "viewer/view/job_list.h"

#include <utility>

#include "viewer/base/free_memory.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {
/// Work asked for again and again, such as a count while a level is dragged, comes back well within it.
constexpr int kQuietBeforeGivingBackMs = 1000;
}  // namespace

JobList::JobList(Shell& shell) {
  // What the work made and let go stays in the heap of its thread, and is cheapest to make again from there: it goes
  // back to the system only once no job has followed for a while, not on the interface thread after every run.
  giveBack_.setSingleShot(true);
  giveBack_.setInterval(kQuietBeforeGivingBackMs);
  connect(&giveBack_, &QTimer::timeout, this, [this] {
    if (jobs_.empty()) GiveFreeMemoryBack();
  });
  connect(&shell, &Shell::WindowClosing, this, [this](const DocumentWindow* window) {
    CancelOwnedBy(window);
    CancelOwnedBy(window->Document().get());
  });
  connect(&shell, &Shell::ShuttingDown, this, &JobList::CancelAll);
  SetBackgroundFailureHandler([this](std::type_index kind) { TellBackgroundFailed(kind); });
}

JobList::~JobList() {
  SetBackgroundFailureHandler({});
  for (const Job* job : jobs_) job->control_->Cancel();
}

Job& JobList::Add(QObject* owner, const QString& title) {
  auto* job = new Job(owner, title);
  job->setParent(this);
  if (owner) connect(owner, &QObject::destroyed, job, [this, job] { Cancel(*job); });
  jobs_.push_back(job);
  giveBack_.stop();
  emit Changed();
  return *job;
}

void JobList::Remove(const Job& job) {
  const auto found = std::ranges::find(jobs_, &job);
  if (found == jobs_.end()) return;
  Job* const leaving = *found;
  jobs_.erase(found);
  // Later, because the job may be the one whose result is being delivered.
  leaving->deleteLater();
  emit Changed();
  if (jobs_.empty()) giveBack_.start();
}

void JobList::TellFailed(const Job& job) { ShowError(Tr("ids_jobfailed", job.Title())); }

void JobList::TellBackgroundFailed(std::type_index kind) {
  if (toldFailures_.insert(kind).second) ShowError(Tr("ids_backgroundfailed"));
}

void JobList::Cancel(const Job& job) {
  job.control_->Cancel();
  Remove(job);
}

void JobList::CancelAll() {
  while (!jobs_.empty()) Cancel(*jobs_.front());
}

void JobList::CancelOwnedBy(const QObject* owner) {
  if (!owner) return;
  for (const Job* job : std::vector(jobs_)) {
    if (job->Owner() == owner) Cancel(*job);
  }
}

}  // namespace skylarq

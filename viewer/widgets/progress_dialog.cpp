#include "viewer/widgets/progress_dialog.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "viewer/base/free_memory.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr int kQuietMs = 300;  // work that ends sooner never flashes a dialog
constexpr int kRefreshMs = 50;
constexpr int kDialogWidth = 420;

class ProgressDialog : public QDialog {
 public:
  ProgressDialog(QWidget* parent, const QString& text, JobControl& progress, Cancellable cancellable)
      : QDialog(parent), progress_(progress), cancellable_(cancellable) {
    setWindowTitle(Tr("ids_progress"));
    setMinimumWidth(kDialogWidth);
    label_.setTextFormat(Qt::PlainText);
    label_.setWordWrap(true);
    label_.setText(text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&label_);
    layout->addWidget(&bar_);
    if (cancellable == Cancellable::Yes) layout->addWidget(MakeDialogButtons(*this, QDialogButtonBox::Cancel));

    connect(&refresh_, &QTimer::timeout, this, &ProgressDialog::Refresh);
    refresh_.start(kRefreshMs);
    Refresh();
  }

  /// The dialog stays, and keeps the rest of the program out of reach, until the work has really stopped.
  void reject() override {
    if (cancellable_ == Cancellable::No) return;
    progress_.Cancel();
    setEnabled(false);
  }

 private:
  void Refresh() {
    const int percent = progress_.Percent();
    bar_.setMaximum(percent == JobControl::kUnknown ? 0 : 100);
    bar_.setValue(percent);
  }

  JobControl& progress_;
  const Cancellable cancellable_;
  QLabel label_;
  QProgressBar bar_;
  QTimer refresh_;
};

/// Runs the work, and keeps what it throws from ending the program. False when it threw.
bool RunCaught(const std::function<void(JobControl&)>& work, JobControl& progress) {
  try {
    work(progress);
    return true;
  } catch (...) {
    return false;
  }
}

/// Ends the run: false for a work that threw, which the user is told of, or that was asked to stop.
bool Ended(bool finished, const JobControl& progress, const QString& text) {
  if (!finished) ShowError(Tr("ids_workfailed", text));
  return finished && !progress.IsCancelled();
}

}  // namespace

bool RunWithProgress(QWidget* parent, const QString& text, const std::function<void(JobControl&)>& work,
                     Cancellable cancellable) {
  JobControl progress;
  // The parent may close while the work runs, as when the program is told to end, and take the dialog along; the
  // work is waited for all the same.
  const QPointer<ProgressDialog> dialog = new ProgressDialog(parent, text, progress, cancellable);
  const auto discard = qScopeGuard([&] { delete dialog.data(); });
  QEventLoop quiet;
  // A thread of its own, because the work may wait for jobs of the pool.
  std::atomic<bool> threw = false;  // written by the worker as it ends
  const std::unique_ptr<QThread> worker(QThread::create([&] { threw = !RunCaught(work, progress); }));
  bool finished = false;
  QObject::connect(worker.get(), &QThread::finished, &quiet, [&] {
    finished = true;
    quiet.quit();
    if (dialog) dialog->accept();
  });
  worker->start();
  if (!worker->isRunning() && !worker->isFinished()) {
    // No thread could be made: the work is done here rather than waited for in vain.
    return Ended(RunCaught(work, progress), progress, text);
  }

  QTimer::singleShot(kQuietMs, &quiet, &QEventLoop::quit);
  quiet.exec(QEventLoop::ExcludeUserInputEvents);
  if (!finished && dialog) dialog->exec();
  // A dialog gone with its window leaves no one to stop the work; one that may stop is asked to.
  if (!finished && !dialog && cancellable == Cancellable::Yes) progress.Cancel();
  worker->wait();
  // What the work made and let go stays in the heap of its thread, which has ended.
  GiveFreeMemoryBack();
  return Ended(!threw, progress, text);
}

}  // namespace skylarq

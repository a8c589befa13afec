#pragma once

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "viewer/view/job_list.h"

namespace skylarq {

/// The running jobs at the end of the status bar: the oldest with its title, progress and Cancel, and when more run,
/// a button that counts them and offers to cancel each. Hidden while none runs.
class JobStatus : public QWidget {
  Q_OBJECT

 public:
  explicit JobStatus(JobList& jobs);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Rebuild();
  void Refresh();
  void FillOthers(QMenu& menu);

  JobList& jobs_;
  QLabel title_;
  QProgressBar bar_;
  QToolButton cancel_;
  QToolButton others_;
  QMenu* othersMenu_;
  QTimer refresh_;
};

}  // namespace skylarq

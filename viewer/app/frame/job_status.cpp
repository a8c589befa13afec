/*
 * Shows the job list in the status bar. The list's Changed signal leads to Rebuild, which decides
 * what is visible and runs the timer; the timer calls Refresh, which only updates the texts and
 * the bar of the front job. Cancelling goes back through the job list.
 */
#include "viewer/app/frame/job_status.h"

#include <QHBoxLayout>
#include <QPainter>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

constexpr int kRefreshMs = 100;
constexpr int kTitleWidth = 220;
constexpr int kBarWidth = 120;

QString Caption(const Job& job) {
  const QString text = job.Control().Text();
  return text.isEmpty() ? job.Title() : Tr("ids_jobdoing", job.Title(), text);
}

QString PercentText(const Job& job) {
  const int percent = job.Control().Percent();
  return percent == JobControl::kUnknown ? QString() : Tr("ids_jobpercent", percent);
}

}  // namespace

JobStatus::JobStatus(JobList& jobs) : jobs_(jobs) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 0, 2, 0);
  title_.setTextFormat(Qt::PlainText);
  title_.setMaximumWidth(kTitleWidth);
  bar_.setFixedWidth(kBarWidth);
  bar_.setTextVisible(false);
  cancel_.setIcon(Icon("close"));
  cancel_.setAutoRaise(true);
  others_.setAutoRaise(true);
  others_.setIcon(Icon("chevron-up"));
  others_.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  othersMenu_ = new QMenu(this);
  // Opened by hand rather than as the button's menu, which would squeeze an arrow into the button.
  connect(&others_, &QToolButton::clicked, this, [this] {
    // Filled at each click, and before sizeHint() is asked, as the height is needed to open the
    // menu upwards from the button.
    FillOthers(*othersMenu_);
    othersMenu_->popup(others_.mapToGlobal(QPoint(0, 0)) - QPoint(0, othersMenu_->sizeHint().height()));
  });
  for (QWidget* part : std::initializer_list<QWidget*>{&title_, &bar_, &cancel_, &others_}) row->addWidget(part);

  connect(&cancel_, &QToolButton::clicked, this, [this] {
    // The front job is looked up at the click, as the list may have changed since the last
    // refresh.
    if (!jobs_.Running().empty()) jobs_.Cancel(*jobs_.Running().front());
  });
  connect(&jobs, &JobList::Changed, this, &JobStatus::Rebuild);
  connect(&refresh_, &QTimer::timeout, this, &JobStatus::Refresh);
  Rebuild();
}

void JobStatus::paintEvent(QPaintEvent* /*event*/) {
  QPainter(this).fillRect(0, 3, 1, height() - 6, palette().mid());  // as between the fields
}

void JobStatus::Rebuild() {
  const size_t count = jobs_.Running().size();
  setVisible(count > 0);
  others_.setVisible(count > 1);
  // The front job has its own bar and is not counted: three running jobs give 2 here.
  others_.setText(Tr("ids_jobsmore", static_cast<int>(count) - 1));
  count > 0 ? refresh_.start(kRefreshMs) : refresh_.stop();
  // An open menu would otherwise go on offering jobs that have ended.
  if (count == 0) othersMenu_->close();
  Refresh();
}

void JobStatus::Refresh() {
  if (jobs_.Running().empty()) return;
  const Job& job = *jobs_.Running().front();
  const QString caption = Caption(job);
  title_.setText(title_.fontMetrics().elidedText(caption, Qt::ElideRight, kTitleWidth));
  title_.setToolTip(caption);
  const int percent = job.Control().Percent();
  // A range from 0 to 0 makes QProgressBar show a busy indicator instead of a share.
  bar_.setMaximum(percent == JobControl::kUnknown ? 0 : 100);
  bar_.setValue(std::max(percent, 0));
  bar_.setToolTip(PercentText(job));
  cancel_.setToolTip(Tr("ids_jobcancel", job.Title()));
  cancel_.setAccessibleName(cancel_.toolTip());
}

// Lists every running job, including the one shown in the bar.
void JobStatus::FillOthers(QMenu& menu) {
  menu.clear();
  for (const Job* job : jobs_.Running()) {
    const QString percent = PercentText(*job);
    // Text behind a tab goes into the menu's shortcut column, which lines the percentages up.
    const QString line = Tr("ids_jobcancel", job->Title()) + (percent.isEmpty() ? "" : "\t" + percent);
    // The job may end and be deleted while the menu is open; the QPointer is null then and the
    // click does nothing.
    connect(menu.addAction(Icon("close"), line), &QAction::triggered, this, [this, job = QPointer<const Job>(job)] {
      if (job) jobs_.Cancel(*job);
    });
  }
  menu.addSeparator();
  connect(menu.addAction(Tr("ids_jobcancelall")), &QAction::triggered, &jobs_, &JobList::CancelAll);
}

}  // namespace skylarq

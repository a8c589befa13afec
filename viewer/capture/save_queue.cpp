#include "viewer/capture/save_queue.h"

#include <sys/resource.h>
#include <unistd.h>

#include "viewer/document/capture_naming.h"

namespace skylarq::capture {
namespace {

/// How much less the writer of stills counts than the threads of the video, in steps of the system's scheduler.
constexpr int kBackgroundNice = 5;
/// How often the wait for the last stills tells how far it is.
constexpr std::chrono::milliseconds kProgressInterval(100);
/// How often a still looks for another free name when files keep appearing under the ones it found.
constexpr int kNameAttempts = 8;

}  // namespace

int64_t SizeOf(const SaveJob& job) { return job.image ? static_cast<int64_t>(job.image->Bytes().size()) : 0; }

QString FreePath(const QString& path) {
  QString free = path;
  for (int number = 1; IsNameTaken(free); ++number) free = MakeNumberedFileName(path, number);
  return free;
}

FileStatus SaveUnderFreeName(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                             const SaveOptions& options, QString& saved, ImageSaver save) {
  QString name;
  FileStatus status;
  // Another program may take the free name while the image is encoded; its file is kept and the next name taken.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = FreePath(path);
    status = save(name, image, metadata, options);
    if (status.code != std::errc::file_exists) break;
  }
  saved = name;  // last, as it may be `path` itself
  return status;
}

SaveQueue::SaveQueue(int64_t capacityBytes, Report report, ImageSaver save)
    : capacity_(capacityBytes),
      report_(std::move(report)),
      save_(save),
      thread_([this](const std::stop_token& stop) { Run(stop); }) {}

SaveQueue::~SaveQueue() {
  JobControl progress;
  Drain(progress);
  thread_.request_stop();
  changed_.notify_all();
}

bool SaveQueue::Fits(int64_t bytes) const {
  const std::scoped_lock lock(mutex_);
  return FitsLocked(bytes);
}

bool SaveQueue::FitsLocked(int64_t bytes) const {
  // One still always fits into an empty queue, however large it is.
  return bytes_ == 0 || bytes_ + bytes <= capacity_;
}

bool SaveQueue::Push(SaveJob job) {
  const int64_t size = SizeOf(job);
  {
    const std::scoped_lock lock(mutex_);
    if (!FitsLocked(size)) return false;
    bytes_ += size;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
  return true;
}

int SaveQueue::Pending() const {
  const std::scoped_lock lock(mutex_);
  return static_cast<int>(jobs_.size()) + (writing_ ? 1 : 0);
}

void SaveQueue::Drain(JobControl& progress) {
  std::unique_lock lock(mutex_);
  const int64_t total = std::max<int64_t>(bytes_, 1);
  while ((!jobs_.empty() || writing_) && !progress.IsCancelled()) {
    progress.Report(total - bytes_, total);
    changed_.wait_for(lock, kProgressInterval);
  }
  progress.Report(total, total);
}

void SaveQueue::Run(const std::stop_token& stop) {
  // Encoding stills takes a core for a while; the live video is to keep its rate meanwhile.
  static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice));
  while (true) {
    SaveJob job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, stop, [this] { return !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      writing_ = true;
    }
    QString path = job.path;
    FileStatus status;
    // Thrown out of this thread, an exception would end the program and every drawing not yet saved. What the
    // encoder or the file system throws fails this still alone; its file was written beside the target, and is gone.
    try {
      status = job.image ? SaveUnderFreeName(job.path, *job.image, job.metadata, job.options, path, save_)
                         : FileStatus{FileError::Damaged};
    } catch (...) {
      status = FileStatus::FromCurrentException();
    }
    if (report_) report_(path, status ? QString() : status.Text());
    if (status && job.written) job.written(path);
    {
      const std::scoped_lock lock(mutex_);
      bytes_ -= SizeOf(job);
      writing_ = false;
    }
    changed_.notify_all();
  }
}

}  // namespace skylarq::capture

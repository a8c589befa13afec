#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "viewer/base/image.h"
#include "viewer/base/jobs.h"
#include "viewer/formats/image_file.h"
#include "viewer/formats/save_options.h"
#include "viewer/libs/pixora/picture.h"

namespace skylarq::capture {

/// Writes a still as `SaveNewImageFile` does; tests give one that fails in the way they need.
using ImageSaver = FileStatus (*)(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                                  const SaveOptions& options);

struct SaveJob {
  QString path{};
  SharedImage image{};
  ImageMetadata metadata{};
  /// Read where the still is taken, as the settings belong to the user-interface thread.
  SaveOptions options = SaveOptions::Load();
  /// Gets the path once the still is written, on the queue's thread; not called when writing failed.
  std::function<void(const QString& path)> written{};
};

/// Writes captured stills on a thread of its own, so that live video keeps its rate. It holds at most so many bytes
/// of pictures; beyond that it refuses, and the caller tells the user. A file that appeared meanwhile is never
/// replaced: the still goes beside it, numbered. A still whose writing throws fails alone, and the queue goes on.
class SaveQueue {
 public:
  /// Gets the path written, or the reason it failed, on the queue's thread.
  using Report = std::function<void(const QString& path, const QString& failure)>;

  SaveQueue(int64_t capacityBytes, Report report, ImageSaver save = SaveNewImageFile);
  /// Writes what is left first.
  ~SaveQueue();

  /// Whether a still of so many bytes would be taken now. Only the writer makes room, so it still fits when pushed.
  bool Fits(int64_t bytes) const;
  /// False when the still does not fit.
  bool Push(SaveJob job);
  int Pending() const;
  /// Waits until everything is written, reporting how far it is. Cancelling stops waiting, not writing.
  void Drain(JobControl& progress);

 private:
  void Run(const std::stop_token& stop);
  bool FitsLocked(int64_t bytes) const;

  const int64_t capacity_;
  Report report_;
  const ImageSaver save_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<SaveJob> jobs_;
  int64_t bytes_ = 0;
  bool writing_ = false;
  std::jthread thread_;
};

/// The bytes of a still in memory.
int64_t SizeOf(const SaveJob& job);
/// The path itself, or the first numbered one beside it that is free.
QString FreePath(const QString& path);
/// Saves under `FreePath(path)`, and never over a file, even one that appears while the image is written: then under
/// the next free name. `saved`, which may be `path` itself, receives the name used, also when the save fails.
FileStatus SaveUnderFreeName(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                             const SaveOptions& options, QString& saved, ImageSaver save = SaveNewImageFile);

}  // namespace skylarq::capture

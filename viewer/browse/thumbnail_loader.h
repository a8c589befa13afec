#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "viewer/base/job_threads.h"
#include "viewer/browse/thumbnail_cache.h"

namespace skylarq {

/// One file to make thumbnails of.
struct ThumbnailJob {
  QString key;  ///< the owner's name for the file, such as the path of a link
  QString source;
  uint64_t generation = 0;
};

/// What came back for one file, on the user-interface thread.
struct ThumbnailResult {
  QString key;
  QString source;
  uint64_t generation = 0;
  QDateTime fileTime;  ///< the source's `FileStamp`, invalid when it could not be read
  ThumbnailSet set;    ///< no pictures when the file could not be decoded
  bool fromCache = false;
};

/// Makes both thumbnails of a file, as `DecodeForThumbnail` does, reading the picture into `room` where it can.
using ThumbnailDecoder = ThumbnailSet (*)(const QString& path, int largeBox, int smallBox, ImageDib& room);

/// The order in which `count` tiles load: from the first visible one to the end, then from the top.
std::vector<int> LoadOrder(int count, int firstVisible);

/// Decodes thumbnails on threads of its own at the lowest priority. It shares no list with its threads: the
/// user-interface thread hands it the files in the order wanted, and each result comes back as a queued signal. Only
/// as many jobs as there are threads are out at once, so a new order takes effect with the next finished file.
///
/// A job that throws comes back as a file that could not be decoded, and the failure is told as that of other work in
/// the background.
///
/// Each job at work decodes into pixels that an earlier one used, so that a folder of large pictures makes only as many
/// picture-sized blocks as there are threads. They are freed once loading has rested for a while.
class ThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  ThumbnailLoader(std::shared_ptr<const ThumbnailCache> cache, int largeBox, int smallBox, QObject* parent = nullptr,
                  ThumbnailDecoder decode = DecodeForThumbnail);
  ~ThumbnailLoader() override;

  /// Drops whatever is queued or running: results of earlier generations never arrive.
  uint64_t NewGeneration();
  uint64_t Generation() const { return generation_; }
  /// Replaces the queue: these files, in this order, in the current generation. A file that is being decoded now is
  /// not asked again.
  void Queue(const std::vector<ThumbnailJob>& jobs);
  bool IsIdle() const { return queue_.empty() && running_ == 0; }
  /// Files decoded rather than taken from the cache since the loader was made.
  int DecodedCount() const { return decoded_; }
  void SetBoxes(int largeBox, int smallBox);

 signals:
  void Loaded(const ThumbnailResult& result);
  /// The queue is empty and no job is running.
  void Idle();

 private:
  /// The pixels that jobs decode into, between jobs.
  struct Rooms {
    std::mutex mutex;
    std::vector<ImageDib> images;
  };

  void Feed();
  void Finish(const ThumbnailResult& result, bool failed);

  std::shared_ptr<const ThumbnailCache> cache_;
  ThumbnailDecoder decode_;
  int largeBox_;
  int smallBox_;
  JobThreads threads_;
  std::deque<ThumbnailJob> queue_;
  QSet<QString> runningKeys_;
  uint64_t generation_ = 1;
  int running_ = 0;
  int decoded_ = 0;
  std::shared_ptr<Rooms> rooms_ = std::make_shared<Rooms>();
  QTimer giveBack_;  ///< runs out once the loader has been idle for a while
};

/// The work of one job, without threads: the cache when it is newer than the file, else a decode that is then cached.
ThumbnailResult LoadThumbnail(const ThumbnailCache& cache, const ThumbnailJob& job, int largeBox, int smallBox,
                              ThumbnailDecoder decode = DecodeForThumbnail);
/// As above, decoding into `room` (`DecodeForThumbnail`).
ThumbnailResult LoadThumbnail(const ThumbnailCache& cache, const ThumbnailJob& job, int largeBox, int smallBox,
                              ThumbnailDecoder decode, ImageDib& room);

}  // namespace skylarq

#include "viewer/browse/thumbnail_loader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

#include "viewer/base/free_memory.h"
#include "viewer/base/jobs.h"
#include "viewer/browse/browse_items.h"

namespace skylarq {
namespace {

constexpr int kQuietBeforeGivingBackMs = 1000;

}  // namespace

std::vector<int> LoadOrder(int count, int firstVisible) {
  std::vector<int> order;
  order.reserve(static_cast<size_t>(std::max(count, 0)));
  const int first = std::clamp(firstVisible, 0, std::max(count, 0));
  for (int i = first; i < count; ++i) order.push_back(i);
  for (int i = 0; i < first; ++i) order.push_back(i);
  return order;
}

ThumbnailResult LoadThumbnail(const ThumbnailCache& cache, const ThumbnailJob& job, int largeBox, int smallBox,
                              ThumbnailDecoder decode) {
  ImageDib room;
  return LoadThumbnail(cache, job, largeBox, smallBox, decode, room);
}

ThumbnailResult LoadThumbnail(const ThumbnailCache& cache, const ThumbnailJob& job, int largeBox, int smallBox,
                              ThumbnailDecoder decode, ImageDib& room) {
  ThumbnailResult result{.key = job.key, .source = job.source, .generation = job.generation};
  const QFileInfo info(job.source);
  if (!info.isFile()) return result;
  // A file moved onto this name keeps its own modification time, which may be older than the cache file of the
  // picture that had the name; the move itself changes its status time.
  result.fileTime = FileStamp(info);
  if (auto cached = cache.Load(job.source, result.fileTime)) {
    const bool fits = cached->large.size == ThumbnailSize(cached->imageSize, largeBox) &&
                      cached->small.size == ThumbnailSize(cached->imageSize, smallBox);
    if (fits) {
      result.set = std::move(*cached);
      result.fromCache = true;
      return result;
    }
  }
  result.set = decode(job.source, largeBox, smallBox, room);
  cache.Store(job.source, result.set);
  return result;
}

ThumbnailLoader::ThumbnailLoader(std::shared_ptr<const ThumbnailCache> cache, int largeBox, int smallBox,
                                 QObject* parent, ThumbnailDecoder decode)
    : QObject(parent),
      cache_(std::move(cache)),
      decode_(decode),
      largeBox_(largeBox),
      smallBox_(smallBox),
      threads_(QThread::idealThreadCount() - 1, QThread::LowestPriority) {
  // The pixels that the jobs decoded into, and what the decoders left in the heaps of their threads, go back to the
  // system once loading has rested for a while, not on the interface thread each time a scroll's files are in.
  rooms_->images.reserve(static_cast<size_t>(std::max(threads_.MaxThreads(), 1)));
  giveBack_.setSingleShot(true);
  giveBack_.setInterval(kQuietBeforeGivingBackMs);
  connect(&giveBack_, &QTimer::timeout, this, [this] {
    if (!IsIdle()) return;
    {
      const std::scoped_lock lock(rooms_->mutex);
      rooms_->images.clear();
    }
    GiveFreeMemoryBack();
  });
}

ThumbnailLoader::~ThumbnailLoader() {
  queue_.clear();
  threads_.WaitForDone();
}

uint64_t ThumbnailLoader::NewGeneration() {
  queue_.clear();
  runningKeys_.clear();
  return ++generation_;
}

void ThumbnailLoader::Queue(const std::vector<ThumbnailJob>& jobs) {
  queue_.clear();
  for (const ThumbnailJob& job : jobs) {
    if (!runningKeys_.contains(job.key)) queue_.push_back(job);
  }
  Feed();
}

void ThumbnailLoader::SetBoxes(int largeBox, int smallBox) {
  largeBox_ = largeBox;
  smallBox_ = smallBox;
}

void ThumbnailLoader::Feed() {
  while (!queue_.empty() && running_ < threads_.MaxThreads()) {
    ThumbnailJob job = std::move(queue_.front());
    queue_.pop_front();
    job.generation = generation_;
    runningKeys_.insert(job.key);
    ++running_;
    giveBack_.stop();
    // The job owns what it uses; the loader may be gone when it ends, and then its result is lost with it.
    // The destructor waits for the threads, so `this` outlives every job; a result posted to a loader that has gone
    // since is dropped with its event.
    threads_.Run([this, job, cache = cache_, rooms = rooms_, large = largeBox_, small = smallBox_, decode = decode_] {
      ThumbnailResult result;
      bool failed = false;
      ImageDib room;
      {
        const std::scoped_lock lock(rooms->mutex);
        if (!rooms->images.empty()) {
          room = std::move(rooms->images.back());
          rooms->images.pop_back();
        }
      }
      // Thrown out of its thread, an exception would end the program. The cache is written only after a decode that
      // returned, so a throw leaves it as it was.
      try {
        result = LoadThumbnail(*cache, job, large, small, decode, room);
      } catch (...) {
        result = {.key = job.key, .source = job.source, .generation = job.generation};
        result.fileTime = FileStamp(QFileInfo(job.source));
        failed = true;
      }
      if (room) {
        // Room for one a job was made at the start: this does not allocate.
        const std::scoped_lock lock(rooms->mutex);
        rooms->images.push_back(std::move(room));
      }
      QMetaObject::invokeMethod(
          this, [this, result = std::move(result), failed] { Finish(result, failed); }, Qt::QueuedConnection);
    });
  }
}

void ThumbnailLoader::Finish(const ThumbnailResult& result, bool failed) {
  --running_;
  if (result.generation == generation_) {
    runningKeys_.remove(result.key);
    if (!result.fromCache && result.fileTime.isValid()) ++decoded_;
    emit Loaded(result);
  }
  Feed();
  if (IsIdle()) {
    giveBack_.start();
    emit Idle();
  }
  if (failed) TellBackgroundFailure(typeid(ThumbnailLoader));
}

}  // namespace skylarq

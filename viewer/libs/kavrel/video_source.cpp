/*
 * Turns the pictures of a reader into frames that a listener gets on a thread of the source's own.
 * The shared base starts and stops that thread and delivers the reader's current picture; the
 * derived loops decide when to read and when to deliver. A stream delivers pictures as they
 * arrive, while a file keeps to its frame rate and takes seeks. Opening uses the reader on the
 * caller's thread, so it must be over before the source starts.
 */
#include "viewer/libs/kavrel/video_source.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "viewer/libs/kavrel/video_reader.h"

namespace skylarq::kavrel {
namespace {

using Clock = std::chrono::steady_clock;

/// What files and streams share: a reader, and the thread that drives it.
class ReaderSource : public Source {
 public:
  using Source::Source;

  VideoReader& Reader() { return reader_; }

  // Clears the interruption that an earlier Stop left behind. The thread holds a reference to
  // `listener`, which must outlive it.
  HRESULT Start(SourceListener& listener) override {
    reader_.SetInterrupted(false);
    thread_ = StartSourceThread(listener, [this, &listener](const std::stop_token& stop) { Run(stop, listener); });
    return ORVEX_S_OK;
  }

  void Stop() override {
    // The stop request comes first: interrupting makes a waiting Next give up, and the loop must
    // then already see that this was asked for.
    thread_.request_stop();
    reader_.SetInterrupted(true);
    if (thread_.joinable()) thread_.join();
  }

  VideoGeometry Geometry() override {
    const QSize shown = shownSize_;
    return {.sensor = shown.isEmpty() ? reader_.Size() : shown};
  }

 protected:
  virtual void Run(const std::stop_token& stop, SourceListener& listener) = 0;

  void Deliver(SourceListener& listener) {
    Frame frame{.image = reader_.Image()};
    if (!frame.image) return;
    shownSize_ = frame.image->Size();
    frame.info = DescribeFrame(*frame.image, static_cast<uint32_t>(reader_.Index()));
    listener.OnFrame(std::move(frame));
  }

 private:
  VideoReader reader_;
  std::atomic<QSize> shownSize_ = QSize();
  std::jthread thread_;
};

class StreamSource final : public ReaderSource {
 public:
  using ReaderSource::ReaderSource;
  // Stops here and not in the base, because the thread still uses this class's Run and members.
  ~StreamSource() override { Stop(); }

  HRESULT Pause(bool paused) override {
    paused_ = paused;
    return ORVEX_S_OK;
  }

 private:
  void Run(const std::stop_token& stop, SourceListener& listener) override {
    for (;;) {
      // Decoding goes on during a pause, because each picture builds on those before it.
      const HRESULT result = Reader().Next();
      if (stop.stop_requested()) return;
      if (result != ORVEX_S_OK) return listener.OnFailure(result < 0 ? result : kDisconnected);
      if (!paused_) Deliver(listener);
    }
  }

  std::atomic<bool> paused_ = false;
};

class FileSource final : public ReaderSource, private Playback {
 public:
  using ReaderSource::ReaderSource;
  ~FileSource() override { Stop(); }

  Playback* Player() override { return this; }

  HRESULT Pause(bool paused) override {
    const std::lock_guard lock(mutex_);
    paused_ = paused;
    changed_.notify_one();
    return ORVEX_S_OK;
  }

  HRESULT Open() {
    if (const HRESULT result = Reader().OpenFile(Info().id); result < 0) return result;
    count_ = Reader().FrameCount();
    rate_ = Reader().FramesPerSecond();
    return Reader().Next() == ORVEX_S_OK ? ORVEX_S_OK : kInvalidFileFormat;
  }

 private:
  int64_t FrameCount() const override { return count_; }
  double FramesPerSecond() const override { return rate_; }
  int64_t Position() const override { return position_; }
  bool IsAtEnd() const override { return atEnd_; }

  void Seek(int64_t index) override {
    const std::lock_guard lock(mutex_);
    wanted_ = std::max<int64_t>(index, 0);
    atEnd_ = false;
    changed_.notify_one();
  }

  void Run(const std::stop_token& stop, SourceListener& listener) override {
    Clock::time_point shownAt = Clock::now();
    bool haveNext = false;  // the reader is one picture ahead of the screen
    std::unique_lock lock(mutex_);
    // A seek wakes the thread even while paused or at the end. The second stop test is needed
    // because the wait also returns true on a stop when there is work to do.
    while (changed_.wait(lock, stop, [&] { return wanted_ || !(paused_ || atEnd_); }) && !stop.stop_requested()) {
      const std::optional<int64_t> wanted = std::exchange(wanted_, std::nullopt);
      if (wanted || !haveNext) {
        lock.unlock();
        const HRESULT result = wanted ? Reader().Seek(*wanted) : Reader().Next();
        lock.lock();
        haveNext = result == ORVEX_S_OK;
        // The count may have been an estimate: running out at index 41 corrects it to 42.
        if (!haveNext && Reader().Index() >= 0) count_ = Reader().Index() + 1;
        if (!haveNext && !wanted) {
          // A seek that came in while the lock was open must still be served, so it cancels the
          // end.
          atEnd_ = !wanted_;
          continue;
        }
      }

      if (wanted) {
        shownAt = Clock::now();
      } else {
        const Clock::duration step = TimeOf(Reader().Index() - position_);
        // On a pause `haveNext` stays true, so the picture already read is shown afterwards
        // without decoding again. A seek replaces it.
        if (changed_.wait_until(lock, stop, shownAt + step, [&] { return wanted_ || paused_; })) continue;
        // A slow machine, or a pause, delays the video instead of making it race afterwards.
        shownAt = std::max(shownAt + step, Clock::now() - step);
      }
      haveNext = false;
      position_ = std::max<int64_t>(Reader().Index(), 0);
      // Unlocked, so that the listener can pause or seek from its callback without a deadlock.
      lock.unlock();
      Deliver(listener);
      lock.lock();
    }
  }

  Clock::duration TimeOf(int64_t frames) const {
    constexpr double kLongestGapSeconds = 60;
    // Three pictures at 25 a second take 0.12 s. The cap bounds the wait when the rate is tiny.
    const std::chrono::duration<double> time(std::min(static_cast<double>(frames) / rate_, kLongestGapSeconds));
    return std::chrono::duration_cast<Clock::duration>(time);
  }

  double rate_ = 1;
  std::atomic<int64_t> count_ = 0;
  std::atomic<int64_t> position_ = 0;
  std::atomic<bool> atEnd_ = false;

  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Starts as 0, so the first round shows the first picture even when paused.
  std::optional<int64_t> wanted_ = 0;
  bool paused_ = false;
};

OpenResult ResultOf(std::unique_ptr<Source> source, HRESULT opened) {
  return opened < 0 ? OpenResult{.failure = opened} : OpenResult{.source = std::move(source)};
}

}  // namespace

OpenResult OpenVideoFile(const DeviceInfo& info) {
  auto source = std::make_unique<FileSource>(info);
  const HRESULT opened = source->Open();
  return ResultOf(std::move(source), opened);
}

OpenResult OpenVideoStream(const DeviceInfo& info, bool overTcp) {
  auto source = std::make_unique<StreamSource>(info);
  const HRESULT opened = source->Reader().OpenStream(info.id, overTcp);
  return ResultOf(std::move(source), opened);
}

}  // namespace skylarq::kavrel

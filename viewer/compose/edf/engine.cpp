#include "viewer/compose/edf/engine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "viewer/base/free_memory.h"
#include "viewer/compose/edf/align.h"
#include "viewer/compose/edf/depth.h"
#include "viewer/compose/edf/pyramid.h"
#include "viewer/compose/edf/spectral.h"
#include "viewer/libs/pixwerk/align.h"

namespace skylarq::edf {
namespace {

constexpr int kSourceBits = 24;
// A spectral file job spends the first tenth of its progress reading the files.
constexpr int kFileSpan = 90;
// Where the progress of the other methods stands once the sources are taken in and once they are aligned, and what the
// fusion of each image reaches.
constexpr int kTakenIn = 20;
constexpr int kAligned = 30;
constexpr int kFused = 95;
// How much less the worker counts than the user interface, in steps of the scheduler; the threads it starts, the
// pool's and the transforms', inherit it.
constexpr int kBelowNormal = 2;

bool IsSource(const cv::Mat& image) { return image.type() == CV_8UC3; }

/// The reference goes first: the one with the most detail when the job asks for it.
void ChooseReference(std::vector<cv::Mat>& sources, const Params& params) {
  if (!params.autoReference) return;
  const int best = pixwerk::MostDetailed(sources);
  if (best > 0) std::swap(sources[0], sources[static_cast<size_t>(best)]);
}

void Deliver(const Run& run, const cv::Mat& result) {
  if (run.reports.done) run.reports.done(result);
}

/// Aligns the stack when the job asks, then fuses it by the pyramid rules or the depth map; the sources have been
/// taken in. Every image is held: the alignment resamples each onto the last, and the depth map samples them all at
/// the end.
bool FuseStack(const Job& job, const Run& run, std::vector<cv::Mat> sources, cv::Mat& output) {
  if (run.Stopped()) return run.Fail(Failure::Cancelled);
  int base = kTakenIn;
  run.Progress(base);
  if (job.alignment != Alignment::None) {
    if (!AlignStack(sources, job.alignment, job.params.maxTurnTenths, run)) return false;
    base = kAligned;
    run.Progress(base);
  }
  if (job.method == Method::DepthMap) return FuseDepthMap(sources, output, job.params.depth, run, 100 - base);
  const int count = static_cast<int>(sources.size());
  PyramidFuser fuser(job.method, job.params, run, count);
  for (int i = 0; i < count; ++i) {
    if (!fuser.Add(sources[static_cast<size_t>(i)])) return false;
    run.Progress(base + (kFused - base) * i / count);
  }
  return fuser.Finish(output);
}

void FuseInMemory(const Job& job, const Run& run) {
  std::vector<cv::Mat> sources = job.sources;
  cv::Mat output = job.output;
  if (job.method == Method::Spectral) {
    ChooseReference(sources, job.params);
    if (FuseSpectral(sources, output, run)) Deliver(run, output);
    return;
  }
  // Taking the pictures in is where a job of pictures in memory spends its first fifth.
  if (run.Stopped()) return (void)run.Fail(Failure::Cancelled);
  const int count = static_cast<int>(sources.size());
  run.Progress(2);
  for (int i = 0; i < count; ++i) {
    run.Imported(i);
    if (run.Stopped()) return (void)run.Fail(Failure::Cancelled);
    run.Progress(i * 16 / count + 2);
  }
  if (FuseStack(job, run, std::move(sources), output)) Deliver(run, output);
}

/// Reads file `index` and checks it against the first; nothing after a reported failure.
std::optional<FileImage> ReadFile(const Job& job, const Run& run, size_t index, const cv::Size& size) {
  std::optional<FileImage> file = job.read ? job.read(job.files[index]) : std::nullopt;
  const int fileIndex = static_cast<int>(index);
  if (!file || file->pixels.empty()) return run.Fail(Failure::CannotOpen, fileIndex), std::nullopt;
  if (file->bitCount != kSourceBits || !IsSource(file->pixels)) return run.Fail(Failure::Not24Bit), std::nullopt;
  if (index > 0 && file->pixels.size() != size) return run.Fail(Failure::SizeDiffers, fileIndex), std::nullopt;
  if (run.Stopped()) return run.Fail(Failure::Cancelled), std::nullopt;
  return file;
}

cv::Mat RequestOutput(const Run& run, const cv::Size& size) {
  cv::Mat output = run.reports.output ? run.reports.output(size.width, size.height) : cv::Mat();
  if (output.size() != size || !IsSource(output)) return {};
  return output;
}

/// A file job asks for the picture to write into once its result is known.
void DeliverFused(const Run& run, const cv::Mat& fused) {
  const cv::Mat output = RequestOutput(run, fused.size());
  if (output.empty()) return (void)run.Fail(Failure::Memory);
  fused.copyTo(output);
  Deliver(run, output);
}

void FuseFiles(const Job& job, const Run& run) {
  const size_t count = job.files.size();
  const bool spectral = job.method == Method::Spectral;
  cv::Size size;
  // Every file is taken in before any is fused, as a job of pictures in memory holds its pictures: the spectral measure
  // visits every image again for the average, the depth map samples them all at the end, and the alignment resamples
  // each onto the last.
  std::vector<FileImage> files;
  for (size_t i = 0; i < count; ++i) {
    std::optional<FileImage> file = ReadFile(job, run, i, size);
    if (!file) return;
    if (i == 0) size = file->pixels.size();
    files.push_back(std::move(*file));
    if (spectral) {
      run.Progress(static_cast<int>(10 * (i + 1) / count));
    } else if (i == 0) {
      for (const int percent : {1, 3, 4}) run.Progress(percent);
    } else {
      run.Progress(static_cast<int>(16 * i / count + 4));
    }
  }
  std::vector<cv::Mat> sources;
  sources.reserve(files.size());
  for (const FileImage& file : files) sources.push_back(file.pixels);
  if (spectral) {
    cv::Mat output = RequestOutput(run, size);
    if (output.empty()) return (void)run.Fail(Failure::Memory);
    ChooseReference(sources, job.params);
    if (FuseSpectral(sources, output, run, kFileSpan)) Deliver(run, output);
    return;
  }
  cv::Mat fused(size, CV_8UC3);
  if (FuseStack(job, run, std::move(sources), fused)) DeliverFused(run, fused);
}

}  // namespace

size_t MaxSources(Method method) { return method == Method::DepthMap ? kMaxDepthSources : kMaxSources; }

void RunJob(const Job& job, const std::atomic<bool>& running) {
  const Run run{running, job.reports};
  // Memory runs short where a stage allocates, in a file that is read or in the output asked for; the job then ends
  // with that failure, and the engine stays ready for the next. So it does after anything else that a stage or a
  // report throws, which would end the program on this thread; the sources are only read, and stay as they were.
  try {
    if (!job.files.empty()) return FuseFiles(job, run);
    FuseInMemory(job, run);
  } catch (const std::bad_alloc&) {
    run.Fail(Failure::Memory);
  } catch (const cv::Exception&) {
    run.Fail(Failure::Memory);
  } catch (...) {
    run.Fail(Failure::Unexpected);
  }
}

Engine::Engine() : worker_([this] { Work(); }) {}

Engine::~Engine() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    running_ = false;
  }
  changed_.notify_all();
  worker_.join();
}

std::optional<Failure> Engine::Post(Job job) {
  const size_t count = job.files.empty() ? job.sources.size() : job.files.size();
  if (count > MaxSources(job.method)) return Failure::TooMany;
  if (count == 0) return Failure::Memory;
  if (job.files.empty()) {
    const cv::Size size = job.sources[0].size();
    for (const cv::Mat& source : job.sources) {
      if (!IsSource(source) || source.size() != size) return Failure::Not24Bit;
    }
    if (!IsSource(job.output) || job.output.size() != size) return Failure::Memory;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ending_ || (!busy_ && !pending_); });
  if (ending_) return Failure::Cancelled;
  pending_ = std::move(job);
  running_ = true;
  lock.unlock();
  changed_.notify_all();
  return std::nullopt;
}

void Engine::Cancel() {
  std::unique_lock lock(mutex_);
  running_ = false;
  changed_.wait(lock, [this] { return !busy_ && !pending_; });
}

bool Engine::Busy() const {
  const std::lock_guard lock(mutex_);
  return busy_ || pending_;
}

void Engine::Work() {
  // The worker does nothing but jobs, so it stays below normal for its whole life.
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) static_cast<void>(setpriority(PRIO_PROCESS, thread, nice + kBelowNormal));
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return ending_ || pending_; });
    if (ending_) break;
    busy_ = true;
    {
      const Job job = std::move(*pending_);
      pending_.reset();
      lock.unlock();
      RunJob(job, running_);
    }
    // The job's sources and planes, let go once its result was handed over, stay in the heaps of this thread and of
    // its helpers.
    GiveFreeMemoryBack();
    lock.lock();
    busy_ = false;
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace skylarq::edf

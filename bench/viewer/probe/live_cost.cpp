#include "bench/viewer/probe/live_cost.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "viewer/base/app_settings.h"
#include "viewer/base/sdk_library.h"
#include "viewer/libs/kavrel/sdk_source.h"
#include "viewer/panes/histogram_pacing.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/live_video.h"
#include "viewer/view/resample.h"

namespace skylarq {
namespace {

using namespace std::chrono_literals;

constexpr auto kWarmUp = 3s;
/// Room beyond the largest frame, as the viewer gives.
constexpr int kPaddingPixels = 4;
constexpr int kResampleRounds = 200;
/// Pictures that together are larger than the processor's caches, each new to them when it is resampled, as the frames
/// of live video are: at least this many, and as many more as small pictures need to fill `kColdBytes`.
constexpr size_t kColdPictures = 4;
/// Beyond the last level of cache of any processor the probe runs on, which holds several small frames at once.
constexpr size_t kColdBytes = size_t{128} << 20;

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Processor seconds of the process's threads, summed by name: the SDK's, the pool's and the program's own.
std::map<std::string, double> ThreadSeconds() {
  std::map<std::string, double> seconds;
#if defined(__linux__)
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream file(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(file)), {});
    // The name is in brackets and may hold spaces; the times are the 12th and 13th fields after it.
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string skipped;
    for (int field = 0; field < 11; ++field) fields >> skipped;
    double user = 0;
    double system = 0;
    fields >> user >> system;
    seconds[stat.substr(open + 1, close - open - 1)] += (user + system) / tick;
  }
#endif
  return seconds;
}

/// Delivered and shown frames, and the camera's histograms taken where they are counted.
struct FrameCounts {
  uint64_t delivered = 0;
  uint64_t shown = 0;
  uint64_t histograms = 0;
};

/// Processor and wall time over `interval` while `frames` counts.
template <typename Frames, typename Wait>
LiveCost Measure(std::chrono::seconds interval, Frames frames, Wait wait) {
  wait(kWarmUp);
  const FrameCounts first = frames();
  const double firstProcessor = ProcessorSeconds();
  // Threads that end meanwhile are missing from the shares, which the pool's and the SDK's do not.
  const std::map<std::string, double> firstThreads = ThreadSeconds();
  QElapsedTimer clock;
  clock.start();
  wait(interval);
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const FrameCounts last = frames();
  LiveCost cost{static_cast<double>(last.delivered - first.delivered) / seconds,
                static_cast<double>(last.shown - first.shown) / seconds,
                (ProcessorSeconds() - firstProcessor) / seconds,
                static_cast<double>(last.histograms - first.histograms) / seconds};
  for (const auto& [name, spent] : ThreadSeconds()) {
    const auto before = firstThreads.find(name);
    cost.threadShares[name] = (spent - (before != firstThreads.end() ? before->second : 0)) / seconds;
  }
  return cost;
}

/// The highest speed, so that the camera runs as fast as its link allows. Automatic exposure stays, as a user has it.
void SetTopRate(orvex::ICam& camera) {
  if (const HRESULT fastest = camera.get_MaxSpeed(); fastest > 0)
    camera.put_Speed(static_cast<unsigned short>(fastest));
}

void RunEventsFor(std::chrono::milliseconds time) {
  const QDeadlineTimer deadline(time);
  QTimer heartbeat;
  heartbeat.start(100);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// The resample of one frame fitted to a canvas, as the live window makes it.
class CanvasFit {
 public:
  CanvasFit(QSize frame, QSize canvas) {
    Viewport view;
    view.SetImageSize(frame);
    view.SetViewSize(canvas);
    view.SetZoom(view.FitZoom(FitMode::Window), {});
    picture_ = view.ImageRect();
    part_ = (picture_ & QRect({}, canvas)).translated(-picture_.topLeft());
    target_ = QImage(part_.size(), QImage::Format_RGB32);
  }

  void Resample(const ImageDib& image) {
    skylarq::Resample(image, picture_.size(), part_.topLeft(), interpolation_, target_);
  }

 private:
  QRect picture_;
  QRect part_;
  QImage target_;
  const Interpolation interpolation_ = static_cast<Interpolation>(settings::VideoInterpolation());
};

/// Asks the camera for its histograms as the histogram pane does, at the pane's pace, and takes them without showing
/// them: what the camera's pipeline counts for an open pane.
class HistogramAsker {
 public:
  explicit HistogramAsker(orvex::ICam& camera) : camera_(camera), asker_([this] { Ask(); }) {}
  ~HistogramAsker() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    asker_.join();
    camera_.GetHistogramV2(nullptr, nullptr);
  }
  HistogramAsker(const HistogramAsker&) = delete;
  HistogramAsker& operator=(const HistogramAsker&) = delete;

  uint64_t Histograms() const { return histograms_; }

 private:
  static void OnHistogram(const unsigned*, unsigned, void* context) {
    auto& self = *static_cast<HistogramAsker*>(context);
    ++self.histograms_;
    {
      const std::lock_guard lock(self.mutex_);
      self.oneAtATime_ = self.pacing_.Arrived(HistogramPacing::Clock::now());
      if (!self.oneAtATime_) return;
    }
    self.wake_.notify_one();
  }

  /// As the pane: asked again at each turn of its timer, and no longer asked once one has come when it counts one at
  /// a time.
  void Ask() {
    auto turn = HistogramPacing::Clock::now();
    bool asked = false;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!asked) {
        // A histogram that was still being handed over while the last ask was taken back came of that ask: the pane,
        // no longer asked by then, lets it pass, where taken as one of this ask it would take this one back at once.
        oneAtATime_ = false;
        asked = WithoutLock(lock, [&] { return camera_.GetHistogramV2(&OnHistogram, this) >= 0; });
      }
      turn += kLiveHistogramInterval;
      while (wake_.wait_until(lock, turn, [&] { return stopping_ || (asked && oneAtATime_); })) {
        if (stopping_) return;
        oneAtATime_ = false;
        asked = !WithoutLock(lock, [&] { return camera_.GetHistogramV2(nullptr, nullptr) >= 0; });
      }
    }
  }

  /// The camera's thread takes the lock to hand a histogram over, which the camera may wait for.
  template <typename Call>
  static bool WithoutLock(std::unique_lock<std::mutex>& lock, const Call& call) {
    lock.unlock();
    const bool done = call();
    lock.lock();
    return done;
  }

  orvex::ICam& camera_;
  std::atomic<uint64_t> histograms_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  HistogramPacing pacing_{kLiveHistogramInterval};
  bool oneAtATime_ = false;
  bool stopping_ = false;
  std::thread asker_;
};

/// What the viewer's source does to the camera, and nothing after the frame has come, or else one resample of each
/// frame fitted to a canvas, on a thread of its own as the window's is. The SDK writes the frames into a buffer that
/// is free, as it does into the viewer's, while the newest frame that has come waits for the resample.
class BareStream {
 public:
  BareStream(orvex::ICam& camera, std::optional<QSize> canvas, bool histograms) : camera_(camera), canvas_(canvas) {
    int width = 0;
    int height = 0;
    for (int index = 0; index < camera.get_ResolutionNumber(); ++index) {
      camera.get_Resolution(index, &width, &height);
      room_ = room_.expandedTo(QSize(width + kPaddingPixels, height + kPaddingPixels));
    }
    for (size_t index = 0; index < (canvas ? kBuffers : 1); ++index) {
      buffers_.push_back(ImageDib::Create(room_.width(), room_.height(), kColour));
    }
    if (canvas) resampler_ = std::thread([this] { ResampleFrames(); });
    kavrel::AskForViewerFrames(camera_, kavrel::RowOrder::TopDown);
    SetTopRate(camera_);
    if (camera_.StartPullModeWithCallback(nullptr, nullptr, nullptr, nullptr, &OnData, &OnBuffersWanted, this, nullptr,
                                          nullptr, this, nullptr, 0) < 0) {
      Stop();
      throw std::runtime_error("the camera did not start");
    }
    if (histograms) histograms_.emplace(camera_);
  }
  ~BareStream() {
    histograms_.reset();
    camera_.Close();
    Stop();
  }
  BareStream(const BareStream&) = delete;
  BareStream& operator=(const BareStream&) = delete;

  FrameCounts Frames() const {
    return {frames_, canvas_ ? resampled_.load() : frames_.load(), histograms_ ? histograms_->Histograms() : 0};
  }

 private:
  static constexpr ImageFormat kColour{24};
  /// One filling, one waiting and one being resampled.
  static constexpr size_t kBuffers = 3;
  static constexpr size_t kNone = SIZE_MAX;

  static void OnBuffersWanted(int, void** image, void**, void**, unsigned, void* context) {
    auto& self = *static_cast<BareStream*>(context);
    const std::lock_guard lock(self.mutex_);
    size_t free = 0;
    while (free == self.waiting_ || free == self.resampling_) ++free;
    self.filling_ = free;
    ImageDib& buffer = self.buffers_[free];
    buffer.Reshape(self.room_.width(), self.room_.height(), kColour);
    *image = buffer.Bytes().data();
  }

  static void OnData(const void* image, const OrvexBitmapHeader*, int still, const void*, const void*,
                     const OrvexFrameInfoExt* info, unsigned, unsigned, uint64_t, void* context) {
    if (!info || !image || still) return;
    auto& self = *static_cast<BareStream*>(context);
    ++self.frames_;
    if (!self.canvas_) return;
    {
      const std::lock_guard lock(self.mutex_);
      ImageDib& buffer = self.buffers_[self.filling_];
      if (buffer.Bytes().data() != image || !buffer.Reshape(info->width, info->height, kColour)) return;
      self.waiting_ = std::exchange(self.filling_, kNone);
    }
    self.wake_.notify_one();
  }

  void ResampleFrames() {
    std::optional<CanvasFit> fit;
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || waiting_ != kNone; });
      if (stopping_) return;
      resampling_ = std::exchange(waiting_, kNone);
      const ImageDib& frame = buffers_[resampling_];
      lock.unlock();
      if (!fit) fit.emplace(frame.Size(), *canvas_);
      fit->Resample(frame);
      ++resampled_;
      lock.lock();
      resampling_ = kNone;
    }
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (resampler_.joinable()) resampler_.join();
  }

  orvex::ICam& camera_;
  const std::optional<QSize> canvas_;
  QSize room_;
  std::vector<ImageDib> buffers_;
  std::atomic<uint64_t> frames_ = 0;
  std::atomic<uint64_t> resampled_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  size_t filling_ = 0;
  size_t waiting_ = kNone;
  size_t resampling_ = kNone;
  bool stopping_ = false;
  std::thread resampler_;
  std::optional<HistogramAsker> histograms_;
};

}  // namespace

LiveCost SdkPipelineCost(std::chrono::seconds interval, std::optional<QSize> canvas, bool histograms) {
  std::vector<OrvexDeviceEntry> entries(ORVEX_MAX_DEVICES);
  entries.resize(Sdk().EnumV2(entries.data()));
  const auto camera = std::ranges::find_if(
      entries, [](const OrvexDeviceEntry& entry) { return !(entry.model->flags & ORVEX_FLAGS_ACCESSORY); });
  if (camera == entries.end()) throw std::runtime_error("there is no camera");
  const OrvexHandle handle = Sdk().Open(camera->id);
  if (!handle) throw std::runtime_error("the camera did not open");
  const BareStream stream(*reinterpret_cast<orvex::ICam*>(handle), canvas, histograms);
  return Measure(
      interval, [&] { return stream.Frames(); }, [](auto time) { std::this_thread::sleep_for(time); });
}

LiveCost ViewerLiveCost(Shell& shell, QSize window, std::chrono::seconds interval, QSize& canvas) {
  shell.MainWindow()->showNormal();
  shell.MainWindow()->resize(window);
  LiveVideo& live = shell.Service<LiveVideo>();
  const QDeadlineTimer patience(30s);
  while (!live.HasSearched() || (!live.Devices().isEmpty() && !live.Session())) {
    if (patience.hasExpired()) throw std::runtime_error("the camera did not start");
    if (live.HasSearched() && !live.Window()) live.OpenCamera(live.Devices().front());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  }
  if (!live.Session() || !live.Session()->Camera()) throw std::runtime_error("there is no camera");
  LiveSession& session = *live.Session();
  SetTopRate(*session.Camera());
  const ImageCanvas& shown = live.Window()->Canvas();
  LiveCost cost = Measure(
      interval,
      [&] {
        return FrameCounts{session.DeliveredFrames(), shown.PaintedImages()};
      },
      [](auto time) { RunEventsFor(time); });
  canvas = shown.viewport()->size();
  return cost;
}

ResampleTimes ResampleSeconds(QSize frame, QSize canvas) {
  std::vector<ImageDib> pictures;
  for (size_t bytes = 0; pictures.size() < kColdPictures || bytes < kColdBytes;
       bytes += pictures.back().Bytes().size()) {
    pictures.push_back(ImageDib::Create(frame.width(), frame.height(), {24}));
    std::ranges::generate(
        pictures.back().Bytes(),
        [random = std::minstd_rand(static_cast<std::minstd_rand::result_type>(pictures.size()))]() mutable {
          return static_cast<uint8_t>(random());
        });
  }
  CanvasFit fit(frame, canvas);
  const auto secondsEach = [&](auto pictureOf) {
    fit.Resample(pictureOf(0));
    const double start = ProcessorSeconds();
    for (int round = 0; round < kResampleRounds; ++round) fit.Resample(pictureOf(round));
    return (ProcessorSeconds() - start) / kResampleRounds;
  };
  return {secondsEach([&](int) -> const ImageDib& { return pictures.front(); }),
          secondsEach([&](int round) -> const ImageDib& { return pictures[round % pictures.size()]; })};
}

}  // namespace skylarq

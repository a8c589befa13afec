#include "bench/viewer/probe/live_cost.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "viewer/base/app_settings.h"
#include "viewer/base/sdk_library.h"
#include "viewer/libs/kavrel/sdk_source.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/live_video.h"

namespace skylarq {
namespace {

using namespace std::chrono_literals;

constexpr auto kWarmUp = 3s;
constexpr size_t kColourBytes = 3;
/// Room beyond the largest frame, as the viewer gives.
constexpr int kPaddingPixels = 4;
constexpr int kResampleRounds = 200;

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

/// Delivered and shown frames.
using FrameCounts = std::pair<uint64_t, uint64_t>;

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
  LiveCost cost{static_cast<double>(last.first - first.first) / seconds,
                static_cast<double>(last.second - first.second) / seconds,
                (ProcessorSeconds() - firstProcessor) / seconds};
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

/// What the viewer's source does to the camera, and nothing after the frame has come.
class BareStream {
 public:
  explicit BareStream(orvex::ICam& camera) : camera_(camera) {
    int width = 0;
    int height = 0;
    for (int index = 0; index < camera.get_ResolutionNumber(); ++index) {
      camera.get_Resolution(index, &width, &height);
      pixels_ = std::max(pixels_, static_cast<size_t>(width + kPaddingPixels) * (height + kPaddingPixels));
    }
    buffer_ = std::make_unique<uint8_t[]>(pixels_ * kColourBytes);
    kavrel::AskForViewerFrames(camera_, kavrel::RowOrder::TopDown);
    SetTopRate(camera_);
    if (camera_.StartPullModeWithCallback(nullptr, nullptr, nullptr, nullptr, &OnData, &OnBuffersWanted, this, nullptr,
                                          nullptr, this, nullptr, 0) < 0) {
      throw std::runtime_error("the camera did not start");
    }
  }
  ~BareStream() { camera_.Close(); }
  BareStream(const BareStream&) = delete;
  BareStream& operator=(const BareStream&) = delete;

  uint64_t Frames() const { return frames_; }

 private:
  static void OnBuffersWanted(int, void** image, void**, void**, unsigned, void* context) {
    *image = static_cast<BareStream*>(context)->buffer_.get();
  }

  static void OnData(const void* image, const OrvexBitmapHeader*, int still, const void*, const void*,
                     const OrvexFrameInfoExt* info, unsigned, unsigned, uint64_t, void* context) {
    if (info && image && !still) ++static_cast<BareStream*>(context)->frames_;
  }

  orvex::ICam& camera_;
  size_t pixels_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  std::atomic<uint64_t> frames_ = 0;
};

}  // namespace

LiveCost SdkPipelineCost(std::chrono::seconds interval) {
  std::vector<OrvexDeviceEntry> entries(ORVEX_MAX_DEVICES);
  entries.resize(Sdk().EnumV2(entries.data()));
  const auto camera = std::ranges::find_if(
      entries, [](const OrvexDeviceEntry& entry) { return !(entry.model->flags & ORVEX_FLAGS_ACCESSORY); });
  if (camera == entries.end()) throw std::runtime_error("there is no camera");
  const OrvexHandle handle = Sdk().Open(camera->id);
  if (!handle) throw std::runtime_error("the camera did not open");
  const BareStream stream(*reinterpret_cast<orvex::ICam*>(handle));
  return Measure(
      interval, [&] { return FrameCounts(stream.Frames(), stream.Frames()); },
      [](auto time) { std::this_thread::sleep_for(time); });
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
      interval, [&] { return FrameCounts(session.DeliveredFrames(), shown.PaintedImages()); },
      [](auto time) { RunEventsFor(time); });
  canvas = shown.viewport()->size();
  return cost;
}

double ResampleSeconds(QSize frame, QSize canvas) {
  ImageDib image = ImageDib::Create(frame.width(), frame.height(), {24});
  std::ranges::generate(image.Bytes(),
                        [random = std::minstd_rand()]() mutable { return static_cast<uint8_t>(random()); });
  Viewport view;
  view.SetImageSize(frame);
  view.SetViewSize(canvas);
  view.SetZoom(view.FitZoom(FitMode::Window), {});
  const QRect picture = view.ImageRect();
  const QRect part = (picture & QRect({}, canvas)).translated(-picture.topLeft());
  QImage target(part.size(), QImage::Format_RGB32);
  const auto interpolation = static_cast<Interpolation>(settings::VideoInterpolation());
  Resample(image, picture.size(), part.topLeft(), interpolation, target);
  const double start = ProcessorSeconds();
  for (int round = 0; round < kResampleRounds; ++round) {
    Resample(image, picture.size(), part.topLeft(), interpolation, target);
  }
  return (ProcessorSeconds() - start) / kResampleRounds;
}

}  // namespace skylarq

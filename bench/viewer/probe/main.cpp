// Takes the one measurement that its argument names, and prints our figure and the peer's. By hand, under orvex-sim:
//   skylarq-probe cost-sdk [CANVAS] [histogram] | cost-live [PANE...] | cost-resample FRAME CANVAS (sizes as WxH)

#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "bench/bench.h"
#include "bench/viewer/probe/live_cost.h"
#include "bench/viewer/probe/object_paint.h"
#include "viewer/app/features.h"
#include "viewer/app/frame/app_shell.h"
#include "viewer/base/sdk_library.h"
#include "viewer/base/settings_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"

namespace skylarq {
namespace {

using orvex::bench::Seconds;
using Figures = std::pair<double, double>;

constexpr QSize kWindowSize(1920, 1080);
/// The window in which the cost of live video is measured, with the interval.
constexpr QSize kCostWindowSize(1600, 1000);
constexpr std::chrono::seconds kCostInterval(20);
constexpr QSize kLargeImage(6240, 4168);
constexpr QSize kSmallImage(2048, 1536);
constexpr int kPatienceMs = 300'000;
constexpr uint64_t kWarmUpFrames = 100;
constexpr uint64_t kTimedFrames = 400;
constexpr uint64_t kMemoryFrames = 10'000;
/// A low strip and a short exposure, so that so many frames take seconds.
constexpr QRect kFastRegion(0, 0, 1024, 128);
constexpr unsigned kFastExposureUs = 500;

void RunUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(kPatienceMs);
  QTimer heartbeat;
  heartbeat.start(1000);
  while (!done()) {
    if (deadline.hasExpired()) throw std::runtime_error("gave up waiting");
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void RunFrames(LiveSession& session, uint64_t count) {
  RunUntil([&session, end = session.DeliveredFrames() + count] { return session.DeliveredFrames() >= end; });
}

LiveSession& OpenCamera(LiveVideo& live) {
  RunUntil([&] { return live.HasSearched(); });
  if (live.Devices().isEmpty()) throw std::runtime_error("there is no camera");
  live.OpenCamera(live.Devices().front());
  RunUntil([&] { return live.Session() != nullptr; });
  return *live.Session();
}

Figures MeasureLive(Shell& shell) {
  LiveVideo& live = shell.Service<LiveVideo>();
  LiveSession& session = OpenCamera(live);
  RunFrames(session, kWarmUpFrames);
  const ImageCanvas& canvas = live.Window()->Canvas();
  const uint64_t painted = canvas.PaintedImages();
  const uint64_t delivered = session.DeliveredFrames();
  QElapsedTimer clock;
  clock.start();
  RunFrames(session, kTimedFrames);
  const double seconds = static_cast<double>(clock.elapsed()) / 1000;
  return {static_cast<double>(canvas.PaintedImages() - painted) / seconds,
          static_cast<double>(session.DeliveredFrames() - delivered) / seconds};
}

double ResidentMebibytes() {
  double total = 0;
  double resident = 0;
  std::ifstream("/proc/self/statm") >> total >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

Figures MeasureMemory(Shell& shell) {
  LiveSession& session = OpenCamera(shell.Service<LiveVideo>());
  session.Camera()->put_AutoExpoEnable(0);
  session.Camera()->put_ExpoTime(kFastExposureUs);
  session.SetRoi(kFastRegion);
  RunFrames(session, kMemoryFrames / 10);
  const double before = ResidentMebibytes();
  RunFrames(session, kMemoryFrames);
  return {before, ResidentMebibytes()};
}

SharedImage Noise(QSize size) {
  ImageDib image = ImageDib::Create(size.width(), size.height(), {24});
  std::ranges::generate(image.Bytes(),
                        [random = std::minstd_rand()]() mutable { return static_cast<uint8_t>(random()); });
  return Share(std::move(image));
}

/// Paints two images in turn, so that nothing is left over from the last time.
double PaintsPerSecond(QSize size, bool fitted) {
  SharedImage shown = Noise(size);
  SharedImage other = Share(shown->Clone());
  ImageCanvas canvas;
  canvas.resize(kWindowSize);
  canvas.SetImage(shown);
  if (fitted) canvas.Fit(FitMode::Window);
  canvas.show();
  RunUntil([&] { return canvas.PaintedImages() > 0; });
  return 1 / Seconds([&] {
           std::swap(shown, other);
           const uint64_t painted = canvas.PaintedImages();
           canvas.SetImage(shown);
           canvas.viewport()->repaint();
           if (canvas.PaintedImages() == painted) throw std::runtime_error("nothing was painted");
         });
}

double CopiesPerSecond(QSize size) {
  const SharedImage image = Noise(size);
  ImageDib copy = image->Clone();
  return 1 / Seconds([&] { std::memcpy(copy.Bytes().data(), image->Bytes().data(), image->Bytes().size()); });
}

Figures Measure(const QString& name) {
  if (name == "fit") return {PaintsPerSecond(kLargeImage, true), CopiesPerSecond(kLargeImage)};
  if (name == "actual") return {PaintsPerSecond(kLargeImage, false), PaintsPerSecond(kSmallImage, false)};
  if (name == "objects") return ObjectPaintsPerSecond(Noise(kLargeImage), kWindowSize);

  if (!LoadSdk(Oem().sdkLibrary)) throw std::runtime_error("the SDK is missing");
  AppShell shell;
  RegisterFeatures(shell);
  shell.Start();
  shell.MainWindow()->showNormal();
  shell.MainWindow()->resize(kWindowSize);
  const Figures figures = name == "live" ? MeasureLive(shell) : MeasureMemory(shell);
  shell.MainWindow()->close();
  return figures;
}

/// The by-hand measurements of what live video costs, which print a line of their own.
bool MeasureCost(const QString& name) {
  const auto print = [](const char* what, const LiveCost& cost) {
    std::printf("%s: %.1f frames/s delivered, %.1f shown, %.1f %% of one core\n", what, cost.framesPerSecond,
                cost.shownPerSecond, cost.coreShare * 100);
    if (cost.histogramsPerSecond > 0) std::printf("  histograms taken %.1f a second\n", cost.histogramsPerSecond);
    for (const auto& [thread, share] : cost.threadShares)
      std::printf("  %-16s %5.1f %%\n", thread.c_str(), share * 100);
  };
  QStringList arguments = QApplication::arguments().mid(2);
  const auto size = [&](int at) {
    const QStringList sides = arguments.value(at).split('x');
    return QSize(sides.value(0).toInt(), sides.value(1).toInt());
  };
  if (name == "cost-resample") {
    if (size(0).isEmpty() || size(1).isEmpty()) throw std::runtime_error("usage: cost-resample FRAME CANVAS (WxH)");
    const ResampleTimes times = ResampleSeconds(size(0), size(1));
    std::printf(
        "resample: %.2f ms of processor time a frame, of a picture in the caches; %.2f ms, of one new to them\n",
        times.cached * 1000, times.uncached * 1000);
    return true;
  }
  if (!name.startsWith("cost-")) return false;
  // Told first, so that a profiler can be pointed at the process while it measures.
  std::printf("pid: %d\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  if (!LoadSdk(Oem().sdkLibrary)) throw std::runtime_error("the SDK is missing");
  if (name == "cost-sdk") {
    // The histograms are those that the open histogram pane asks the camera for.
    const bool histograms = arguments.contains("histogram");
    arguments.removeAll("histogram");
    if (!arguments.isEmpty() && size(0).isEmpty()) {
      throw std::runtime_error("usage: cost-sdk [CANVAS] [histogram] (CANVAS as WxH)");
    }
    const std::optional<QSize> canvas = arguments.isEmpty() ? std::nullopt : std::optional(size(0));
    print(canvas ? "sdk and resample" : "sdk", SdkPipelineCost(kCostInterval, canvas, histograms));
    return true;
  }
  if (name != "cost-live") return false;
  AppShell shell;
  RegisterFeatures(shell);
  shell.Start();
  // The panes named after the measurement are closed, to tell what each costs.
  for (const QString& pane : arguments) {
    auto* const dock = shell.MainWindow()->findChild<QDockWidget*>(pane);
    if (!dock) throw std::runtime_error("there is no such pane");
    dock->close();
  }
  QSize canvas;
  print("viewer", ViewerLiveCost(shell, kCostWindowSize, kCostInterval, canvas));
  std::printf("canvas: %dx%d\n", canvas.width(), canvas.height());
  shell.MainWindow()->close();
  return true;
}

}  // namespace
}  // namespace skylarq

int main(int argc, char** argv) {
  using namespace skylarq;
  // Not in the shared temporary folder: the folder pane watches the home's parents, and on a busy machine that one
  // changes all the time, which a user's own home does not.
  const QTemporaryDir home(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + "/probe-home-XXXXXX");
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    qputenv(name, QFile::encodeName(home.path()));
  }
  // The cost of live video is measured on a display, when there is one.
  const bool onDisplay = std::strcmp(argc > 1 ? argv[1] : "", "cost-live") == 0 && qEnvironmentVariableIsSet("DISPLAY");
  if (!onDisplay) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "*.warning=false");
  const QApplication application(argc, argv);
  OemConfig oem;
  SetOemDefaults(oem);
  SetOem(oem);
  langpak::Init({}, langpak::kEnglish);
  const SettingsStore settings(home.filePath("settings.ini"));

  try {
    if (MeasureCost(QApplication::arguments().value(1))) return EXIT_SUCCESS;
    const auto [ours, peer] = Measure(QApplication::arguments().value(1));
    std::puts(qPrintable(QString("%1 %2").arg(ours).arg(peer)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return EXIT_FAILURE;
  }
}

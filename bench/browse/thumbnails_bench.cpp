// The browser's thumbnails over 2,000 JPEGs of 1600 x 1200, against a plain loop that decodes and scales each in turn.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/base/image.h"
#include "viewer/base/settings_store.h"
#include "viewer/browse/thumbnail_loader.h"
#include "viewer/browse/tile_view.h"
#include "viewer/formats/image_file.h"

namespace orvex::bench {
namespace {

using namespace skylarq;

constexpr int kFiles = 2000;
constexpr QSize kPicture(1600, 1200);
constexpr QSize kWindow(1920, 1080);
/// The sides of the browser's two thumbnails, large and small.
constexpr int kLargeThumbnail = 96;
constexpr int kSmallThumbnail = 32;
/// The width that the list's scroll bar takes, as a usual style draws it.
constexpr int kScrollBar = 16;

struct Folder {
  QTemporaryDir dir;
  QStringList paths;
  double loopSeconds = 0;  ///< the peer: every file decoded and scaled in turn
};

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "orvex-bench";
  static char* argv[] = {name, nullptr};
  // The loader hands its results over through the event loop. The process has one application, which the results
  // list's cases need to be a QApplication: a second one would hang the exit.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QCoreApplication::instance()) static QApplication app(argc, argv);
  // Saving reads the format options; the bench's own settings start empty and are not kept.
  static QTemporaryDir settingsDir;
  static SettingsStore settings(settingsDir.filePath("bench.ini"));
  return *QCoreApplication::instance();
}

ImageDib Picture(int seed) {
  ImageDib image = ImageDib::Create(kPicture.width(), kPicture.height(), {24});
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < image.Width() * 3; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 3 + seed * 31) >> 2);
  }
  return image;
}

Folder& Files() {
  // Made once, and taken away with its pictures as the program ends: they fill gigabytes of the temporary folder.
  static const std::unique_ptr<Folder> folder = [] {
    App();
    auto made = std::make_unique<Folder>();
    if (!made->dir.isValid()) throw std::runtime_error("no temporary folder");
    for (int i = 0; i < kFiles; ++i) {
      const QString path = made->dir.filePath(QString("img_%1.jpg").arg(i, 4, 10, QChar('0')));
      if (!SaveImageFile(path, Picture(i % 17))) throw std::runtime_error("cannot write the pictures");
      made->paths << path;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const QString& path : made->paths) {
      const LoadedImage loaded = LoadImageFile(path);
      if (MakeThumbnail(loaded.image, kLargeThumbnail).IsNull() ||
          MakeThumbnail(loaded.image, kSmallThumbnail).IsNull()) {
        throw std::runtime_error("the peer made no thumbnail");
      }
    }
    made->loopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return made;
  }();
  return *folder;
}

/// The seconds until the tiles of one screen from `firstVisible` on have their thumbnails, with the loader taking
/// the whole folder in its order, as the browser gives it.
double LoadScreen(const std::shared_ptr<const ThumbnailCache>& cache, int firstVisible) {
  Folder& folder = Files();
  const TileGeometry geometry = TileGeometry::Of(TileMode::Large);
  const TileGrid grid = TileGrid::Lay(kFiles, kWindow, kScrollBar, geometry.tile);
  const int rows = (kWindow.height() + geometry.tile.height() - 1) / geometry.tile.height();
  const int first = firstVisible / grid.columns * grid.columns;
  QSet<QString> wanted;
  for (int i = first; i < std::min(kFiles, first + rows * grid.columns); ++i) wanted.insert(folder.paths[i]);

  ThumbnailLoader loader(cache, kLargeThumbnail, kSmallThumbnail);
  std::vector<ThumbnailJob> jobs;
  for (const int i : LoadOrder(kFiles, first)) jobs.push_back({.key = folder.paths[i], .source = folder.paths[i]});
  QEventLoop loop;
  QObject::connect(&loader, &ThumbnailLoader::Loaded, &loop, [&](const ThumbnailResult& result) {
    wanted.remove(result.key);
    if (wanted.isEmpty()) loop.quit();
  });
  const auto start = std::chrono::steady_clock::now();
  loader.Queue(jobs);
  loop.exec();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  loader.NewGeneration();
  return seconds;
}

std::shared_ptr<const ThumbnailCache> EmptyCache(QTemporaryDir& dir) {
  if (!dir.isValid()) throw std::runtime_error("no temporary folder");
  return std::make_shared<ThumbnailCache>(dir.path());
}

Result Versus(double seconds, const char* remark, double goal) {
  return {.ours = 1 / seconds,
          .peer = 1 / Files().loopSeconds,
          .unit = "runs/s",
          .peerName = "a loop that decodes and scales all 2,000",
          .goal = goal,
          .remark = remark};
}

const Case kFirst("thumbnails/first-screen", [] {
  QTemporaryDir dir;
  const auto cache = EmptyCache(dir);
  Files();
  return Versus(LoadScreen(cache, 0), "ours: the first screen of 1920 x 1080", 10);
});

const Case kJump("thumbnails/jump", [] {
  QTemporaryDir dir;
  const auto cache = EmptyCache(dir);
  Files();
  return Versus(LoadScreen(cache, kFiles / 2), "ours: the screen in the middle, after a jump", 10);
});

const Case kAgain("thumbnails/cache", [] {
  QTemporaryDir dir;
  const auto cache = EmptyCache(dir);
  Folder& folder = Files();
  // The first visit fills the cache; the second is the one measured, over the whole folder.
  for (const QString& path : folder.paths)
    (void)LoadThumbnail(*cache, {.key = path, .source = path}, kLargeThumbnail, kSmallThumbnail);
  ThumbnailLoader loader(cache, kLargeThumbnail, kSmallThumbnail);
  std::vector<ThumbnailJob> jobs;
  for (const QString& path : folder.paths) jobs.push_back({.key = path, .source = path});
  QEventLoop loop;
  QObject::connect(&loader, &ThumbnailLoader::Idle, &loop, &QEventLoop::quit);
  const auto start = std::chrono::steady_clock::now();
  loader.Queue(jobs);
  loop.exec();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (loader.DecodedCount() != 0) throw std::runtime_error("the second visit decoded files");
  return Versus(seconds, "ours: all 2,000 again, from the cache", 5);
});

}  // namespace
}  // namespace orvex::bench

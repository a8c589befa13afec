#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include "tests/support/resident_memory.h"
#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/heap_pictures.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/image_convert.h"
#include "viewer/base/jobs.h"
#include "viewer/browse/browse_items.h"
#include "viewer/browse/thumbnail_cache.h"
#include "viewer/browse/thumbnail_loader.h"
#include "viewer/formats/image_file.h"

namespace skylarq {
namespace {

using orvex::Bytes;

/// How many milliseconds a test waits at most for the file system's clock to move on.
constexpr int kClockAttempts = 2000;

ThumbnailSet SmallSet() {
  ThumbnailSet set;
  set.large.size = QSize(2, 1);
  set.large.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
  set.small.size = QSize(1, 2);
  set.small.pixels = {7, 8, 9, 0, 10, 11, 12, 0};
  set.imageSize = QSize(640, 320);
  set.bitCount = 8;
  set.grey8 = true;
  return set;
}

void Le32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Le16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

TEST(ThumbnailCacheFile, HasTheLayoutByteForByte) {
  const QString source = "/data/ä.png";
  Bytes expected;
  for (const QChar unit : source) Le16(expected, unit.unicode());
  expected.resize(520, 0);
  for (const auto& [w, h, pixels] :
       {std::tuple(2, 1, Bytes{1, 2, 3, 4, 5, 6, 0, 0}), std::tuple(1, 2, Bytes{7, 8, 9, 0, 10, 11, 12, 0})}) {
    Le32(expected, 40);
    Le32(expected, w);
    Le32(expected, h);
    Le16(expected, 3);  // 1, and 2 for a grey source
    Le16(expected, 24);
    Le32(expected, 0);
    Le32(expected, 0);
    Le32(expected, 640);
    Le32(expected, 320);
    Le32(expected, 8);
    Le32(expected, 0);
    expected.insert(expected.end(), pixels.begin(), pixels.end());
  }
  EXPECT_EQ(EncodeThumbnailFile(source, SmallSet()), expected);
  EXPECT_EQ(DecodeThumbnailFile(expected, source), SmallSet());
}

TEST(ThumbnailCacheFile, RefusesAnotherPathAndDamage) {
  const Bytes good = EncodeThumbnailFile("/data/a.png", SmallSet());
  EXPECT_FALSE(DecodeThumbnailFile(good, "/data/A.png")) << "paths compare exactly";
  EXPECT_FALSE(DecodeThumbnailFile(Bytes(good.begin(), good.end() - 1), "/data/a.png")) << "a short second block";
  Bytes huge = good;
  huge[524 + 3] = 0x7F;  // a first width of two thousand million
  EXPECT_FALSE(DecodeThumbnailFile(huge, "/data/a.png"));
  Bytes depth = good;
  depth[534] = 32;
  EXPECT_FALSE(DecodeThumbnailFile(depth, "/data/a.png"));
}

class ThumbnailCacheTest : public ViewerTest {
 protected:
  ThumbnailCacheTest() : cache(TempPath("cache")) { QDir().mkpath(TempPath("pictures")); }

  /// Saves a picture, then waits until a file written now is stamped later than it. Files are stamped by a coarse
  /// clock, and a cache file that bears its picture's own time is stale by the cache's rule, so a test that wants the
  /// cache used must not make it within the picture's tick.
  bool Save(const QString& path, const ImageDib& image) const {
    if (!SaveImageFile(path, image)) return false;
    const QFileInfo saved(path);
    const QDateTime stamped = std::max(saved.lastModified(), saved.metadataChangeTime());
    const QString probe = TempPath("clock");
    for (int attempt = 0; attempt < kClockAttempts; ++attempt) {
      QFile file(probe);
      if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1) return false;
      file.close();
      if (QFileInfo(probe).lastModified() > stamped) return true;
      QThread::msleep(1);
    }
    return false;
  }

  /// Saves `count` pictures of that size, and gives a job for each.
  std::vector<ThumbnailJob> PictureJobs(int count, int width, int height) const {
    std::vector<ThumbnailJob> jobs;
    for (int i = 0; i < count; ++i) {
      const QString path = TempPath(QString("pictures/%1.png").arg(i));
      EXPECT_TRUE(Save(path, ImageDib::Create(width, height, {24})));
      jobs.push_back({.key = path, .source = path});
    }
    return jobs;
  }

  /// Queues the jobs and collects the results until the loader rests.
  static std::vector<ThumbnailResult> LoadAll(ThumbnailLoader& loader, const std::vector<ThumbnailJob>& jobs) {
    std::vector<ThumbnailResult> arrived;
    const QMetaObject::Connection collecting = QObject::connect(
        &loader, &ThumbnailLoader::Loaded, [&](const ThumbnailResult& result) { arrived.push_back(result); });
    loader.Queue(jobs);
    EXPECT_TRUE(WaitFor([&] { return loader.IsIdle(); })) << "the loader did not come to rest";
    QObject::disconnect(collecting);
    return arrived;
  }

  ThumbnailCache cache;
};

TEST_F(ThumbnailCacheTest, NamesFilesByTheDigestOfTheExactPath) {
  const QString source = TempPath("pictures/a.png");
  QByteArray utf16;
  for (const QChar unit : source) utf16.append(char(unit.unicode() & 0xFF)).append(char(unit.unicode() >> 8));
  const QString digest = QCryptographicHash::hash(utf16, QCryptographicHash::Md5).toHex();
  EXPECT_EQ(cache.CachePath(source), TempPath("cache/") + digest.left(2) + '/' + digest.mid(2));
  EXPECT_NE(cache.CachePath(source), cache.CachePath(TempPath("pictures/A.png")));
  EXPECT_TRUE(ThumbnailCache::IsCacheable(source));
  EXPECT_FALSE(ThumbnailCache::IsCacheable("/tmp/" + QString(255, 'x')));
  EXPECT_FALSE(ThumbnailCache::IsCacheable("/media/stick/a.png"));
}

TEST_F(ThumbnailCacheTest, KeepsAGreyImageGreyAndDropsAStaleFile) {
  const QString source = TempPath("pictures/grey.png");
  ImageDib grey = ImageDib::Create(200, 100, {8});
  grey.Row(0)[0] = 255;
  ASSERT_TRUE(Save(source, grey));
  const ThumbnailResult first = LoadThumbnail(cache, {.key = source, .source = source}, 96, 32);
  ASSERT_FALSE(first.fromCache);
  EXPECT_TRUE(first.set.grey8);
  EXPECT_EQ(first.set.large.size, QSize(96, 48));
  ASSERT_TRUE(QFile::exists(cache.CachePath(source)));

  const ThumbnailResult second = LoadThumbnail(cache, {.key = source, .source = source}, 96, 32);
  EXPECT_TRUE(second.fromCache);
  EXPECT_EQ(second.set, first.set);

  // A rewritten file is newer than its cache file, which is dropped and made again.
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  file.close();
  const ThumbnailResult third = LoadThumbnail(cache, {.key = source, .source = source}, 96, 32);
  EXPECT_FALSE(third.fromCache);
  EXPECT_EQ(third.set, first.set);
}

TEST_F(ThumbnailCacheTest, AFileRenamedOntoACachedNameShowsItsOwnPicture) {
  // A camera's file keeps its old time when it is renamed, here or by another program.
  const QString first = TempPath("pictures/first.png");
  const QString second = TempPath("pictures/second.png");
  ImageDib dark = ImageDib::Create(64, 48, {24});
  ImageDib light = ImageDib::Create(64, 48, {24});
  std::fill_n(light.Row(0), 64 * 3, uint8_t{255});
  ASSERT_TRUE(SaveImageFile(first, dark));
  ASSERT_TRUE(SaveImageFile(second, light));
  QFile old(second);
  ASSERT_TRUE(old.open(QIODevice::ReadWrite));
  old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
  old.close();
  const ThumbnailSet lightSet = LoadThumbnail(cache, {.key = second, .source = second}, 96, 32).set;
  ASSERT_TRUE(LoadThumbnail(cache, {.key = first, .source = first}, 96, 32).set.HasPictures());

  ASSERT_TRUE(QFile::remove(first));
  ASSERT_TRUE(QFile::rename(second, first));
  const ThumbnailResult renamed = LoadThumbnail(cache, {.key = first, .source = first}, 96, 32);
  EXPECT_FALSE(renamed.fromCache);
  EXPECT_EQ(renamed.set, lightSet);
}

// Put in place by a tool that keeps times, the new file may bear the very modification time of the one it replaces.
TEST_F(ThumbnailCacheTest, AFileReplacedUnderTheSameTimeIsSeenChanged) {
  const QString shown = TempPath("pictures/shown.png");
  const QString incoming = TempPath("pictures/incoming.png");
  ImageDib light = ImageDib::Create(64, 48, {24});
  std::fill_n(light.Row(0), 64 * 3, uint8_t{255});
  ASSERT_TRUE(Save(shown, ImageDib::Create(64, 48, {24})));
  const ThumbnailResult loaded = LoadThumbnail(cache, {.key = shown, .source = shown}, 96, 32);
  ASSERT_TRUE(loaded.set.HasPictures());
  BrowseItem item{.path = shown, .fileTime = loaded.fileTime, .loaded = true};
  ASSERT_EQ(CheckOnDisk(item), DiskState::Unchanged);

  ASSERT_TRUE(Save(incoming, light));
  QFile file(incoming);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QFileInfo(shown).lastModified(), QFileDevice::FileModificationTime));
  file.close();
  ASSERT_TRUE(QFile::remove(shown));
  ASSERT_TRUE(QFile::rename(incoming, shown));
  EXPECT_EQ(CheckOnDisk(item), DiskState::Changed);
  EXPECT_FALSE(item.loaded);
  const ThumbnailResult again = LoadThumbnail(cache, {.key = shown, .source = shown}, 96, 32);
  EXPECT_FALSE(again.fromCache);
  EXPECT_NE(again.set, loaded.set);
}

TEST_F(ThumbnailCacheTest, ReplacesADamagedFileAndClearsWithoutLosingFolders) {
  const QString source = TempPath("pictures/c.png");
  ASSERT_TRUE(Save(source, ImageDib::Create(50, 40, {24})));
  const ThumbnailResult made = LoadThumbnail(cache, {.key = source, .source = source}, 96, 32);
  ASSERT_TRUE(made.set.HasPictures());
  QFile cached(cache.CachePath(source));
  ASSERT_TRUE(cached.open(QIODevice::ReadWrite));
  cached.resize(cached.size() - 10);
  cached.close();
  EXPECT_FALSE(LoadThumbnail(cache, {.key = source, .source = source}, 96, 32).fromCache);
  EXPECT_TRUE(LoadThumbnail(cache, {.key = source, .source = source}, 96, 32).fromCache);
  cache.Clear();
  EXPECT_FALSE(QFile::exists(cache.CachePath(source)));
  EXPECT_TRUE(QFileInfo(cache.CachePath(source)).dir().exists());
}

TEST_F(ThumbnailCacheTest, SweepDropsTheFilesOfPicturesThatAreGone) {
  const QString kept = TempPath("pictures/kept.png");
  const QString gone = TempPath("pictures/gone.png");
  for (const QString& path : {kept, gone}) {
    ASSERT_TRUE(SaveImageFile(path, ImageDib::Create(8, 8, {24})));
    (void)LoadThumbnail(cache, {.key = path, .source = path}, 96, 32);
  }
  ASSERT_TRUE(QFile::remove(gone));
  for (int subfolder = 0; subfolder < ThumbnailCache::kSubfolders; ++subfolder) cache.Sweep(subfolder);
  EXPECT_TRUE(QFile::exists(cache.CachePath(kept)));
  EXPECT_FALSE(QFile::exists(cache.CachePath(gone)));
}

TEST(LoadOrder, StartsAtTheFirstVisibleTileThenWrapsToTheTop) {
  EXPECT_EQ(LoadOrder(5, 0), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(LoadOrder(5, 3), (std::vector<int>{3, 4, 0, 1, 2}));
  EXPECT_EQ(LoadOrder(5, 9), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(LoadOrder(0, 0).empty());
}

TEST_F(ThumbnailCacheTest, LoaderDropsTheResultsOfAnEarlierGeneration) {
  const std::vector<ThumbnailJob> jobs = PictureJobs(20, 300, 200);
  ThumbnailLoader loader(std::make_shared<ThumbnailCache>(TempPath("cache")), 96, 32);
  QStringList arrived;
  QObject::connect(&loader, &ThumbnailLoader::Loaded, [&](const ThumbnailResult& result) { arrived << result.key; });
  loader.Queue(jobs);
  const uint64_t second = loader.NewGeneration();
  loader.Queue({jobs.back()});
  ASSERT_TRUE(WaitFor([&] { return loader.IsIdle(); }));
  EXPECT_EQ(loader.Generation(), second);
  EXPECT_EQ(arrived, QStringList{jobs.back().key});
}

// A decoder that throws must not end the program: the file shows as one that cannot be read, the loader still comes
// to rest, nothing is cached for it, and each failure is told.
TEST_F(ThumbnailCacheTest, LoaderTakesAFileWhoseDecodeThrowsForOneThatCannotBeRead) {
  int told = 0;
  SetBackgroundFailureHandler([&](std::type_index /*kind*/) { ++told; });
  const auto discard = qScopeGuard([] { SetBackgroundFailureHandler({}); });
  const ThumbnailDecoder decode = [](const QString& path, int largeBox, int smallBox, ImageDib& room) {
    if (path.endsWith("/1.png")) throw std::bad_alloc();
    if (path.endsWith("/2.png")) throw std::filesystem::filesystem_error("cache", std::error_code());
    return DecodeForThumbnail(path, largeBox, smallBox, room);
  };
  const std::vector<ThumbnailJob> jobs = PictureJobs(4, 30, 20);
  const auto shared = std::make_shared<ThumbnailCache>(TempPath("cache"));
  ThumbnailLoader loader(shared, 96, 32, nullptr, decode);
  QMap<QString, ThumbnailResult> arrived;
  QObject::connect(&loader, &ThumbnailLoader::Loaded,
                   [&](const ThumbnailResult& result) { arrived.insert(result.key, result); });
  for (int round = 1; round <= 2; ++round) {  // the second from the cache, save what threw
    arrived.clear();
    loader.Queue(jobs);
    ASSERT_TRUE(WaitFor([&] { return loader.IsIdle() && arrived.size() == 4; })) << "round " << round;
    for (int i = 0; i < 4; ++i) {
      const QString& path = jobs[static_cast<size_t>(i)].source;
      const ThumbnailResult& result = arrived.value(path);
      const bool threw = i == 1 || i == 2;
      EXPECT_EQ(result.set.HasPictures(), !threw) << path.toStdString();
      EXPECT_EQ(result.fileTime, FileStamp(QFileInfo(path))) << path.toStdString();
      EXPECT_EQ(result.fromCache, round == 2 && !threw) << path.toStdString();
      EXPECT_EQ(QFile::exists(shared->CachePath(path)), !threw) << path.toStdString();
    }
    EXPECT_EQ(told, 2 * round);
  }
}

/// Pictures made because the room that a job was handed could not take them.
std::atomic<int> picturesMade = 0;

/// Decodes as `DecodeForThumbnail` does, into the room when it serves, and counts the pictures it had to make.
ThumbnailSet DecodeIntoRoom(const QString& path, int largeBox, int smallBox, ImageDib& room) {
  const bool reused = room.Reshape(640, 480, {24});
  ThumbnailSet set = DecodeForThumbnail(path, largeBox, smallBox, room);
  if (!reused) ++picturesMade;
  return set;
}

// The jobs decode into the pixels of the jobs before: a folder makes no more pictures than there are threads, and
// a job after the loader has rested gets no room, which was given back.
TEST_F(ThumbnailCacheTest, LoaderDecodesIntoThePicturesOfEarlierJobs) {
  const int threads = std::max(QThread::idealThreadCount() - 1, 1);
  std::vector<ThumbnailJob> jobs = PictureJobs(threads * 3 + 1, 640, 480);
  const ThumbnailJob later = jobs.back();
  jobs.pop_back();
  picturesMade = 0;
  ThumbnailLoader loader(std::make_shared<ThumbnailCache>(TempPath("cache")), 96, 32, nullptr, DecodeIntoRoom);
  const std::vector<ThumbnailResult> arrived = LoadAll(loader, jobs);
  ASSERT_EQ(arrived.size(), jobs.size());
  EXPECT_LE(picturesMade, threads);
  ImageDib room;
  for (const ThumbnailResult& result : arrived) {
    EXPECT_TRUE(result.set.HasPictures());
    EXPECT_EQ(result.set, DecodeForThumbnail(result.source, 96, 32, room)) << result.source.toStdString();
  }
  picturesMade = 0;
  QTest::qWait(1500);  // the loader gives back after resting a second
  EXPECT_EQ(LoadAll(loader, {later}).size(), 1);
  EXPECT_EQ(picturesMade, 1);
}

TEST_F(ThumbnailCacheTest, LoaderMakesEveryThumbnailWhenNoThreadCanStart) {
  const std::vector<ThumbnailJob> jobs = PictureJobs(3, 30, 20);
  // Left undeleted should it never become idle, as its end would wait for the jobs that were lost.
  auto loader = std::make_unique<ThumbnailLoader>(std::make_shared<ThumbnailCache>(TempPath("cache")), 96, 32);
  QStringList arrived;
  QObject::connect(loader.get(), &ThumbnailLoader::Loaded, [&](const ThumbnailResult& result) {
    if (!result.set.large.pixels.empty()) arrived << result.key;
  });
  {
    const NoNewThreads noThreads;
    ASSERT_TRUE(noThreads.IsSet());
    loader->Queue(jobs);
  }
  if (!WaitFor([&] { return loader->IsIdle(); })) {
    ADD_FAILURE() << "the jobs were lost";
    static_cast<void>(loader.release());
    return;
  }
  EXPECT_EQ(arrived.size(), 3);
}

// A sanitizer holds freed memory back, so what is resident cannot fall there.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
/// What the decoding threads made after their pictures and still hold, as a decoder's own buffers do: the browser
/// takes copies of the thumbnails on its own thread, so the sets that were returned leave nothing above the pictures.
struct KeptAbove {
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> blocks;
};
KeptAbove& Kept() {
  static KeptAbove kept;
  return kept;
}

/// Decodes as a large capture does: the whole picture first, then the thumbnails, and a block that stays.
ThumbnailSet DecodeLargePicture(const QString& /*path*/, int largeBox, int smallBox, ImageDib& /*room*/) {
  ImageDib picture = ImageDib::Create(2448, 2048, {24});
  std::ranges::fill(picture.Bytes(), uint8_t{7});
  ThumbnailSet set{.imageSize = picture.Size(), .bitCount = 24};
  for (auto [thumbnail, box] : {std::pair{&set.large, largeBox}, std::pair{&set.small, smallBox}}) {
    thumbnail->size = ThumbnailSize(set.imageSize, box);
    thumbnail->pixels.assign(Thumbnail::StrideOf(thumbnail->size.width()) * thumbnail->size.height(), 7);
  }
  std::vector<uint8_t> block(set.large.pixels);
  const std::lock_guard lock(Kept().mutex);
  Kept().blocks.push_back(std::move(block));
  return set;
}

// Every thread of the loader keeps the pictures it decoded in a heap of its own, under the thumbnails made after them:
// a folder of large captures would leave the browser holding hundreds of megabytes. They go back once all are loaded.
TEST_F(ThumbnailCacheTest, LoaderGivesBackThePicturesItDecodedOnceAllAreLoaded) {
  const std::vector<ThumbnailJob> jobs = PictureJobs(QThread::idealThreadCount() * 2, 30, 20);
  const PicturesInTheHeap heap;
  const auto forget = qScopeGuard([] { Kept().blocks.clear(); });
  const size_t before = orvex::ResidentBytes();
  ThumbnailLoader loader(std::make_shared<ThumbnailCache>(TempPath("cache")), 96, 32, nullptr, DecodeLargePicture);
  // The browser keeps the thumbnails.
  const std::vector<ThumbnailResult> arrived = LoadAll(loader, jobs);
  EXPECT_EQ(arrived.size(), jobs.size());
  EXPECT_TRUE(WaitFor([&] { return orvex::ResidentBytes() < before + (size_t{8} << 20); }))
      << "the decoded pictures stay resident: " << ((orvex::ResidentBytes() - before) >> 20) << " MB";
}
#endif

}  // namespace
}  // namespace skylarq

/*
 * Keeps one file per source picture under folder_, in a subfolder picked by the first two hex
 * digits of a digest of the path. A file holds a fixed path field, then the large and the small
 * picture, each behind a header of its own. Load, Store and Remove first ask IsCacheable and then
 * go through CachePath; Load also deletes a file it cannot use. Clear and Sweep walk the
 * subfolders without knowing the sources, so Sweep reads each path back from the file. The one
 * state shared between calls is the table of folders in IsLocalFolder, under a mutex.
 */
#include "viewer/browse/thumbnail_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <mutex>
#include <unordered_map>

#include "common/file_io.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/base/qt_bytes.h"
#include "viewer/base/utf16le.h"

namespace skylarq {

using orvex::ByteReader;
using orvex::Bytes;
using orvex::ByteSpan;
using orvex::ByteWriter;

namespace {

// Room for 260 UTF-16 units of two bytes. IsCacheable admits at most 259, which take 518 bytes, so
// padding always follows a stored path.
constexpr size_t kPathBytes = 520;
// The sum of what PutHeader writes: nine fields of four bytes and two of two, 36 + 4 = 40. A field
// added there must change this too, and TakeHeader with it.
constexpr uint32_t kHeaderSize = 40;
constexpr uint16_t kBitsPerPixel = 24;
constexpr uint16_t kAttributeBase = 1;
constexpr uint16_t kAttributeGrey8 = 2;
// Thumbnails are at most a few hundred pixels; anything larger is a damaged file, not a picture to allocate for.
constexpr uint32_t kMaxThumbnailEdge = 4096;
// A cache file larger than this is not read.
constexpr size_t kMaxCacheFileBytes = size_t{1} << 26;

// Width and height belong to the one picture; the source's size, depth and grey flag belong to the
// set, so both headers of a file carry the same values for them.
void PutHeader(ByteWriter& writer, const Thumbnail& picture, const ThumbnailSet& set) {
  writer.Le<uint32_t>(kHeaderSize)
      .Le<int32_t>(picture.size.width())
      .Le<int32_t>(picture.size.height())
      .Le<uint16_t>(kAttributeBase | (set.grey8 ? kAttributeGrey8 : 0))
      .Le<uint16_t>(kBitsPerPixel)
      .Le<uint32_t>(0)
      .Le<uint32_t>(0)
      .Le<int32_t>(set.imageSize.width())
      .Le<int32_t>(set.imageSize.height())
      .Le<int32_t>(set.bitCount)
      .Le<uint32_t>(0);
}

struct Header {
  Thumbnail picture;
  uint16_t attributes = 0;
  QSize imageSize;
  int bitCount = 0;
};

// Reads the fields in the order of PutHeader. Width and height are taken as unsigned, so a
// negative number in the file becomes a huge one and fails the edge limit.
std::optional<Header> TakeHeader(ByteReader& reader) {
  const uint32_t size = reader.Le<uint32_t>();
  const uint32_t width = reader.Le<uint32_t>();
  const uint32_t height = reader.Le<uint32_t>();
  Header header;
  header.attributes = reader.Le<uint16_t>();
  const uint16_t bits = reader.Le<uint16_t>();
  reader.Skip(8);
  const int32_t imageWidth = reader.Le<int32_t>();
  const int32_t imageHeight = reader.Le<int32_t>();
  header.bitCount = reader.Le<int32_t>();
  reader.Skip(4);
  // Checked before the pixels are taken, so that the byte count below comes from bounded edges.
  if (!reader.Ok() || size != kHeaderSize || bits != kBitsPerPixel || width == 0 || height == 0 ||
      width > kMaxThumbnailEdge || height > kMaxThumbnailEdge) {
    return std::nullopt;
  }
  header.imageSize = QSize(imageWidth, imageHeight);
  header.picture.size = QSize(static_cast<int>(width), static_cast<int>(height));
  // Stride() depends on the picture's size, which therefore has to be set first.
  const ByteSpan pixels = reader.Take(header.picture.Stride() * height);
  if (!reader.Ok()) return std::nullopt;
  header.picture.pixels.assign(pixels.begin(), pixels.end());
  return header;
}

// The prefix also covers types such as "fuseblk" and "fuse.sshfs".
bool IsRemoteType(const QByteArray& type) {
  static const QByteArrayList kRemote{"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "sshfs"};
  return kRemote.contains(type) || type.startsWith("fuse");
}

bool IsLocalFolder(const QString& folder) {
  // Reading the mount table for every file would cost more than the cache saves.
  static std::mutex mutex;
  static std::unordered_map<QString, bool> known;
  {
    // The lock is not held while the file system is asked. Two threads may then ask about the same
    // folder; emplace keeps the first answer.
    const std::scoped_lock lock(mutex);
    if (const auto found = known.find(folder); found != known.end()) return found->second;
  }
  const QStorageInfo storage(folder);
  const QString root = storage.rootPath();
  // The folder is tested as well as the mount's root: a plain directory below /media/ has "/" as
  // its root and would pass by the root alone.
  const bool local = storage.isValid() && !IsRemoteType(storage.fileSystemType()) && !root.startsWith("/media/") &&
                     !root.startsWith("/run/media/") && !folder.startsWith("/media/") &&
                     !folder.startsWith("/run/media/");
  const std::scoped_lock lock(mutex);
  known.emplace(folder, local);
  return local;
}

}  // namespace

// The large header starts at byte 520 and its pixels at 560; the small header follows them
// directly. No pixel count is written, so each picture must hold exactly Stride() times height
// bytes, or the decoder loses its place.
orvex::Bytes EncodeThumbnailFile(const QString& source, const ThumbnailSet& set) {
  ByteWriter writer;
  writer.Utf16Text(source.toStdU16String(), kPathBytes / 2);
  writer.PadTo(kPathBytes);
  PutHeader(writer, set.large, set);
  writer.Append(set.large.pixels);
  PutHeader(writer, set.small, set);
  writer.Append(set.small.pixels);
  return std::move(writer).Take();
}

std::optional<ThumbnailSet> DecodeThumbnailFile(orvex::ByteSpan bytes, const QString& source) {
  ByteReader reader(bytes);
  // The digest only names the file; this comparison ties the contents to the source.
  if (QString::fromStdU16String(reader.Utf16Text(kPathBytes / 2)) != source) return std::nullopt;
  auto large = TakeHeader(reader);
  if (!large) return std::nullopt;
  auto small = TakeHeader(reader);
  if (!small) return std::nullopt;
  ThumbnailSet set;
  set.large = std::move(large->picture);
  set.small = std::move(small->picture);
  set.imageSize = large->imageSize;
  set.bitCount = large->bitCount;
  set.grey8 = (large->attributes & kAttributeGrey8) != 0;
  return set;
}

ThumbnailCache::ThumbnailCache(QString folder) : folder_(std::move(folder)) {
  if (!folder_.endsWith('/')) folder_ += '/';
}

QString ThumbnailCache::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + '/' + Oem().company + "/cache/";
}

QString ThumbnailCache::CachePath(const QString& source) const {
  const QByteArray digest = QCryptographicHash::hash(Utf16LeBytes(source), QCryptographicHash::Md5).toHex();
  return folder_ + QString::fromLatin1(digest.left(2)) + '/' + QString::fromLatin1(digest.mid(2));
}

bool ThumbnailCache::IsCacheable(const QString& source) {
  return source.size() < kMaxCachedPathUnits && QFileInfo(source).isAbsolute() &&
         IsLocalFolder(QFileInfo(source).absolutePath());
}

std::optional<ThumbnailSet> ThumbnailCache::Load(const QString& source, const QDateTime& sourceTime) const {
  if (!IsCacheable(source)) return std::nullopt;
  const QString path = CachePath(source);
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  Bytes bytes;
  std::optional<ThumbnailSet> set;
  // A cache file of the same time as the source counts as stale. Stale, unreadable and undecodable
  // files all leave `set` empty and are deleted below.
  if (info.lastModified() > sourceTime && !orvex::ReadWholeFile(ToStdPath(path), bytes, kMaxCacheFileBytes)) {
    set = DecodeThumbnailFile(bytes, source);
  }
  if (!set) QFile::remove(path);
  return set;
}

void ThumbnailCache::Store(const QString& source, const ThumbnailSet& set) const {
  if (!set.HasPictures() || !IsCacheable(source)) return;
  const QString path = CachePath(source);
  // Creates the two-digit subfolder when its first file is stored.
  QDir().mkpath(QFileInfo(path).absolutePath());
  (void)orvex::WriteFileAtomically(ToStdPath(path), EncodeThumbnailFile(source, set));
}

void ThumbnailCache::Remove(const QString& source) const {
  if (IsCacheable(source)) QFile::remove(CachePath(source));
}

void ThumbnailCache::Clear() const {
  for (int subfolder = 0; subfolder < kSubfolders; ++subfolder) {
    QDir folder(folder_ + QString::asprintf("%02x", subfolder));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) folder.remove(name);
  }
}

void ThumbnailCache::Sweep(int subfolder) const {
  // Only the low eight bits count, so a caller may keep counting up: 256 sweeps "00" again and 300
  // sweeps "2c".
  QDir folder(folder_ + QString::asprintf("%02x", subfolder & (kSubfolders - 1)));
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray head = file.read(kPathBytes);
    file.close();
    ByteReader reader(SpanOf(head));
    const QString source = QString::fromStdU16String(reader.Utf16Text(kPathBytes / 2));
    // A file shorter than the path field goes too, while one that cannot be opened was passed over
    // above.
    if (head.size() != static_cast<qsizetype>(kPathBytes) || !QFileInfo(source).isFile()) folder.remove(name);
  }
}

}  // namespace skylarq

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "common/byte_io.h"
#include "viewer/browse/thumbnail.h"

namespace skylarq {

/// The disk cache of thumbnails: one hidden-from-view file per source, named by a digest of its path, so that a
/// folder shown again fills without decoding. Every function is safe on any thread.
class ThumbnailCache {
 public:
  /// The folder holds this many subfolders, "00" to "ff".
  static constexpr int kSubfolders = 256;

  explicit ThumbnailCache(QString folder);
  /// The user's cache folder of the company.
  static QString DefaultFolder();

  const QString& Folder() const { return folder_; }

  /// Where the source's thumbnails are kept: the folder, two hexadecimal digits, a slash and thirty more, taken from
  /// the digest of the path's exact text in UTF-16LE.
  QString CachePath(const QString& source) const;

  /// Whether the source may be cached: a path short enough for the file's path field, on a local file system.
  static bool IsCacheable(const QString& source);

  /// The thumbnails of the source, when its cache file is newer than the source and whole. A cache file that is
  /// stale or damaged is removed.
  std::optional<ThumbnailSet> Load(const QString& source, const QDateTime& sourceTime) const;
  /// Keeps both thumbnails; failures are ignored, the file is rebuilt next time.
  void Store(const QString& source, const ThumbnailSet& set) const;
  void Remove(const QString& source) const;
  /// Removes every cache file and keeps the folders.
  void Clear() const;
  /// Removes the files of one subfolder, by the low bits of its number, whose source no longer exists.
  void Sweep(int subfolder) const;

 private:
  QString folder_;
};

/// The bytes of a cache file, and back. The decoder takes only a file of the given source, whole and sane.
orvex::Bytes EncodeThumbnailFile(const QString& source, const ThumbnailSet& set);
std::optional<ThumbnailSet> DecodeThumbnailFile(orvex::ByteSpan bytes, const QString& source);

/// Paths of this many UTF-16 units or more do not fit the path field.
constexpr int kMaxCachedPathUnits = 260;

}  // namespace skylarq

#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "viewer/base/settings.h"

namespace skylarq {

/// The MD5 digest that ends each option file.
inline constexpr qsizetype kDigestSize = 16;

/// How reading one of the option files went. A damaged file changes nothing that it would have filled.
enum class DigestFileStatus { Loaded, Missing, Damaged };

/// Reads little-endian fields from a whole file held in memory, and hashes what the caller says belongs to the
/// digest. It never reads past the end: every read that would is refused, and counts are checked against what is left.
class DigestReader {
 public:
  explicit DigestReader(QByteArrayView bytes) : bytes_(bytes) {}

  qsizetype Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return Remaining() == 0; }

  /// The next `size` bytes, or nothing when fewer are left.
  std::optional<QByteArrayView> Take(qsizetype size, bool hashed = true);
  std::optional<uint32_t> TakeUint32(bool hashed = true);
  std::optional<int32_t> TakeInt32(bool hashed = true);
  std::optional<double> TakeDouble(bool hashed = true);
  /// A text as the list files keep it: its count of UTF-16 units, then the units. Nothing when the count is missing,
  /// above `mostUnits` or more than is left.
  std::optional<QString> TakeCountedUtf16(bool hashed = true,
                                          qsizetype mostUnits = std::numeric_limits<qsizetype>::max());
  /// Whether the next `kDigestSize` bytes are the digest of everything hashed so far.
  bool TakeDigest();

 private:
  QByteArrayView bytes_;
  qsizetype position_ = 0;
  QCryptographicHash hash_{QCryptographicHash::Md5};
};

/// Builds a file, hashing what belongs to the digest.
class DigestWriter {
 public:
  void Put(QByteArrayView bytes, bool hashed = true);
  void PutUint32(uint32_t value, bool hashed = true);
  void PutInt32(int32_t value, bool hashed = true) { PutUint32(static_cast<uint32_t>(value), hashed); }
  void PutDouble(double value, bool hashed = true);
  /// `text` as `DigestReader::TakeCountedUtf16` reads it.
  void PutCountedUtf16(const QString& text);
  /// Appends the digest of everything hashed, and hands the whole file over.
  QByteArray Finish();

 private:
  QByteArray bytes_;
  QCryptographicHash hash_{QCryptographicHash::Md5};
};

/// Replaces the file in one step, so that a failed write leaves the old file whole. False when it could not.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

/// What replacing the presets kept in a setting came to.
struct PresetsStored {
  /// False when the setting held presets that could not all be read and could not be kept elsewhere either: it stays
  /// as it was, since writing over it would lose them.
  bool stored = false;
  /// The preset file that now holds those presets as they were, for a copy of the program that reads them to import.
  /// Empty when the setting could be read whole.
  QString keptAt;
};

/// Replaces the presets kept in a setting by `replacement`. A value that `readsWhole` refuses (damaged, written by a
/// later version, or holding more presets than fit), whose presets would be lost, is first written as it was, after
/// `fileHead`, into a preset file of a free name ending in "-unread-presets" and `extension` in the user's data folder;
/// when that cannot be written, the setting stays as it was.
PresetsStored ReplaceStoredPresets(const Setting<QByteArray>& setting, const QByteArray& replacement,
                                   const std::function<bool(const QByteArray&)>& readsWhole, const QString& extension,
                                   const QByteArray& fileHead = {});
/// The whole file, or nothing when it cannot be read. `maximum` bounds what a stray huge file can cost.
std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maximum = qint64{64} << 20);
/// Whether the file holds other bytes than `seen`, what this copy of the program last read from it or wrote into it
/// (empty for no file): then another copy changed it since, and writing over it would lose what that copy saved. An
/// empty file where there was none reads as unchanged here, so a caller that must tell the two apart keeps its own
/// record of there being no file. One that cannot be read counts as unchanged, left to the write that says so when it
/// fails.
bool IsFileChangedSince(const QString& path, const QByteArray& seen);

/// A UTF-16 text of a fixed-width field: up to the first NUL, and never more than the field less its terminator.
QString ReadFixedUtf16(QByteArrayView field);
/// The text in a field of `units` code units, cut to leave room for the NUL and zero-filled behind it.
QByteArray WriteFixedUtf16(const QString& text, int units);
/// A text of `units` code units with no terminator, as the list files keep their names.
QString Utf16FromBytes(QByteArrayView bytes);
QByteArray Utf16Bytes(const QString& text);

}  // namespace skylarq

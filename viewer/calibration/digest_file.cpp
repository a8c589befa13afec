/*
 * Reads and writes the little-endian option files that end in an MD5 digest, and holds the text
 * and whole-file helpers they share. A DigestReader walks one buffer with a single position, and
 * its typed reads all go through Take, which checks the length, advances and hashes; a
 * DigestWriter mirrors that through Put. Both sides must handle the same fields in the same order
 * and with the same hashed flags, or the digests differ. TakeDigest and Finish come after the last
 * hashed field.
 */
#include "viewer/calibration/digest_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

#include "viewer/base/paths.h"

namespace skylarq {

std::optional<QByteArrayView> DigestReader::Take(qsizetype size, bool hashed) {
  // A refused read leaves the position and the hash untouched. The view returned points into the
  // caller's buffer, which must outlive it.
  if (size < 0 || size > Remaining()) return std::nullopt;
  const QByteArrayView part = bytes_.sliced(position_, size);
  position_ += size;
  if (hashed) hash_.addData(part);
  return part;
}

std::optional<uint32_t> DigestReader::TakeUint32(bool hashed) {
  const auto part = Take(sizeof(uint32_t), hashed);
  if (!part) return std::nullopt;
  return qFromLittleEndian<uint32_t>(part->data());
}

std::optional<int32_t> DigestReader::TakeInt32(bool hashed) {
  const auto value = TakeUint32(hashed);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<double> DigestReader::TakeDouble(bool hashed) {
  const auto part = Take(sizeof(uint64_t), hashed);
  if (!part) return std::nullopt;
  return std::bit_cast<double>(qFromLittleEndian<uint64_t>(part->data()));
}

std::optional<QString> DigestReader::TakeCountedUtf16(bool hashed, qsizetype mostUnits) {
  constexpr qsizetype kUnitSize = sizeof(char16_t);
  const auto units = TakeUint32(hashed);
  // Dividing what is left, rather than multiplying the count, keeps a huge count from overflowing:
  // with 10 bytes left, 5 units pass and 6 are refused. The check also makes the dereferenced Take
  // below certain to succeed.
  if (!units || *units > std::min(mostUnits, Remaining() / kUnitSize)) return std::nullopt;
  return Utf16FromBytes(*Take(qsizetype{*units} * kUnitSize, hashed));
}

bool DigestReader::TakeDigest() {
  const QByteArray expected = hash_.result();
  // Taken unhashed, since the stored digest covers only what came before it.
  const auto stored = Take(kDigestSize, false);
  return stored && *stored == expected;
}

void DigestWriter::Put(QByteArrayView bytes, bool hashed) {
  bytes_.append(bytes);
  if (hashed) hash_.addData(bytes);
}

void DigestWriter::PutUint32(uint32_t value, bool hashed) {
  char bytes[sizeof value];
  qToLittleEndian(value, bytes);
  Put(QByteArrayView(bytes, sizeof bytes), hashed);
}

void DigestWriter::PutDouble(double value, bool hashed) {
  char bytes[sizeof value];
  qToLittleEndian(std::bit_cast<uint64_t>(value), bytes);
  Put(QByteArrayView(bytes, sizeof bytes), hashed);
}

void DigestWriter::PutCountedUtf16(const QString& text) {
  PutUint32(static_cast<uint32_t>(text.size()));
  Put(Utf16Bytes(text));
}

QByteArray DigestWriter::Finish() {
  // Appended directly, so that the digest stays out of the hash. The buffer is then moved out,
  // which leaves the writer spent.
  bytes_.append(hash_.result());
  return std::move(bytes_);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  QSaveFile file(path);
  // Unbuffered: a file smaller than the buffer would reach the disk only at the commit, which does not see that
  // writing it failed, and so puts an empty or cut file in the old one's place on a full disk.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

PresetsStored ReplaceStoredPresets(const Setting<QByteArray>& setting, const QByteArray& replacement,
                                   const std::function<bool(const QByteArray&)>& readsWhole, const QString& extension,
                                   const QByteArray& fileHead) {
  PresetsStored outcome;
  const QByteArray before = setting.Get();
  if (!readsWhole(before)) {
    const QString name = QStringLiteral("-unread-presets");
    QString path = SettingsFilePath(name + extension);
    // The first free name is taken, so that files kept earlier survive: the plain name, then the
    // same with -2, -3 and so on.
    for (int number = 2; QFileInfo::exists(path); ++number) {
      path = SettingsFilePath(QStringLiteral("%1-%2%3").arg(name).arg(number).arg(extension));
    }
    if (!WriteFileAtomically(path, fileHead + before)) return outcome;
    outcome.keptAt = path;
  }
  // Reached only when the old value could be read whole or its copy has been committed to a file.
  setting.Set(replacement);
  outcome.stored = true;
  return outcome;
}

std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maximum) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > maximum) return QByteArray();  // too large to be ours: reads as damaged
  return file.readAll();
}

bool IsFileChangedSince(const QString& path, const QByteArray& seen) {
  if (!QFile::exists(path)) return !seen.isEmpty();
  // A file above the default limit comes back as empty bytes, and so differs from any non-empty
  // `seen`.
  const std::optional<QByteArray> bytes = ReadWholeFile(path);
  return bytes && *bytes != seen;
}

QString ReadFixedUtf16(QByteArrayView field) {
  const qsizetype units = field.size() / 2;
  QString text;
  // The last unit is never read, as it is the terminator's place: a 64-byte field yields at most
  // 31 units.
  for (qsizetype i = 0; i + 1 < units; ++i) {
    const char16_t unit = qFromLittleEndian<uint16_t>(field.data() + 2 * i);
    if (unit == 0) break;
    text.append(QChar(unit));
  }
  return text;
}

QByteArray WriteFixedUtf16(const QString& text, int units) {
  QByteArray field(2 * units, '\0');
  const qsizetype length = std::min<qsizetype>(text.size(), units - 1);
  for (qsizetype i = 0; i < length; ++i) qToLittleEndian<uint16_t>(text[i].unicode(), field.data() + 2 * i);
  return field;
}

QString Utf16FromBytes(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size() / 2);
  // An odd last byte is left out: 5 bytes give 2 units.
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) text.append(QChar(qFromLittleEndian<uint16_t>(bytes.data() + i)));
  return text;
}

QByteArray Utf16Bytes(const QString& text) {
  QByteArray bytes(2 * text.size(), '\0');
  for (qsizetype i = 0; i < text.size(); ++i) qToLittleEndian<uint16_t>(text[i].unicode(), bytes.data() + 2 * i);
  return bytes;
}

}  // namespace skylarq

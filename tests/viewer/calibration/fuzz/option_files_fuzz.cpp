#include <QCryptographicHash>
#include <functional>

#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/calibration/grids.h"
#include "viewer/calibration/magnification.h"
#include "viewer/calibration/targets.h"
#include "viewer/calibration/units.h"

namespace skylarq {
namespace {

/// A kind in braces with its NUL, the longest that the files begin with.
constexpr qsizetype kLongestKind = 39;

/// One of the option files: sound files, how they begin, what its reader makes of bytes (and whether a file that
/// loads writes one that loads the same), and which bytes its digest covers.
struct Format {
  std::vector<QByteArray> seeds;  ///< the newest layout first
  QByteArray head;
  std::function<void(const QByteArray&)> read;
  std::function<QByteArray(const QByteArray&)> hashed;
};

/// The digest of the newer layouts trails the file and covers all behind the kind; its size is found on the seed.
std::function<QByteArray(const QByteArray&)> HashedAfterKind(const QByteArray& seed) {
  for (qsizetype kind = 0; kind < 64; ++kind) {
    const QByteArrayView body = QByteArrayView(seed).sliced(kind, seed.size() - kind - kDigestSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Md5) == seed.right(kDigestSize)) {
      return [kind](const QByteArray& file) { return file.mid(kind, file.size() - kind - kDigestSize); };
    }
  }
  std::abort();
}

/// The unit file's records and its two indices, each behind a marker that the digest leaves out.
QByteArray UnitHashed(const QByteArray& file) {
  constexpr int kMarker = 39, kRecord = 176, kRecords = 24;
  QByteArray hashed;
  for (int i = 0; i < kRecords; ++i) hashed += file.mid(i * (kMarker + kRecord) + kMarker, kRecord);
  const int indices = kRecords * (kMarker + kRecord) + kMarker;
  return hashed + file.mid(indices, 4) + file.mid(indices + 4 + kMarker, 4);
}

template <typename Value, typename Read, typename Write>
std::function<void(const QByteArray&)> Reader(Value start, Read read, Write write) {
  return [start, read, write](const QByteArray& file) {
    Value value = start;
    const DigestFileStatus status = read(file, value);
    if (status != DigestFileStatus::Loaded) {
      // A damaged file changes nothing.
      Require(value == start);
      return;
    }
    // Compared as written, so that a NaN read is the same NaN written.
    const QByteArray written = write(value);
    Value again = start;
    Require(read(written, again) == DigestFileStatus::Loaded && write(again) == written);
  };
}

std::vector<Format> Formats() {
  std::vector<Format> formats;

  const QStringList targets{"Objektiv 1", QString::fromUtf8("Glas é"), ""};
  const auto readTargets = [](QByteArrayView file, QStringList& into) { return ReadTargetFile(file, into); };
  formats.push_back({{WriteTargetFile(targets)}, {}, Reader(QStringList{"x"}, readTargets, &WriteTargetFile), {}});

  const QList<GridPreset> grids{
      {.name = "G", .lines = {{GuideLine::kVertical, 30, 0}, {GuideLine::kGrid | GuideLine::kPhysical, 10, 1e-5}}},
      {.name = "H", .lines = {{0, 4, 0}}}};
  const auto readGrids = [](QByteArrayView file, QList<GridPreset>& into) { return ReadGridFile(file, into); };
  formats.push_back({{WriteGridFile(grids)}, {}, Reader(QList<GridPreset>{}, readGrids, &WriteGridFile), {}});

  MagnificationTable magnifications;
  magnifications.entries[0] = {.name = "4X", .resolution = 2e5, .unit = "mm"};
  magnifications.entries[1] = {.name = "10X", .resolution = 5e5, .unit = QString::fromUtf8("µm")};
  const auto readMagnifications = [](QByteArrayView file, MagnificationTable& into) {
    return ReadMagnificationFile(file, into);
  };
  const auto writeMagnifications = [](const MagnificationTable& table) {
    return WriteMagnificationFile(table, table.current);
  };
  // The older layouts are told by their sizes alone; the newest file cut to each, with its digest made to fit, reads
  // as one of them.
  const QByteArray newest = WriteMagnificationFile(magnifications, 1);
  std::vector<QByteArray> layouts{newest};
  for (const qsizetype size : {73'748, 69'652, 740}) {
    const QByteArray body = newest.first(size - kDigestSize);
    layouts.push_back(body + QCryptographicHash::hash(body, QCryptographicHash::Md5));
  }
  formats.push_back({layouts, {}, Reader(MagnificationTable{}, readMagnifications, writeMagnifications), {}});

  UnitTable units = UnitTable::BuiltIn();
  Require(units.AddUserUnit("furlong", "fur", 1.0 / 201.168));
  units.currentUnit = 10;
  const auto readUnits = [](QByteArrayView file, UnitTable& into) { return ReadUnitFile(file, into); };
  formats.push_back({{WriteUnitFile(units)}, {}, Reader(UnitTable::BuiltIn(), readUnits, &WriteUnitFile), &UnitHashed});

  for (Format& format : formats) {
    format.head = format.seeds.front().left(kLongestKind);
    if (!format.hashed) format.hashed = HashedAfterKind(format.seeds.front());
    for (const QByteArray& seed : format.seeds) {
      Require(QCryptographicHash::hash(format.hashed(seed), QCryptographicHash::Md5) == seed.right(kDigestSize));
      format.read(seed);
    }
  }
  return formats;
}

}  // namespace
}  // namespace skylarq

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const std::vector<Format> formats = Formats();
  ReadFuzzedFile(formats, input, [](const Format& format, QByteArray& file) {
    if (file.size() <= kLongestKind + kDigestSize) return;
    file.replace(file.size() - kDigestSize, kDigestSize,
                 QCryptographicHash::hash(format.hashed(file), QCryptographicHash::Md5));
  });
}

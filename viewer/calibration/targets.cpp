#include "viewer/calibration/targets.h"

namespace skylarq {

namespace {

// {C89614E2-6CDA-4EC2-A0FE-DC3E9A86C4EA}, its first three fields little-endian.
constexpr QByteArrayView kTargetKind{"\xE2\x14\x96\xC8\xDA\x6C\xC2\x4E\xA0\xFE\xDC\x3E\x9A\x86\xC4\xEA", 16};

}  // namespace

QStringList DefaultTargets() {
  return {"Sun", "Moon", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"};
}

QByteArray WriteTargetFile(const QStringList& targets) {
  DigestWriter file;
  file.Put(kTargetKind, false);
  file.PutUint32(static_cast<uint32_t>(targets.size()));
  for (const QString& name : targets) file.PutCountedUtf16(name);
  return file.Finish();
}

DigestFileStatus ReadTargetFile(QByteArrayView bytes, QStringList& targets) {
  DigestReader file(bytes);
  if (file.Take(kTargetKind.size(), false) != kTargetKind) return DigestFileStatus::Damaged;
  const auto count = file.TakeUint32();
  // Each name takes at least its 4-byte length, so the count cannot exceed what is left.
  if (!count || *count > file.Remaining() / qsizetype{sizeof(uint32_t)}) return DigestFileStatus::Damaged;
  QStringList result;
  result.reserve(*count);
  for (uint32_t i = 0; i < *count; ++i) {
    auto name = file.TakeCountedUtf16();
    if (!name) return DigestFileStatus::Damaged;
    result.append(std::move(*name));
  }
  // The digest ends what is read: a hand-made file may have more behind it, as a line end.
  if (!file.TakeDigest()) return DigestFileStatus::Damaged;
  targets = std::move(result);
  return DigestFileStatus::Loaded;
}

}  // namespace skylarq

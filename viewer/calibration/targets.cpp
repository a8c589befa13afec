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
  for (const QString& name : targets) {
    file.PutUint32(static_cast<uint32_t>(name.size()));
    file.Put(Utf16Bytes(name));
  }
  return file.Finish();
}

DigestFileStatus ReadTargetFile(QByteArrayView bytes, QStringList& targets) {
  DigestReader file(bytes);
  if (file.Take(kTargetKind.size(), false) != kTargetKind) return DigestFileStatus::Damaged;
  const auto count = file.TakeUint32();
  // Each name takes at least its 4-byte length, so the count cannot exceed what is left.
  if (!count || *count > file.Remaining() / 4) return DigestFileStatus::Damaged;
  QStringList result;
  result.reserve(*count);
  for (uint32_t i = 0; i < *count; ++i) {
    const auto length = file.TakeUint32();
    if (!length || *length > file.Remaining() / 2) return DigestFileStatus::Damaged;
    const auto name = file.Take(qsizetype{*length} * 2);
    if (!name) return DigestFileStatus::Damaged;
    result.append(Utf16FromBytes(*name));
  }
  if (!file.TakeDigest() || !file.AtEnd()) return DigestFileStatus::Damaged;
  targets = std::move(result);
  return DigestFileStatus::Loaded;
}

}  // namespace skylarq

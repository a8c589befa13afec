#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "tests/viewer/support/fuzz_entry.h"

namespace skylarq {

/// The input's bytes as they are.
inline QByteArray RestOf(orvex::ByteReader& input) {
  const orvex::ByteSpan rest = input.Rest();
  return QByteArray(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));
}

/// Half the inputs (the first byte odd) are taken as they are, behind `head` (the file's kind); the others as edits
/// to one of the seeds.
inline QByteArray FuzzedFile(const std::vector<QByteArray>& seeds, orvex::ByteReader& input, const QByteArray& head) {
  if (input.U8() % 2 == 1) return head + RestOf(input);
  return EditedSeed(seeds, input);
}

/// Reads an input as one of `formats`' files and hands it to the format's `read`. The first byte picks the format, the
/// file is `FuzzedFile` of its `seeds` behind its `head`, and with that byte's top bit set `fitDigest(format, file)`
/// makes the file's digest fit what the edits left, where the file has room for one: random bytes seldom match one.
template <typename Format, typename FitDigest>
void ReadFuzzedFile(const std::vector<Format>& formats, orvex::ByteReader& input, FitDigest fitDigest) {
  const uint8_t choice = input.U8();
  const Format& format = formats[choice % formats.size()];
  QByteArray file = FuzzedFile(format.seeds, input, format.head);
  if (choice & 0x80) fitDigest(format, file);
  format.read(file);
}

}  // namespace skylarq

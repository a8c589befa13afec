#pragma once

#include <QByteArray>
#include <cstdlib>
#include <vector>

#include "common/byte_io.h"

namespace skylarq {

inline void Require(bool holds) {
  if (!holds) std::abort();
}

/// Random bytes seldom get past a file's kind, its digest or its grammar, so an input is read as edits to a sound
/// file: which of the seeds, how much to cut off its end, then pairs of a place and a byte.
inline QByteArray EditedSeed(const std::vector<QByteArray>& seeds, orvex::ByteReader& edits) {
  QByteArray bytes = seeds[edits.U8() % seeds.size()];
  if (edits.U8() % 8 == 1 && !bytes.isEmpty()) bytes.truncate(1 + edits.Le<uint16_t>() % bytes.size());
  while (edits.Remaining() >= 3 && !bytes.isEmpty()) {
    const qsizetype place = edits.Le<uint16_t>() % bytes.size();
    bytes[place] = static_cast<char>(edits.U8());
  }
  return bytes;
}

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

}  // namespace skylarq

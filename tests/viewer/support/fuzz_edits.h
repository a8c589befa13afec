#pragma once

#include <QByteArray>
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

}  // namespace skylarq

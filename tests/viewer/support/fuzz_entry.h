#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/byte_io.h"

// The entry of a viewer fuzz target, whose one source includes this header and defines `skylarq::FuzzInput`.

namespace skylarq {

/// What the target makes of one input. A fault ends the run, through `Require` or a sanitizer.
void FuzzInput(orvex::ByteReader& input);

inline void Require(bool holds) {
  if (!holds) std::abort();
}

/// Edits `bytes` (a QByteArray, a string or a vector) as the input says: how much to cut off its end, then pairs of
/// a place and a byte.
template <typename Bytes>
void EditBytes(Bytes& bytes, orvex::ByteReader& edits) {
  if (edits.U8() % 8 == 1 && bytes.size() > 0) bytes.resize(1 + edits.Le<uint16_t>() % bytes.size());
  while (edits.Remaining() >= 3 && bytes.size() > 0) {
    const auto place = edits.Le<uint16_t>() % bytes.size();
    bytes[place] = static_cast<typename Bytes::value_type>(edits.U8());
  }
}

/// Random bytes seldom get past a file's kind, its digest or its grammar, so an input is read as edits to a sound
/// file: which of the seeds, then the edits to it.
template <typename Bytes>
Bytes EditedSeed(const std::vector<Bytes>& seeds, orvex::ByteReader& edits) {
  Bytes bytes = seeds[edits.U8() % seeds.size()];
  EditBytes(bytes, edits);
  return bytes;
}

}  // namespace skylarq

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvex::ByteReader input({data, size});
  skylarq::FuzzInput(input);
  return 0;
}

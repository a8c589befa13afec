#pragma once

#include <cstdint>
#include <span>

#include "common/byte_io.h"

namespace orvex::sim {

/// How samples travel.
enum class Encoding {
  Byte,        ///< The eight highest bits.
  Word,        ///< Little-endian, in the low bits.
  Packed12,    ///< Two samples in three bytes, the frame padded to a multiple of 16 bytes.
  Rgb,         ///< Red, green and blue bytes; the samples are interleaved alike.
  LineStream,  ///< See line_stream.h. Each exposure is sent as two halves.
};

/// Replaces the content of `frame` by the encoded samples, which have `bits` bits each.
void Encode(std::span<const uint16_t> samples, int bits, Encoding encoding, Bytes& frame);

}  // namespace orvex::sim

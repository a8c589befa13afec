/*
 * Turns a frame's samples into the bytes that travel, resizing the caller's buffer to fit and
 * overwriting what it held.
 */
#include "sim/sensor/encoding.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvex::sim {

void Encode(std::span<const uint16_t> samples, int bits, Encoding encoding, Bytes& frame) {
  switch (encoding) {
    case Encoding::Byte:
    case Encoding::Rgb:
      frame.resize(samples.size());
      std::ranges::transform(samples, frame.begin(), [shift = bits - 8](uint16_t sample) { return sample >> shift; });
      break;
    case Encoding::LineStream: throw std::invalid_argument("a line stream needs a frame id");
    case Encoding::Word:
      frame.resize(samples.size_bytes());
      std::memcpy(frame.data(), samples.data(), samples.size_bytes());
      break;
    case Encoding::Packed12:
      // Rounds up to 16 bytes and zeroes the padding: 12 samples take 18 bytes and give a frame of
      // 32.
      frame.assign((samples.size() * 3 / 2 + 15) / 16 * 16, 0);
      for (size_t pair = 0; pair < samples.size() / 2; ++pair) {
        // The first sample takes the low 12 bits: 0x123 and 0x456 become the bytes 23 61 45.
        const uint32_t both = samples[2 * pair] | uint32_t{samples[2 * pair + 1]} << 12;
        std::memcpy(&frame[3 * pair], &both, 3);
      }
      break;
  }
}

}  // namespace orvex::sim

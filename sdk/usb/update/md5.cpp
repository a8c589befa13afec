#include "sdk/usb/update/md5.h"

#include <bit>
#include <cmath>

namespace orvex {
namespace {

constexpr uint32_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const std::array<uint32_t, 64>& Sines() {
  static const std::array<uint32_t, 64> sines = [] {
    std::array<uint32_t, 64> table{};
    for (size_t i = 0; i < table.size(); ++i) {
      table[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
    return table;
  }();
  return sines;
}

void Compress(std::array<uint32_t, 4>& state, const uint8_t* block) {
  uint32_t m[16];
  for (size_t i = 0; i < 16; ++i) m[i] = LoadLe<uint32_t>(block + 4 * i);
  auto [a, b, c, d] = state;
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f = 0;
    uint32_t g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t rotated = std::rotl(a + f + Sines()[i] + m[g], static_cast<int>(kShifts[i]));
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

Md5Digest Md5(ByteSpan data) {
  std::array<uint32_t, 4> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  constexpr size_t kBlock = 64;
  const size_t whole = data.size() / kBlock * kBlock;
  for (size_t offset = 0; offset < whole; offset += kBlock) Compress(state, data.data() + offset);

  // The rest, a one bit, zeros, and the length in bits.
  std::array<uint8_t, 2 * kBlock> tail{};
  const size_t rest = data.size() - whole;
  std::copy_n(data.data() + whole, rest, tail.begin());
  tail[rest] = 0x80;
  const size_t tailLength = rest + 1 + 8 <= kBlock ? kBlock : 2 * kBlock;
  StoreLe<uint64_t>(&tail[tailLength - 8], static_cast<uint64_t>(data.size()) * 8);
  for (size_t offset = 0; offset < tailLength; offset += kBlock) Compress(state, tail.data() + offset);

  Md5Digest digest{};
  for (size_t i = 0; i < 4; ++i) StoreLe<uint32_t>(&digest[4 * i], state[i]);
  return digest;
}

}  // namespace orvex

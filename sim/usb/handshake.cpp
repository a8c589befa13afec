#include "sim/usb/handshake.h"

#include <bit>

#include "common/byte_io.h"

namespace orvex::sim {

uint16_t RegisterKey(uint16_t sessionWord) {
  constexpr uint16_t kInnerMask = 0x5A3C;
  constexpr uint16_t kOuterMask = 0xC396;
  return ByteSwap<uint16_t>(std::rotl<uint16_t>(sessionWord ^ kInnerMask, 4) ^ kOuterMask);
}

Challenge AnswerTo(const Challenge& challenge) {
  uint32_t state = 0x811C9DC5;
  Challenge answer{};
  // Two rounds, so that each byte of the answer depends on the whole challenge.
  for (size_t step = 0; step < 2 * challenge.size(); ++step) {
    const size_t i = step % challenge.size();
    state = (state ^ challenge[i]) * 0x01000193;
    answer[i] = static_cast<uint8_t>(state >> 24);
  }
  return answer;
}

}  // namespace orvex::sim

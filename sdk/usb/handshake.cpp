#include "sdk/usb/handshake.h"

#include <bit>

#include "common/byte_io.h"

namespace orvex {
namespace {

constexpr uint8_t kReadyByte = 0xA5;

constexpr uint16_t kKeyMaskBeforeRotation = 0x5A3C;
constexpr uint16_t kKeyMaskAfterRotation = 0xC396;
constexpr int kKeyRotation = 4;

constexpr uint32_t kAnswerSeed = 0x811C9DC5;
constexpr uint32_t kAnswerFactor = 0x01000193;

constexpr uint32_t kFirmwareSeed = 0x4F525658;
constexpr uint32_t kFirmwareFactor = 1664525;
constexpr uint32_t kFirmwareIncrement = 1013904223;

}  // namespace

bool IsReadyByte(uint8_t reply) { return reply == kReadyByte; }

uint16_t RegisterKey(uint16_t sessionWord) {
  const uint16_t rotated = std::rotl(static_cast<uint16_t>(sessionWord ^ kKeyMaskBeforeRotation), kKeyRotation);
  return ByteSwap(static_cast<uint16_t>(rotated ^ kKeyMaskAfterRotation));
}

HandshakeBlock CalcAnswer(const HandshakeBlock& challenge) {
  // The first pass makes every byte of the answer depend on the whole challenge.
  uint32_t state = kAnswerSeed;
  for (const uint8_t byte : challenge) state = (state ^ byte) * kAnswerFactor;

  HandshakeBlock answer;
  for (size_t i = 0; i < answer.size(); ++i) {
    state = (state ^ challenge[i]) * kAnswerFactor;
    answer[i] = static_cast<uint8_t>(state >> 24);
  }
  return answer;
}

void DescrambleFw(std::span<uint8_t> body) {
  uint32_t state = kFirmwareSeed;
  for (uint8_t& byte : body) {
    state = state * kFirmwareFactor + kFirmwareIncrement;
    byte ^= static_cast<uint8_t>(state >> 24);
  }
}

}  // namespace orvex

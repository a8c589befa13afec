/*
 * Keeps all values in one map keyed by bank and address, so that a single write can be found again
 * as a board register, a port write or a sequencer step.
 */
#include "sim/camera/registers.h"

namespace orvex::sim {

void Registers::Write(uint16_t address, uint16_t value) {
  values_[{0, address}] = value;
  // Write(0x1002, 0x0305) also stores 5 at offset 3 of bank 0x1002.
  if (address >= kRegSensorPageZero && address <= kRegLastSensorPort) values_[{address, value >> 8}] = value & 0xFF;
  if (address >= kRegFirstStepValue && address <= kRegLastStepValue) {
    // The step register must be written before its values, since it picks the bank.
    values_[{kFirstStepBank + (*this)[kRegSequencerStep], address}] = value;
  }
}

uint64_t Registers::Join(std::initializer_list<uint16_t> addresses) const {
  uint64_t value = 0;
  for (const uint16_t address : addresses) value = value << 16 | (*this)[address];
  return value;
}

uint64_t Registers::JoinStep(uint16_t step, std::initializer_list<uint16_t> addresses) const {
  uint64_t value = 0;
  for (const uint16_t address : addresses) value = value << 16 | Step(step, address);
  return value;
}

uint32_t Registers::Gather(uint32_t bank, uint16_t first, int bytes) const {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | Find(bank, static_cast<uint16_t>(first + i));
  return value;
}

// Searches instead of indexing, so reading never adds an entry.
uint16_t Registers::Find(uint32_t bank, uint16_t address) const {
  const auto found = values_.find({bank, address});
  return found == values_.end() ? 0 : found->second;
}

}  // namespace orvex::sim

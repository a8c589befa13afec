#include "sim/usb/memory.h"

#include <algorithm>

namespace orvex::sim {

bool Memory::Read(size_t address, std::span<uint8_t> data) const {
  if (!Holds(address, data.size())) return false;
  for (uint8_t& byte : data) {
    byte = address < written_.size() ? written_[address] : kErased;
    ++address;
  }
  return true;
}

bool Memory::Write(size_t address, ByteSpan data) { return Erase(address, data.size()) && Program(address, data); }

bool Memory::Program(size_t address, ByteSpan data) {
  if (!Holds(address, data.size())) return false;
  written_.resize(std::max(written_.size(), address + data.size()), kErased);
  for (const uint8_t byte : data) written_[address++] &= byte;
  return true;
}

bool Memory::Erase(size_t address, size_t length) {
  if (!Holds(address, length)) return false;
  if (address < written_.size()) std::fill_n(&written_[address], std::min(length, written_.size() - address), kErased);
  return true;
}

}  // namespace orvex::sim

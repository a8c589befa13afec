#pragma once

#include <cstdint>
#include <span>

#include "common/byte_io.h"

namespace orvex::sim {

/// An EEPROM or a flash chip. It starts erased, and takes up room only as far as it has been written. Access that
/// reaches past the end is refused whole.
class Memory {
 public:
  static constexpr uint8_t kErased = 0xFF;

  explicit Memory(size_t size) : size_(size) {}

  size_t Size() const { return size_; }
  bool Read(size_t address, std::span<uint8_t> data) const;
  bool Write(size_t address, ByteSpan data);
  /// Writes as flash does: bits can be cleared, but only an erase sets them again.
  bool Program(size_t address, ByteSpan data);
  bool Erase(size_t address, size_t length);

 private:
  bool Holds(size_t address, size_t length) const { return address <= size_ && length <= size_ - address; }

  size_t size_;
  Bytes written_;
};

}  // namespace orvex::sim

#pragma once

// The fixed table of capabilities a host may ask about. None of them drives the camera: the image that is transferred
// is always the camera's 24-bit RGB image.

#include <array>
#include <cstdint>
#include <vector>

#include "twain/protocol.h"

namespace orvex::twain {

/// One item in the source's own form: integers in their width, FIX32 as a float, a frame as four floats in the order
/// top, left, right, bottom, STR32 as zero-filled text.
using Item = std::array<uint8_t, sizeof(Str32)>;

struct CapEntry {
  uint16_t capId;
  uint16_t itemType;
  uint16_t getContainer;
  uint16_t currentContainer;
  uint32_t operations;
  std::vector<Item> allowed;
  std::vector<Item> defaults;
  std::vector<Item> current;
};

/// Bytes of one item of `type` in a container.
uint32_t ItemSize(uint16_t type);

Fix32 ToFix32(float value);
float FromFix32(Fix32 value);

class CapTable {
 public:
  CapTable();

  /// Answers DAT_CAPABILITY. `protocol` is the host's (major, minor); the condition code is left in `condition`.
  uint16_t Handle(uint16_t msg, Capability& cap, uint16_t protocolMajor, uint16_t protocolMinor, uint16_t& condition);

 private:
  uint16_t Dispatch(uint16_t msg, CapEntry& entry, Capability& cap, uint16_t& condition);

  std::vector<CapEntry> entries_;
};

}  // namespace orvex::twain

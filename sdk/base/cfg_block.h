#pragma once

// The form in which a camera's EEPROM keeps its settings: "CFBZ", the compressed length, the text's length, and the
// text compressed with bzip2.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/result.h"

namespace orvex {

/// The application area of a camera's EEPROM. Both functions return the number of bytes moved, or a failure.
struct EepromAccess {
  std::function<HRESULT(uint32_t address, std::span<uint8_t> data)> read;
  std::function<HRESULT(uint32_t address, std::span<const uint8_t> data)> write;
};

/// Empty when `text` is empty, or too long to be read back.
std::vector<uint8_t> MakeCfgBlock(std::string_view text);

/// The text of the block at `address`. Empty, with a log line, when there is none or it is damaged.
std::string ReadCfgBlock(const EepromAccess& eeprom, uint32_t address);

}  // namespace orvex

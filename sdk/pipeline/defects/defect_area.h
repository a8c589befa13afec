#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/byte_io.h"
#include "include/orvex/orvex.h"

namespace orvex {

/// One entry of a factory defect table: a pixel, or a run of pixels along a row or a column.
struct DefectPixel {
  static constexpr uint8_t kDefaultNeighbours = 0;
  static constexpr uint8_t kMostNeighbours = 4;  ///< Kinds from 1 to this count the neighbours in `dx` and `dy`.
  static constexpr uint8_t kRowSegment = 6;      ///< Columns `x` to `y` of row `Line()`.
  static constexpr uint8_t kColumnSegment = 7;   ///< Rows `x` to `y` of column `Line()`.

  int16_t x = 0;
  int16_t y = 0;
  std::array<int8_t, 4> dx{};
  std::array<int8_t, 4> dy{};
  uint8_t kind = kDefaultNeighbours;

  int16_t Line() const { return LoadLe<int16_t>(dx.data()); }
  void SetLine(int16_t line) { StoreLe(dx.data(), line); }
  bool operator==(const DefectPixel&) const = default;
};

using DefectTable = std::vector<DefectPixel>;

/// The defect area of a camera's memory is a compressed block of tables. USB cameras keep these records behind it.
struct DefectAreaTail {
  std::string serial;           ///< Empty unless it is valid.
  uint32_t reservedLength = 0;  ///< Of the flash area that stands in for an EEPROM; 0 without one.
  uint32_t reservedAddress = 0;
  Bytes bytes;  ///< The records as they were found, to be written back behind new tables.
};

inline constexpr uint32_t kLargestDefectArea = 0x400000;

/// Nothing when the block is damaged or has another number of tables.
std::optional<std::vector<DefectTable>> DecodeDefectTables(ByteSpan area, size_t tableCount);

DefectAreaTail DecodeDefectAreaTail(ByteSpan area);

/// The block for these positions, which must not be negative. Nothing when it would be longer than `maxLength`.
std::optional<Bytes> EncodeDefectTables(std::span<const std::span<const OrvexPoint>> tables, size_t maxLength);

}  // namespace orvex

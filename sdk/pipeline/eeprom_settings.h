#pragma once

#include <cstdint>

#include "common/byte_io.h"

namespace orvex {

class DeviceOperations;

/// The few settings that an accessory keeps, compressed, at the start of its EEPROM.
struct EepromSettings {
  uint8_t version = 0;  ///< Of the accessory's own layout; 0 when nothing valid was found.
  Bytes data;
};

EepromSettings LoadEEPROMCfg(DeviceOperations& device);

/// Leaves the EEPROM untouched, and returns false, when the block would be longer than `maxLength`.
bool SaveEEPROMCfg(DeviceOperations& device, uint8_t version, ByteSpan data, uint32_t maxLength);

}  // namespace orvex

/*
 * Keeps a small settings block at address 0 of an EEPROM: a five-byte little-endian header with
 * magic number, version and packed length, then the bzip2 data. Loading reads the header first
 * because it tells how much follows, and a short read, wrong magic, bad length or failed
 * decompression gives empty settings with version 0.
 */
#include "sdk/pipeline/eeprom_settings.h"

#include "sdk/base/bzip2.h"
#include "sdk/base/log.h"
#include "sdk/device/device_operations.h"

namespace orvex {
namespace {

constexpr uint16_t kMagic = 0x5758;  // "XW"
constexpr uint32_t kHeaderBytes = 5;
constexpr size_t kMaxPackedBytes = 123;
constexpr size_t kMaxSettingsBytes = 128;

bool ReadAll(DeviceOperations& device, uint32_t address, Bytes& buffer) {
  return device.bRdEEPROM(address, buffer) == static_cast<int>(buffer.size());
}

}  // namespace

EepromSettings LoadEEPROMCfg(DeviceOperations& device) {
  Bytes header(kHeaderBytes);
  if (!ReadAll(device, 0, header)) return {};
  ByteReader reader(header);
  if (reader.Le<uint16_t>() != kMagic) return {};
  const uint8_t version = reader.U8();
  Bytes packed(reader.Le<uint16_t>());
  // The length comes from the device, so it is checked before it sizes the second read.
  if (packed.empty() || packed.size() > kMaxPackedBytes || !ReadAll(device, kHeaderBytes, packed)) return {};

  auto data = Bzip2Decompress(packed, kMaxSettingsBytes);
  if (!data) return {};
  LOG_DEBUG("LoadEEPROMCfg", "ok, len = %u", static_cast<unsigned>(data->size()));
  return {version, std::move(*data)};
}

bool SaveEEPROMCfg(DeviceOperations& device, uint8_t version, ByteSpan data, uint32_t maxLength) {
  LOG_DEBUG("SaveEEPROMCfg", "ver = %hhu, len = %u, maxlen = %u", version, static_cast<unsigned>(data.size()),
            maxLength);
  // The limit is unsigned, so without this test the subtraction below would wrap to a huge budget.
  if (maxLength <= kHeaderBytes) return false;
  const auto packed = Bzip2Compress(data, maxLength - kHeaderBytes);
  if (!packed) return false;
  ByteWriter block;
  block.Le<uint16_t>(kMagic).U8(version).Le<uint16_t>(static_cast<uint16_t>(packed->size())).Append(*packed);
  return device.bWrEEPROM(0, block.View()) == static_cast<int>(block.Size());
}

}  // namespace orvex

/*
 * Reads and writes what identifies a device: its name in the EEPROM, the serial number behind the
 * defect tables, and the ids and versions that come from descriptors, requests or FPGA registers.
 * `bQueryName` and `bSetName` choose among these by a text key and are the entry points for
 * generic callers. Stored records are checked for a tag or format mark before their text is used,
 * so an unwritten memory gives an error instead of a random name.
 */
#include <algorithm>
#include <cstdio>

#include "common/byte_io.h"
#include "sdk/base/model.h"
#include "sdk/pipeline/serial_number.h"
#include "sdk/usb/cusb.h"

namespace orvex {
namespace {

// The name record at the start of the EEPROM: a tag, then a terminated name padded with zeros.
constexpr std::string_view kNameTag = "$NAMEV1$";
// Includes the terminator, so a name has at most 63 characters.
constexpr size_t kNameSize = 64;
using NameRecord = std::array<uint8_t, kNameTag.size() + kNameSize>;

// The defect block: its length, a format mark, the tables, and at that length the serial number.
constexpr size_t kDefectFormatOffset = 4;
constexpr uint8_t kDefectFormat = '2';
constexpr uint32_t kMinDefectLength = 9;
constexpr size_t kSerialSize = 32;

constexpr size_t kVersionSize = 16;
constexpr size_t kMcuVersionSize = 32;

constexpr Reg32 kOemId{0xF700, 0xF500};
constexpr uint16_t kMcuVersionLatch = 0x4F00;
constexpr std::array<uint16_t, 3> kMcuVersion{0xFD00, 0xFB00, 0xF900};
/// What a register reads that the FPGA does not have.
constexpr uint16_t kNoSuchRegister = 0x9999;

}  // namespace

// The name stays in the EEPROM proper even where the data area stands in for the rest: a bare device, which reads it
// for the device list, does not know of that area.
HRESULT CUsb::bReadName(std::string& name) {
  NameRecord record{};
  const int received = ReadBlocks("bRdEEPROM", bEEPROMReadReq(), 0, record);
  RETURN_IF_FAILED(received);
  // A short read is reported as a device without name storage, while a full record with the wrong
  // tag is E_CRC.
  if (static_cast<size_t>(received) != record.size()) return E_NOTIMPL;
  const std::string_view text = AsText(record);
  if (!text.starts_with(kNameTag)) return E_CRC;

  // Leaving out the last byte bounds the name at 63 characters even if the stored field has no
  // terminator.
  const std::string_view field = text.substr(kNameTag.size(), kNameSize - 1);
  name = field.substr(0, field.find('\0'));
  return name.empty() ? S_FALSE : S_OK;
}

HRESULT CUsb::bWriteName(std::string_view name) {
  if (name.size() >= kNameSize) return E_INVALIDARG;
  NameRecord record{};
  // The name goes right behind the tag, where the inner copy ended. The rest of the record stays
  // zero, which terminates the name and wipes the tail of a longer one stored before.
  std::ranges::copy(name, std::ranges::copy(kNameTag, record.begin()).out);

  // The lock spans the write and the read-back, so the comparison sees this record and not one
  // written by another thread in between.
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteBlocks("bWrEEPROM", bEEPROMWriteReq(), 0, record));
  NameRecord stored{};
  RETURN_IF_FAILED(ReadBlocks("bRdEEPROM", bEEPROMReadReq(), 0, stored));
  return stored == record ? S_OK : E_CRC;
}

HRESULT CUsb::bReadSn(std::string& serial) {
  std::vector<uint8_t> block;
  if (bReadDefectBlock(block) <= 0) return E_FAIL;
  const auto length = LoadLe<uint32_t>(block.data());
  // The length doubles as the offset of the serial number: with a length of 100 the serial takes
  // bytes 100 to 131, and the block must hold at least 132.
  if (length < kMinDefectLength || block[kDefectFormatOffset] != kDefectFormat || length + kSerialSize > block.size()) {
    return E_FAIL;
  }
  const std::string_view field = AsText(block).substr(length, kSerialSize);
  const size_t serialLength = ValidateSn(field);
  if (serialLength == 0) return E_FAIL;
  serial = field.substr(0, serialLength);
  return S_OK;
}

int CUsb::bQueryName(std::string_view key, void* value, int /*size*/) {
  // These two keys give their answer as the return value, so they work with a null `value`. The
  // others write to `value` and return a status.
  if (key == "bootloader") return IsBootDevice();
  if (key == "revision") return Identity().revision;

  constexpr std::string_view kKeysWithOutput[] = {"pid",        "vid",       "name",     "oemid",
                                                  "mcuversion", "fwversion", "hwversion"};
  if (std::ranges::find(kKeysWithOutput, key) == std::end(kKeysWithOutput)) return E_NOTIMPL;
  // Unknown keys have already left with E_NOTIMPL, even when the pointer is null. The buffer needs
  // room for 64 bytes for the name, 32 for "mcuversion", 16 for the other versions and 4 for
  // "oemid".
  if (!value) return E_POINTER;
  auto* const text = static_cast<char*>(value);

  if (key == "pid" || key == "vid") {
    StoreLe(value, key == "pid" ? Identity().pid : Identity().vid);
    return S_OK;
  }
  if (key == "name") {
    std::string name;
    const HRESULT result = bReadName(name);
    // S_FALSE counts as success, so a device without a name yields an empty string and S_FALSE. On
    // an error the buffer is left alone.
    if (SUCCEEDED(result)) std::copy_n(name.c_str(), name.size() + 1, text);
    return result;
  }
  if (key == "oemid") return QueryOemId(value);
  if (key == "mcuversion") return QueryMcuVersion(text);
  return QueryVersionText(key == "fwversion" ? request::kFwVersion : request::kHwVersion, text);
}

HRESULT CUsb::QueryVersionText(uint8_t request, char* text) {
  std::array<uint8_t, kVersionSize> reply{};
  const int received = VenReq({true, request}, reply);
  RETURN_IF_FAILED(received);
  if (received == 0) return E_FAIL;
  // The reply need not be terminated, so one byte is kept for the zero; a full reply of 16 bytes
  // loses its last character.
  const size_t length = std::min(static_cast<size_t>(received), kVersionSize - 1);
  *std::copy_n(reply.begin(), length, text) = '\0';
  return S_OK;
}

HRESULT CUsb::QueryOemId(void* value) {
  if (!Supports(Capability::OemId)) return E_NOTIMPL;
  uint16_t high = 0;
  uint16_t low = 0;
  RETURN_IF_FAILED(ReadRegister(kOemId.high, high));
  RETURN_IF_FAILED(ReadRegister(kOemId.low, low));
  // One half may happen to hold 0x9999, so the id counts as absent only when both do.
  if (high == kNoSuchRegister && low == kNoSuchRegister) return E_NOTIMPL;
  StoreLe(value, uint32_t{high} << 16 | low);
  return S_OK;
}

HRESULT CUsb::QueryMcuVersion(char* text) {
  // `HasModel` comes first because a bare device has no model to ask.
  if (!HasModel() || !GetModel().Has(ModelFlag::Fan | ModelFlag::Tec) || !bIsNewProtocol()) return E_NOTIMPL;
  const auto lock = Lock();
  // The version words are read after this latch write and a pause of 1 ms; the lock keeps other
  // register traffic from coming between.
  RETURN_IF_FAILED(WriteRegTable({{kMcuVersionLatch, 1}, WaitMs(1)}));
  std::array<uint16_t, kMcuVersion.size()> words{};
  for (size_t i = 0; i < words.size(); ++i) RETURN_IF_FAILED(ReadRegister(kMcuVersion[i], words[i]));
  if (std::ranges::count(words, kNoSuchRegister) == std::ssize(words)) return E_NOTIMPL;

  // Each word holds two numbers, low byte first on a little-endian host: a first word of 0x0201
  // begins the text with "1.2".
  const auto [major, minor, patch, year, month, day] = std::bit_cast<std::array<uint8_t, 6>>(words);
  std::snprintf(text, kMcuVersionSize, "%d.%d.%d.%04d%02d%02d", major, minor, patch, 2000 + year, month, day);
  return S_OK;
}

HRESULT CUsb::bSetName(std::string_view key, const void* value, int /*size*/) {
  // `value` must be a terminated string for "name"; the two boot loader keys ignore it.
  if (key == "name") return value ? bWriteName(static_cast<const char*>(value)) : E_POINTER;
  if (key == "bootloader") return Command(request::kBootLoader);
  if (key == "rebootloader") return Command(request::kRebootLoader);
  return E_NOTIMPL;
}

}  // namespace orvex

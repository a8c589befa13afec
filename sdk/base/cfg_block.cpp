#include "sdk/base/cfg_block.h"

#include "common/byte_io.h"
#include "sdk/base/bzip2.h"
#include "sdk/base/log.h"

namespace orvex {
namespace {

constexpr std::string_view kMagic = "CFBZ";
constexpr HRESULT kHeaderSize = 12;
constexpr size_t kMaxLength = 0xFFFF;
constexpr char kReaderName[] = "init_eeprom";

bool IsStorable(size_t length) { return length > 0 && length <= kMaxLength; }

}  // namespace

std::vector<uint8_t> MakeCfgBlock(std::string_view text) {
  const std::optional<Bytes> packed = IsStorable(text.size()) ? Bzip2Compress(AsBytes(text), kMaxLength) : std::nullopt;
  if (!packed) return {};
  ByteWriter block;
  block.Append(AsBytes(kMagic));
  block.Le<uint32_t>(static_cast<uint32_t>(packed->size()));
  block.Le<uint32_t>(static_cast<uint32_t>(text.size()));
  return block.Append(*packed).Take();
}

std::string ReadCfgBlock(const EepromAccess& eeprom, uint32_t address) {
  LOG_DEBUG(kReaderName, "addr = %u", address);
  std::array<uint8_t, kHeaderSize> headerBytes{};
  const HRESULT result = eeprom.read(address, headerBytes);
  ByteReader header(headerBytes);
  if (result != kHeaderSize || AsText(header.Take(kMagic.size())) != kMagic) {
    LOG_ERROR(kReaderName, "bad header, hr = %d", result);
    return {};
  }
  const auto packedLength = header.Le<uint32_t>();
  const auto textLength = header.Le<uint32_t>();
  LOG_DEBUG(kReaderName, "inlen = %u, outlen = %u", textLength, packedLength);

  if (IsStorable(packedLength) && IsStorable(textLength)) {
    Bytes packed(packedLength);
    const bool arrived = eeprom.read(address + kHeaderSize, packed) == static_cast<HRESULT>(packedLength);
    const std::optional<Bytes> text = arrived ? Bzip2Decompress(packed, textLength) : std::nullopt;
    if (text && text->size() == textLength) return std::string(AsText(*text));
  }
  LOG_ERROR(kReaderName, "bad block");
  return {};
}

}  // namespace orvex

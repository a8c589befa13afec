#pragma once

// Typed reads and writes of the registers that a register map names, through a device's ports.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/grabber/register_map.h"

namespace orvex::grabber {

/// Moves up to *size bytes between `data` and the register space at `address`, and sets *size to the bytes moved.
using TLPort = std::function<HRESULT(uint64_t address, void* data, uint64_t* size)>;

/// A transfer that moved another number of bytes than asked.
inline constexpr HRESULT kWrongByteCount = ORVEX_RESULT(0x800700EA);

/// Reads a feature's register, zero-extended or cut to `T`, at its address plus `offset`.
template <typename T>
HRESULT TLReadIntegral(const TLPort& read, const TLXml* map, std::string_view name, T& value, uint32_t offset = 0);

/// Writes `value` into the node's register, cut to its length; a signed value is sign-extended into 8 bytes.
template <typename T>
HRESULT WriteIntegral(const TLPort& write, const TLNode& node, T value, uint32_t offset = 0);

template <typename T>
HRESULT TLWriteIntegral(const TLPort& write, const TLXml* map, std::string_view name, T value) {
  const TLNode* node = map ? map->findNode(name) : nullptr;
  if (!node) {
    LOG_DEBUG("TLWriteIntegral", "notimpl, %.*s", static_cast<int>(name.size()), name.data());
    return E_NOTIMPL;
  }
  return WriteIntegral(write, *node, value);
}

/// String registers are refused above this length: the length comes from the description, not from memory.
inline constexpr uint32_t kMaxStringLength = 64 * 1024;

HRESULT TLWriteCommand(const TLPort& write, const TLXml* map, std::string_view name);
HRESULT TLReadString(const TLPort& read, const TLXml* map, std::string_view name, std::string& text);
/// Writes the user id, the one string a camera takes.
HRESULT TLWriteString(const TLPort& write, const TLXml* map, std::string_view text);

/// The kinds of flash zone, by the FlashZoneSelector entry each names.
enum class FlashZoneKind : uint32_t { Sensor = 0, Defect = 1, User = 2, Gold = 3, Code = 255 };

/// The zone index of a kind, or -1.
int FlashZone(const TLXml* map, FlashZoneKind kind);
/// S_OK when [start, start + length) lies inside the zone. `increment` is the stride of the per-zone registers.
HRESULT FlashCheckSize(int zone, uint32_t start, uint32_t length, const TLXml* map, const TLPort& read,
                       uint32_t increment);
HRESULT FlashZoneErase(const TLPort& read, const TLPort& write, const TLXml* map, int zone, uint32_t start,
                       uint32_t length, uint32_t increment);

/// Descriptions and the files that hold them are refused above this size.
inline constexpr uint64_t kMaxDescriptionSize = uint64_t{64} << 20;

/// The first file of a zip archive held in memory; false, with `text` emptied, when it cannot be had.
bool unzip(ByteSpan zipped, std::string& text);
/// A whole local regular file into `bytes`. A short read empties `bytes`; anything that is not a local regular file
/// (a device, a pipe, a network path) or is empty or above the size limit leaves them as they were.
void readfile(const std::filesystem::path& path, std::string& bytes);

}  // namespace orvex::grabber

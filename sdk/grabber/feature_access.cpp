// Register access by feature name, and the unpacking of descriptions.

#include "sdk/grabber/feature_access.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <type_traits>

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include "common/utf.h"
#include "sdk/base/log.h"

namespace orvex::grabber {
namespace {

// Reverses the lowest `length` bytes of `value` and drops the rest: 0x1234 with length 2 becomes
// 0x3412. Both callers first admit only lengths of 1, 2, 4 or 8, which keeps the shifts below 64.
uint64_t Swap(uint64_t value, uint32_t length) {
  uint64_t swapped = 0;
  for (uint32_t i = 0; i < length; ++i) swapped |= ((value >> (8 * i)) & 0xFF) << (8 * (length - 1 - i));
  return swapped;
}

/// The register's bytes as a number, in its byte order. False for a length no integer has.
bool Decode(const TLNode& node, const uint8_t* bytes, uint64_t& value) {
  if (node.length != 1 && node.length != 2 && node.length != 4 && node.length != 8) return false;
  value = 0;
  // The bytes are first gathered as little-endian, whatever the host's own order, and then
  // reversed for a big-endian register: the bytes 12 34 give 0x3412 and, big-endian, 0x1234.
  for (uint32_t i = 0; i < node.length; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  if (!node.littleEndian) value = Swap(value, node.length);
  return true;
}

}  // namespace

// `value` is assigned only on success, so a caller's initial value survives every failure. A
// missing map gives E_UNEXPECTED and an unknown name E_NOTIMPL, which lets callers tell the two
// apart.
template <typename T>
HRESULT TLReadIntegral(const TLPort& read, const TLXml* map, std::string_view name, T& value, uint32_t offset) {
  if (!map) return E_UNEXPECTED;
  const TLNode* node = map->findNode(name);
  if (!node) return E_NOTIMPL;
  uint8_t bytes[8] = {};
  // The request is capped at the eight bytes of the buffer. A 16-byte register therefore asks for
  // 8 and ends as kWrongByteCount in the comparison with node->length below; a 3-byte one passes
  // that comparison and is refused by Decode.
  uint64_t size = std::min<uint32_t>(node->length, sizeof bytes);
  const uint64_t asked = size;
  const HRESULT hr = read(node->address + offset, bytes, &size);
  if (FAILED(hr)) {
    LOG_DEBUG("TLReadIntegral", "%s, hr = 0x%08x", node->name.c_str(), static_cast<unsigned>(hr));
    return hr;
  }
  if (size != node->length || size != asked) {
    LOG_DEBUG("TLReadIntegral", "%s, outlen = %u, length = %u", node->name.c_str(), static_cast<unsigned>(size),
              node->length);
    return kWrongByteCount;
  }
  uint64_t wide = 0;
  if (!Decode(*node, bytes, wide)) return E_INVALIDARG;
  value = static_cast<T>(wide);
  return S_OK;
}

template <typename T>
HRESULT WriteIntegral(const TLPort& write, const TLNode& node, T value, uint32_t offset) {
  // This test also bounds the loop that fills the 8-byte buffer below.
  if (node.length != 1 && node.length != 2 && node.length != 4 && node.length != 8) return E_INVALIDARG;
  // A signed value fills an 8-byte register with its sign; an unsigned one with zeros.
  const uint64_t wide =
      std::is_signed_v<T> ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  // An int32_t of -2 is widened to 0xFFFFFFFFFFFFFFFE; a 2-byte register then receives FE FF when
  // little-endian and FF FE when big-endian. Upper bytes that do not fit are cut without an error.
  const uint64_t ordered = node.littleEndian ? wide : Swap(wide, node.length);
  uint8_t bytes[8];
  for (uint32_t i = 0; i < node.length; ++i) bytes[i] = static_cast<uint8_t>(ordered >> (8 * i));
  const uint64_t address = node.address + offset;
  uint64_t size = node.length;
  const HRESULT hr = write(address, bytes, &size);
  const auto shown = static_cast<unsigned long long>(wide);
  const auto at = static_cast<unsigned long long>(address);
  if (FAILED(hr)) {
    LOG_DEBUG("WriteIntegral", "%s, hr = 0x%08x, val = %llu, addr = 0x%llx", node.name.c_str(),
              static_cast<unsigned>(hr), shown, at);
    return hr;
  }
  if (size == node.length) {
    LOG_DEBUG("WriteIntegral", "%s, ok, val = %llu, addr = 0x%llx", node.name.c_str(), shown, at);
    return S_OK;
  }
  LOG_DEBUG("WriteIntegral", "%s, outlen = %u, inlen = %u, val = %llu, addr = 0x%llx", node.name.c_str(),
            static_cast<unsigned>(size), node.length, shown, at);
  return kWrongByteCount;
}

// The template bodies live in this file, so other files can link only against the types
// instantiated here; a call with a new type needs its own line in this list.
template HRESULT TLReadIntegral<uint32_t>(const TLPort&, const TLXml*, std::string_view, uint32_t&, uint32_t);
template HRESULT TLReadIntegral<int32_t>(const TLPort&, const TLXml*, std::string_view, int32_t&, uint32_t);
template HRESULT TLReadIntegral<uint64_t>(const TLPort&, const TLXml*, std::string_view, uint64_t&, uint32_t);
template HRESULT TLReadIntegral<uint16_t>(const TLPort&, const TLXml*, std::string_view, uint16_t&, uint32_t);
template HRESULT TLReadIntegral<uint8_t>(const TLPort&, const TLXml*, std::string_view, uint8_t&, uint32_t);
template HRESULT WriteIntegral<uint32_t>(const TLPort&, const TLNode&, uint32_t, uint32_t);
template HRESULT WriteIntegral<int32_t>(const TLPort&, const TLNode&, int32_t, uint32_t);
template HRESULT WriteIntegral<uint64_t>(const TLPort&, const TLNode&, uint64_t, uint32_t);
template HRESULT WriteIntegral<uint16_t>(const TLPort&, const TLNode&, uint16_t, uint32_t);
template HRESULT WriteIntegral<uint8_t>(const TLPort&, const TLNode&, uint8_t, uint32_t);

// A null map and an unknown name both end in E_NOTIMPL, unlike in the reads. Only Command nodes
// are accepted, and the value written is the one the description gives, fitted to the node's
// length by WriteIntegral.
HRESULT TLWriteCommand(const TLPort& write, const TLXml* map, std::string_view name) {
  const TLNode* node = map ? map->findNode(name) : nullptr;
  const int shown = static_cast<int>(name.size());
  if (!node) {
    LOG_DEBUG("TLWriteCommand", "notimpl, %.*s", shown, name.data());
    return E_NOTIMPL;
  }
  if (node->type != TLType::Command) {
    LOG_DEBUG("TLWriteCommand", "invalidarg, %.*s", shown, name.data());
    return E_INVALIDARG;
  }
  return WriteIntegral<uint32_t>(write, *node, node->commandValue);
}

HRESULT TLReadString(const TLPort& read, const TLXml* map, std::string_view name, std::string& text) {
  if (!map) return E_UNEXPECTED;
  const TLNode* node = map->findNode(name);
  if (!node) return E_NOTIMPL;
  if (node->length > kMaxStringLength) {
    LOG_DEBUG("TLReadString", "%s, too long, %u", node->name.c_str(), node->length);
    return E_INVALIDARG;
  }
  text.assign(node->length, '\0');
  uint64_t size = node->length;
  const HRESULT hr = read(node->address, text.data(), &size);
  if (FAILED(hr)) {
    LOG_DEBUG("TLReadString", "addr = 0x%llx, hr = 0x%08x", static_cast<unsigned long long>(node->address),
              static_cast<unsigned>(hr));
    return hr;
  }
  // A short read is no error here; the text is cut to what arrived and then at its first NUL. A
  // 16-byte register with "CAM1" and zeros gives four characters, while one filled to its last
  // byte ends at the string's own terminator.
  if (size < text.size()) text.resize(size);
  text.resize(std::strlen(text.c_str()));
  return S_OK;
}

HRESULT TLWriteString(const TLPort& write, const TLXml* map, std::string_view text) {
  constexpr char kName[] = "DeviceUserID";
  if (!map) return E_UNEXPECTED;
  const TLNode* node = map->findNode(kName);
  if (!node) {
    LOG_DEBUG("TLWriteString", "notimpl, %s", kName);
    return E_NOTIMPL;
  }
  if (node->type != TLType::String) {
    LOG_DEBUG("TLWriteString", "invalidarg, %s", kName);
    return E_INVALIDARG;
  }
  if (text.size() > node->length || node->length > kMaxStringLength) {
    LOG_DEBUG("TLWriteString", "too long, %s", kName);
    return E_INVALIDARG;
  }
  // The whole register is written, with zeros behind the text: without them, "A" written over
  // "CAM1" would leave "AAM1". A text of exactly node->length goes out without a terminator, which
  // TLReadString can read back.
  std::string buffer(node->length, '\0');
  std::copy(text.begin(), text.end(), buffer.begin());
  uint64_t size = node->length;
  const HRESULT hr = write(node->address, buffer.data(), &size);
  if (FAILED(hr)) {
    LOG_DEBUG("TLWriteString", "%s, hr = 0x%08x", kName, static_cast<unsigned>(hr));
    return E_INVALIDARG;
  }
  if (size == node->length) return S_OK;
  LOG_DEBUG("TLWriteString", "%s, outlen = %u", kName, static_cast<unsigned>(size));
  return kWrongByteCount;
}

// The kind's own number is not the result: its name is looked up among the selector's entries and
// that entry's value is returned. A null map, a missing selector and a missing entry all end in
// the log line and -1.
int FlashZone(const TLXml* map, FlashZoneKind kind) {
  constexpr std::pair<FlashZoneKind, std::string_view> kZoneNames[] = {{FlashZoneKind::Sensor, "Sensor"},
                                                                       {FlashZoneKind::Defect, "Defect"},
                                                                       {FlashZoneKind::User, "User"},
                                                                       {FlashZoneKind::Gold, "Gold"},
                                                                       {FlashZoneKind::Code, "Code"}};
  const TLNode* selector = map ? map->findNode("FlashZoneSelector") : nullptr;
  for (const auto& [known, name] : kZoneNames) {
    if (known != kind || !selector) continue;
    if (const TLEnumEntry* entry = selector->Entry(name)) return static_cast<int>(entry->value);
  }
  LOG_DEBUG("FlashZone", "bad zone, %u", static_cast<unsigned>(kind));
  return -1;
}

HRESULT FlashCheckSize(int zone, uint32_t start, uint32_t length, const TLXml* map, const TLPort& read,
                       uint32_t increment) {
  uint32_t size = 0;
  // Each zone has its own copy of the register, `increment` bytes apart: zone 2 with an increment
  // of 4 reads at offset 8. `zone` must not be the -1 of FlashZone, which would become a huge
  // offset.
  RETURN_IF_FAILED(TLReadIntegral(read, map, "FlashZoneSize", size, static_cast<uint32_t>(zone) * increment));
  if (size & 0x80000000u) return static_cast<HRESULT>(size);
  // The sum is formed in 64 bits so that it cannot wrap. In a zone of 0x1000 bytes, start 0xF00
  // fits with length 0x100 but not with 0x101; a start equal to the size fails even for length
  // zero.
  if (start < size && length <= size && uint64_t{start} + length <= size) return S_OK;
  LOG_DEBUG("FlashCheckSize", "invalidarg, size = %d, addr = %u, len = %u", static_cast<int>(size), start, length);
  return E_INVALIDARG;
}

// Address and size must be in their registers before the command starts the erase, and a failure
// in an earlier step returns before the command is sent. `start` counts from the zone's beginning.
// The range is taken as given; FlashCheckSize is the separate test for it.
HRESULT FlashZoneErase(const TLPort& read, const TLPort& write, const TLXml* map, int zone, uint32_t start,
                       uint32_t length, uint32_t increment) {
  uint32_t base = 0;
  RETURN_IF_FAILED(TLReadIntegral(read, map, "FlashZoneAddress", base, static_cast<uint32_t>(zone) * increment));
  RETURN_IF_FAILED(TLWriteIntegral<uint32_t>(write, map, "FlashEraseAddress", base + start));
  RETURN_IF_FAILED(TLWriteIntegral<uint32_t>(write, map, "FlashEraseSize", length));
  return TLWriteCommand(write, map, "FlashErase");
}

namespace {

/// A read-only file over a block in memory, for the unzipper.
struct MemoryFile {
  ByteSpan bytes;
  // Stays at or below bytes.size(). MemoryRead and MemorySeek both keep this, and the subtraction
  // in MemoryRead depends on it.
  uint64_t at = 0;
};

// The stream is the MemoryFile that unzip() puts into `opaque`. The name is ignored, so the
// "description.zip" passed there opens nothing on disk.
voidpf MemoryOpen(voidpf opaque, const void*, int) { return opaque; }

uLong MemoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
  auto& file = *static_cast<MemoryFile*>(stream);
  // With 100 bytes and the position at 90, a request for 32 returns 10 and the next one returns 0.
  const uint64_t count = std::min<uint64_t>(size, file.bytes.size() - file.at);
  std::memcpy(buffer, file.bytes.data() + file.at, count);
  file.at += count;
  return static_cast<uLong>(count);
}

uLong MemoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T MemoryTell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->at; }

long MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& file = *static_cast<MemoryFile*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file.at; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file.bytes.size(); break;
    default: return -1;
  }
  // Compares the offset with the room left instead of adding first, so a huge offset cannot wrap.
  // With 100 bytes and the position at 40, a relative seek of 60 lands on the end; 61 is refused
  // and the position stays.
  if (offset > file.bytes.size() - std::min<uint64_t>(base, file.bytes.size())) return -1;
  file.at = base + offset;
  return 0;
}

int MemoryClose(voidpf, voidpf) { return 0; }
int MemoryError(voidpf, voidpf) { return 0; }

}  // namespace

bool unzip(ByteSpan zipped, std::string& text) {
  LOG_DEBUG("unzip", "%d", static_cast<int>(zipped.size()));
  MemoryFile file{zipped};
  zlib_filefunc64_def functions{};
  functions.zopen64_file = MemoryOpen;
  functions.zread_file = MemoryRead;
  functions.zwrite_file = MemoryWrite;
  functions.ztell64_file = MemoryTell;
  functions.zseek64_file = MemorySeek;
  functions.zclose_file = MemoryClose;
  functions.zerror_file = MemoryError;
  functions.opaque = &file;
  unzFile archive = unzOpen2_64("description.zip", &functions);
  if (!archive) {
    LOG_DEBUG("unzip", "unzOpen2 failed");
    return false;
  }
  const auto fail = [&](const char* step, int ret) {
    if (step) LOG_DEBUG("unzip", "%s, ret = %d", step, ret);
    text.clear();
    LOG_DEBUG("unzip", "failed");
    return false;
  };
  // The branches below all run on to unzClose, so the archive is closed on success and failure
  // alike; unzCloseCurrentFile is reached only where the entry was opened.
  bool ok = false;
  unz_file_info64 info{};
  char name[260];
  if (const int ret = unzGoToFirstFile(archive); ret != UNZ_OK) {
    ok = fail("unzGoToFirstFile", ret);
  } else if (const int infoRet = unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
             infoRet != UNZ_OK) {
    ok = fail("unzGetCurrentFileInfo", infoRet);
  } else if (const int openRet = unzOpenCurrentFile(archive); openRet != UNZ_OK) {
    ok = fail("unzOpenCurrentFile", openRet);
  } else {
    // The archive states the size; a hostile one must not make us allocate more than a description may hold.
    if (info.uncompressed_size == 0 || info.uncompressed_size > kMaxDescriptionSize) {
      ok = fail(nullptr, 0);
    } else {
      text.assign(info.uncompressed_size, '\0');
      // The size limit also keeps the unsigned argument and the int result in range. Any count
      // other than the stated size is a failure.
      const int read = unzReadCurrentFile(archive, text.data(), static_cast<unsigned>(text.size()));
      if (read < 0 || static_cast<uint64_t>(read) != text.size()) {
        ok = fail("unzReadCurrentFile", read);
      } else {
        LOG_DEBUG("unzip", "ok, size = %u", static_cast<unsigned>(text.size()));
        ok = true;
      }
    }
    unzCloseCurrentFile(archive);
  }
  unzClose(archive);
  return ok;
}

void readfile(const std::filesystem::path& path, std::string& bytes) {
  const std::string native = PathToUtf8(path);
  LOG_DEBUG("readfile", "%s", native.c_str());
  std::error_code error;
  // Only a local regular file: a description URL comes from the device and must not reach devices, pipes or shares.
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  // Tested before the first file system query, so a path such as "//host/share" is not even looked
  // up.
  if (native.size() >= 2 && separator(native[0]) && separator(native[1])) return;
  // The error_code overloads report failure instead of throwing, so a path that cannot be queried
  // simply returns with `bytes` untouched.
  if (!std::filesystem::is_regular_file(path, error)) return;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kMaxDescriptionSize) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  bytes.assign(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) bytes.clear();
}

}  // namespace orvex::grabber

#include "sdk/usb/update/firmware_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>

#include "sdk/base/number_text.h"
#include "sdk/base/split.h"
#include "sdk/usb/handshake.h"
#include "sdk/usb/update/md5.h"

namespace orvex {
namespace {

constexpr size_t kDigestLength = 16;
/// A file must be longer than this, so that its body holds more than the manifest's room.
constexpr uint64_t kShortestFile = kDigestLength + FwPackage::kPayloadStart;
/// The fewest model and image lines that a manifest is accepted with.
constexpr int kLeastImageLines = 2;

/// "%u.%u" as the C library reads it. Returns how many numbers it found.
int ScanPair(const std::string& text, uint32_t& major, uint32_t& minor) {
  unsigned first = 0;
  unsigned second = 0;
  const int found = std::sscanf(text.c_str(), "%u.%u", &first, &second);
  if (found >= 1) major = first;
  if (found >= 2) minor = second;
  return std::max(found, 0);
}

bool ParseSigned(std::string_view text, uint32_t& value) {
  if (text.empty()) {
    value = 0;
    return true;
  }
  const bool negative = text.front() == '-';
  std::string_view digits = text.front() == '-' || text.front() == '+' ? text.substr(1) : text;
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return false;
  // Saturates at the limits of a signed 32-bit number, as the C library's conversion does.
  int64_t magnitude = 0;
  for (const char c : digits) magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), int64_t{1} << 32);
  const int64_t signedValue = std::clamp<int64_t>(
      negative ? -magnitude : magnitude, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  value = static_cast<uint32_t>(static_cast<int32_t>(signedValue));
  return true;
}

bool FitsBody(const FwImage& image, size_t bodyLength) {
  return uint64_t{image.offset} + image.length + FwPackage::kPayloadStart <= bodyLength;
}

bool IsOne(const std::string& field) { return field == "1"; }

/// Applies one line. False when the line is of a keyword and breaks its rule; `counted` tells whether it counts.
bool ApplyLine(FwPackage& package, const std::vector<std::string>& f, size_t bodyLength, bool& counted) {
  counted = false;
  const std::string& key = f.front();
  const size_t n = f.size();
  const std::pair<std::string_view, bool FwPackage::*> kFlags[] = {
      {"MPFSPI", &FwPackage::mpfSpi}, {"SPI", &FwPackage::spi}, {"GIGE", &FwPackage::gige}, {"IIC", &FwPackage::iic}};
  for (const auto& [keyword, flag] : kFlags) {
    if (!EqualsIgnoringCase(key, keyword)) continue;
    if (n < 2) return false;
    package.*flag = IsOne(f[1]);
    return true;
  }
  if (EqualsIgnoringCase(key, "HARDWARE")) {
    if (n < 3) return false;
    ScanPair(f[1], package.hwMinMajor, package.hwMinMinor);
    ScanPair(f[2], package.hwMaxMajor, package.hwMaxMinor);
    return true;
  }
  if (EqualsIgnoringCase(key, "MODEL")) {
    if (n < 2) return false;
    package.models.insert(package.models.end(), f.begin() + 1, f.end());
    return counted = true;
  }
  if (EqualsIgnoringCase(key, "FIRMWARE")) {
    std::array<uint32_t, 4> version{};
    FwImage image;
    if (n != 4 || !ParseFwVersion(f[1], version) || !ParseOffsetLength(f[2], f[3], image) ||
        !FitsBody(image, bodyLength)) {
      return false;
    }
    package.fwVersion = version;
    package.firmware = image;
    return counted = true;
  }
  if (EqualsIgnoringCase(key, "FPGA")) {
    uint32_t major = 0;
    uint32_t minor = 0;
    FwImage image;
    if (n != 4 || ScanPair(f[1], major, minor) != 2 || !ParseOffsetLength(f[2], f[3], image) ||
        !FitsBody(image, bodyLength)) {
      return false;
    }
    package.fpgaVersionMajor = major;
    package.fpgaVersionMinor = minor;
    package.fpga = image;
    return counted = true;
  }
  if (EqualsIgnoringCase(key, "SENSOR")) {
    FwImage image;
    if (n != 3 || !ParseOffsetLength(f[1], f[2], image) || !FitsBody(image, bodyLength)) return false;
    package.sensor = image;
    return counted = true;
  }
  return true;  // No keyword: a comment or an empty line.
}

}  // namespace

bool ParseFwVersion(const std::string& text, std::array<uint32_t, 4>& version) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
    version = {a, b, c, d};
    return true;
  }
  if (std::sscanf(text.c_str(), "%u.%u.%u", &a, &b, &c) == 3) {
    version = {a, b, c, 0};
    return true;
  }
  return false;
}

bool ParseOffsetLength(std::string_view offsetText, std::string_view lengthText, FwImage& image) {
  FwImage parsed;
  if (!ParseSigned(offsetText, parsed.offset) || !ParseSigned(lengthText, parsed.length)) return false;
  image = parsed;
  return true;
}

bool ParseFwManifest(FwPackage& package, ByteSpan body) {
  const auto end = std::ranges::find(body, uint8_t{0});
  const std::string_view text(reinterpret_cast<const char*>(body.data()), static_cast<size_t>(end - body.begin()));
  const std::vector<std::string> lines = SplitAtAny(text, "\n");
  if (lines.size() < 2) return false;

  int count = 0;
  for (const std::string& line : lines) {
    bool counted = false;
    const bool ok = ApplyLine(package, SplitAtAny(line, ": \t"), body.size(), counted);
    if (!ok) break;
    if (counted) ++count;
  }
  return count >= kLeastImageLines;
}

bool ReadFwFile(const std::filesystem::path& path, FwPackage& package) {
  package = {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const auto length = static_cast<uint64_t>(file.tellg());
  file.seekg(0);
  if (!file || length <= kShortestFile || length > std::numeric_limits<uint32_t>::max()) return false;

  Md5Digest stored{};
  if (!file.read(reinterpret_cast<char*>(stored.data()), stored.size())) return false;
  package.body.resize(length - kDigestLength);
  if (!file.read(reinterpret_cast<char*>(package.body.data()), static_cast<std::streamsize>(package.body.size()))) {
    package.body.clear();
    return false;
  }
  if (Md5(package.body) != stored) return false;
  DescrambleFw(package.body);
  return ParseFwManifest(package, package.body);
}

Bytes MakeFwFile(Bytes body) {
  DescrambleFw(body);
  const Md5Digest digest = Md5(body);
  ByteWriter file;
  file.Append(digest).Append(body);
  return file.Take();
}

}  // namespace orvex

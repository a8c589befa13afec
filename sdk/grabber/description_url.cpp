// Description URLs: "local:" reads the port, "file:" a local file.

#include "sdk/grabber/description_url.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/base/number_text.h"
#include "sdk/base/split.h"

namespace orvex::grabber {
namespace {

/// A hexadecimal number as the standard conversion reads it; none when it holds no digit or does not fit.
std::optional<uint64_t> Hex(const std::string& text) {
  try {
    return std::stoull(text, nullptr, 16);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FromLocal(const std::vector<std::string>& pieces, const TLPort& read) {
  if (pieces.size() < 4) return {};
  const bool zipped = pieces[1].ends_with(".zip");
  const auto address = Hex(pieces[2]);
  const auto length = Hex(pieces[3]);
  if (!address || !length) {
    LOG_ERROR("getxml", "bad address or length");
    return {};
  }
  LOG_DEBUG("getxml", "address = 0x%llx, length = %llu", static_cast<unsigned long long>(*address),
            static_cast<unsigned long long>(*length));
  // The length comes from the device; a description is never this large.
  if (*length == 0 || *length > kMaxDescriptionSize) return {};
  std::string buffer(*length, '\0');
  uint64_t size = *length;
  const HRESULT hr = read(*address, buffer.data(), &size);
  if (FAILED(hr) || size != *length) {
    LOG_ERROR("getxml", "GCReadPort, err = %d, size = %llu", static_cast<int>(hr),
              static_cast<unsigned long long>(size));
    return {};
  }
  if (!zipped) return buffer;
  std::string text;
  unzip(AsBytes(buffer), text);
  return text;
}

}  // namespace

std::string FileUrlPath(std::string_view url) {
  const bool absolute = StartsWithIgnoringCase(url, "file:///");
  url.remove_prefix(std::min<size_t>(url.size(), absolute ? 8 : 5));
  url = url.substr(0, url.find('?'));
#ifdef _WIN32
  std::string path(url);
  if (const size_t bar = path.find('|'); bar != std::string::npos) path[bar] = ':';
  std::replace(path.begin(), path.end(), '/', '\\');
#else
  // Here the three slashes begin an absolute path.
  std::string path = absolute ? "/" : "";
  path += url;
#endif
  for (size_t percent; (percent = path.find('%')) != std::string::npos;) {
    unsigned value = 0;
    size_t digits = 0;
    while (digits < 2 && percent + 1 + digits < path.size() && HexDigit(path[percent + 1 + digits]) >= 0) {
      value = value * 16 + static_cast<unsigned>(HexDigit(path[percent + 1 + digits]));
      ++digits;
    }
    if ((value & 0xFF) == 0) break;
    path.replace(percent, std::min<size_t>(3, path.size() - percent), 1, static_cast<char>(value));
  }
  return path;
}

std::string DescriptionFromUrl(std::string_view url, const TLPort& read) {
  url = url.substr(0, url.find('\0'));
  LOG_DEBUG("getxml", "%.*s", static_cast<int>(url.size()), url.data());
  std::string text;
  if (StartsWithIgnoringCase(url, "local:")) {
    text = FromLocal(SplitAtAny(url, ":;?="), read);
  } else if (StartsWithIgnoringCase(url, "file:")) {
    const std::string path = FileUrlPath(url);
    if (path.ends_with(".zip")) {
      std::string zipped;
      readfile(PathFromUtf8(path), zipped);
      if (!zipped.empty()) unzip(AsBytes(zipped), text);
    } else {
      readfile(PathFromUtf8(path), text);
    }
  }
  LOG_DEBUG("getxml", "%u", static_cast<unsigned>(text.size()));
  return text;
}

}  // namespace orvex::grabber

#include "sdk/platform/kernel_files.h"

#include <algorithm>
#include <fstream>

namespace orvex {
namespace {

constexpr size_t kLongestLine = 255;

bool ReadLine(std::istream& file, std::string& line) {
  if (!std::getline(file, line)) return false;
  line.resize(std::min({line.size(), line.find('\0'), kLongestLine}));
  return true;
}

}  // namespace

std::string ReadFirstLine(const std::string& path) {
  std::string line = ReadSysfsLine(path);
  while (line.ends_with('\r')) line.pop_back();
  return line;
}

std::string ReadSysfsLine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  ReadLine(file, line);
  return line;
}

std::string ReadProcField(const std::string& path, std::string_view key) {
  std::ifstream file(path, std::ios::binary);
  for (std::string line; ReadLine(file, line);) {
    if (line.empty() || !line.starts_with(key)) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return {};
    const size_t start = line.find_first_not_of(' ', colon + 1);
    if (start == std::string::npos) return {};
    return line.substr(start, line.find(':', start) - start);
  }
  return {};
}

}  // namespace orvex

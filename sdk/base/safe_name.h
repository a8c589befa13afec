#pragma once

#include <string>
#include <string_view>

namespace orvex {

/// A device's name as one element of a file or registry path: separators, characters that a file name cannot hold and
/// dots that could lead out of the folder become underscores.
inline std::string SafePathElement(std::string_view name) {
  constexpr std::string_view kReserved = "/\\:*?\"<>|";
  std::string safe(name);
  for (size_t at = 0; at < name.size(); ++at) {
    const bool strayDot = name[at] == '.' && (at == 0 || name[at - 1] == '.');
    if (strayDot || static_cast<unsigned char>(name[at]) < ' ' || kReserved.find(name[at]) != name.npos) safe[at] = '_';
  }
  return safe;
}

}  // namespace orvex

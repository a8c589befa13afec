#pragma once

#include <string>
#include <string_view>

namespace orvex {

/// A name that a device chose, as one element of a file or registry path. Separators and characters that a file name
/// cannot hold become underscores, and a name of nothing but dots and spaces, which would name the folder itself or
/// the one above (Windows drops trailing dots and spaces), gains a leading underscore. Other dots stay, since stored
/// settings are found by the names that keep them. An empty name stays empty, so that a caller can still tell that
/// the device gave none.
inline std::string SafePathElement(std::string_view name) {
  constexpr std::string_view kReserved = "/\\:*?\"<>|";
  std::string safe(name);
  for (char& c : safe) {
    if (static_cast<unsigned char>(c) < ' ' || kReserved.find(c) != std::string_view::npos) c = '_';
  }
  if (!safe.empty() && safe.find_first_not_of(". ") == std::string::npos) safe.insert(0, "_");
  return safe;
}

}  // namespace orvex

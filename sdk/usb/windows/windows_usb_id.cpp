/*
 * Parses the two id forms with `sscanf`, reading each vendor or product id as up to four
 * hexadecimal digits.
 */
#include "sdk/usb/windows/windows_usb_id.h"

#include <cstdio>
#include <string>

namespace orvex {

bool ParseUsbPath(std::string_view path, uint16_t& vid, uint16_t& pid) {
  const std::string text(path);
  // Literal text in a pattern is matched by case, hence one pattern per spelling.
  const bool parsed = std::sscanf(text.c_str(), R"(\\?\usb#vid_%04hx&pid_%04hx)", &vid, &pid) == 2 ||
                      std::sscanf(text.c_str(), R"(\\?\USB#VID_%04hx&PID_%04hx)", &vid, &pid) == 2;
  return parsed && vid != 0 && pid != 0;
}

std::optional<uint16_t> ParseKernelDriverId(std::string_view id) {
  unsigned index = 0;
  uint16_t pid = 0;
  if (std::sscanf(std::string(id).c_str(), "%u-%04hx", &index, &pid) != 2) return std::nullopt;
  return pid;
}

}  // namespace orvex

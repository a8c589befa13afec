#include "sdk/core/guide_box.h"

#include <cstdio>
#include <string>

namespace orvex {
namespace {

/// The pulse request of direction 0; the others follow it.
constexpr uint8_t kGuideFirst = 0x82;
/// Directions above this one would become other requests of the box.
constexpr unsigned kLastDirection = 4;
constexpr unsigned kLongestPulseMs = 0xFFFF;

}  // namespace

std::optional<GuidePulseReport> MakeGuidePulse(unsigned direction, unsigned durationMs) {
  if (direction > kLastDirection || durationMs > kLongestPulseMs) return std::nullopt;
  return GuidePulseReport{kGuidePulseReportId, static_cast<uint8_t>(kGuideFirst + direction),
                          static_cast<uint8_t>(durationMs), static_cast<uint8_t>(durationMs >> 8)};
}

bool IsGuideBoxPath(std::string_view path) {
  const std::string text(path);
  for (const char* pattern : {R"(\\?\usb#vid_%4hx&pid_%4hx)", R"(\\?\USB#VID_%4hx&PID_%4hx)"}) {
    unsigned short vendor = 0;
    unsigned short product = 0;
    if (std::sscanf(text.c_str(), pattern, &vendor, &product) == 2) {
      return vendor == kGuideBoxVendor && product == kGuideBoxProduct;
    }
  }
  return false;
}

}  // namespace orvex

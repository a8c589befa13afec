#include "sdk/platform/system_info.h"

namespace orvex {

std::string MemorySizeText(uint64_t kibibytes) {
  constexpr uint64_t kPerMebibyte = 1 << 10;
  constexpr uint64_t kPerGibibyte = 1 << 20;
  if (kibibytes != 0 && kibibytes % kPerGibibyte == 0) return std::to_string(kibibytes / kPerGibibyte) + "G";
  return std::to_string(kibibytes / kPerMebibyte) + "M";
}

}  // namespace orvex

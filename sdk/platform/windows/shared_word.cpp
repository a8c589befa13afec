#include "sdk/platform/shared_word.h"

#include <windows.h>

namespace orvex {

std::shared_ptr<uint32_t> MapSharedWord(const std::string& name, std::string& error, const std::string& /*folder*/) {
  const HANDLE section =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(uint32_t), name.c_str());
  void* word = section ? MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(uint32_t)) : nullptr;
  if (!word) {
    error = "error " + std::to_string(GetLastError());
    if (section) CloseHandle(section);
    return nullptr;
  }
  // The name lasts only as long as a handle does.
  return {static_cast<uint32_t*>(word), [section](uint32_t* mapped) {
            UnmapViewOfFile(mapped);
            CloseHandle(section);
          }};
}

}  // namespace orvex

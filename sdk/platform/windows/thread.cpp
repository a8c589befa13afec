#include "sdk/platform/thread.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "common/utf.h"

namespace orvex {

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void SetCurrentThreadName(const std::string& name) {
  // Bound by name because it first appeared in Windows 10. A thread names itself when it first runs, which on a busy
  // machine can be in the middle of a stream, so nothing here allocates: kernel32 is in every process and is only
  // looked up, and the name is widened on the stack.
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
  if (found == nullptr) return;
  const auto describe = reinterpret_cast<HRESULT(WINAPI*)(HANDLE, PCWSTR)>(reinterpret_cast<void*>(found));
  // A UTF-8 text never has fewer code units than its UTF-16 form, so what fits in bytes fits in the field.
  std::array<wchar_t, 64> wide{};
  const std::string_view fitting = Truncated(name, wide.size() - 1);
  const int length = MultiByteToWideChar(CP_UTF8, 0, fitting.data(), static_cast<int>(fitting.size()), wide.data(),
                                         static_cast<int>(wide.size() - 1));
  wide[std::max(length, 0)] = L'\0';
  describe(GetCurrentThread(), wide.data());
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  constexpr std::array kLevels{THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                               THREAD_PRIORITY_TIME_CRITICAL};
  const auto level = static_cast<size_t>(priority);
  if (level < kLevels.size()) SetThreadPriority(GetCurrentThread(), kLevels[level]);
}

}  // namespace orvex

#include "sdk/platform/thread.h"

#include <windows.h>

#include <array>

#include "sdk/platform/module.h"
#include "sdk/platform/paths.h"

namespace orvex {

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void SetCurrentThreadName(const std::string& name) {
  // Bound by name because it first appeared in Windows 10.
  HRESULT(WINAPI * describe)(HANDLE, PCWSTR) = nullptr;
  const Module kernel = Module::Load("kernel32.dll");
  if (kernel.Resolve("SetThreadDescription", describe)) describe(GetCurrentThread(), PathFromUtf8(name).c_str());
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  constexpr std::array kLevels{THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                               THREAD_PRIORITY_TIME_CRITICAL};
  const auto level = static_cast<size_t>(priority);
  if (level < kLevels.size()) SetThreadPriority(GetCurrentThread(), kLevels[level]);
}

}  // namespace orvex

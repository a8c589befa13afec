#include <windows.h>

#include "sdk/core/library.h"

namespace {

/// Keeps the library loaded until the process ends, so that none of its threads can outlive its code.
void PinModule() {
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinModule), &pinned);
}

}  // namespace

// Thread notifications stay on: the statically linked runtime needs them to end its thread-local objects.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    PinModule();
    orvex::InitDll();
  } else if (reason == DLL_PROCESS_DETACH) {
    orvex::FiniDll();
  }
  return TRUE;
}

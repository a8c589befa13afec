#include <windows.h>

#include <clocale>
#include <memory>

#include "sdk/core/library.h"
#include "twain/data_source.h"

namespace {

std::unique_ptr<orvex::twain::DataSource> source;

/// Keeps the library loaded until the process ends, so that none of the camera core's threads outlive its code.
void PinModule() {
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinModule), &pinned);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    PinModule();
    std::setlocale(LC_ALL, "");
    orvex::InitDll();
    source = std::make_unique<orvex::twain::DataSource>(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    source.reset();
    orvex::FiniDll();
  }
  return TRUE;
}

extern "C" __declspec(dllexport) uint16_t WINAPI
    DS_Entry(orvex::twain::Identity* origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  if (!source) return orvex::twain::kRcFailure;
  return source->Entry(origin, dg, dat, msg, data);
}

// Device files cannot be added to Wine without a kernel driver. Instead, the file functions that the program and the
// SDK's modules import are redirected here, and pass on whatever is not a simulated device.

#include "sim/windows/machine.h"

#include <psapi.h>

#include <array>

#include "common/utf.h"

namespace orvex::sim {
namespace {

constexpr std::string_view kDosDevices = R"(\\.\)";

std::span<uint8_t> BufferOf(const void* data, DWORD size) {
  return {static_cast<uint8_t*>(const_cast<void*>(data)), size};
}

HANDLE WINAPI OnCreateFile(LPCWSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                           DWORD flags, HANDLE model) {
  // Null means that no simulated device owns the path, and the system is asked. A simulated device
  // that refuses gives INVALID_HANDLE_VALUE, which is not null, so its failure goes to the program
  // as it is.
  const HANDLE simulated = name && name[0] == L'\\' ? Machine::Get().Open(ToUtf8(name)) : nullptr;
  return simulated ? simulated : CreateFileW(name, access, share, security, disposition, flags, model);
}

BOOL WINAPI OnCloseHandle(HANDLE handle) {
  // Forgotten before it is closed: after the close, the system may give the same value to a new
  // handle, whose entry would then be erased instead. The handle is a real event, so closing it
  // works as usual.
  Machine::Get().Forget(handle);
  return CloseHandle(handle);
}

BOOL WINAPI OnControl(HANDLE handle, DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize,
                      DWORD* bytes, OVERLAPPED* record) {
  // The shared pointer keeps the file alive through the call, even if another thread closes the
  // handle meanwhile.
  const auto file = Machine::Get().File(handle);
  if (!file) return DeviceIoControl(handle, code, input, inputSize, output, outputSize, bytes, record);
  return IoRequest::Run(record, bytes, [&](IoRequest request) {
    file->Control(request, code, BufferOf(input, inputSize), BufferOf(output, outputSize));
  });
}

BOOL WINAPI OnRead(HANDLE handle, void* data, DWORD size, DWORD* bytes, OVERLAPPED* record) {
  const auto file = Machine::Get().File(handle);
  if (!file) return ReadFile(handle, data, size, bytes, record);
  return IoRequest::Run(record, bytes, [&](IoRequest request) { file->Read(request, BufferOf(data, size)); });
}

BOOL WINAPI OnWrite(HANDLE handle, const void* data, DWORD size, DWORD* bytes, OVERLAPPED* record) {
  const auto file = Machine::Get().File(handle);
  if (!file) return WriteFile(handle, data, size, bytes, record);
  return IoRequest::Run(record, bytes, [&](IoRequest request) { file->Write(request, BufferOf(data, size)); });
}

BOOL WINAPI OnCancel(HANDLE handle, OVERLAPPED* record) {
  const auto file = Machine::Get().File(handle);
  if (!file) return CancelIoEx(handle, record);
  // Succeeds whether or not a request was waiting.
  file->Cancel(record);
  return TRUE;
}

DWORD WINAPI OnQueryDosDevice(LPCWSTR name, LPWSTR target, DWORD capacity) {
  // Only the question for all names, with a null name, is answered from the machine.
  if (name) return QueryDosDeviceW(name, target, capacity);
  std::wstring list = L"NUL";
  for (const std::string& path : Machine::Get().Paths()) {
    // Interface paths begin differently and are left out. The null goes before each name, so a
    // lone gigepdrv gives NUL, a null and gigepdrv; with the two nulls below that makes 3 + 1 + 8
    // + 2 = 14 characters.
    if (path.starts_with(kDosDevices)) list += L'\0' + ToWide(path.substr(kDosDevices.size()));
  }
  list.append(2, L'\0');
  if (list.size() > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<DWORD>(list.copy(target, capacity));
}

// Matches the exact, case-sensitive name whichever DLL it is imported from; null leaves the import
// alone.
void* HookFor(std::string_view function) {
  const std::pair<std::string_view, void*> hooks[] = {
      {"CreateFileW", reinterpret_cast<void*>(OnCreateFile)},
      {"CloseHandle", reinterpret_cast<void*>(OnCloseHandle)},
      {"DeviceIoControl", reinterpret_cast<void*>(OnControl)},
      {"ReadFile", reinterpret_cast<void*>(OnRead)},
      {"WriteFile", reinterpret_cast<void*>(OnWrite)},
      {"CancelIoEx", reinterpret_cast<void*>(OnCancel)},
      {"QueryDosDeviceW", reinterpret_cast<void*>(OnQueryDosDevice)},
  };
  for (const auto& [name, hook] : hooks) {
    if (name == function) return hook;
  }
  return nullptr;
}

template <typename T>
T* At(HMODULE module, ULONG_PTR offset) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(module) + offset);
}

// Walks the import table of a module that is mapped in memory, where offsets count from its base.
// Running it again on the same module does no harm, because it goes by the imported names and
// writes the same hooks.
void RedirectImports(HMODULE module) {
  const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
  const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  if (imports == 0) return;
  for (auto* dll = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports); dll->Name != 0; ++dll) {
    auto* address = At<void*>(module, dll->FirstThunk);
    // Two parallel arrays: one keeps the names, the other holds the addresses that calls go
    // through. Both must advance together, also past a skipped entry.
    for (auto* entry = At<ULONG_PTR>(module, dll->OriginalFirstThunk); *entry != 0; ++entry, ++address) {
      // An import by ordinal has no name to look up.
      if (IMAGE_SNAP_BY_ORDINAL(*entry)) continue;
      void* hook = HookFor(reinterpret_cast<const char*>(At<IMAGE_IMPORT_BY_NAME>(module, *entry)->Name));
      DWORD protection = 0;
      // The page of addresses may be read-only, so it is opened for the write and then given its
      // former protection back.
      if (!hook || !VirtualProtect(address, sizeof *address, PAGE_READWRITE, &protection)) continue;
      *address = hook;
      VirtualProtect(address, sizeof *address, protection, &protection);
    }
  }
}

// The simulator's own module must stay out: its hooks call the real functions through its imports,
// and would end up calling themselves.
bool CarriesTheSdk(HMODULE module) {
  if (module == GetModuleHandleW(nullptr)) return true;
  char name[MAX_PATH] = {};
  GetModuleBaseNameA(GetCurrentProcess(), module, name, sizeof name);
  return StartsWithNoCase(name, "orvex") && !StartsWithNoCase(name, "orvex_sim");
}

/// The start of what the loader tells of a module.
struct LoaderNotice {
  // Only `module` is read; the fields before it are there to put it at the right offset.
  ULONG flags;
  const void* fullName;
  const void* baseName;
  HMODULE module;
};

void CALLBACK OnLoaderNotice(ULONG reason, const LoaderNotice* notice, void* /*context*/) {
  constexpr ULONG kLoaded = 1;
  if (reason == kLoaded && CarriesTheSdk(notice->module)) RedirectImports(notice->module);
}

// Modules already loaded are redirected at once, later ones through the loader's notice. Nothing
// here touches the machine, which is built at the first call that needs it.
void InstallHooks() {
  // The redirected imports must never point at code that has been unloaded.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"orvex_sim.dll", &self);

  // Slots that the system does not fill stay null and are skipped below. Modules beyond the first
  // 512 would not be seen.
  std::array<HMODULE, 512> modules{};
  DWORD size = 0;
  EnumProcessModules(GetCurrentProcess(), modules.data(), sizeof modules, &size);
  for (const HMODULE module : modules) {
    if (module && CarriesTheSdk(module)) RedirectImports(module);
  }

  using Register = LONG WINAPI(ULONG flags, decltype(&OnLoaderNotice) notify, void* context, void** cookie);
  const FARPROC function = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrRegisterDllNotification");
  void* cookie = nullptr;
  // The cookie would serve to end the registration, which lasts as long as the process, as the
  // pinned module does.
  reinterpret_cast<Register*>(reinterpret_cast<void*>(function))(0, OnLoaderNotice, nullptr, &cookie);
}

}  // namespace
}  // namespace orvex::sim

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) orvex::sim::InstallHooks();
  return TRUE;
}

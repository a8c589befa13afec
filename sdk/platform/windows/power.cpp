#include "sdk/platform/power.h"

#include <windows.h>

#include <bit>

#include "sdk/platform/module.h"

namespace orvex {
namespace {

constexpr GUID kProcessorSubgroup{0x54533251, 0x82BE, 0x4824, {0x96, 0xC1, 0x47, 0xB6, 0x0B, 0x74, 0x0D, 0x00}};

/// In the order of `PowerSchemes::Setting`.
constexpr GUID kSettings[] = {
    {0x6C2993B0, 0x8F48, 0x481F, {0xBC, 0xC6, 0x00, 0xDD, 0x27, 0x42, 0xAA, 0x06}},
    {0x4B92D758, 0x5A24, 0x4851, {0xA4, 0x70, 0x81, 0x5D, 0x78, 0xAE, 0xE1, 0x19}},
    {0x7B224883, 0xB3CC, 0x4D79, {0x81, 0x9F, 0x83, 0x74, 0x15, 0x2C, 0xBE, 0x7C}},
};

class SystemPowerSchemes final : public PowerSchemes {
 public:
  bool Resolve() {
    return module_.Resolve("PowerSetActiveScheme", setActive_) && module_.Resolve("PowerGetActiveScheme", getActive_) &&
           module_.Resolve("PowerWriteACValueIndex", writeMains_) &&
           module_.Resolve("PowerWriteDCValueIndex", writeBattery_) &&
           module_.Resolve("PowerReadACValue", readMains_) && module_.Resolve("PowerReadDCValue", readBattery_);
  }

  std::optional<Scheme> Active() override {
    GUID* guid = nullptr;
    if (getActive_(nullptr, &guid) != ERROR_SUCCESS || !guid) return std::nullopt;
    const auto scheme = std::bit_cast<Scheme>(*guid);
    LocalFree(guid);
    return scheme;
  }

  void Activate(const Scheme& scheme) override {
    const auto guid = std::bit_cast<GUID>(scheme);
    setActive_(nullptr, &guid);
  }

  std::optional<uint32_t> Read(const Scheme& scheme, Supply supply, Setting setting) override {
    const auto guid = std::bit_cast<GUID>(scheme);
    ULONG type = REG_NONE;
    uint32_t value = 0;
    DWORD size = sizeof value;
    auto* read = supply == Supply::Mains ? readMains_ : readBattery_;
    const DWORD status = read(nullptr, &guid, &kProcessorSubgroup, &GuidOf(setting), &type, &value, &size);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
  }

  void Write(const Scheme& scheme, Supply supply, Setting setting, uint32_t value) override {
    const auto guid = std::bit_cast<GUID>(scheme);
    auto* write = supply == Supply::Mains ? writeMains_ : writeBattery_;
    write(nullptr, &guid, &kProcessorSubgroup, &GuidOf(setting), value);
  }

 private:
  using SetActive = DWORD WINAPI(HKEY, const GUID* scheme);
  using GetActive = DWORD WINAPI(HKEY, GUID** scheme);
  using ReadValue = DWORD WINAPI(HKEY, const GUID* scheme, const GUID* group, const GUID* setting, ULONG* type,
                                 void* value, DWORD* size);
  using WriteValue = DWORD WINAPI(HKEY, const GUID* scheme, const GUID* group, const GUID* setting, DWORD value);

  static const GUID& GuidOf(Setting setting) { return kSettings[static_cast<size_t>(setting)]; }

  Module module_ = Module::Load("powrprof.dll");
  SetActive* setActive_ = nullptr;
  GetActive* getActive_ = nullptr;
  ReadValue* readMains_ = nullptr;
  ReadValue* readBattery_ = nullptr;
  WriteValue* writeMains_ = nullptr;
  WriteValue* writeBattery_ = nullptr;
};

}  // namespace

std::unique_ptr<PowerSchemes> PowerSchemes::Bind() {
  auto schemes = std::make_unique<SystemPowerSchemes>();
  if (!schemes->Resolve()) return nullptr;
  return schemes;
}

ProcessorTimes ReadProcessorTimes() {
  FILETIME idle{};
  FILETIME kernel{};  // Includes the idle time.
  FILETIME user{};
  GetSystemTimes(&idle, &kernel, &user);
  const uint64_t total = std::bit_cast<uint64_t>(kernel) + std::bit_cast<uint64_t>(user);
  return {.busy = total - std::bit_cast<uint64_t>(idle), .total = total};
}

void MakeCurrentThreadIdle() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); }

std::optional<uint32_t> SetPreciseTimer() {
  const Module ntdll = Module::Load("ntdll.dll");
  LONG(WINAPI * setResolution)(ULONG wanted, BOOLEAN set, ULONG * actual) = nullptr;
  if (!ntdll.Resolve("ZwSetTimerResolution", setResolution)) return std::nullopt;
  ULONG actual = 0;
  setResolution(1, TRUE, &actual);
  return actual;
}

}  // namespace orvex

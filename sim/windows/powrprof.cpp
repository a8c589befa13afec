// The stand-in for powrprof.dll: one power scheme, whose written values take effect when it is made active.

#include <array>

#include "sim/windows/machine.h"

namespace orvex::sim {
namespace {

// The values serve as indices: Find multiplies them by the number of settings, so mains must stay
// 0 and the battery 1 to match the two halves of Values.
enum Supply { kMains, kBattery };

/// Idle scaling, the demote threshold and the promote threshold, by the first word of their ids.
constexpr std::array<DWORD, 3> kSettings{0x6C2993B0, 0x4B92D758, 0x7B224883};
constexpr GUID kBalanced{0x381B4222, 0xF694, 0x41F0, {0x96, 0x85, 0xFF, 0x5B, 0xB2, 0x60, 0xDF, 0x2E}};

/// Those for mains, then those for the battery.
using Values = std::array<DWORD, 2 * kSettings.size()>;

// Writes go to one copy and take effect through another, so a program that writes without
// activating the scheme changes nothing that OrvexSimPowerSettings reports.
struct Scheme {
  std::mutex mutex;
  // Each half follows the order of kSettings: 1, 40, 60 on mains and 1, 20, 40 on the battery.
  Values stored{1, 40, 60, 1, 20, 40};
  // Initialised from the member above, so it has to be declared after it.
  Values inForce = stored;

  // Returns a pointer into the stored values, so the caller holds the mutex until it has finished
  // with it. An unknown scheme or setting gives null.
  DWORD* Find(const GUID* scheme, const GUID* setting, Supply supply) {
    // The first word alone identifies a setting; the rest of its id is not compared.
    const auto found = std::ranges::find(kSettings, setting->Data1);
    if (*scheme != kBalanced || found == kSettings.end()) return nullptr;
    // The demote threshold on battery is 1 * 3 + 1 = index 4, which starts as 20.
    return &stored[supply * kSettings.size() + (found - kSettings.begin())];
  }
} theScheme;

DWORD Read(const GUID* scheme, const GUID* setting, Supply supply, ULONG* type, DWORD* value, DWORD* size) {
  const std::lock_guard lock(theScheme.mutex);
  const DWORD* stored = theScheme.Find(scheme, setting, supply);
  if (!stored) return ERROR_FILE_NOT_FOUND;
  // The size is in and out: the caller learns the four bytes needed even when its buffer is too
  // small, and in that case type and value stay untouched.
  if (std::exchange(*size, sizeof *value) < sizeof *value) return ERROR_MORE_DATA;
  *type = REG_DWORD;
  *value = *stored;
  return ERROR_SUCCESS;
}

// Changes the stored copy alone; SimPowerSetActiveScheme must follow before the value is in force.
DWORD Write(const GUID* scheme, const GUID* setting, Supply supply, DWORD value) {
  const std::lock_guard lock(theScheme.mutex);
  DWORD* stored = theScheme.Find(scheme, setting, supply);
  if (!stored) return ERROR_FILE_NOT_FOUND;
  *stored = value;
  return ERROR_SUCCESS;
}

}  // namespace

// The caller owns the returned GUID and releases it with LocalFree, hence LocalAlloc here.
SIM_EXPORT DWORD SimPowerGetActiveScheme(HKEY, GUID** scheme) {
  *scheme = static_cast<GUID*>(LocalAlloc(LMEM_FIXED, sizeof(GUID)));
  **scheme = kBalanced;
  return ERROR_SUCCESS;
}

SIM_EXPORT DWORD SimPowerSetActiveScheme(HKEY, const GUID* scheme) {
  if (*scheme != kBalanced) return ERROR_FILE_NOT_FOUND;
  const std::lock_guard lock(theScheme.mutex);
  // All six values are copied under the lock, so a reader cannot see half of an old set and half
  // of a new one.
  theScheme.inForce = theScheme.stored;
  return ERROR_SUCCESS;
}

SIM_EXPORT DWORD SimPowerReadACValue(HKEY, const GUID* scheme, const GUID* /*group*/, const GUID* setting, ULONG* type,
                                     DWORD* value, DWORD* size) {
  return Read(scheme, setting, kMains, type, value, size);
}

SIM_EXPORT DWORD SimPowerReadDCValue(HKEY, const GUID* scheme, const GUID* /*group*/, const GUID* setting, ULONG* type,
                                     DWORD* value, DWORD* size) {
  return Read(scheme, setting, kBattery, type, value, size);
}

SIM_EXPORT DWORD SimPowerWriteACValueIndex(HKEY, const GUID* scheme, const GUID* /*group*/, const GUID* setting,
                                           DWORD value) {
  return Write(scheme, setting, kMains, value);
}

SIM_EXPORT DWORD SimPowerWriteDCValueIndex(HKEY, const GUID* scheme, const GUID* /*group*/, const GUID* setting,
                                           DWORD value) {
  return Write(scheme, setting, kBattery, value);
}

/// For tests: the six values that the processor now obeys.
SIM_EXPORT void OrvexSimPowerSettings(Values* values) {
  const std::lock_guard lock(theScheme.mutex);
  *values = theScheme.inForce;
}

}  // namespace orvex::sim

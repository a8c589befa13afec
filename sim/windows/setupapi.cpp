// The stand-in for setupapi.dll. A device information set is the list of paths as it was when it was asked for.

#include "sim/windows/machine.h"

#include <setupapi.h>

#include <cstdio>

#include "common/utf.h"

namespace orvex::sim {
namespace {

using PathList = std::vector<std::string>;

// Builds the lower-case ending that a device path carries for its interface class. Data4 is a
// plain byte array, so it is read big-endian: 90 1f 00 c0 4f b9 51 ed gives 901f from its first
// two bytes and, with the top 16 bits masked off, 00c04fb951ed from the last six.
std::string SuffixOf(const GUID& guid) {
  char text[48];
  std::snprintf(text, sizeof text, "#{%08lx-%04x-%04x-%04x-%012llx}", guid.Data1, guid.Data2, guid.Data3,
                LoadBe<uint16_t>(guid.Data4), LoadBe<uint64_t>(guid.Data4) & 0xFFFF'FFFF'FFFF);
  return text;
}

}  // namespace

SIM_EXPORT HDEVINFO SimSetupDiGetClassDevsW(const GUID* kind, const wchar_t* /*enumerator*/, HWND, DWORD flags) {
  // Just this pair of flags is answered; another combination or a null class fails.
  if (!kind || flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) return INVALID_HANDLE_VALUE;
  auto paths = std::make_unique<PathList>(Machine::Get().Paths());
  std::erase_if(*paths, [&](const std::string& path) { return !path.ends_with(SuffixOf(*kind)); });
  // Ownership passes to the caller, who gives it back through SimSetupDiDestroyDeviceInfoList.
  return paths.release();
}

SIM_EXPORT BOOL SimSetupDiEnumDeviceInterfaces(const PathList* paths, SP_DEVINFO_DATA* /*device*/, const GUID* /*kind*/,
                                               DWORD index, SP_DEVICE_INTERFACE_DATA* entry) {
  // The index travels in the entry's Reserved field, from which
  // SimSetupDiGetDeviceInterfaceDetailW finds the path again.
  entry->Reserved = index;
  return entry->cbSize == sizeof *entry && index < paths->size();
}

SIM_EXPORT BOOL SimSetupDiGetDeviceInterfaceDetailW(const PathList* paths, SP_DEVICE_INTERFACE_DATA* entry,
                                                    SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                                                    DWORD* /*needed*/, SP_DEVINFO_DATA* /*device*/) {
  if (size < sizeof *detail || detail->cbSize != sizeof *detail) return FALSE;
  // What follows cbSize is room for text: a size of 64 leaves (64 - 4) / 2 = 30 characters, the
  // terminator among them.
  const std::span<wchar_t> path(detail->DevicePath, (size - sizeof detail->cbSize) / sizeof(wchar_t));
  return CopyText(path, paths->at(entry->Reserved));
}

// The temporary owner deletes the list at the end of the statement; a null list yields FALSE.
SIM_EXPORT BOOL SimSetupDiDestroyDeviceInfoList(PathList* paths) { return std::unique_ptr<PathList>(paths) != nullptr; }

}  // namespace orvex::sim

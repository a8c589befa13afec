// The stand-in for cfgmgr32.dll. A device's node is its number; all of them hang from one hub.

#include "sim/windows/machine.h"

#include <cfgmgr32.h>

#include <optional>

#include "common/utf.h"

namespace orvex::sim {
namespace {

// Lies apart from the device numbers, which count up from 0, because nodes of both kinds share one
// number space.
constexpr DEVINST kHubNode = 1000;

struct PropertyKey {
  GUID group;
  ULONG index;
};

// Only the first field of the GUID and the index are compared. A node that is no present device
// gets the hub's texts, so the caller checks the node first. The hardware id is the instance id
// cut before its last backslash: USB\ROOT_HUB30\4&1 gives USB\ROOT_HUB30.
std::optional<std::string> TextOf(DEVINST node, const PropertyKey& key) {
  constexpr DWORD kInstanceGroup = 0x78C34FC8;
  constexpr DWORD kDeviceGroup = 0xA45C254E;
  constexpr ULONG kDescription = 2;
  constexpr ULONG kHardwareId = 3;
  constexpr ULONG kInstanceId = 256;

  const auto device = Machine::Get().Present(node);
  const std::string id = device ? device->InstanceId() : R"(USB\ROOT_HUB30\4&1)";
  if (key.group.Data1 == kInstanceGroup && key.index == kInstanceId) return id;
  if (key.group.Data1 == kDeviceGroup && key.index == kHardwareId) return id.substr(0, id.rfind('\\'));
  if (key.group.Data1 == kDeviceGroup && key.index == kDescription)
    return device ? "Simulated device" : "Simulated hub";
  return std::nullopt;
}

// A null ends each id and one more ends the list, so with no device plugged in it is a single
// null. Disabled devices stay listed.
std::wstring IdList() {
  std::wstring list;
  for (size_t number = 0; number < Machine::Get().DeviceCount(); ++number) {
    if (const auto device = Machine::Get().Present(number)) list += ToWide(device->InstanceId()) + L'\0';
  }
  return list + L'\0';
}

// Works on an unplugged device too, since the machine checks only the range of the number.
CONFIGRET SetEnabled(DEVINST node, bool enabled) {
  return Machine::Get().SetEnabled(node, enabled) ? CR_SUCCESS : CR_NO_SUCH_DEVNODE;
}

}  // namespace

SIM_EXPORT CONFIGRET SimCM_Get_Device_ID_List_SizeW(ULONG* length, const wchar_t* /*filter*/, ULONG /*flags*/) {
  *length = static_cast<ULONG>(IdList().size());
  return CR_SUCCESS;
}

SIM_EXPORT CONFIGRET SimCM_Get_Device_ID_ListW(const wchar_t* /*filter*/, wchar_t* ids, ULONG length, ULONG /*flags*/) {
  const std::wstring list = IdList();
  // The copy stops at `length` characters, so a smaller count than the list's size means that it
  // did not fit, perhaps because a device came after the size was asked.
  return list.copy(ids, length) == list.size() ? CR_SUCCESS : CR_BUFFER_SMALL;
}

SIM_EXPORT CONFIGRET SimCM_Locate_DevNodeW(DEVINST* node, const wchar_t* id, ULONG /*flags*/) {
  // The caller's variable is the counter itself: a hit leaves the node in it, a miss the device
  // count.
  for (*node = 0; *node < Machine::Get().DeviceCount(); ++*node) {
    const auto device = Machine::Get().Present(*node);
    if (device && device->InstanceId() == ToUtf8(id)) return CR_SUCCESS;
  }
  return CR_NO_SUCH_DEVNODE;
}

SIM_EXPORT CONFIGRET SimCM_Get_DevNode_PropertyW(DEVINST node, const PropertyKey* key, ULONG* /*type*/, wchar_t* value,
                                                 const ULONG* size, ULONG /*flags*/) {
  if (node != kHubNode && !Machine::Get().Present(node)) return CR_NO_SUCH_DEVNODE;
  const std::optional<std::string> text = TextOf(node, *key);
  if (!text) return CR_NO_SUCH_VALUE;
  // The size is in bytes, the span in wide characters of two bytes: 128 gives room for 64.
  return CopyText(std::span(value, *size / sizeof(wchar_t)), *text) ? CR_SUCCESS : CR_BUFFER_SMALL;
}

SIM_EXPORT CONFIGRET SimCM_Get_Parent(DEVINST* parent, DEVINST node, ULONG /*flags*/) {
  *parent = kHubNode;
  return node == kHubNode ? CR_NO_SUCH_DEVNODE : CR_SUCCESS;
}

SIM_EXPORT CONFIGRET SimCM_Disable_DevNode(DEVINST node, ULONG /*flags*/) { return SetEnabled(node, false); }
SIM_EXPORT CONFIGRET SimCM_Enable_DevNode(DEVINST node, ULONG /*flags*/) { return SetEnabled(node, true); }

}  // namespace orvex::sim

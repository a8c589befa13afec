/*
 * Implements `DeviceTree` on functions of CfgMgr32.dll that are looked up by name at run time.
 * `SystemDeviceTree` builds the one `ConfigManager` on its first call and gives it out only if
 * every function was found, so the methods call the pointers without testing them. Property reads
 * go through `Read`, with `KeyOf` turning a `NodeProperty` into the system's key.
 */
#include "sdk/core/windows/device_tree.h"

#include "common/utf.h"
#include "include/orvex/icam.h"
#include "sdk/platform/module.h"

namespace orvex {
namespace {

using Word = unsigned long;

/// Laid out like the system's DEVPROPKEY.
struct PropertyKey {
  // The key goes to the system by address, so the order and size of the fields must stay as they
  // are.
  InterfaceId group;
  Word index;
};

constexpr InterfaceId kInstanceGroup{0x78C34FC8, 0x104A, 0x4ACA, {0x9E, 0xA4, 0x52, 0x4D, 0x52, 0x99, 0x6E, 0x57}};
constexpr InterfaceId kDeviceGroup{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}};
constexpr InterfaceId kDriverGroup{0xA8B865DD, 0x2E3D, 0x4094, {0xAD, 0x97, 0xE5, 0x93, 0xA7, 0x0C, 0x75, 0xD6}};
constexpr PropertyKey kDriverDate{kDriverGroup, 2};

constexpr PropertyKey KeyOf(NodeProperty property) {
  switch (property) {
    case NodeProperty::InstanceId: return {kInstanceGroup, 256};
    case NodeProperty::HardwareId: return {kDeviceGroup, 3};
    case NodeProperty::FriendlyName: return {kDeviceGroup, 14};
    case NodeProperty::Description: return {kDeviceGroup, 2};
    case NodeProperty::Manufacturer: return {kDeviceGroup, 13};
    case NodeProperty::DriverProvider: return {kDriverGroup, 9};
    case NodeProperty::DriverVersion: return {kDriverGroup, 3};
  }
  return {};
}

constexpr Word kOnlyPresent = 0x100;
constexpr Word kDisableWithoutPrompt = 4;
// In wide characters, so 512 bytes; a property that needs more makes the read fail instead of
// being cut short.
constexpr size_t kMaxPropertyLength = 256;
/// Room for devices that arrive between asking for the list's size and reading it.
constexpr Word kListHeadroom = 2048;

class ConfigManager final : public DeviceTree {
 public:
  bool IsBound() const { return bound_; }

  ConfigResult ListPresent(std::vector<DeviceNode>& nodes) override {
    Word length = 0;
    if (const ConfigResult result = list_size_(&length, nullptr, kOnlyPresent)) return result;
    length += kListHeadroom;
    // The list is a run of terminated texts that ends with an empty one, which the two extra zeros guarantee.
    std::vector<wchar_t> ids(length + 2);
    if (const ConfigResult result = list_(nullptr, ids.data(), length, kOnlyPresent)) return result;

    // Steps over each text and its terminator: for `A\0BC\0\0` the steps are 2 and 3, and the
    // empty text at offset 5 ends the loop.
    for (const wchar_t* id = ids.data(); *id; id += std::wstring_view(id).size() + 1) {
      Word node = 0;
      // A device may have gone since the list was read; it is left out and the call still
      // succeeds.
      if (locate_(&node, id, 0) == kConfigSuccess) nodes.push_back(node);
    }
    return kConfigSuccess;
  }

  std::optional<DeviceNode> Parent(DeviceNode node) override {
    Word parent = 0;
    if (get_parent_(&parent, node, 0) != kConfigSuccess) return std::nullopt;
    return parent;
  }

  ConfigResult ReadText(DeviceNode node, NodeProperty property, std::string& text) override {
    wchar_t value[kMaxPropertyLength] = {};
    const ConfigResult result = Read(node, KeyOf(property), value);
    if (result == kConfigSuccess) text = ToUtf8(FieldText(value));
    return result;
  }

  uint64_t DriverDate(DeviceNode node) override {
    uint64_t date = 0;
    return Read(node, kDriverDate, date) == kConfigSuccess ? date : 0;
  }

  ConfigResult Enable(DeviceNode node) override { return enable_(node, 0); }
  ConfigResult Disable(DeviceNode node) override { return disable_(node, kDisableWithoutPrompt); }

 private:
  template <typename Value>
  ConfigResult Read(DeviceNode node, const PropertyKey& key, Value& value) {
    Word type = 0;
    // `Value` is deduced as the whole array for text, so this is 512 for a text and 8 for a date.
    // A pointer here would give the system the wrong size.
    Word size = sizeof(value);
    return get_property_(node, &key, &type, &value, &size, 0);
  }

  bool Bind() {
    return module_.Resolve("CM_Get_Device_ID_List_SizeW", list_size_) &&
           module_.Resolve("CM_Get_Device_ID_ListW", list_) && module_.Resolve("CM_Locate_DevNodeW", locate_) &&
           module_.Resolve("CM_Get_DevNode_PropertyW", get_property_) &&
           module_.Resolve("CM_Disable_DevNode", disable_) && module_.Resolve("CM_Enable_DevNode", enable_) &&
           module_.Resolve("CM_Get_Parent", get_parent_);
  }

  // Declared ahead of `bound_`, because `Bind` needs the loaded library.
  Module module_ = Module::Load("CfgMgr32.dll");
  Word (*list_size_)(Word* length, const wchar_t* filter, Word flags) = nullptr;
  Word (*list_)(const wchar_t* filter, wchar_t* ids, Word length, Word flags) = nullptr;
  Word (*locate_)(Word* node, const wchar_t* id, Word flags) = nullptr;
  Word (*get_property_)(Word node, const PropertyKey* key, Word* type, void* value, Word* size, Word flags) = nullptr;
  Word (*disable_)(Word node, Word flags) = nullptr;
  Word (*enable_)(Word node, Word flags) = nullptr;
  Word (*get_parent_)(Word* parent, Word node, Word flags) = nullptr;
  // Must stay last: members are initialised in order of declaration, and the null initialisers
  // above would otherwise wipe what `Bind` has stored.
  bool bound_ = Bind();
};

}  // namespace

DeviceTree* SystemDeviceTree() {
  // Built once even when threads race here, and a failed binding is not tried again.
  static ConfigManager manager;
  return manager.IsBound() ? &manager : nullptr;
}

}  // namespace orvex

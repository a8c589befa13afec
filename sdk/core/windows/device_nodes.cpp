/*
 * Finds the Windows device nodes that belong to a camera id and disables, enables, restarts or
 * describes them. `GetDevInst` is the common first step: it filters the present nodes by instance
 * id when the id is a path, or by product otherwise. `Enable` and `Replug` hand an action to
 * `ForEachNode`, which runs it on each match and counts the successes, while `DevNodeChain` walks
 * up from the first match. Whether the id is a path is settled in the constructor and also decides
 * the waiting times.
 */
#include "sdk/core/windows/device_nodes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <utility>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/usb/windows/windows_usb_id.h"

namespace orvex {
namespace {

constexpr std::string_view kPathPrefix = R"(\\?\)";

constexpr uint32_t kKernelDriverReleaseMs = 200;
constexpr uint32_t kOffMs = 1200;
constexpr uint32_t kPathReturnMs = 1800;
constexpr uint32_t kKernelDriverReturnMs = 2000;

std::string UpperCase(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool IsPath(std::string_view id) {
  uint16_t vid = 0;
  uint16_t pid = 0;
  return ParseUsbPath(id, vid, pid);
}

/// A device path is the node's instance id with '#' for '\', behind a prefix.
std::string InstanceIdOfPath(std::string_view path) {
  std::string instance(path.substr(kPathPrefix.size()));
  // A whole path goes on with the interface class.
  instance = instance.substr(0, instance.find("#{"));
  std::ranges::replace(instance, '#', '\\');
  return UpperCase(instance);
}

bool IsProduct(const std::string& hardwareId, uint16_t product) {
  uint16_t vid = 0;
  uint16_t pid = 0;
  // Each field takes at most four hex digits and the scan stops there, so a tail such as
  // `&REV_0100` does not matter. The text is upper-cased because the literal parts must match
  // exactly.
  if (std::sscanf(UpperCase(hardwareId).c_str(), R"(USB\VID_%04hx&PID_%04hx)", &vid, &pid) != 2) return false;
  return pid == product && IsAcceptedUsbId(vid, pid);
}

std::string DateText(uint64_t fileTime) {
  using namespace std::chrono;
  constexpr uint64_t kTicksPerDay = uint64_t{24} * 60 * 60 * 10'000'000;
  // Keeps the year within `std::chrono::year`, which ends at 32767: INT64_MAX itself is 10,675,199
  // days and falls in the year 30828. One day's worth of ticks, 864,000,000,000, gives 16010102.
  if (fileTime > INT64_MAX) return {};
  const year_month_day date(sys_days(1601y / January / 1) + days(fileTime / kTicksPerDay));
  char text[32];
  std::snprintf(text, sizeof(text), "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

/// "provider;version;date;manufacturer", or nothing when the node says nothing of its driver.
std::string DriverText(DeviceTree& tree, DeviceNode node) {
  std::string manufacturer;
  std::string provider;
  std::string version;
  // The results can be ignored, because a failed read leaves its text empty.
  tree.ReadText(node, NodeProperty::Manufacturer, manufacturer);
  tree.ReadText(node, NodeProperty::DriverProvider, provider);
  tree.ReadText(node, NodeProperty::DriverVersion, version);
  if (manufacturer.empty() && provider.empty() && version.empty()) return {};

  if (manufacturer.starts_with('(') && manufacturer.ends_with(')')) {
    manufacturer = manufacturer.substr(1, manufacturer.size() - 2);
  }
  const std::string date = DateText(tree.DriverDate(node));
  return provider + ';' + version + (date.empty() ? "" : ';' + date) + ';' + manufacturer;
}

bool ReadName(DeviceTree& tree, DeviceNode node, std::string& name) {
  ConfigResult result = tree.ReadText(node, NodeProperty::FriendlyName, name);
  // Only a missing friendly name falls back to the description; another failure is final.
  if (result == kConfigNoSuchValue) result = tree.ReadText(node, NodeProperty::Description, name);
  return result == kConfigSuccess;
}

}  // namespace

HRESULT CrToHresult(ConfigResult result) {
  static constexpr std::pair<ConfigResult, HRESULT> kResults[] = {
      {kConfigSuccess, S_OK}, {2, E_OUTOFMEMORY},  // CR_OUT_OF_MEMORY
      {3, E_POINTER},                              // CR_INVALID_POINTER
      {13, E_INVALIDARG},                          // CR_NO_SUCH_DEVNODE
      {30, E_INVALIDARG},                          // CR_INVALID_DEVICE_ID
      {36, E_INVALIDARG},                          // CR_DEVICE_NOT_THERE
      {39, E_ACCESSDENIED},                        // CR_INVALID_PRIORITY
      {51, E_ACCESSDENIED},                        // CR_ACCESS_DENIED
      {54, E_BUSY},                                // CR_DEVICE_INTERFACE_ACTIVE
  };
  // Codes outside the table, `kConfigNoSuchValue` among them, come out as E_FAIL.
  for (const auto& [code, translated] : kResults) {
    if (code == result) return translated;
  }
  return E_FAIL;
}

DeviceNodes::DeviceNodes(DeviceTree& tree, Clock& clock, std::string_view camId)
    : tree_(tree), clock_(clock), id_(camId), is_path_(IsPath(camId)) {}

HRESULT DeviceNodes::GetDevInst(std::vector<DeviceNode>& nodes) const {
  const std::optional<uint16_t> product = ParseKernelDriverId(id_);
  // Past this line an id that is not a path has a product, which makes `*product` below valid.
  if (!is_path_ && !product) return E_INVALIDARG;
  std::vector<DeviceNode> present;
  RETURN_IF_FAILED(CrToHresult(tree_.ListPresent(present)));

  // Matching a path by its vendor and product alone could switch off an identical camera next to the one meant.
  const std::string instanceId = is_path_ ? InstanceIdOfPath(id_) : std::string();
  for (const DeviceNode node : present) {
    std::string text;
    const NodeProperty property = is_path_ ? NodeProperty::InstanceId : NodeProperty::HardwareId;
    if (tree_.ReadText(node, property, text) != kConfigSuccess) continue;
    if (is_path_ ? UpperCase(text) == instanceId : IsProduct(text, *product)) nodes.push_back(node);
  }
  LOG_DEBUG("GetDevInst", "num = %u", static_cast<unsigned>(nodes.size()));
  return nodes.empty() ? E_INVALIDARG : S_OK;
}

HRESULT DeviceNodes::Enable(bool on) {
  static constexpr char kName[] = "UsbEnable";
  return ForEachNode(kName, [&](DeviceNode node) { return on ? EnableNode(kName, node) : DisableNode(kName, node); });
}

HRESULT DeviceNodes::Replug(const ResetCamera& reset) {
  static constexpr char kName[] = "UsbReplug";
  return ForEachNode(kName, [&](DeviceNode node) {
    // A failure here ends the work on this node only, and `ForEachNode` goes on to the next. The
    // waits of a full restart add up to 3000 ms by path (1200 + 1800) and 3400 ms by kernel driver
    // id (200 + 1200 + 2000).
    RETURN_IF_FAILED(DisableNode(kName, node));
    clock_.SleepMs(kOffMs);
    RETURN_IF_FAILED(EnableNode(kName, node));
    clock_.SleepMs(is_path_ ? kPathReturnMs : kKernelDriverReturnMs);
    return reset(id_);
  });
}

std::vector<std::string> DeviceNodes::DevNodeChain() const {
  std::vector<std::string> chain;
  std::vector<DeviceNode> nodes;
  if (FAILED(GetDevInst(nodes))) return chain;

  // Starts at the parent, so the camera's own node is not listed.
  for (auto node = tree_.Parent(nodes.front()); node; node = tree_.Parent(*node)) {
    std::string hardwareId;
    std::string name;
    // A node that cannot be read ends the chain and is itself left out.
    if (tree_.ReadText(*node, NodeProperty::HardwareId, hardwareId) != kConfigSuccess) break;
    if (!ReadName(tree_, *node, name)) break;
    name += '[';
    name += DriverText(tree_, *node);
    name += ';';
    name += hardwareId;
    name += ']';
    chain.push_back(std::move(name));
    // Tested after the push, so the ACPI node is the last entry.
    if (hardwareId.starts_with("ACPI")) break;
  }
  return chain;
}

HRESULT DeviceNodes::ForEachNode(const char* logName, const std::function<HRESULT(DeviceNode)>& action) {
  std::vector<DeviceNode> nodes;
  RETURN_IF_FAILED(GetDevInst(nodes));
  // The count travels in the HRESULT: with two successes among three nodes the result is 2, and
  // S_OK (0) means that nodes were found but the action failed on all of them.
  HRESULT succeeded = 0;
  for (const DeviceNode node : nodes) {
    const HRESULT result = action(node);
    LOG_DEBUG(logName, "hr = 0x%08x", result);
    if (SUCCEEDED(result)) ++succeeded;
  }
  return succeeded;
}

HRESULT DeviceNodes::EnableNode(const char* logName, DeviceNode node) {
  const ConfigResult result = tree_.Enable(node);
  LOG_DEBUG(logName, "enable, errno = %u", result);
  return CrToHresult(result);
}

HRESULT DeviceNodes::DisableNode(const char* logName, DeviceNode node) {
  if (!is_path_) clock_.SleepMs(kKernelDriverReleaseMs);
  const ConfigResult result = tree_.Disable(node);
  LOG_DEBUG(logName, "disable, errno = %u", result);
  return CrToHresult(result);
}

}  // namespace orvex

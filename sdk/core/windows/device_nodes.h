#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/result.h"
#include "sdk/core/windows/device_tree.h"
#include "sdk/platform/clock.h"

namespace orvex {

HRESULT CrToHresult(ConfigResult result);

/// The Windows device nodes behind a USB camera id. A device path names one node. An id of the kernel driver has only
/// a product id to go by, and names every present device of that product.
class DeviceNodes {
 public:
  /// Resets the camera with that id once its node is back.
  using ResetCamera = std::function<HRESULT(std::string_view camId)>;

  DeviceNodes(DeviceTree& tree, Clock& clock, std::string_view camId);

  /// E_INVALIDARG when the id is malformed or no device matches.
  HRESULT GetDevInst(std::vector<DeviceNode>& nodes) const;

  /// These two return the number of nodes for which they succeeded, or the failure of `GetDevInst`.
  HRESULT Enable(bool on);
  HRESULT Replug(const ResetCamera& reset);

  /// One text for each device that the first node hangs from, nearest first, up to the system's firmware.
  std::vector<std::string> DevNodeChain() const;

 private:
  HRESULT ForEachNode(const char* logName, const std::function<HRESULT(DeviceNode)>& action);
  HRESULT EnableNode(const char* logName, DeviceNode node);
  HRESULT DisableNode(const char* logName, DeviceNode node);

  DeviceTree& tree_;
  Clock& clock_;
  std::string id_;
  bool is_path_;
};

/// `DevNodeChain` on the system's own tree.
std::vector<std::string> DescribeUsbParents(std::string_view camId);

}  // namespace orvex

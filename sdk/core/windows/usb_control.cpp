/*
 * Ties the public USB operations to `DeviceNodes`: each builds one over the system's tree through
 * `NodesOf`, then enables, replugs or describes. Without that tree the first two return E_NOTIMPL
 * and the last an empty list.
 */
#include "sdk/base/log.h"
#include "sdk/core/device_control.h"
#include "sdk/core/open.h"
#include "sdk/core/windows/device_nodes.h"

namespace orvex {
namespace {

std::optional<DeviceNodes> NodesOf(std::string_view camId) {
  DeviceTree* tree = SystemDeviceTree();
  if (tree) return DeviceNodes(*tree, SystemClock(), camId);
  LOG_ERROR("GetDevInst", "InitCfgmgr32 failed");
  return std::nullopt;
}

/// Restarting the node leaves the camera's own controller running.
HRESULT ResetCamera(std::string_view camId) {
  ICam* camera = OpenImpl(std::string(camId) + ";updatefw");
  // A null result counts as a failure for this node in the total that `Replug` returns.
  if (!camera) return E_POINTER;
  LOG_DEBUG("UsbReplug", "device reset");
  const HRESULT result = camera->put_Option(ORVEX_OPTION_DEVICE_RESET, 1);
  LOG_DEBUG("UsbReplug", "device reset, hr = 0x%08x", result);
  // The camera was opened for the reset alone, so it is closed whether or not that worked.
  camera->Close();
  return result;
}

}  // namespace

HRESULT EnableUsbDevice(std::string_view camId, bool on) {
  std::optional<DeviceNodes> nodes = NodesOf(camId);
  return nodes ? nodes->Enable(on) : E_NOTIMPL;
}

HRESULT ReplugUsbDevice(std::string_view camId) {
  std::optional<DeviceNodes> nodes = NodesOf(camId);
  return nodes ? nodes->Replug(ResetCamera) : E_NOTIMPL;
}

std::vector<std::string> DescribeUsbParents(std::string_view camId) {
  const std::optional<DeviceNodes> nodes = NodesOf(camId);
  return nodes ? nodes->DevNodeChain() : std::vector<std::string>();
}

}  // namespace orvex

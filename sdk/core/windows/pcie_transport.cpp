// Starts the transport of the PCIe frame grabbers, and answers for its cameras.

#include <atomic>

#include "sdk/base/log.h"
#include "sdk/core/transports.h"
#include "sdk/grabber/pcie_manager.h"

namespace orvex {

HRESULT pcicam_init(ChangeCallback onChange) {
  static std::atomic<int> calls = 0;
  if (calls++ != 0) return S_FALSE;
  LOG_DEBUG("pcicam_init");
  InstallTransport(TransportKind::Pcie,
                   std::make_shared<grabber::PciMngr>(grabber::SystemPcieBoards, std::move(onChange), SystemClock()));
  return S_OK;
}

HRESULT pcicam_busy(std::string_view camId) {
  const auto manager = std::dynamic_pointer_cast<grabber::PciMngr>(RunningTransport(TransportKind::Pcie));
  return manager && manager->pcicam_find(camId) ? E_NOTIMPL : E_INVALIDARG;
}

}  // namespace orvex

// The PCIe frame grabbers have a driver on Windows only.

#include "sdk/core/transports.h"

namespace orvex {

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature of every flavour; Windows keeps the callback
HRESULT pcicam_init(ChangeCallback) { return E_NOTIMPL; }
HRESULT pcicam_busy(std::string_view) { return E_INVALIDARG; }

}  // namespace orvex

#pragma once

#include <memory>

#include "sdk/usb/usb_transport.h"
#include "sim/usb/usb_device.h"

namespace orvex {

/// Claims a simulated device and puts it behind the SDK's transport interface, with the results that libusb gives.
HRESULT OpenSimulatedTransport(std::shared_ptr<sim::UsbDevice> device, GrabPolicy policy,
                               std::unique_ptr<UsbTransport>& transport);

}  // namespace orvex

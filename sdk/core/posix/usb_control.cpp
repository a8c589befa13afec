/*
 * Passes enabling and replugging of a USB device on to the USB layer.
 */
#include "sdk/core/device_control.h"
#include "sdk/usb/usb_devices.h"

namespace orvex {

HRESULT EnableUsbDevice(std::string_view camId, bool on) { return UsbEnable(camId, on); }
HRESULT ReplugUsbDevice(std::string_view camId) { return UsbReplug(camId); }

}  // namespace orvex

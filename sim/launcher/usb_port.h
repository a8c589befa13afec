#pragma once

#include <memory>
#include <string>

#include "sim/launcher/testbed.h"
#include "sim/usb/usb_device.h"

namespace orvex::sim {

/// A port of the testbed's root hub, with a device that can be plugged into it. While it is, the device has its sysfs
/// entry and its node, and programs are told of its coming and going through udev.
class UsbPort {
 public:
  /// Ports count from 1, and start unplugged.
  UsbPort(UMockdevTestbed* testbed, int number, std::shared_ptr<UsbDevice> device);

  void Plug();
  void Unplug();

  /// Adds the root hub, which must come before its ports.
  static void AddRootHub(UMockdevTestbed* testbed, const std::shared_ptr<UsbDevice>& hub);

 private:
  UMockdevTestbed* testbed_;
  int number_;
  std::shared_ptr<UsbDevice> device_;
  std::string node_;  ///< Empty while unplugged.
};

}  // namespace orvex::sim

#pragma once

#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/launcher/device_node.h"
#include "sim/launcher/testbed.h"
#include "sim/usb/usb_link.h"

namespace orvex::sim {

/// One program's open descriptor of a device node: it does what the kernel's usbfs does with that descriptor's ioctls.
class UsbfsFile {
 public:
  UsbfsFile(std::shared_ptr<UsbDevice> device, std::shared_ptr<DeviceNode> node, int address);
  ~UsbfsFile();

  /// 0, or an `errno` value. Calls come from one thread. Throws when the program's memory cannot be reached.
  int Ioctl(unsigned long request, UMockdevIoctlData* argument);

 private:
  /// A copy of a piece of the program's memory, which is written back when the ioctl ends.
  using Remote = Ref<UMockdevIoctlData>;

  /// A transfer, from its submission until it is reaped.
  struct Urb {
    Remote record;
    Remote buffer;
    uintptr_t address = 0;  ///< Of the record, in the program.
    size_t dataOffset = 0;  ///< A control transfer's data follows its setup packet.
    bool in = false;
    std::unique_ptr<uint8_t[]> data;
    BulkIn transfer;
  };

  int Submit(UMockdevIoctlData* argument);
  int Start(Urb& urb);
  Outcome RunControl(Urb& urb, ByteSpan packet);
  int Discard(UMockdevIoctlData* argument);
  int Reap(UMockdevIoctlData* argument);
  void MarkEnded(BulkIn* transfer);
  /// Lets the device work on the reads in flight.
  void Pump();

  const std::shared_ptr<DeviceNode> node_;
  const int address_;
  UsbLink link_;
  std::list<Urb> urbs_;

  std::mutex mutex_;
  std::condition_variable reaped_;
  std::deque<BulkIn*> ended_;
  bool closing_ = false;
  std::thread pump_;
};

}  // namespace orvex::sim

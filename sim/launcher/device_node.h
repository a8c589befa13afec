#pragma once

#include <filesystem>
#include <mutex>

#include "sim/launcher/posix.h"

namespace orvex::sim {

/// The file that stands for a device under /dev/bus/usb.
///
/// The kernel's node polls as writable only while a transfer waits to be reaped. An ordinary file is always writable,
/// which would make libusb spin. So this is a FIFO that is kept full, and drained while there is something to reap.
/// A FIFO also refuses to be mapped, which makes libusb use its own buffers.
class DeviceNode {
 public:
  explicit DeviceNode(const std::filesystem::path& path);

  /// Counts transfers that have ended, or with a negative number, that were reaped. Thread-safe.
  void AddReapable(int count);

 private:
  void Fill();
  void Drain();

  Descriptor fifo_;
  std::mutex mutex_;
  int reapable_ = 0;
};

}  // namespace orvex::sim

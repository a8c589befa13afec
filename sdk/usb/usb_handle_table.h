#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sdk/usb/usb_transport.h"

namespace orvex {

class UsbBackend;

/// The devices of one back end that this process has open. A device can be claimed only once, so all its users share
/// one transport: at most one camera, and any number of accessories and short errands such as reading the name.
class UsbHandleTable {
 public:
  enum class Access { Shared, Exclusive };

  /// The table must outlive `handle`. Dropping the last handle of a device closes it. E_BUSY for a second exclusive
  /// one.
  HRESULT acquire(UsbBackend& backend, std::string_view id, Access access, std::shared_ptr<UsbTransport>& handle);

  bool IsHeldExclusively(const UsbBackend& backend, std::string_view id) const;

 private:
  struct Entry {
    std::unique_ptr<UsbTransport> transport;
    int references = 0;
    bool exclusive = false;
  };

  void Release(const std::string& key, Access access);

  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace orvex

#include "sdk/usb/usb_handle_table.h"

#include "sdk/base/log.h"
#include "sdk/usb/usb_backend.h"

namespace orvex {

HRESULT UsbHandleTable::acquire(UsbBackend& backend, std::string_view id, Access access,
                                std::shared_ptr<UsbTransport>& handle) {
  const bool exclusive = access == Access::Exclusive;
  LOG_VERBOSE("acquire", "%s, trivial = %d", std::string(id).c_str(), !exclusive);
  const std::string key = backend.DeviceKey(id);

  std::unique_lock lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    std::unique_ptr<UsbTransport> transport;
    RETURN_IF_FAILED(backend.Open(id, transport));
    if (!transport) return E_FAIL;
    found = entries_.emplace(key, Entry{std::move(transport)}).first;
  } else if (const auto named = backend.ParseId(id); named && !named->Names(found->second.transport->Identity())) {
    return E_FAIL;
  }

  Entry& entry = found->second;
  if (exclusive && entry.exclusive) {
    LOG_ERROR("acquire", "busy");
    return E_BUSY;
  }
  entry.exclusive |= exclusive;
  ++entry.references;
  UsbTransport* const transport = entry.transport.get();
  LOG_VERBOSE("acquire", "handle = %p, ref = %d", static_cast<void*>(transport), entry.references);
  lock.unlock();

  handle = {transport, [this, key, access](UsbTransport*) { Release(key, access); }};
  return S_OK;
}

void UsbHandleTable::Release(const std::string& key, Access access) {
  // The device is closed under the lock, so that the next opener never finds it still claimed.
  const std::lock_guard lock(mutex_);
  Entry& entry = entries_.at(key);
  if (access == Access::Exclusive) entry.exclusive = false;
  if (--entry.references == 0) entries_.erase(key);
}

bool UsbHandleTable::IsHeldExclusively(const UsbBackend& backend, std::string_view id) const {
  const std::string key = backend.DeviceKey(id);
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  return found != entries_.end() && found->second.exclusive;
}

}  // namespace orvex

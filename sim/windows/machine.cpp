/*
 * Keeps the simulated devices and the open handles to them, and carries each operation from its
 * start to its end. A path goes through Open to a device, which makes a driver file; File finds
 * that file again by its handle until Forget drops it. Run starts an operation on it, and End
 * publishes the result in the OVERLAPPED record. One recursive mutex guards devices, their states
 * and handles.
 */
#include "sim/windows/machine.h"

#include <cstdio>
#include <cstdlib>

namespace orvex::sim {

void IoRequest::End(DWORD error, size_t bytes) const {
  // The form of status that the system turns back into this very error code.
  constexpr ULONG_PTR kWrappedError = 0xC0070000;
  // Read first, because the program may reuse or free the record as soon as the status is no
  // longer pending. For the same reason the byte count is stored before the status.
  const HANDLE event = record_->hEvent;
  record_->InternalHigh = bytes;
  std::atomic_ref(record_->Internal) = error == ERROR_SUCCESS ? 0 : kWrappedError | error;
  SetEvent(event);
}

BOOL IoRequest::Run(OVERLAPPED* record, DWORD* bytes, const std::function<void(IoRequest)>& start) {
  OVERLAPPED own{};
  OVERLAPPED* used = record ? record : &own;
  if (!record) own.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Pending must be set and the event reset before the start, since the driver may end the request
  // during that call.
  used->Internal = STATUS_PENDING;
  ResetEvent(used->hEvent);
  start(IoRequest(used));

  // With a record this only looks whether the request has already ended. Without one it must wait,
  // as `own` lives on this stack.
  if (WaitForSingleObject(used->hEvent, record ? 0 : INFINITE) != WAIT_OBJECT_0) {
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  if (!record) CloseHandle(own.hEvent);
  if (bytes) *bytes = static_cast<DWORD>(used->InternalHigh);
  // Unwraps the code: 995 was stored as 0xC00703E3, whose low word is 0x3E3, or 995.
  SetLastError(LOWORD(used->Internal));
  return used->Internal == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && _strnicmp(text.data(), prefix.data(), prefix.size()) == 0;
}

Machine& Machine::Get() {
  // Never destroyed: at exit the system has already ended the threads that its drivers would wait for.
  static Machine& machine = *[] {
    auto made = std::make_unique<Machine>();
    const char* orders = std::getenv("ORVEX_SIM");
    try {
      // Orders get the new machine as an argument; calling Get from them would enter this
      // unfinished initialisation again. Orders before a failing one stay in force.
      Obey(*made, orders ? orders : "");
    } catch (const std::exception& error) {
      std::fprintf(stderr, "ORVEX_SIM: %s\n", error.what());
    }
    return made.release();
  }();
  return machine;
}

void Machine::Attach(std::shared_ptr<SystemDevice> device) {
  const std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
}

void Machine::DetachAll() {
  const std::lock_guard lock(mutex_);
  for (const auto& device : std::exchange(devices_, {})) device->SetPower(false);
}

size_t Machine::DeviceCount() const {
  const std::lock_guard lock(mutex_);
  return devices_.size();
}

// A disabled device is still present, so it can be found and enabled again.
std::shared_ptr<SystemDevice> Machine::Present(size_t number) const {
  const std::lock_guard lock(mutex_);
  return number < devices_.size() && devices_[number]->plugged_ ? devices_[number] : nullptr;
}

bool Machine::SetPlugged(size_t number, bool plugged) { return SetState(number, &SystemDevice::plugged_, plugged); }
bool Machine::SetEnabled(size_t number, bool enabled) { return SetState(number, &SystemDevice::enabled_, enabled); }

bool Machine::SetState(size_t number, bool SystemDevice::*state, bool value) {
  const std::lock_guard lock(mutex_);
  if (number >= devices_.size()) return false;
  SystemDevice& device = *devices_[number];
  // Told only of a real change, but with both states combined: plugging in a disabled device
  // reports false.
  if (std::exchange(device.*state, value) != value) device.SetPower(device.plugged_ && device.enabled_);
  return true;
}

std::vector<std::string> Machine::Paths() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& device : devices_) {
    if (device->plugged_ && device->enabled_) std::ranges::move(device->Paths(), std::back_inserter(paths));
  }
  return paths;
}

HANDLE Machine::Open(std::string_view path) {
  const std::lock_guard lock(mutex_);
  for (const auto& device : devices_) {
    for (const std::string& own : device->Paths()) {
      if (!StartsWithNoCase(path, own)) continue;
      std::shared_ptr<DriverFile> file;
      const bool powered = device->plugged_ && device->enabled_;
      // A device without power still claims its path, so the caller gets an error and does not
      // turn to the system.
      const DWORD error = powered ? device->Open(path.substr(own.size()), file) : ERROR_FILE_NOT_FOUND;
      // A real handle, so that it cannot be mistaken for any other.
      const HANDLE handle = error ? INVALID_HANDLE_VALUE : CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (!error) files_[handle] = std::move(file);
      SetLastError(error);
      return handle;
    }
  }
  return nullptr;
}

std::shared_ptr<DriverFile> Machine::File(HANDLE handle) const {
  const std::lock_guard lock(mutex_);
  const auto found = files_.find(handle);
  return found == files_.end() ? nullptr : found->second;
}

void Machine::Forget(HANDLE handle) {
  // Declared before the lock and so destroyed after it: if this is the last reference, the file's
  // destructor runs with the mutex free. A handle that is not in the map passes through without
  // effect.
  const std::shared_ptr<DriverFile> closedOutsideTheLock = File(handle);
  const std::lock_guard lock(mutex_);
  files_.erase(handle);
}

}  // namespace orvex::sim

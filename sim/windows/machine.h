#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/byte_io.h"

/// Marks a function that a stand-in DLL forwards to, or that a test calls.
#define SIM_EXPORT extern "C" __declspec(dllexport)

namespace orvex::sim {

/// One operation that a program has started on a device file. A driver ends it exactly once, from any thread.
class IoRequest {
 public:
  explicit IoRequest(OVERLAPPED* record) : record_(record) {}

  void End(DWORD error, size_t bytes = 0) const;
  /// Whether a cancellation of `record` means this one; null means all.
  bool IsMeantBy(const OVERLAPPED* record) const { return !record || record == record_; }
  uint32_t Offset() const { return record_->Offset; }

  /// Does what the system does around a driver, with the results of `ReadFile`: it waits unless there is a `record`.
  static BOOL Run(OVERLAPPED* record, DWORD* bytes, const std::function<void(IoRequest)>& start);

 private:
  OVERLAPPED* record_;
};

/// A driver's side of one open handle. Calls come from any thread. What is not overridden is refused.
class DriverFile {
 public:
  virtual ~DriverFile() = default;

  virtual void Control(IoRequest request, DWORD /*code*/, ByteSpan /*input*/, std::span<uint8_t> /*output*/) {
    request.End(ERROR_INVALID_FUNCTION);
  }
  virtual void Read(IoRequest request, std::span<uint8_t> /*data*/) { request.End(ERROR_INVALID_FUNCTION); }
  virtual void Write(IoRequest request, ByteSpan /*data*/) { request.End(ERROR_INVALID_FUNCTION); }
  virtual void Cancel(const OVERLAPPED* /*record*/) {}
};

/// A node of the device tree, with its driver.
class SystemDevice {
 public:
  virtual ~SystemDevice() = default;

  /// Such as "USB\VID_0547&PID_140A\5&1&0&1". Up to its last backslash it is also the hardware id.
  virtual std::string InstanceId() const = 0;

  /// The paths of its device interfaces, each ending in "#{class}", and its names of the form "\\.\NAME".
  virtual std::vector<std::string> Paths() const = 0;

  /// Opens a path that begins with one of its own; `rest` is what follows. Returns a Windows error code.
  virtual DWORD Open(std::string_view rest, std::shared_ptr<DriverFile>& file) = 0;

  /// Called when the cable or the node's state changes, with whether it has both. It starts with both.
  virtual void SetPower(bool /*on*/) {}

 private:
  friend class Machine;
  bool plugged_ = true;
  bool enabled_ = true;
};

/// The devices of the simulated computer, and the handles that the process holds of them. Thread-safe.
class Machine {
 public:
  /// The one machine, with the devices that the variable ORVEX_SIM orders.
  static Machine& Get();

  /// Devices are numbered from 0 in the order in which they are attached.
  void Attach(std::shared_ptr<SystemDevice> device);
  void DetachAll();
  size_t DeviceCount() const;
  /// Null for one that is not plugged in.
  std::shared_ptr<SystemDevice> Present(size_t number) const;
  /// These two give false when there is no such device.
  bool SetPlugged(size_t number, bool plugged);
  bool SetEnabled(size_t number, bool enabled);

  /// Those of the devices that have power.
  std::vector<std::string> Paths() const;

  /// Null when the path is not a simulated device's; otherwise as `CreateFileW`.
  HANDLE Open(std::string_view path);
  std::shared_ptr<DriverFile> File(HANDLE handle) const;
  void Forget(HANDLE handle);

 private:
  bool SetState(size_t number, bool SystemDevice::*state, bool value);

  mutable std::recursive_mutex mutex_;
  std::vector<std::shared_ptr<SystemDevice>> devices_;
  std::map<HANDLE, std::shared_ptr<DriverFile>> files_;
};

/// Compares as Windows compares paths and device ids.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

/// Carries out orders that are separated by commas. Throws `std::invalid_argument` at one that it cannot.
void Obey(Machine& machine, std::string_view orders);

}  // namespace orvex::sim

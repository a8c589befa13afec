#pragma once

// The one place through which the SDK reaches drivers on Windows: USB, HID, PCIe and the network filter.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct IoResult {
  DWORD error = ERROR_SUCCESS;
  DWORD bytes = 0;

  explicit operator bool() const { return error == ERROR_SUCCESS; }
};

/// The record and event of one overlapped operation. It can be used again once that has ended, and must outlive it.
class PendingIo {
 public:
  PendingIo();

  /// Readies the record for a new operation.
  OVERLAPPED* Begin();
  OVERLAPPED* Record() { return &overlapped_; }
  HANDLE EventHandle() const { return event_.get(); }

  /// Whether the operation has ended within `timeout`.
  bool Wait(std::chrono::milliseconds timeout) const;

  /// The error of a call that starts an operation; one that is merely pending has none.
  static DWORD StartError(BOOL succeeded);

 private:
  UniqueHandle event_;
  OVERLAPPED overlapped_{};
};

/// An open device, for reading and writing. Errors are Windows error codes.
class DeviceFile {
 public:
  enum class Mode {
    Overlapped,   ///< Not shared; several operations may be in flight.
    Synchronous,  ///< Not shared.
    SharedRead,   ///< Synchronous, and others may read.
  };

  [[nodiscard]] DWORD Open(std::string_view path, Mode mode);
  explicit operator bool() const { return handle_ != nullptr; }
  HANDLE Handle() const { return handle_.get(); }

  // These wait for the result, in every mode.
  IoResult Control(DWORD code, std::span<const uint8_t> input = {}, std::span<uint8_t> output = {}) const;
  IoResult Read(std::span<uint8_t> data, uint32_t offset = 0) const;
  IoResult Write(std::span<const uint8_t> data, uint32_t offset = 0) const;

  // These only start the operation. After a success, `Finish` must be called before the buffers go.
  [[nodiscard]] DWORD StartControl(PendingIo& io, DWORD code, std::span<const uint8_t> input = {},
                                   std::span<uint8_t> output = {}) const;
  [[nodiscard]] DWORD StartRead(PendingIo& io, std::span<uint8_t> data, uint32_t offset = 0) const;
  IoResult Finish(PendingIo& io) const;

  /// Asks one operation, or without `io` those of all threads, to end soon.
  void Cancel(PendingIo* io = nullptr) const;

 private:
  UniqueHandle handle_;
};

/// The names that can be opened as "\\.\NAME".
std::vector<std::string> DosDeviceNames();

}  // namespace orvex

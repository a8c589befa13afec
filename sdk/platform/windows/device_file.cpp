#include "sdk/platform/windows/device_file.h"

#include <algorithm>
#include <new>

#include "common/utf.h"

namespace orvex {
namespace {

DWORD SizeOf(std::span<const uint8_t> bytes) { return static_cast<DWORD>(bytes.size()); }

OVERLAPPED* BeginAt(PendingIo& io, uint32_t offset) {
  OVERLAPPED* record = io.Begin();
  record->Offset = offset;
  return record;
}

}  // namespace

PendingIo::PendingIo() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!event_) throw std::bad_alloc();
}

OVERLAPPED* PendingIo::Begin() {
  ResetEvent(event_.get());
  overlapped_ = {};
  overlapped_.hEvent = event_.get();
  return &overlapped_;
}

bool PendingIo::Wait(std::chrono::milliseconds timeout) const {
  const auto milliseconds = static_cast<DWORD>(std::clamp<int64_t>(timeout.count(), 0, INFINITE));
  return WaitForSingleObject(event_.get(), milliseconds) == WAIT_OBJECT_0;
}

DWORD PendingIo::StartError(BOOL succeeded) {
  const DWORD error = succeeded ? ERROR_SUCCESS : GetLastError();
  return error == ERROR_IO_PENDING ? ERROR_SUCCESS : error;
}

DWORD DeviceFile::Open(std::string_view path, Mode mode) {
  const HANDLE handle = CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    mode == Mode::SharedRead ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                                    mode == Mode::Overlapped ? FILE_FLAG_OVERLAPPED : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  handle_.reset(handle);
  return ERROR_SUCCESS;
}

IoResult DeviceFile::Control(DWORD code, std::span<const uint8_t> input, std::span<uint8_t> output) const {
  PendingIo io;
  const DWORD error = StartControl(io, code, input, output);
  return error ? IoResult{error} : Finish(io);
}

IoResult DeviceFile::Read(std::span<uint8_t> data, uint32_t offset) const {
  PendingIo io;
  const DWORD error = StartRead(io, data, offset);
  return error ? IoResult{error} : Finish(io);
}

IoResult DeviceFile::Write(std::span<const uint8_t> data, uint32_t offset) const {
  PendingIo io;
  DWORD ignored = 0;
  const DWORD error =
      PendingIo::StartError(WriteFile(Handle(), data.data(), SizeOf(data), &ignored, BeginAt(io, offset)));
  return error ? IoResult{error} : Finish(io);
}

DWORD DeviceFile::StartControl(PendingIo& io, DWORD code, std::span<const uint8_t> input,
                               std::span<uint8_t> output) const {
  DWORD ignored = 0;
  return PendingIo::StartError(DeviceIoControl(Handle(), code, const_cast<uint8_t*>(input.data()), SizeOf(input),
                                               output.data(), SizeOf(output), &ignored, io.Begin()));
}

DWORD DeviceFile::StartRead(PendingIo& io, std::span<uint8_t> data, uint32_t offset) const {
  DWORD ignored = 0;
  return PendingIo::StartError(ReadFile(Handle(), data.data(), SizeOf(data), &ignored, BeginAt(io, offset)));
}

IoResult DeviceFile::Finish(PendingIo& io) const {
  IoResult result;
  if (!GetOverlappedResult(Handle(), io.Record(), &result.bytes, TRUE)) result.error = GetLastError();
  return result;
}

void DeviceFile::Cancel(PendingIo* io) const { CancelIoEx(Handle(), io ? io->Record() : nullptr); }

std::vector<std::string> DosDeviceNames() {
  constexpr size_t kFirstGuess = 64 * 1024;
  constexpr size_t kLargest = 16 * 1024 * 1024;
  std::vector<wchar_t> list(kFirstGuess);
  // The list is a run of terminated texts that ends with an empty one, which the two spare zeros guarantee.
  while (QueryDosDeviceW(nullptr, list.data(), static_cast<DWORD>(list.size() - 2)) == 0) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || list.size() >= kLargest) return {};
    list.assign(list.size() * 2, L'\0');
  }
  std::vector<std::string> names;
  for (const wchar_t* name = list.data(); *name; name += std::wstring_view(name).size() + 1) {
    names.push_back(ToUtf8(name));
  }
  return names;
}

}  // namespace orvex

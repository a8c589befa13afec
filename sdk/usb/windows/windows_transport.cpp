/*
 * Holds what both Windows transports share: turning Windows error codes into results and transfer
 * statuses, and the submit and reap steps of an overlapped read, around the `Start` and `Finish`
 * of a derived class.
 */
#include "sdk/usb/windows/windows_transport.h"

#include "common/byte_io.h"
#include "sdk/base/log.h"

namespace orvex {

UsbIdentity IdentityOf(const DeviceDescriptor& descriptor) {
  constexpr size_t kVendorOffset = 8;
  ByteReader reader(descriptor);
  reader.Seek(kVendorOffset);
  // The ids lie at offsets 8, 10 and 12. Braces evaluate from left to right, which the successive
  // reads rely on.
  return {.vid = reader.Le<uint16_t>(), .pid = reader.Le<uint16_t>(), .revision = reader.Le<uint16_t>()};
}

HRESULT OpenFailure(DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    LOG_ERROR("NewHandle", "busy");
    return E_BUSY;
  }
  LOG_ERROR("NewHandle", "errno = %u", error);
  // A short descriptor arrives here without an error, and converting 0 would give `S_OK`.
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

int RequestResult(const IoResult& result) {
  if (!result) LOG_ERROR("VenReq", "errno = %u", result.error);
  // A time-out counts as no answer and is reported as 0x8007001F.
  return result.error == ERROR_SEM_TIMEOUT ? E_GEN_FAILURE : CountOrFailure(result);
}

int CountOrFailure(const IoResult& result) {
  return result ? static_cast<int>(result.bytes) : HRESULT_FROM_WIN32(result.error);
}

AlignedBuffer OverlappedRead::NewBuffer(size_t size) {
  constexpr size_t kAlignment = 256;
  return AlignedBuffer::TryAllocate(size, kAlignment);
}

TransferStatus OverlappedRead::Submit() { return StatusOf(Start(buffer_.span())); }

std::optional<TransferResult> OverlappedRead::Reap(std::chrono::milliseconds timeout) {
  // Nothing is collected while the read is in flight, so the caller can ask again.
  if (!io_.Wait(timeout)) return std::nullopt;
  const IoResult result = Finish();
  return TransferResult{StatusOf(result.error), buffer_.span().first(std::min<size_t>(result.bytes, buffer_.size()))};
}

TransferStatus OverlappedRead::StatusOf(DWORD error) {
  if (error == ERROR_SUCCESS) return TransferStatus::Complete;
  if (error == ERROR_OPERATION_ABORTED) return TransferStatus::Cancelled;
  LOG_ERROR("ReadPipe", "errno = %u", error);
  if (IsRemoved(error)) return TransferStatus::NoDevice;
  return error == ERROR_SEM_TIMEOUT ? TransferStatus::Timeout : TransferStatus::Error;
}

}  // namespace orvex

/*
 * Turns the control codes and reads of a program that talks to the kernel driver into the pipe and
 * vendor operations of UsbFile. The description, vendor requests and the question whether the
 * device is gone are handled first, because they bring no pipe number. The other codes must bring
 * one as their whole input.
 */
#include "sim/windows/usb_port.h"

namespace orvex::sim {
namespace {

enum IoControl : DWORD {
  kDescriptor = 0x222004,
  kResetFrames = 0x222035,
  kAbortFrames = 0x22203D,
  kPipeIn = 0x22204E,
  kPipeOut = 0x222051,
  kVendor = 0x222059,
  kRemoved = 0x2220AC,
};

class KernelDriverFile final : public UsbFile {
 public:
  using UsbFile::UsbFile;

  void Read(IoRequest request, std::span<uint8_t> data) override { ReadPipe(request, kFrameEndpoint, data); }

  void Control(IoRequest request, DWORD code, ByteSpan input, std::span<uint8_t> output) override {
    if (code == kDescriptor) return Describe(request, output);
    if (code == kVendor) return Vendor(request, input, output);
    if (code == kRemoved) return request.End(ERROR_SUCCESS, Reply(output, Bytes{Link().IsGone()}).length);

    // Checked before the load below, which reads four bytes.
    if (input.size() != sizeof(uint32_t)) return request.End(ERROR_INVALID_PARAMETER);
    const auto pipe = static_cast<uint8_t>(LoadLe<uint32_t>(input.data()));
    const auto inEndpoint = static_cast<uint8_t>(kFrameEndpoint + pipe);
    switch (code) {
      case kResetFrames: return ResetPipe(request, inEndpoint);
      case kAbortFrames: return AbortPipe(request, inEndpoint);
      case kPipeIn: return ReadPipe(request, inEndpoint, output);
      // The input is taken up by the pipe number, so the data to send comes in the output buffer.
      case kPipeOut: return WritePipe(request, pipe, output);
      default: return request.End(ERROR_INVALID_FUNCTION);
    }
  }

 private:
  void Vendor(IoRequest request, ByteSpan record, std::span<uint8_t> data) {
    constexpr uint8_t kVendorType = 2;
    ByteReader reader(record);
    const uint8_t direction = reader.U8();
    const bool toVendor = reader.U8() == kVendorType && reader.Le<uint16_t>() == 0;
    const auto code = reader.Le<uint16_t>();
    // Braces make the reads run from left to right, in the record's order. The whole record is 1 +
    // 1 + 2 + 2 + 2 + 2 = 10 bytes.
    const Request setup{direction == 1, static_cast<uint8_t>(code), reader.Le<uint16_t>(), reader.Le<uint16_t>()};
    // The cast keeps the low byte of the code, so 0x01B5 would become 0xB5; the comparison refuses
    // it.
    if (!reader.Ok() || reader.Remaining() != 0 || direction > 1 || !toVendor || code != setup.code) {
      return request.End(ERROR_INVALID_PARAMETER);
    }
    VendorRequest(request, setup, data);
  }
};

}  // namespace

std::shared_ptr<UsbFile> NewKernelDriverFile(std::shared_ptr<UsbDevice> device) {
  return std::make_shared<KernelDriverFile>(std::move(device));
}

}  // namespace orvex::sim

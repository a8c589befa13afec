// The SPI relay of a USB camera's controller, which carries the FPGA programming engine's frames.
#include <thread>

#include "common/byte_io.h"
#include "sdk/usb/cusb.h"
#include "sdk/usb/update/fpga_engine.h"

namespace orvex {
namespace {

constexpr uint8_t kSpiWrite = 0x31;
constexpr uint8_t kSpiRead = 0x32;
constexpr uint8_t kSpiStatus = 0x34;
constexpr uint8_t kSpiRoute = 0x35;
constexpr uint8_t kBootWrite = 0xA0;
constexpr uint16_t kBootSpiValue = 0x8000;
constexpr uint16_t kBootSpiIndex = 0x1000;
constexpr uint16_t kResponseIndex = 1;
constexpr size_t kImageSizeAt = 25;

HRESULT Moved(int result, size_t expected) {
  if (result < 0) return result;
  return static_cast<size_t>(result) == expected ? S_OK : E_FAIL;
}

class UsbSpiRelay final : public SpiRelay {
 public:
  explicit UsbSpiRelay(CUsb& device) : device_(device) {}

  HRESULT Route(bool toFpga) override { return device_.Command(kSpiRoute, 0, toFpga ? 1 : 0); }

  HRESULT Status(uint16_t index, uint8_t& status) override {
    std::array<uint8_t, 1> reply{};
    RETURN_IF_FAILED(Moved(device_.VenReq({true, kSpiStatus, 0, index}, reply), reply.size()));
    status = reply[0];
    return S_OK;
  }

  HRESULT Send(std::span<const uint8_t> frame) override {
    std::this_thread::yield();
    const VenReqSetup setup = device_.IsBootDevice() ? VenReqSetup{false, kBootWrite, kBootSpiValue, kBootSpiIndex}
                                                     : VenReqSetup{false, kSpiWrite, 0, 0};
    return Moved(device_.VenReqOut(setup, frame), frame.size());
  }

  HRESULT Receive(std::span<uint8_t> response) override {
    return Moved(device_.VenReq({true, kSpiRead, 0, kResponseIndex}, response), response.size());
  }

  void PauseMs(uint32_t milliseconds) override { device_.Sleep(milliseconds); }

 private:
  CUsb& device_;
};

}  // namespace

HRESULT CUsb::ProgramFpga(uint8_t action, const void* image, OrvexProgressCallback progress, void* context) {
  if (!image) return E_POINTER;
  // The image tells its own size; the caller has checked it against the file that holds it.
  const auto* bytes = static_cast<const uint8_t*>(image);
  const uint32_t size = LoadLe<uint32_t>(bytes + kImageSizeAt);
  const auto lock = Lock();
  UsbSpiRelay relay(*this);
  return orvex::ProgramFpga(relay, action, {bytes, size}, progress, context);
}

}  // namespace orvex

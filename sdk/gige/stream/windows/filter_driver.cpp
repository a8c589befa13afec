// The network card's filter driver, opened as its device and driven with its controls.

#include "sdk/gige/stream/driver_engine.h"
#include "sdk/platform/windows/device_file.h"

namespace orvex::gige {
namespace {

class DeviceDriver final : public FilterDriver {
 public:
  DeviceDriver(DeviceFile file, UniqueHandle event) : file_(std::move(file)), event_(std::move(event)) {}

  Result Control(uint32_t code, ByteSpan input, std::span<uint8_t> output) override {
    const IoResult result = file_.Control(code, input, output);
    return {result.error, result.bytes};
  }
  uint64_t EventHandle() const override { return reinterpret_cast<uintptr_t>(event_.get()); }
  void WaitEvent(std::chrono::milliseconds timeout) override {
    WaitForSingleObject(event_.get(), static_cast<DWORD>(timeout.count()));
  }

 private:
  DeviceFile file_;
  UniqueHandle event_;
};

}  // namespace

std::unique_ptr<FilterDriver> OpenFilterDriver() {
  DeviceFile file;
  if (file.Open(R"(\\.\gigepdrv)", DeviceFile::Mode::Overlapped) != ERROR_SUCCESS) return nullptr;
  UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!event) return nullptr;
  return std::make_unique<DeviceDriver>(std::move(file), std::move(event));
}

}  // namespace orvex::gige

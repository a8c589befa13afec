// The boards that the PCIe driver offers, reached through its files.

#include "sdk/base/log.h"
#include "sdk/grabber/pcie_manager.h"
#include "sdk/platform/windows/device_file.h"
#include "sdk/platform/windows/device_interfaces.h"

namespace orvex::grabber {
namespace {

constexpr GUID kBoardClass{0xa8af2540, 0xe35c, 0x458a, {0xb9, 0x2c, 0x72, 0x36, 0xb5, 0x5e, 0xc8, 0xd9}};

/// The register window is used synchronously, one exchange at a time; the data channel overlapped, so that a read
/// that waits for a frame can be called off.
class BoardFile final : public PcieFile {
 public:
  explicit BoardFile(DeviceFile file) : file_(std::move(file)) {}

  Moved Read(uint32_t offset, std::span<uint8_t> data) override { return Of(file_.Read(data, offset)); }
  Moved Write(uint32_t offset, std::span<const uint8_t> data) override { return Of(file_.Write(data, offset)); }
  Moved Control(uint32_t code, std::span<uint8_t> output) override { return Of(file_.Control(code, {}, output)); }
  void Cancel() override { file_.Cancel(); }

 private:
  static Moved Of(const IoResult& result) { return {result.error, result.bytes}; }
  DeviceFile file_;
};

std::unique_ptr<PcieFile> OpenBoardFile(const std::string& path, DeviceFile::Mode mode, uint32_t& error) {
  DeviceFile file;
  error = file.Open(path, mode);
  return error == ERROR_SUCCESS ? std::make_unique<BoardFile>(std::move(file)) : nullptr;
}

}  // namespace

std::vector<PcieBoardFiles> SystemPcieBoards() {
  std::vector<PcieBoardFiles> boards;
  for (const std::string& path : ListDeviceInterfaces(kBoardClass)) {
    uint32_t error = 0;
    std::unique_ptr<PcieFile> window = OpenBoardFile(path + "\\user", DeviceFile::Mode::Synchronous, error);
    if (!window) {
      LOG_ERROR("EnumPcie", "open, errno = %u", error);
      continue;
    }
    boards.push_back({path, std::move(window), [path](uint32_t& openError) {
                        return OpenBoardFile(path + "\\c2h_0", DeviceFile::Mode::Overlapped, openError);
                      }});
  }
  return boards;
}

}  // namespace orvex::grabber

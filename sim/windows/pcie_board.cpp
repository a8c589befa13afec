// A PCIe frame-grabber board with a camera, reached through the two files of the board's driver.

#include <cstdio>
#include <cstring>
#include <optional>

#include "sim/pcie/pcie_camera.h"
#include "sim/windows/machine.h"
#include "sim/windows/pcie_board.h"

namespace orvex::sim {
namespace {

// Put after the device's own part of the path; what a program adds behind it selects the file to
// open.
constexpr char kBoardClass[] = "#{a8af2540-e35c-458a-b92c-7236b55ec8d9}";
constexpr DWORD kVersionControl = 0x220004;
constexpr DWORD kFlushControl = 0x220024;

/// The register window: every transfer at its offset, at once.
class WindowFile final : public DriverFile {
 public:
  explicit WindowFile(std::shared_ptr<PcieCamera> camera) : camera_(std::move(camera)) {}

  void Control(IoRequest request, DWORD code, ByteSpan, std::span<uint8_t> output) override {
    if (code != kVersionControl) return request.End(ERROR_INVALID_FUNCTION);
    constexpr char kVersion[] = "sim 1.0";
    // Counts the closing null, so the full answer is 8 bytes; a smaller buffer gets only the
    // beginning.
    const size_t count = std::min(output.size(), sizeof kVersion);
    std::memcpy(output.data(), kVersion, count);
    request.End(ERROR_SUCCESS, count);
  }
  void Read(IoRequest request, std::span<uint8_t> data) override {
    // The offset comes from the program's record. A call without one runs on a zeroed record and
    // so reads at 0.
    request.End(ERROR_SUCCESS, camera_->Read(request.Offset(), data));
  }
  void Write(IoRequest request, ByteSpan data) override {
    request.End(ERROR_SUCCESS, camera_->Write(request.Offset(), data));
  }

 private:
  // Shared with the board and its other open files, so the camera lives until the last of them is
  // gone.
  const std::shared_ptr<PcieCamera> camera_;
};

/// The data channel: a read takes one frame, or waits while the camera has none to give until it is called off.
class DataFile final : public DriverFile {
 public:
  explicit DataFile(std::shared_ptr<PcieCamera> camera) : camera_(std::move(camera)) {}

  void Control(IoRequest request, DWORD code, ByteSpan, std::span<uint8_t>) override {
    request.End(code == kFlushControl ? ERROR_SUCCESS : ERROR_INVALID_FUNCTION);
  }
  void Read(IoRequest request, std::span<uint8_t> data) override {
    // Zero bytes stand for no frame. The request is then kept without its buffer, so a frame that
    // comes later does not fill it; Cancel is what ends it.
    if (const size_t bytes = camera_->Frame(data); bytes != 0) return request.End(ERROR_SUCCESS, bytes);
    const std::lock_guard lock(mutex_);
    waiting_.push_back(request);
  }
  void Cancel(const OVERLAPPED* record) override {
    const std::lock_guard lock(mutex_);
    // Ending and removing happen under one lock, so two cancellations cannot end the same request
    // twice. With two reads waiting, the record of one ends that one, and null ends both.
    std::erase_if(waiting_, [&](const IoRequest& request) {
      if (!request.IsMeantBy(record)) return false;
      request.End(ERROR_OPERATION_ABORTED);
      return true;
    });
  }

 private:
  const std::shared_ptr<PcieCamera> camera_;
  // Guards `waiting_`, which reads and cancellations from different threads change.
  std::mutex mutex_;
  std::vector<IoRequest> waiting_;
};

}  // namespace

PcieBoard::PcieBoard(int number) : number_(number), camera_(std::make_shared<PcieCamera>()) {}

// Board 3 ends in &0003. The number comes after the last backslash, so all boards share one
// hardware id.
std::string PcieBoard::InstanceId() const {
  char text[96];
  std::snprintf(text, sizeof text, R"(PCI\VEN_10EE&DEV_7024&SUBSYS_000710EE&REV_00\4&2B3&0&%04d)", number_);
  return text;
}

// The instance id in lower case, with # for each backslash, then the class.
std::vector<std::string> PcieBoard::Paths() const {
  char text[96];
  std::snprintf(text, sizeof text, R"(\\?\pci#ven_10ee&dev_7024&subsys_000710ee&rev_00#4&2b3&0&%04d)", number_);
  return {text + std::string(kBoardClass)};
}

// What follows the path must match exactly, case included, though the path itself is compared
// without regard to case. `file` is set only on success.
DWORD PcieBoard::Open(std::string_view rest, std::shared_ptr<DriverFile>& file) {
  if (rest == "\\user") {
    file = std::make_shared<WindowFile>(camera_);
  } else if (rest == "\\c2h_0") {
    file = std::make_shared<DataFile>(camera_);
  } else {
    return ERROR_FILE_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

// Open files use this same camera, so the change reaches them without being told.
void PcieBoard::SetPower(bool on) { camera_->SetAttached(on); }

}  // namespace orvex::sim

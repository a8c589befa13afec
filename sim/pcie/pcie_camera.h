#pragma once

// A camera on a PCIe frame-grabber board, as the board's driver shows it: the camera's registers answer control
// packets written to the register window, and its description is a zip file that the bootstrap registers point to.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::sim {

class PcieCamera {
 public:
  /// Offsets of the register window.
  static constexpr uint32_t kCommandWindow = 0x10000;
  static constexpr uint32_t kReadAck = 0x6000;
  static constexpr uint32_t kWriteAck = 0x16000;

  /// A camera that describes itself with `xml`, or with a description of its own when that is empty.
  explicit PcieCamera(const std::string& xml = {});

  /// A file operation on the register window; the bytes moved.
  size_t Write(uint32_t offset, std::span<const uint8_t> data);
  size_t Read(uint32_t offset, std::span<uint8_t> data);

  /// Fills one frame: each sample is the exposure in hundreds of microseconds plus its column. The bytes of the
  /// frame, or none while the camera waits for a trigger or the buffer is too small.
  size_t Frame(std::span<uint8_t> data) const;

  /// A camera that is not attached acknowledges nothing.
  void SetAttached(bool attached);
  /// Replies that lack the last bytes asked for.
  void SetShortReplies(bool shortReplies);
  /// The FPGA commands that the board was given, in order.
  std::vector<uint8_t> FpgaCommands() const;
  /// The current value of a 32-bit register.
  uint32_t Register(uint32_t address) const;

 private:
  void Request(std::span<const uint8_t> packet);

  mutable std::mutex mutex_;
  std::vector<uint8_t> memory_;
  std::vector<uint8_t> reply_;
  uint8_t readAck_[4] = {};
  uint8_t writeAck_[4] = {};
  bool attached_ = true;
  bool shortReplies_ = false;
  std::vector<uint8_t> commands_;
};

/// A zip archive that stores `text` as its one file, uncompressed.
std::vector<uint8_t> StoredZip(std::string_view name, std::string_view text);

}  // namespace orvex::sim

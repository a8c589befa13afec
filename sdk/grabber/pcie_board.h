#pragma once

// A PCIe frame-grabber board: its register window, through which the camera's registers are read and written in
// control packets and the board's FPGA is given commands.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "sdk/base/result.h"
#include "sdk/grabber/slot_lock.h"
#include "sdk/platform/clock.h"

namespace orvex::grabber {

/// The interface class of the boards, as it ends their interface paths.
inline constexpr char kPcieInterfaceClass[] = "{a8af2540-e35c-458a-b92c-7236b55ec8d9}";

/// Offsets in the register window.
inline constexpr uint32_t kPcieCommandWindow = 0x10000;
inline constexpr uint32_t kPcieReadReply = 0x0;
inline constexpr uint32_t kPcieReadAck = 0x6000;
inline constexpr uint32_t kPcieWriteAck = 0x16000;
/// The header in front of the data of a read reply.
inline constexpr uint32_t kPcieReplyHeader = 16;
/// The most bytes that one request moves: the packet length is 16 bits.
inline constexpr uint32_t kPcieMostRead = 0xFFFF;
inline constexpr uint32_t kPcieMostWrite = 0xFFFF - 24;
/// The bootstrap register that holds the address of the camera's manifest table.
inline constexpr uint32_t kPcieManifestRegister = 0x1D0;

/// FPGA commands.
inline constexpr uint8_t kFpgaMode = 0;
inline constexpr uint8_t kFpgaStreamStop = 12;
inline constexpr uint8_t kFpgaStreamStart = 14;

/// Driver controls.
inline constexpr uint32_t kPcieControlVersion = 0x220004;
inline constexpr uint32_t kPcieControlFlush = 0x220024;

/// The ones' complement checksum of big-endian words; an odd last byte is paired with a zero.
uint16_t PcieChecksum(std::span<const uint8_t> bytes, uint32_t running = 0);
/// The running sum before it is complemented, for a checksum that continues over more bytes.
uint32_t PcieSum(std::span<const uint8_t> bytes, uint32_t running = 0);

std::array<uint8_t, 28> PcieReadRequest(uint16_t requestId, uint32_t address, uint16_t count);
/// Empty for more than `kPcieMostWrite` bytes.
std::vector<uint8_t> PcieWriteRequest(uint16_t requestId, uint32_t address, std::span<const uint8_t> data);
std::array<uint8_t, 28> PcieFpgaBlock(uint8_t command, std::span<const uint8_t, 12> parameters);
/// The mode block that tells the board the camera's tap geometry, Camera Link configuration and sample width.
std::array<uint8_t, 28> PcieModeBlock(uint32_t tapGeometry, uint8_t configuration, uint8_t bits);
bool IsPcieAcknowledge(std::span<const uint8_t> word, uint16_t requestId);

/// The board id that an interface path gives: the path without the pieces that every board's path has.
std::string PathToId(std::string_view path);

/// A Windows error code as a result; 0 stays 0.
constexpr HRESULT FromWin32(uint32_t error) { return error == 0 ? S_OK : ORVEX_RESULT(0x80070000U | (error & 0xFFFF)); }

/// One open file of the board's driver. Errors are Windows error codes, 0 for success.
class PcieFile {
 public:
  struct Moved {
    uint32_t error = 0;
    uint32_t bytes = 0;
  };
  virtual ~PcieFile() = default;
  virtual Moved Read(uint32_t offset, std::span<uint8_t> data) = 0;
  virtual Moved Write(uint32_t offset, std::span<const uint8_t> data) = 0;
  virtual Moved Control(uint32_t code, std::span<uint8_t> output) = 0;
  /// Ends every read in progress on this file, from any thread.
  virtual void Cancel() {}
};

/// What the board's driver offers for one board: its register window, and the data channel on demand.
struct PcieBoardFiles {
  std::string path;  ///< The interface path.
  std::unique_ptr<PcieFile> window;
  /// Opens the data channel; null with the Windows error in `error`.
  std::function<std::unique_ptr<PcieFile>(uint32_t& error)> openData;
};

class PciBase : public CtiLock {
 public:
  PciBase(std::string id, PcieBoardFiles files, Clock& clock);
  virtual ~PciBase() = default;

  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] const std::string& path() const { return path_; }

  /// The bytes of the reply, header included, or a failure. A reply too short for `count` bytes fails.
  int ReadPort(uint32_t address, void* buffer, uint32_t count, uint32_t timeoutMs);
  HRESULT WritePort(uint32_t address, const void* data, uint32_t count);
  /// Writes a block to the command window: the bytes written, or a failure.
  int WriteBlock(std::span<const uint8_t> block);
  int WriteFPGA(uint8_t command);
  std::unique_ptr<PcieFile> OpenData(uint32_t& error) const;

 private:
  HRESULT WaitAcknowledge(uint16_t requestId, uint32_t offset, uint32_t timeoutMs);
  HRESULT Send(std::span<const uint8_t> packet);

  const std::string id_;
  const std::string path_;
  const std::unique_ptr<PcieFile> window_;
  const std::function<std::unique_ptr<PcieFile>(uint32_t&)> openData_;
  Clock& clock_;
  std::mutex port_;
  uint32_t requests_ = 0;
};

}  // namespace orvex::grabber

#include "sdk/grabber/pcie_board.h"

#include <algorithm>
#include <cstring>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/grabber/feature_access.h"

namespace orvex::grabber {
namespace {

constexpr uint16_t kPreamble = 0x0100;
constexpr uint16_t kRequestFlags = 0x4001;
constexpr uint16_t kReadMemory = 0x0800;
constexpr uint16_t kWriteMemory = 0x0802;
constexpr uint32_t kWriteTimeoutMs = 50;
/// The parameters of the FPGA command that `WriteFPGA` sends.
constexpr std::array<uint8_t, 12> kFpgaParameters = {0x01, 0x08, 0x0A, 0x08, 0x00, 0x08};

/// The prefix and command header of a request, with both checksums over `specific`.
void FrameRequest(std::span<uint8_t> packet, uint16_t command, uint16_t requestId, size_t specificLength) {
  StoreBe<uint16_t>(&packet[0], kPreamble);
  StoreBe<uint16_t>(&packet[8], kRequestFlags);
  StoreBe<uint16_t>(&packet[10], command);
  StoreBe<uint16_t>(&packet[12], static_cast<uint16_t>(specificLength));
  StoreBe<uint16_t>(&packet[14], requestId);
  const uint32_t header = PcieSum(packet.subspan(8, 8));
  StoreBe<uint16_t>(&packet[2], static_cast<uint16_t>(~header));
  StoreBe<uint16_t>(&packet[4], PcieChecksum(packet.subspan(16, specificLength), header));
}

}  // namespace

uint32_t PcieSum(std::span<const uint8_t> bytes, uint32_t running) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const uint32_t word = uint32_t{bytes[i]} << 8 | (i + 1 < bytes.size() ? bytes[i + 1] : 0);
    running += word;
    running = (running & 0xFFFF) + (running >> 16);
  }
  return running;
}

uint16_t PcieChecksum(std::span<const uint8_t> bytes, uint32_t running) {
  return static_cast<uint16_t>(~PcieSum(bytes, running));
}

std::array<uint8_t, 28> PcieReadRequest(uint16_t requestId, uint32_t address, uint16_t count) {
  std::array<uint8_t, 28> packet{};
  StoreBe<uint32_t>(&packet[20], address);
  StoreBe<uint16_t>(&packet[26], count);
  FrameRequest(packet, kReadMemory, requestId, 12);
  return packet;
}

std::vector<uint8_t> PcieWriteRequest(uint16_t requestId, uint32_t address, std::span<const uint8_t> data) {
  if (data.size() > kPcieMostWrite) return {};
  std::vector<uint8_t> packet(24 + data.size());
  StoreBe<uint32_t>(&packet[20], address);
  if (!data.empty()) std::memcpy(&packet[24], data.data(), data.size());
  FrameRequest(packet, kWriteMemory, requestId, 8 + data.size());
  return packet;
}

std::array<uint8_t, 28> PcieFpgaBlock(uint8_t command, std::span<const uint8_t, 12> parameters) {
  std::array<uint8_t, 28> block{0x05, 0x05, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0xA0, command, 0x00, 0x0C, 0x00, 0x00};
  std::copy(parameters.begin(), parameters.end(), block.begin() + 16);
  return block;
}

std::array<uint8_t, 28> PcieModeBlock(uint32_t tapGeometry, uint8_t configuration, uint8_t bits) {
  std::array<uint8_t, 12> parameters{0x04, configuration, bits};
  StoreBe<uint32_t>(&parameters[3], tapGeometry);
  return PcieFpgaBlock(kFpgaMode, parameters);
}

bool IsPcieAcknowledge(std::span<const uint8_t> word, uint16_t requestId) {
  return word.size() == 4 && word[0] == 0xAA && word[1] == 0xAA && LoadBe<uint16_t>(&word[2]) == requestId;
}

std::string PathToId(std::string_view path) {
  constexpr std::string_view kPieces[] = {R"(\\?\pci#ven_)", "dev_", "subsys_", "rev_",
                                          "#{a8af2540-e35c-458a-b92c-7236b55ec8d9}"};
  std::string id(path);
  for (const std::string_view piece : kPieces) {
    for (size_t at; (at = id.find(piece)) != std::string::npos;) id.erase(at, piece.size());
  }
  return id;
}

PciBase::PciBase(std::string id, PcieBoardFiles files, Clock& clock)
    : id_(std::move(id)),
      path_(std::move(files.path)),
      window_(std::move(files.window)),
      openData_(std::move(files.openData)),
      clock_(clock) {
  LOG_DEBUG("PciBase", "id = %s", id_.c_str());
  // The driver names itself in a text that ends within 20 bytes; only the log shows it.
  std::array<uint8_t, 21> version{};
  window_->Control(kPcieControlVersion, std::span(version.data(), 20));
  LOG_DEBUG("PciBase", "sys = %s", reinterpret_cast<const char*>(version.data()));
}

HRESULT PciBase::Send(std::span<const uint8_t> packet) {
  const PcieFile::Moved moved = window_->Write(kPcieCommandWindow, packet);
  if (moved.error != 0) {
    LOG_DEBUG("writefile", "errno = %u", moved.error);
    return FromWin32(moved.error);
  }
  return static_cast<HRESULT>(moved.bytes);
}

HRESULT PciBase::WaitAcknowledge(uint16_t requestId, uint32_t offset, uint32_t timeoutMs) {
  const Clock::Duration start = clock_.Now();
  const auto limit = std::chrono::milliseconds(timeoutMs);
  // Polled ten times within the time-out; never without a pause, so that the clock always moves on.
  const auto pause = std::chrono::milliseconds(std::max<uint32_t>(timeoutMs / 10, 1));
  while (true) {
    std::array<uint8_t, 4> word{};
    const PcieFile::Moved moved = window_->Read(offset, word);
    if (moved.error != 0) {
      LOG_DEBUG("readfile", "errno = %u", moved.error);
      return FromWin32(moved.error);
    }
    if (moved.bytes == word.size() && IsPcieAcknowledge(word, requestId)) return S_OK;
    clock_.Sleep(pause);
    if (clock_.Now() - start >= limit) return RPC_E_TIMEOUT;
  }
}

int PciBase::ReadPort(uint32_t address, void* buffer, uint32_t count, uint32_t timeoutMs) {
  const std::lock_guard lock(port_);
  const auto requestId = static_cast<uint16_t>(++requests_);
  const auto wanted = static_cast<uint16_t>(count);
  RETURN_IF_FAILED(Send(PcieReadRequest(requestId, address, wanted)));
  RETURN_IF_FAILED(WaitAcknowledge(requestId, kPcieReadAck, timeoutMs));
  std::vector<uint8_t> reply((kPcieReplyHeader + wanted + 3) & ~3U);
  const PcieFile::Moved moved = window_->Read(kPcieReadReply, reply);
  if (moved.error != 0) {
    LOG_DEBUG("readfile", "errno = %u", moved.error);
    return FromWin32(moved.error);
  }
  // A reply that lacks some of the bytes asked for is no read of them.
  if (moved.bytes < kPcieReplyHeader + wanted) return kWrongByteCount;
  if (wanted != 0 && buffer) std::memcpy(buffer, reply.data() + kPcieReplyHeader, wanted);
  return static_cast<int>(moved.bytes);
}

HRESULT PciBase::WritePort(uint32_t address, const void* data, uint32_t count) {
  if (count > kPcieMostWrite) return E_INVALIDARG;
  const std::lock_guard lock(port_);
  const auto requestId = static_cast<uint16_t>(++requests_);
  // Without data the request still carries `count` bytes, of zeros.
  const std::vector<uint8_t> zeros(data ? 0 : count);
  const std::span<const uint8_t> bytes = data ? std::span(static_cast<const uint8_t*>(data), count) : zeros;
  const std::vector<uint8_t> packet = PcieWriteRequest(requestId, address, bytes);
  RETURN_IF_FAILED(Send(packet));
  return WaitAcknowledge(requestId, kPcieWriteAck, kWriteTimeoutMs);
}

int PciBase::WriteBlock(std::span<const uint8_t> block) {
  const std::lock_guard lock(port_);
  return Send(block);
}

int PciBase::WriteFPGA(uint8_t command) {
  const int result = WriteBlock(PcieFpgaBlock(command, kFpgaParameters));
  LOG_DEBUG("WriteFPGA", "cmd = %hhu, hr = %08x", command, static_cast<unsigned>(result));
  return result;
}

std::unique_ptr<PcieFile> PciBase::OpenData(uint32_t& error) const {
  if (!openData_) {
    error = 2;  // ERROR_FILE_NOT_FOUND
    return nullptr;
  }
  return openData_(error);
}

}  // namespace orvex::grabber

/*
 * Simulates a camera that is driven by packets written to a memory window. `Write` hands a packet
 * to `Request`, which reads or changes `memory_` and leaves a reply and an acknowledgement; `Read`
 * then fetches these at their own offsets. The constructor fills `memory_` with registers, a
 * manifest and a zipped XML description. `Frame` draws a test picture from what the registers hold
 * at that moment. After construction, `mutex_` guards this state against calls from different
 * threads.
 */
#include "sim/pcie/pcie_camera.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/byte_io.h"

namespace orvex::sim {
namespace {

constexpr uint32_t kManifestRegister = 0x1D0;
constexpr uint32_t kManifestTable = 0x400;
constexpr uint32_t kFileAddress = 0x1000;
// Write requests reach only the bytes below this, so the manifest and the file behind it stay as
// built.
constexpr uint32_t kRegisterSpace = 0x200;
constexpr uint32_t kPixelFormatRegister = 0x48;
constexpr uint32_t kExposureRegister = 0x4C;
constexpr uint32_t kWidthRegister = 0x54;
constexpr uint32_t kHeightRegister = 0x58;
constexpr uint32_t kTriggerModeRegister = 0x68;
constexpr uint32_t kMono12 = 2;

constexpr char kDescription[] = R"(<?xml version="1.0"?>
<RegisterDescription ModelName="SimulatedBoardCamera">
  <StringReg Name="ClsName"><Address>0x00</Address><Length>16</Length></StringReg>
  <StringReg Name="DeviceModelName"><Address>0x10</Address><Length>32</Length></StringReg>
  <StringReg Name="DeviceID"><Address>0x30</Address><Length>16</Length></StringReg>
  <IntReg Name="SensorWidth"><Address>0x40</Address><Length>4</Length></IntReg>
  <IntReg Name="SensorHeight"><Address>0x44</Address><Length>4</Length></IntReg>
  <Enumeration Name="SensorType"><Value>0</Value>
    <EnumEntry Name="GlobalShutterCMOS"><Value>0</Value></EnumEntry></Enumeration>
  <Enumeration Name="PixelFormat"><Address>0x48</Address><Length>4</Length>
    <EnumEntry Name="Mono8"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Mono12"><Value>2</Value></EnumEntry></Enumeration>
  <Integer Name="ExposureTime"><Address>0x4C</Address><Length>4</Length><Min>10</Min><Max>1000000</Max></Integer>
  <Integer Name="Width"><Address>0x54</Address><Length>4</Length><Min>16</Min><Max>1024</Max></Integer>
  <Integer Name="Height"><Address>0x58</Address><Length>4</Length><Min>16</Min><Max>768</Max></Integer>
  <Boolean Name="TriggerMode"><Address>0x68</Address><Length>4</Length><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
  <Enumeration Name="DeviceTapGeometry"><Address>0x60</Address><Length>4</Length>
    <EnumEntry Name="Geometry_1X2_1Y"><Value>0x12000000</Value></EnumEntry></Enumeration>
</RegisterDescription>
)";

uint32_t Crc32(std::string_view text) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : text) {
    crc ^= static_cast<uint8_t>(c);
    // `0U - (crc & 1)` is all ones when the lowest bit is set and zero otherwise, so the
    // polynomial is mixed in just when a one is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1)));
  }
  return ~crc;
}

}  // namespace

// Builds an archive of one file, stored without compression, so both size fields hold the same
// number. With the 10 characters of "camera.xml" and 100 bytes of text, the directory starts at 30
// + 10 + 100 = 140 and is 46 + 10 = 56 bytes long, and the end record of 22 bytes makes 218.
std::vector<uint8_t> StoredZip(std::string_view name, std::string_view text) {
  ByteWriter zip;
  const uint32_t crc = Crc32(text);
  const auto size = static_cast<uint32_t>(text.size());
  const auto nameLength = static_cast<uint16_t>(name.size());
  // Local header, the file, the central directory and its end.
  zip.Le<uint32_t>(0x04034B50).Le<uint16_t>(20).Le<uint16_t>(0).Le<uint16_t>(0).Le<uint32_t>(0);
  zip.Le<uint32_t>(crc).Le<uint32_t>(size).Le<uint32_t>(size).Le<uint16_t>(nameLength).Le<uint16_t>(0);
  zip.Append(AsBytes(name)).Append(AsBytes(text));
  const auto directory = static_cast<uint32_t>(zip.Size());
  zip.Le<uint32_t>(0x02014B50).Le<uint16_t>(20).Le<uint16_t>(20).Le<uint16_t>(0).Le<uint16_t>(0).Le<uint32_t>(0);
  zip.Le<uint32_t>(crc).Le<uint32_t>(size).Le<uint32_t>(size).Le<uint16_t>(nameLength).Le<uint16_t>(0);
  zip.Le<uint16_t>(0).Le<uint16_t>(0).Le<uint16_t>(0).Le<uint32_t>(0).Le<uint32_t>(0).Append(AsBytes(name));
  const auto directorySize = static_cast<uint32_t>(zip.Size()) - directory;
  zip.Le<uint32_t>(0x06054B50).Le<uint16_t>(0).Le<uint16_t>(0).Le<uint16_t>(1).Le<uint16_t>(1);
  zip.Le<uint32_t>(directorySize).Le<uint32_t>(directory).Le<uint16_t>(0);
  return zip.Take();
}

PcieCamera::PcieCamera(std::string_view xml) {
  const std::vector<uint8_t> zipped = StoredZip("camera.xml", xml.empty() ? std::string_view(kDescription) : xml);
  // Resizing fills with zeros, which leaves the trigger mode off and the pixel format at Mono8.
  memory_.resize(kFileAddress + zipped.size());
  std::memcpy(&memory_[kFileAddress], zipped.data(), zipped.size());
  // A reader follows the chain from 0x1D0 to the table at 0x400, whose entry has the file's
  // address at 0x410 and its size at 0x418. These are big-endian, while the registers below are in
  // the host's byte order.
  StoreBe<uint64_t>(&memory_[kManifestRegister], kManifestTable);
  StoreBe<uint64_t>(&memory_[kManifestTable + 8 + 8], kFileAddress);
  StoreBe<uint64_t>(&memory_[kManifestTable + 8 + 16], zipped.size());
  std::memcpy(&memory_[0x00], "SIMPC1", 6);
  std::memcpy(&memory_[0x10], "Simulated Board Camera", 22);
  std::memcpy(&memory_[0x30], "PC0001", 6);
  const uint32_t width = 1024, height = 768;
  std::memcpy(&memory_[0x40], &width, 4);
  std::memcpy(&memory_[0x44], &height, 4);
  std::memcpy(&memory_[kWidthRegister], &width, 4);
  std::memcpy(&memory_[kHeightRegister], &height, 4);
  const uint32_t exposure = 20000;
  std::memcpy(&memory_[kExposureRegister], &exposure, 4);
}

size_t PcieCamera::Frame(std::span<uint8_t> data) const {
  const std::lock_guard lock(mutex_);
  const auto get = [&](uint32_t address) {
    uint32_t value = 0;
    std::memcpy(&value, &memory_[address], 4);
    return value;
  };
  // In trigger mode no picture is made; 0 tells the caller that `data` is unchanged, as it does
  // for a buffer that is too small.
  if (get(kTriggerModeRegister) != 0) return 0;
  const size_t width = get(kWidthRegister), height = get(kHeightRegister);
  const size_t sampleBytes = get(kPixelFormatRegister) == kMono12 ? 2 : 1;
  if (width * height * sampleBytes > data.size()) return 0;
  // At the initial exposure of 20000 the row starts at 200. In Mono8 pixel 55 is 255 and pixel 56
  // wraps to 0; in Mono12 the ramp goes on.
  const uint32_t level = get(kExposureRegister) / 100;
  for (size_t x = 0; x < width; ++x) {
    const auto sample = static_cast<uint16_t>((level + x) & (sampleBytes == 2 ? 0xFFF : 0xFF));
    std::memcpy(&data[x * sampleBytes], &sample, sampleBytes);
  }
  for (size_t y = 1; y < height; ++y) std::memcpy(&data[y * width * sampleBytes], data.data(), width * sampleBytes);
  return width * height * sampleBytes;
}

void PcieCamera::SetAttached(bool attached) {
  const std::lock_guard lock(mutex_);
  attached_ = attached;
}

void PcieCamera::SetShortReplies(bool shortReplies) {
  const std::lock_guard lock(mutex_);
  shortReplies_ = shortReplies;
}

std::vector<uint8_t> PcieCamera::FpgaCommands() const {
  const std::lock_guard lock(mutex_);
  return commands_;
}

uint32_t PcieCamera::Register(uint32_t address) const {
  const std::lock_guard lock(mutex_);
  uint32_t value = 0;
  if (address + 4 <= kRegisterSpace) std::memcpy(&value, &memory_[address], 4);
  return value;
}

size_t PcieCamera::Write(uint32_t offset, std::span<const uint8_t> data) {
  const std::lock_guard lock(mutex_);
  // Writes elsewhere are ignored but reported as complete.
  if (offset == kCommandWindow) Request(data);
  return data.size();
}

// `Write` already holds the lock. Packets of 16 bytes or more that start with 05 05 are just noted
// by one byte, even while the camera is detached.
void PcieCamera::Request(std::span<const uint8_t> packet) {
  if (packet.size() >= 16 && packet[0] == 0x05 && packet[1] == 0x05) {
    commands_.push_back(packet[11]);
    return;
  }
  // The address ends at byte 24. A detached camera leaves the old reply and acknowledgements as
  // they are.
  if (packet.size() < 24 || !attached_) return;
  const auto command = LoadBe<uint16_t>(&packet[10]);
  const uint8_t* id = &packet[14];
  const uint32_t address = LoadBe<uint32_t>(&packet[20]);
  if (command == 0x0800 && packet.size() >= 28) {
    // A read of 4 bytes at 0x54 gives 16 zero bytes and then the width, 20 in all; bytes beyond
    // the memory read as zero.
    const uint16_t count = LoadBe<uint16_t>(&packet[26]);
    reply_.assign(16 + count, 0);
    for (uint32_t i = 0; i < count; ++i) {
      if (address + i < memory_.size()) reply_[16 + i] = memory_[address + i];
    }
    if (shortReplies_ && count != 0) reply_.pop_back();
    readAck_[0] = readAck_[1] = 0xAA;
    // The request's id goes into the acknowledgement, so the sender can tell which request it
    // answers.
    std::memcpy(&readAck_[2], id, 2);
  } else if (command == 0x0802) {
    // Data starts at byte 24, so a packet of 28 bytes changes four. Bytes outside the register
    // space are dropped, yet the write is still acknowledged.
    for (size_t i = 24; i < packet.size(); ++i) {
      if (address + i - 24 < kRegisterSpace) memory_[address + i - 24] = packet[i];
    }
    writeAck_[0] = writeAck_[1] = 0xAA;
    std::memcpy(&writeAck_[2], id, 2);
  }
}

size_t PcieCamera::Read(uint32_t offset, std::span<uint8_t> data) {
  const std::lock_guard lock(mutex_);
  // An offset that matches none leaves the source empty and returns 0. Reading does not use up a
  // reply, so it can be read again until a later request replaces it.
  std::span<const uint8_t> source;
  if (offset == 0) source = reply_;
  if (offset == kReadAck) source = readAck_;
  if (offset == kWriteAck) source = writeAck_;
  const size_t count = std::min(source.size(), data.size());
  std::copy_n(source.begin(), count, data.begin());
  return count;
}

}  // namespace orvex::sim

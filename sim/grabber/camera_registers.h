#pragma once

// The registers that the simulated cameras behind a frame grabber share, and the frame that they make of them. Both
// the GenTL producer's camera and the PCIe board's camera keep 32-bit little-endian registers at these addresses.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace orvex::sim::grabber {

constexpr uint32_t kClassNameRegister = 0x00;
constexpr uint32_t kModelNameRegister = 0x10;
constexpr uint32_t kSensorWidthRegister = 0x40;
constexpr uint32_t kSensorHeightRegister = 0x44;
constexpr uint32_t kPixelFormatRegister = 0x48;
constexpr uint32_t kExposureRegister = 0x4C;
constexpr uint32_t kWidthRegister = 0x54;
constexpr uint32_t kHeightRegister = 0x58;
constexpr uint32_t kTriggerModeRegister = 0x68;
/// The "PixelFormat" value of the 12-bit format, whose samples take two bytes.
constexpr uint32_t kMono12Value = 2;
/// The exposure time that the cameras start with, in microseconds.
constexpr uint32_t kStartExposure = 20000;

/// The description elements of the registers above, for a frame of at most `width` by `height` whose size and
/// offsets go in steps of `step`; a camera adds its own elements around them.
inline std::string DescribeRegisters(uint32_t width, uint32_t height, uint32_t step) {
  const std::string inc = step > 1 ? "<Inc>" + std::to_string(step) + "</Inc>" : "";
  char text[2048];
  std::snprintf(text, sizeof text,
                R"(<StringReg Name="ClsName"><Address>0x%02X</Address><Length>16</Length></StringReg>
<StringReg Name="DeviceModelName"><Address>0x%02X</Address><Length>32</Length></StringReg>
<IntReg Name="SensorWidth"><Address>0x%02X</Address><Length>4</Length></IntReg>
<IntReg Name="SensorHeight"><Address>0x%02X</Address><Length>4</Length></IntReg>
<Enumeration Name="SensorType"><Value>0</Value>
  <EnumEntry Name="GlobalShutterCMOS"><Value>0</Value></EnumEntry></Enumeration>
<Enumeration Name="PixelFormat"><Address>0x%02X</Address><Length>4</Length>
  <EnumEntry Name="Mono8"><Value>0</Value></EnumEntry>
  <EnumEntry Name="Mono12"><Value>%u</Value></EnumEntry></Enumeration>
<Integer Name="ExposureTime"><Address>0x%02X</Address><Length>4</Length><Min>10</Min><Max>1000000</Max></Integer>
<Integer Name="Width"><Address>0x%02X</Address><Length>4</Length><Min>16</Min><Max>%u</Max>%s</Integer>
<Integer Name="Height"><Address>0x%02X</Address><Length>4</Length><Min>16</Min><Max>%u</Max>%s</Integer>
<Boolean Name="TriggerMode"><Address>0x%02X</Address><Length>4</Length><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
)",
                kClassNameRegister, kModelNameRegister, kSensorWidthRegister, kSensorHeightRegister,
                kPixelFormatRegister, kMono12Value, kExposureRegister, kWidthRegister, width, inc.c_str(),
                kHeightRegister, height, inc.c_str(), kTriggerModeRegister);
  return text;
}

inline void PutRegister(std::span<uint8_t> registers, uint32_t address, uint32_t value) {
  std::memcpy(&registers[address], &value, sizeof value);
}

inline uint32_t GetRegister(std::span<const uint8_t> registers, uint32_t address) {
  uint32_t value = 0;
  std::memcpy(&value, &registers[address], sizeof value);
  return value;
}

/// Gives the registers of a camera its names and a sensor of `width` by `height`, whose whole frame it sends at the
/// start exposure.
inline void StartRegisters(std::span<uint8_t> registers, const char* className, const char* modelName, uint32_t width,
                           uint32_t height) {
  std::memcpy(&registers[kClassNameRegister], className, std::strlen(className));
  std::memcpy(&registers[kModelNameRegister], modelName, std::strlen(modelName));
  for (const uint32_t address : {kSensorWidthRegister, kWidthRegister}) PutRegister(registers, address, width);
  for (const uint32_t address : {kSensorHeightRegister, kHeightRegister}) PutRegister(registers, address, height);
  PutRegister(registers, kExposureRegister, kStartExposure);
}

/// The bytes of a frame of the size that width, height and pixel format give.
inline size_t FrameBytes(std::span<const uint8_t> registers) {
  const size_t sampleBytes = GetRegister(registers, kPixelFormatRegister) == kMono12Value ? 2 : 1;
  return size_t{GetRegister(registers, kWidthRegister)} * GetRegister(registers, kHeightRegister) * sampleBytes;
}

/// Fills a frame as the registers set it: each sample is the exposure in hundreds of microseconds plus its column and
/// `left`, 12 bits in two bytes for the 12-bit format, else 8 bits in one. The bytes of the frame, or none while the
/// camera waits for a trigger or when `data` is too small.
inline size_t FillFrame(std::span<const uint8_t> registers, std::span<uint8_t> data, uint32_t left = 0) {
  if (GetRegister(registers, kTriggerModeRegister) != 0) return 0;
  if (FrameBytes(registers) > data.size()) return 0;
  const size_t width = GetRegister(registers, kWidthRegister), height = GetRegister(registers, kHeightRegister);
  const size_t sampleBytes = GetRegister(registers, kPixelFormatRegister) == kMono12Value ? 2 : 1;
  const size_t rowBytes = width * sampleBytes;
  const uint32_t level = GetRegister(registers, kExposureRegister) / 100 + left;
  for (size_t x = 0; x < width; ++x) {
    const auto sample = static_cast<uint16_t>((level + x) & (sampleBytes == 2 ? 0xFFF : 0xFF));
    std::memcpy(&data[x * sampleBytes], &sample, sampleBytes);
  }
  // Every row is the same ramp, so it is made once and copied.
  for (size_t y = 1; y < height; ++y) std::memcpy(&data[y * rowBytes], data.data(), rowBytes);
  return rowBytes * height;
}

}  // namespace orvex::sim::grabber

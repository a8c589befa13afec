#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_io.h"
#include "sdk/base/model_flags.h"
#include "sdk/base/pixel_format.h"
#include "sdk/gige/wire/parameters.h"
#include "sdk/platform/adapters.h"

namespace orvex::gige {

/// The bits of a camera's second flag word.
enum class Feature : uint32_t {
  Curve = 0x1,
  HostLut = 0x2,
  BlackBalance = 0x4,
  LoopTrigger = 0x10,
  ExpoActiveMode = 0x20,
  HwDefect = 0x40,
  WidePackets = 0x100,    ///< Jumbo packets come in sizes of their own.
  RangeResend = 0x200,    ///< One resend request may name eight ranges.
  ResendAtStart = 0x400,  ///< The very first frames can be asked for again.
  Vqmr = 0x800,
};

/// A camera with this flag spreads each frame over four ports.
inline constexpr ModelFlag kFourStreams = ModelFlag::Transport3;
/// The most that a camera may append to a frame.
inline constexpr uint32_t kLongestTrailer = 8192;

/// A value that lies `offset` bytes before the end of a frame's trailer.
struct TrailerField {
  uint16_t id = 0;
  uint16_t offset = 0;
};

struct ParamRange {
  Para id{};
  int32_t min = 0;
  int32_t max = 0;
  int32_t def = 0;
};

/// The shortest line and the highest frame rate: one value for all formats, one for 8 bits and one for deeper formats,
/// or one for each format.
struct ModeLists {
  std::string name;
  std::vector<uint32_t> hmin;
  std::vector<uint32_t> maxfps;
};

struct Resolution {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t maxFrameRate = 0;
  int32_t numerator = 0;
  int32_t denominator = 0;
  ModeLists timing;
  std::vector<ModeLists> modes;  ///< Replace `timing` in the sensor mode that they name.
  uint32_t rowsOverride = 0;
  uint32_t pixelsOverride = 0;
  Bytes excludedFormats;
};

/// What a camera says of itself in reply to a discovery request. Addresses are in host order.
struct DiscoveryRecord {
  bool Has(ModelFlag mask) const { return (flags & Bits(mask)) != 0; }
  bool Has(Feature feature) const { return (features & static_cast<uint32_t>(feature)) != 0; }
  /// Null when the camera does not have the parameter.
  const ParamRange* find_param(Para id) const;
  bool HasTrailerField(uint16_t id) const;
  /// Those of the flags and those that are listed.
  PixelFormatSet PixelFormats() const;
  /// Of a stream packet; 0 for an unknown code.
  uint32_t HeaderSize() const;

  uint8_t version = 0;
  std::string sid;  ///< The serial number, a tilde and the adapter's index, once admitted.
  std::string serial;
  std::string userName;
  std::string productionDate;
  MacAddress mac{};
  uint8_t ipMode = 0;
  uint32_t address = 0;  ///< That of the reply's sender, once admitted.
  uint32_t gateway = 0;
  uint32_t subnetMask = 0;

  uint64_t flags = 0;
  uint32_t features = 0;
  float pixelSizeX = 0;
  float pixelSizeY = 0;
  uint8_t ioLineCount = 0;
  uint8_t bayer = 0;
  uint8_t headerCode = 0;
  uint8_t defaultResolution = 0;
  uint8_t defaultFormat = 0;
  std::array<uint16_t, 3> wbGains{};
  std::array<double, 9> colorMatrix{};
  uint16_t commandPort = 0;
  uint16_t streamPort = 0;

  std::vector<uint32_t> flashZones;
  uint32_t eraseBlock = 0;
  uint32_t eepromSize = 0;

  std::string model;
  std::string oem;
  std::string firmwareVersion;
  std::string hardwareVersion;
  std::string fpgaVersion;
  std::string mcuVersion;

  std::array<uint16_t, 4> roiFactors{};  ///< For the left, top, right and bottom edge.
  std::array<uint16_t, 2> roiMinimum{};
  std::vector<uint16_t> multiRoi;  ///< The most regions, then the four steps of their grid.
  std::vector<uint16_t> ispOffsets;

  uint32_t vminmargin = 0;
  uint32_t sensorclock = 0;
  uint32_t vminmax = 0;
  std::vector<uint32_t> pixelClocks;  ///< By speed level, from 1.
  std::array<uint32_t, 3> triggerTimeout{};
  uint32_t lowPowerTime = 0;

  uint32_t extrabytes = 0;
  double timestampClock = 0;
  std::vector<TrailerField> trailer;

  std::vector<Resolution> resolutions;
  std::vector<ParamRange> ranges;
  Bytes listedFormats;
  Bytes lanes;
  std::array<uint8_t, 2> magic{};
};

/// Twelve lower-case hexadecimal digits.
std::string MacText(const MacAddress& mac);

/// Both take a reply without its header. The head is the fields up to the MAC address, which identify a camera.
std::optional<DiscoveryRecord> parse_discovery_head(ByteSpan payload);
std::optional<DiscoveryRecord> parse_discovery_record(ByteSpan payload);

}  // namespace orvex::gige

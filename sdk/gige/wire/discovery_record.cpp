#include "sdk/gige/wire/discovery_record.h"

#include <algorithm>

namespace orvex::gige {
namespace {

constexpr uint8_t kNewestVersion = 127;
constexpr size_t kAddressFieldBytes = 16;

/// A width, a length and that many bytes. A field that was never written is all ones.
std::string parse_text_field(ByteReader& in) {
  constexpr uint8_t kUnset = 0xFF;
  const uint8_t width = in.U8();
  const uint8_t length = in.U8();
  const ByteSpan field = in.Take(width);
  if (length == kUnset) {
    if (std::ranges::any_of(field, [](uint8_t byte) { return byte != kUnset; })) in.Fail();
    return {};
  }
  if (length > field.size()) in.Fail();
  return in.Ok() ? ByteReader(field).Text(length) : std::string();
}

/// A byte length, a count and the items. The length alone decides where the next field is, so that later versions can
/// add to an array; the items are read as far as the datagram goes, and are zero beyond it.
template <typename ParseItem>
auto ParseArray(ByteReader& in, ParseItem parseItem) {
  const uint16_t length = in.Le<uint16_t>();
  const uint8_t count = in.U8();
  ByteReader items = in;
  in.Skip(length);

  std::vector<decltype(parseItem(items))> list(in.Ok() ? count : 0);
  for (auto& slot : list) {
    auto item = parseItem(items);
    if (!items.Ok()) break;
    slot = std::move(item);
  }
  return list;
}

template <typename Number>
std::vector<Number> ParseNumbers(ByteReader& in) {
  return ParseArray(in, [](ByteReader& items) { return items.Le<Number>(); });
}

template <typename Number, size_t kCount>
void ParseFixed(ByteReader& in, std::array<Number, kCount>& numbers) {
  for (Number& number : numbers) number = in.Le<Number>();
}

uint32_t ParseAddress(ByteReader& in) { return ByteReader(in.Take(kAddressFieldBytes)).Be<uint32_t>(); }

ModeLists parse_mode_lists(ByteReader& in) {
  return {parse_text_field(in), ParseNumbers<uint32_t>(in), ParseNumbers<uint32_t>(in)};
}

Resolution parse_resolution_record(ByteReader& in, uint8_t version) {
  Resolution resolution{in.Le<uint32_t>(), in.Le<uint32_t>(), in.Le<uint32_t>(), in.Le<int32_t>(), in.Le<int32_t>()};
  if (version < 5) {
    resolution.timing.hmin = {in.Le<uint32_t>(), in.Le<uint32_t>()};
  } else {
    resolution.timing.hmin = ParseNumbers<uint32_t>(in);
    resolution.modes = ParseArray(in, parse_mode_lists);
  }
  resolution.rowsOverride = in.Le<uint32_t>();
  resolution.pixelsOverride = in.Le<uint32_t>();
  resolution.timing.maxfps = ParseNumbers<uint32_t>(in);
  if (version >= 2) resolution.excludedFormats = ParseNumbers<uint8_t>(in);
  return resolution;
}

TrailerField ParseTrailerField(ByteReader& in) { return {in.Le<uint16_t>(), in.Le<uint16_t>()}; }

ParamRange ParseRange(ByteReader& in) { return {in.Le<Para>(), in.Le<int32_t>(), in.Le<int32_t>(), in.Le<int32_t>()}; }

void ParseHead(ByteReader& in, DiscoveryRecord& record) {
  record.version = in.U8();
  if (record.version == 0 || record.version > kNewestVersion) in.Fail();
  for (std::string* text : {&record.sid, &record.serial, &record.userName, &record.productionDate}) {
    *text = parse_text_field(in);
  }
  ParseFixed(in, record.mac);
}

void ParseFixedFields(ByteReader& in, DiscoveryRecord& record) {
  record.ipMode = in.U8();
  in.Skip(kAddressFieldBytes);
  record.gateway = ParseAddress(in);
  record.subnetMask = ParseAddress(in);
  record.flags = in.Le<uint64_t>();
  record.features = in.Le<uint32_t>();
  record.pixelSizeX = in.Le<float>();
  record.pixelSizeY = in.Le<float>();
  record.ioLineCount = in.U8();
  record.bayer = in.U8();
  record.headerCode = in.U8();
  record.defaultResolution = in.U8();
  record.defaultFormat = in.U8();
  ParseFixed(in, record.wbGains);
  ParseFixed(in, record.colorMatrix);
  record.commandPort = in.Le<uint16_t>();
  record.streamPort = in.Le<uint16_t>();
}

void ParseDescription(ByteReader& in, DiscoveryRecord& record) {
  record.flashZones = ParseNumbers<uint32_t>(in);
  record.eraseBlock = in.Le<uint32_t>();
  record.eepromSize = in.Le<uint32_t>();
  for (std::string* text :
       {&record.model, &record.oem, &record.firmwareVersion, &record.hardwareVersion, &record.fpgaVersion}) {
    *text = parse_text_field(in);
  }
  ParseFixed(in, record.roiFactors);
  ParseFixed(in, record.roiMinimum);
  record.ispOffsets = ParseNumbers<uint16_t>(in);
  record.vminmargin = in.Le<uint32_t>();
  record.sensorclock = in.Le<uint32_t>();
  record.vminmax = in.Le<uint32_t>();
  ParseFixed(in, record.triggerTimeout);
  record.extrabytes = in.Le<uint32_t>();
  record.lowPowerTime = in.Le<uint32_t>();
  record.timestampClock = in.Le<double>();
  record.trailer = ParseArray(in, ParseTrailerField);
  record.resolutions = ParseArray(in, [&](ByteReader& item) { return parse_resolution_record(item, record.version); });
  record.ranges = ParseArray(in, ParseRange);
}

void ParseLaterVersions(ByteReader& in, DiscoveryRecord& record) {
  if (record.version >= 2) {
    record.multiRoi = ParseNumbers<uint16_t>(in);
    record.mcuVersion = parse_text_field(in);
  }
  if (record.version >= 3) {
    const ByteReader before = in;
    record.listedFormats = ParseNumbers<uint8_t>(in);
    if (!in.Ok() && record.version == 3) in = before;  // Optional in that version.
  }
  if (record.version >= 4) record.lanes = ParseNumbers<uint8_t>(in);
  if (record.version >= 5) record.pixelClocks = ParseNumbers<uint32_t>(in);
}

}  // namespace

const ParamRange* DiscoveryRecord::find_param(Para id) const {
  const auto found = std::ranges::find(ranges, id, &ParamRange::id);
  return found == ranges.end() ? nullptr : &*found;
}

bool DiscoveryRecord::HasTrailerField(uint16_t id) const {
  return std::ranges::count(trailer, id, &TrailerField::id) > 0;
}

PixelFormatSet DiscoveryRecord::PixelFormats() const {
  PixelFormatSet formats = PixelFormatSet::FromModelFlags(flags);
  for (const uint8_t code : listedFormats) {
    if (const auto format = ToPixelFormat(code)) formats.Add(*format);
  }
  return formats;
}

uint32_t DiscoveryRecord::HeaderSize() const {
  constexpr uint32_t kSizes[] = {16, 18};
  return headerCode < std::size(kSizes) ? kSizes[headerCode] : 0;
}

std::string MacText(const MacAddress& mac) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : mac) text += {kDigits[byte >> 4], kDigits[byte & 0xF]};
  return text;
}

std::optional<DiscoveryRecord> parse_discovery_head(ByteSpan payload) {
  ByteReader in(payload);
  DiscoveryRecord record;
  ParseHead(in, record);
  return in.Ok() ? std::optional(std::move(record)) : std::nullopt;
}

std::optional<DiscoveryRecord> parse_discovery_record(ByteSpan payload) {
  ByteReader in(payload);
  DiscoveryRecord record;
  ParseHead(in, record);
  ParseFixedFields(in, record);
  ParseDescription(in, record);
  ParseLaterVersions(in, record);
  ParseFixed(in, record.magic);
  return in.Ok() ? std::optional(std::move(record)) : std::nullopt;
}

}  // namespace orvex::gige

#include "sdk/gige/admission.h"

#include <algorithm>
#include <bit>

#include "sdk/base/safe_name.h"
#include "sdk/gige/wire/header.h"
#include "sdk/gige/wire/stream_codec.h"
#include "sdk/gige/wire/trailer.h"
#include "sdk/platform/udp_socket.h"

/// Unless `condition` holds, logs why and refuses the camera.
#define REQUIRE(condition, ...)     \
  do {                              \
    if (!(condition)) {             \
      LOG_DEBUG(kLog, __VA_ARGS__); \
      return false;                 \
    }                               \
  } while (false)

namespace orvex::gige {
namespace {

constexpr const char* kLog = "fix_camera";
constexpr size_t kLongestText = ORVEX_MAX_TEXT - 1;
constexpr size_t kMostResolutions = 16;
constexpr size_t kLongestFormatList = 8;
constexpr size_t kMostIspOffsets = 32;
constexpr uint32_t kDefaultEraseBlock = 65536;

bool IsPlainName(std::string_view name) {
  return name.size() <= kLongestText && std::ranges::all_of(name, [](char c) { return c > ' ' && c <= '~'; });
}

bool AreKnownFormats(const Bytes& codes) {
  return std::ranges::all_of(codes, [](uint8_t code) { return ToPixelFormat(code).has_value(); });
}

/// Windows travel as 16-bit numbers, and a buffer of the widest format must have a 32-bit size.
bool IsUsableSize(const Resolution& size) {
  constexpr uint64_t kMostPixels = INT32_MAX / 8;
  const uint64_t pixels = uint64_t{size.width} * size.height;
  return pixels > 0 && pixels <= kMostPixels && std::max(size.width, size.height) <= UINT16_MAX;
}

template <typename Item>
void Cap(std::vector<Item>& list, size_t most) {
  list.resize(std::min(list.size(), most));
}

/// What the rest of the library indexes, divides or allocates by. These hold in the lenient mode too.
bool CheckEssentials(DiscoveryRecord& record) {
  REQUIRE(!record.model.empty() && record.model.size() <= kLongestText, "bad model name");
  REQUIRE(record.HeaderSize() != 0, "bad header code, %hhu", record.headerCode);
  REQUIRE(!record.resolutions.empty() && record.resolutions.size() <= kMostResolutions, "bad res");
  for (Resolution& resolution : record.resolutions) {
    REQUIRE(IsUsableSize(resolution) && AreKnownFormats(resolution.excludedFormats), "bad res");
    Cap(resolution.excludedFormats, kLongestFormatList);
  }
  REQUIRE(record.defaultResolution < record.resolutions.size(), "bad defres, %hhu", record.defaultResolution);
  REQUIRE(AreKnownFormats(record.listedFormats), "bad pixel format");
  REQUIRE(record.bayer <= kBayerNone || record.Has(ModelFlag::Mono), "bad bayer, %hhu", record.bayer);
  REQUIRE(record.ioLineCount < 5, "bad ioctrol = %hhu", record.ioLineCount);
  REQUIRE(record.extrabytes <= kLongestTrailer, "extrabytes too big, %d > %d", static_cast<int>(record.extrabytes),
          static_cast<int>(kLongestTrailer));
  REQUIRE(!record.Has(ModelFlag::AnyAccessory | ModelFlag::AnyGrabber), "not a network camera");
  return true;
}

bool CheckIdentity(DiscoveryRecord& record) {
  const std::string& date = record.productionDate;
  const bool isDate = (date.size() == 6 || date.size() == 8) && date.find_first_not_of("0123456789") == date.npos;
  REQUIRE(date.empty() || isDate, "bad product date");

  const uint64_t sensor = record.flags & Bits(ModelFlag::Cmos | ModelFlag::CcdProgressive | ModelFlag::CcdInterlaced);
  REQUIRE(sensor != 0, "no sensor flag");
  REQUIRE(std::has_single_bit(sensor), "sensor flag conflict");
  REQUIRE(IsPlainName(record.model), "bad model name");
  REQUIRE(IsPlainName(record.oem), "bad oem name");
  REQUIRE(record.pixelSizeX > 0 && record.pixelSizeY > 0, "bad xpixsz = %f, ypixsz = %f", record.pixelSizeX,
          record.pixelSizeY);
  return true;
}

bool checkGResolution(const std::vector<Resolution>& list, size_t formatCount) {
  constexpr const char* kLog = "checkGResolution";
  const Resolution& first = list.front();
  if (first.numerator != 1 || first.denominator != 1) return false;
  if (list.size() == 1) return true;

  for (const Resolution& each : list) {
    const size_t lines = each.timing.hmin.size();
    REQUIRE(each.width * each.height <= first.width * first.height, "max res must be at first");
    REQUIRE(each.denominator > 0, "bad ratio Denominator, %d", each.denominator);
    REQUIRE(each.numerator >= each.denominator, "bad ratio Numerator, %d", each.numerator);
    REQUIRE(each.maxFrameRate != 0, "maxframerate empty");
    REQUIRE(lines != 0, "hmin empty");
    REQUIRE(lines <= 2 || lines == formatCount, "hmin size != %u", static_cast<unsigned>(formatCount));
    for (const ModeLists& mode : each.modes) {
      REQUIRE(mode.name == "LN", "bad name, %s", mode.name.c_str());
      REQUIRE(!mode.hmin.empty() && !mode.maxfps.empty(), "empty hmin or maxfps");
    }
  }
  return true;
}

bool CheckGeometry(DiscoveryRecord& record) {
  const size_t formatCount = PixelFormatSet::FromModelFlags(record.flags).Count() + record.listedFormats.size();
  REQUIRE(checkGResolution(record.resolutions, formatCount), "bad res");

  const size_t offsets = record.ispOffsets.size();
  const size_t resolutions = record.resolutions.size();
  const bool withSkipping = record.Has(ModelFlag::BinSkip) && offsets == 4 * resolutions - 2;
  REQUIRE(offsets == 0 || offsets == 2 || offsets == 2 * resolutions || withSkipping, "bad ispoffset");

  if (!record.Has(ModelFlag::HardwareRoi)) return true;
  const auto [x, y, width, height] = record.roiFactors;
  const auto [leastWidth, leastHeight] = record.roiMinimum;
  REQUIRE((x | y | width | height) % 2 == 0, "roifactor error, [%hu, %hu, %hu, %hu]", x, y, width, height);
  REQUIRE((leastWidth | leastHeight) % 2 == 0, "roimin error, [%hu, %hu]", leastWidth, leastHeight);
  return true;
}

bool CheckTriggers(DiscoveryRecord& record) {
  const bool software = record.Has(ModelFlag::TriggerSoftware);
  if (record.Has(ModelFlag::TriggerExternal)) {
    REQUIRE(record.ioLineCount != 0, "bad ioctrol");
    REQUIRE(software, "no trigger software");
  } else {
    REQUIRE(record.ioLineCount == 0, "bad ioctrol, %hhu", record.ioLineCount);
  }
  REQUIRE(software || !record.Has(ModelFlag::TriggerSingle), "bad trigger single");
  return true;
}

bool CheckColour(DiscoveryRecord& record) {
  if (!record.Has(ModelFlag::Mono)) {
    REQUIRE(record.bayer != kBayerNone, "color camera use MONO bayer");
    return true;
  }
  if (record.bayer != kBayerNone) LOG_DEBUG(kLog, "mono camera force bayer to MONO");
  if (record.Has(Feature::Curve)) LOG_DEBUG(kLog, "mono camera force no curve");
  record.bayer = kBayerNone;
  record.features &= ~static_cast<uint32_t>(Feature::Curve);
  return true;
}

template <typename Number>
bool IsOrdered(const ParamRange& range) {
  return Number(range.min) <= Number(range.def) && Number(range.def) <= Number(range.max);
}

bool CheckRanges(DiscoveryRecord& record) {
  for (const ParamRange& range : record.ranges) {
    const bool isTime = range.id == Para::ExpoTime;
    REQUIRE(!isTime || range.min >= 1, "para range error, %d <= 0", range.min);
    REQUIRE(isTime ? IsOrdered<uint32_t>(range) : IsOrdered<int32_t>(range), "para range error, %u, [%d, %d], def = %d",
            IdOf(range.id), range.min, range.max, range.def);
  }
  return true;
}

bool CheckFlash(DiscoveryRecord& record) {
  REQUIRE(record.flashZones.empty() || record.flashZones.size() >= 3, "mandatory flash (sensor, defect pixel, user)");
  for (const uint32_t size : record.flashZones) {
    if (size % record.eraseBlock != 0) LOG_DEBUG(kLog, "flash length error, %u", size);
  }
  return true;
}

bool CheckExposure(DiscoveryRecord& record) {
  REQUIRE(record.find_param(Para::ExpoTime), "no EXPOTIME");
  if (record.Has(ModelFlag::Qelvo)) {
    REQUIRE(record.Has(ModelFlag::Mono), "zizuzi no flag MONO");
    REQUIRE(!record.Has(ModelFlag::ConversionGainHdr), "zizuzi exist bad flag CGHDR");
    REQUIRE(record.Has(ModelFlag::ConversionGain), "zizuzi no flag CG");
    REQUIRE(!record.find_param(Para::ExpoGain), "exist bad EXPOGAIN");
  } else {
    REQUIRE(record.find_param(Para::ExpoGain), "no EXPOGAIN");
  }

  const ParamRange* k = record.find_param(Para::HdrK);
  const ParamRange* b = record.find_param(Para::HdrB);
  const ParamRange* threshold = record.find_param(Para::HdrThreshold);
  if (!k || !b || !threshold) return true;
  REQUIRE(k->def >= 1 && k->def <= 25500, "bad hdr k def, %d", k->def);
  REQUIRE(b->def >= 0 && b->def <= 65535, "bad hdr b def, %d", b->def);
  REQUIRE(threshold->def >= 0 && threshold->def <= 4094, "bad hdr threshold def, %d", threshold->def);
  return true;
}

/// Settings whose levels count from 0.
bool CheckLevels(DiscoveryRecord& record) {
  const auto hasLevels = [&](Para id, const char* problem) {
    const ParamRange* range = record.find_param(id);
    REQUIRE(!range || (range->min == 0 && range->max > 0), "%s, [%d, %d]", problem, range->min, range->max);
    return true;
  };
  if (!hasLevels(Para::Fan, "para bad range") || !hasLevels(Para::Heat, "para bad range")) return false;

  if (record.Has(ModelFlag::PreciseFrameRate)) {
    REQUIRE(record.vminmargin != 0 && record.sensorclock != 0 && record.vminmax != 0,
            "bad vminmargin(%u), sensorclock(%u) or vminmax(%u)", record.vminmargin, record.sensorclock,
            record.vminmax);
  } else {
    REQUIRE(record.find_param(Para::Speed), "no speed");
    if (!hasLevels(Para::Speed, "speed range error")) return false;
  }
  return hasLevels(Para::Overclock, "overclock range error");
}

bool Collide(TrailerField a, TrailerField b) {
  return a.id == b.id || (a.offset < b.offset + TrailerWidth(b.id) && b.offset < a.offset + TrailerWidth(a.id));
}

bool CheckTrailer(DiscoveryRecord& record) {
  std::vector<TrailerField>& fields = record.trailer;
  std::erase_if(fields, [](TrailerField field) { return static_cast<int16_t>(field.offset) <= 0; });
  REQUIRE(record.timestampClock > 0 || fields.empty() || fields.front().id != kTrailerTimestamp, "bad tsclock");
  for (size_t i = 0; i < fields.size(); ++i) {
    for (size_t j = 0; j < i; ++j) REQUIRE(!Collide(fields[i], fields[j]), "bad frameinfo");
  }
  if (!record.find_param(Para::HwPercent)) return true;
  REQUIRE(record.HasTrailerField(kTrailerMeanY), "support aepercent, frameinfo np meany");
  REQUIRE(record.HasTrailerField(kTrailerPeakY), "support aepercent, frameinfo no peaky");
  return true;
}

void fix_deffmt(DiscoveryRecord& record) {
  const std::optional<PixelFormat> format = ToPixelFormat(record.defaultFormat);
  if (format && record.PixelFormats().Contains(*format)) return;
  record.defaultFormat = 0;
  LOG_DEBUG("fix_deffmt", "bad default pixel format, fix: %hhu", record.defaultFormat);
}

}  // namespace

bool fix_sn(DiscoveryRecord& record, uint32_t adapterIndex) {
  constexpr const char* kLog = "fix_sn";
  const MacAddress& mac = record.mac;
  REQUIRE(mac != MacAddress{}, "mac zero");
  if (record.serial.empty()) record.serial = MacText(mac);
  record.sid = record.serial + "~" + std::to_string(adapterIndex);
  // The camera's id is the sid after one more tilde, and a semicolon would begin the id's parameters.
  REQUIRE(record.sid.size() < kLongestText && record.sid.find(';') == std::string::npos, "bad serial number");
  return true;
}

bool fix_camera(DiscoveryRecord& record, uint32_t sender, uint32_t adapterIndex) {
  if (!fix_sn(record, adapterIndex)) return false;
  record.address = sender;
  if (record.Has(ModelFlag::Qelvo)) record.features |= static_cast<uint32_t>(Feature::HwDefect);
  if (!record.Has(ModelFlag::AnyNetwork)) record.flags |= Bits(ModelFlag::Gige);
  if (!record.Has(ModelFlag::Isp)) record.ispOffsets.clear();

  if (record.eraseBlock < kDefaultEraseBlock) {
    LOG_DEBUG(kLog, "bad flash erase block size, fix: %u, %u", record.eraseBlock, kDefaultEraseBlock);
    record.eraseBlock = kDefaultEraseBlock;
  }
  REQUIRE(record.eraseBlock % 1024 == 0, "bad flash erase block size, %u", record.eraseBlock);

  if (!CheckEssentials(record)) return false;
  for (const auto check : {CheckIdentity, CheckGeometry, CheckTriggers, CheckColour, CheckRanges, CheckFlash,
                           CheckExposure, CheckLevels, CheckTrailer}) {
    if (!IsLenient() && !check(record)) return false;
  }

  record.bayer = std::min(record.bayer, kBayerNone);
  record.model = SafePathElement(record.model);
  record.oem = SafePathElement(record.oem);
  Cap(record.listedFormats, kLongestFormatList);
  Cap(record.lanes, kLongestFormatList);
  Cap(record.ispOffsets, kMostIspOffsets);
  fix_deffmt(record);
  return true;
}

std::optional<DiscoveryRecord> gige_unpack(ByteSpan payload, uint32_t sender, uint32_t adapterIndex) {
  constexpr const char* kLog = "gige_unpack";
  std::optional<DiscoveryRecord> record = parse_discovery_record(payload);
  const std::string ip = IpText(sender);

  bool acceptable = record && (record->magic[0] == 'X' || record->magic[1] == 'W');
  if (acceptable) {
    LOG_DEBUG(kLog,
              "ip = %s, pdate = %s, oem = %s, model = %s, hwver = %s, fwver = %s, fpgaver = %s, res = %u, hsize = %d",
              ip.c_str(), record->productionDate.c_str(), record->oem.c_str(), record->model.c_str(),
              record->hardwareVersion.c_str(), record->firmwareVersion.c_str(), record->fpgaVersion.c_str(),
              static_cast<unsigned>(record->resolutions.size()), static_cast<int>(record->HeaderSize()));
    acceptable = !record->model.empty() && !record->resolutions.empty() &&
                 record->resolutions.size() <= kMostResolutions && !record->ranges.empty() && record->HeaderSize() != 0;
  } else if (record) {
    LOG_DEBUG(kLog, "bad magic");
  }
  if (!acceptable) LOG_ERROR(kLog, "failed, ip = %s", ip.c_str());

  if (!record || (!acceptable && !IsLenient()) || !fix_camera(*record, sender, adapterIndex)) return std::nullopt;
  return record;
}

uint32_t ChoosePayloadSize(const DiscoveryRecord& record, int mtu) {
  constexpr uint32_t kIpAndUdpHeaders = 28;
  std::array<uint32_t, 3> sizes{record.Has(ModelFlag::Gige) ? 8000U : 8800U, 6400, 4000};
  if (record.Has(Feature::WidePackets)) sizes = {8832, 6400, 3968};
  for (const uint32_t size : sizes) {
    if (size + record.HeaderSize() + kIpAndUdpHeaders <= static_cast<uint32_t>(mtu)) return size;
  }
  return kStandardPayload;
}

}  // namespace orvex::gige

// The model record of a camera that describes itself.

#include "sdk/grabber/camera_description.h"

#include <algorithm>
#include <cstdio>

#include "common/utf.h"
#include "sdk/base/log.h"

namespace orvex::grabber {
namespace {

using enum ModelFlag;

/// The capability bits, by the feature whose presence sets each.
constexpr std::pair<std::string_view, uint64_t> kCapabilities[] = {
    {"GlobalReset", 0x400},
    {"DenoiseLevel", 0x20},
    {"Sharpen", 0x8},
    {"AntiShutter", 0x100},
    {"ResetSeqTimestamp", 0x800000},
    {"LowPower", 0x1000},
    {"CDS", 0x100000},
    {"ReadoutMode", 0x2000},
    {"TailLight", 0x10},
    {"MechanicalShutter", 0x2000000},
    {"Uptime", 0x4000000},
    {"BitRange", 0x8000000},
    {"SoftwareTriggerAlwaysEnable", 0x2},
    {"SequencerMode", 0x10000000},
    {"UARTEnable", 0x20000000},
    {"ExpoActiveMode", 0x40000},
    {"BlacklevelAutoadjust", 0x100000000},
    {"DPCEnable", 0x10000},
    {"FPNCEnable", 0x8000},
    {"OemID", 0x80000},
    {"AEMode", 0x400000000},
};
constexpr uint64_t kCapDynamicDefect = 0x200000000;

/// The unpacked formats by bit depth.
constexpr struct {
  unsigned depth;
  PixelFormat format;
  ModelFlag flag;
  const char* name;
} kRawFormats[] = {{8, PixelFormat::Raw8, Raw8, "raw8"},
                   {10, PixelFormat::Raw10, Raw10, "raw10"},
                   {12, PixelFormat::Raw12, Raw12, "raw12"},
                   {14, PixelFormat::Raw14, Raw14, "raw14"},
                   {16, PixelFormat::Raw16, Raw16, "raw16"}};

/// Bayer orders by the two letters of a format name.
constexpr struct {
  char first, second;
  uint8_t order;
} kBayerOrders[] = {{'G', 'B', kBayerGbrg}, {'R', 'G', kBayerRggb}, {'B', 'G', kBayerBggr}, {'G', 'R', kBayerGrbg}};

constexpr uint32_t kDefaultExposure = 10000;
constexpr uint8_t kDefaultFrameRatePercent = 90;
constexpr uint32_t kGrabberSpeed = 9;

bool InRange(uint32_t value, uint32_t min, uint32_t max) { return min <= value && value <= max; }

}  // namespace

std::string FormatFpgaVersion(std::string version) {
  if (version.size() != 12) return version;
  version.insert(4, ".");
  version.insert(2, ".");
  if (version[3] == '0') version.erase(3, 1);
  if (version[0] == '0') version.erase(0, 1);
  return version;
}

TLCamXml::TLCamXml(std::string_view xml, const TLPort& read) : TLXml(xml, CamFeatureTypes()) {
  if (status_ == S_OK) init(read);
}

void TLCamXml::init(const TLPort& read) {
  if (!hasNode("ClsName")) {
    status_ = E_NOTIMPL;
    LOG_DEBUG("init", "no cls");
    return;
  }
  const std::pair<const char*, std::string*> strings[] = {{"FPGAVersion", &fpga_},
                                                          {"DeviceModelName", &model_name_},
                                                          {"ClsName", &cls_},
                                                          {"HardwareVersion", &hardware_},
                                                          {"DeviceID", &device_id_},
                                                          {"DeviceUserID", &user_id_},
                                                          {"ProductionDate", &production_date_}};
  for (const auto& [name, text] : strings) {
    if (hasNode(name)) TLReadString(read, this, name, *text);
  }
  fpga_ = FormatFpgaVersion(fpga_);
  LOG_DEBUG("init", "model = %s(%s), fpga = %s, hardware = %s, deviceid = %s, userid = %s, pdate = %s",
            model_name_.c_str(), cls_.c_str(), fpga_.c_str(), hardware_.c_str(), device_id_.c_str(), user_id_.c_str(),
            production_date_.c_str());
  // A read that failed leaves zero bytes, which count as a name; only a true empty one is refused.
  if (model_name_.empty()) {
    status_ = E_INVALIDARG;
    return;
  }
  uint32_t width = 0, height = 0;
  status_ = TLReadIntegral(read, this, "SensorWidth", width);
  if (FAILED(status_)) return;
  status_ = TLReadIntegral(read, this, "SensorHeight", height);
  if (FAILED(status_)) return;
  LOG_DEBUG("init", "sensorwidth = %u, sensorheight = %u", width, height);
  if (width == 0 || height == 0) {
    status_ = E_INVALIDARG;
    return;
  }
  resolutions_[0] = {width, height, 0, 1, 1};
  if (!initmodel()) {
    status_ = E_INVALIDARG;
    return;
  }
  if (const TLNode* x = findNode("PhysicalPixelWidth")) model_.pixelSizeX = x->fvalue;
  const TLNode* y = findNode("PhysicalPixelHeight");
  model_.pixelSizeY = y ? y->fvalue : model_.pixelSizeX;
  const std::pair<const char*, uint32_t*> increments[] = {{"MultiROIInc", &multi_roi_inc_},
                                                          {"SequencerInc", &sequencer_inc_},
                                                          {"IOInc", &io_inc_},
                                                          {"FlashZoneInc", &flash_zone_inc_}};
  for (const auto& [name, increment] : increments) {
    if (const TLNode* node = findNode(name)) *increment = node->value;
  }
  LOG_DEBUG("init", "ok");
}

void TLCamXml::rawflag(unsigned depth) {
  for (const auto& raw : kRawFormats) {
    if (raw.depth != depth) continue;
    if (std::find(formats_.begin(), formats_.end(), raw.format) != formats_.end()) {
      LOG_DEBUG("rawflag", "duplicated %s", raw.name);
      return;
    }
    formats_.push_back(raw.format);
    model_.Add(raw.flag);
  }
}

void TLCamXml::packedflag(unsigned depth) {
  const auto [format, flag] = depth == 12   ? std::pair{PixelFormat::Raw12Pack, Raw12Pack}
                              : depth == 10 ? std::pair{PixelFormat::Raw10Pack, Raw10Pack}
                                            : std::pair{PixelFormat::Raw14Pack, Raw14Pack};
  if (std::find(formats_.begin(), formats_.end(), format) != formats_.end()) {
    LOG_DEBUG("initmodel", "duplicated raw%upack", depth);
    return;
  }
  model_.Add(flag);
  formats_.push_back(format);
}

bool TLCamXml::initmodel() {
  const TLNode* sensor = findNode("SensorType");
  if (!sensor) return false;
  // A Value that indexes no entry reads as an unknown sensor kind.
  const std::string kind = sensor->value < sensor->entries.size() ? sensor->entries[sensor->value].name : "";
  if (kind == "GlobalShutterCMOS") model_.Add(GlobalShutter | Cmos);
  if (kind == "ProgressiveCCD") model_.Add(CcdProgressive);
  model_.Add(kind == "InterlacedCCD" ? CcdInterlaced : Cmos);

  const TLNode* format = findNode("PixelFormat");
  if (!format) return false;
  const bool colour = format->entries.front().name.starts_with("Bayer");
  if (!colour) {
    model_.bayer = kBayerNone;
    model_.Add(Mono);
  }
  for (const TLEnumEntry& entry : format->entries) {
    const std::string& name = entry.name;
    const bool packed = name.ends_with("Packed");
    char first = 0, second = 0;
    unsigned depth = 0;
    if (colour) {
      if (std::sscanf(name.c_str(), packed ? "Bayer%c%c%uPacked" : "Bayer%c%c%u", &first, &second, &depth) != 3) {
        continue;
      }
      const size_t before = formats_.size();
      if (packed) {
        packedflag(depth);
        if (formats_.size() == before) continue;
      } else {
        rawflag(depth);
      }
      for (const auto& order : kBayerOrders) {
        if (order.first == first && order.second == second) model_.bayer = order.order;
      }
    } else if (std::sscanf(name.c_str(), "Mono%u", &depth) == 1) {
      if (packed) {
        packedflag(depth);
      } else {
        rawflag(depth);
      }
    }
  }
  if (formats_.empty()) {
    LOG_ERROR("initmodel", "pixelformat empty");
    return false;
  }
  model_.defpixelformat = static_cast<uint8_t>(formats_.front());
  if (format->def != 0 &&
      std::find(formats_.begin(), formats_.end(), static_cast<PixelFormat>(format->def)) != formats_.end()) {
    model_.defpixelformat = static_cast<uint8_t>(format->def);
  }

  display_name_ = model_name_;
  model_.displayName = display_name_.c_str();
#ifdef _WIN32
  name_text_ = ToWide(model_name_);
#else
  name_text_ = model_name_;
#endif
  model_.name = name_text_.c_str();
  model_.modelCode = cls_.empty() ? model_name_.c_str() : cls_.c_str();
  model_.resolutionTable = resolutions_.data();
  model_.hdrK = 1;
  model_.hdrB = 0;
  model_.hdrThreshold = 0;

  if (const TLNode* n = findNode("ExposureTime")) {
    model_.expoMin = n->min;
    model_.expoMax = n->max;
    model_.expoDefault = InRange(n->def, n->min, n->max) ? n->def : kDefaultExposure;
  }
  if (const TLNode* n = findNode("Gain")) {
    model_.gainMin = static_cast<uint16_t>(n->min);
    model_.gainMax = static_cast<uint16_t>(n->max);
    model_.gainDefault = static_cast<uint16_t>(InRange(n->def, n->min, n->max) ? n->def : n->min);
  }
  if (const TLNode* n = findNode("DenoiseLevel")) {
    model_.defdenoise = static_cast<uint8_t>(n->def);
    model_.denoiseScale = static_cast<uint8_t>(n->max);
  }
  if (const TLNode* n = findNode("Sharpen")) {
    model_.defusm = static_cast<uint16_t>(n->def);
    model_.usmScale = static_cast<uint16_t>(n->max);
  }
  if (const TLNode* n = findNode("Heat")) {
    model_.heatMax = static_cast<uint16_t>(n->max);
    model_.heatDefault = static_cast<uint16_t>(n->def);
    model_.Add(Heat);
  }
  if (const TLNode* n = findNode("Fan")) {
    model_.maxFanSpeed = n->max;
    model_.deffanspeed = static_cast<uint16_t>(n->def);
    model_.Add(ModelFlag::Fan);
  }
  if (const TLNode* n = findNode("TECEnable")) {
    model_.deftec = n->boolDef != 0;
    model_.Add(Tec | TecOnOff);
  }
  if (const TLNode* n = findNode("CDS")) {
    model_.defCDS = static_cast<uint8_t>(n->def);
    model_.maxCDS = static_cast<uint8_t>(n->max);
  }
  if (const TLNode* n = findNode("Lane")) model_.deflane = static_cast<uint8_t>(n->def);
  if (const TLNode* n = findNode("AntiBlooming")) {
    model_.maxAntiBlooming = static_cast<uint8_t>(n->max);
    model_.defAntiBlooming = static_cast<uint8_t>(n->def);
  }
  if (const TLNode* n = findNode("BlacklevelAutoadjust")) model_.defBlacklevelAuto = n->boolDef != 0;

  if (model_.Has(Tec)) {
    if (const TLNode* n = findNode("TECTarget")) {
      model_.tecTargetDefault = static_cast<int32_t>(n->def);
      model_.tecTargetMin = static_cast<int32_t>(n->min);
      model_.tecTargetMax = static_cast<int32_t>(n->max);
    }
    if (const TLNode* n = findNode("TecVoltage")) {
      model_.tecVoltageMax = static_cast<uint16_t>(n->max);
      if (n->max != 0) model_.tecVoltageMin = static_cast<uint16_t>(n->min);
    }
  }
  if (const TLNode* n = findNode("ConversionGain")) {
    model_.Add(ModelFlag::ConversionGain);
    if (n->Entry("HDR")) model_.Add(ConversionGainHdr);
    model_.defcg = static_cast<uint8_t>(n->def);
  }
  const std::pair<const char*, ModelFlag> presence[] = {{"LowNoise", LowNoise},
                                                        {"OffsetX", HardwareRoi},
                                                        {"OffsetY", HardwareRoi},
                                                        {"SoftwareTrigger", TriggerSoftware},
                                                        {"SensorTemperature", Temperature},
                                                        {"LightSource", ModelFlag::LightSource},
                                                        {"IOLine", TriggerExternal}};
  for (const auto& [name, flag] : presence) {
    if (hasNode(name)) model_.Add(flag);
  }
  if (const TLNode* n = findNode("IOLine")) model_.ioLineCount = static_cast<uint32_t>(n->entries.size());
  const TLNode* horizontal = findNode("HorizontalMultiROINumber");
  const TLNode* vertical = findNode("VerticalMultiROINumber");
  if (horizontal && vertical) {
    model_.roin = static_cast<uint16_t>(horizontal->max * vertical->max);
    model_.Add(HardwareRoi);
  }
  const TLNode* step = findNode("AutoExposureStep");
  model_.autoexpostep = step ? step->value : 3;
  model_.previewCount = 1;
  model_.Add(hasNode("ClConfiguration") ? CameraLink : Grabber);
  model_.Add(PreciseFrameRate | Ddr | Buffer);
  model_.maxSpeed = kGrabberSpeed;
  model_.defspeed = kGrabberSpeed;
  const TLNode* rate = findNode("AcquisitionFrameRate");
  model_.precisePercent =
      rate && InRange(rate->def, 1, 100) ? static_cast<uint8_t>(rate->def) : kDefaultFrameRatePercent;
  if (const TLNode* n = findNode("VoltageBias")) {
    model_.voltageBiasMin = static_cast<uint16_t>(n->min);
    model_.voltageBiasMax = static_cast<uint16_t>(n->max);
    model_.voltageBiasDefault = static_cast<uint16_t>(n->def);
  }
  const TLNode* binning = findNode("Binning");
  if (binning && binning->entries.size() >= 2) {
    for (const TLEnumEntry& entry : binning->entries) {
      LOG_DEBUG("initmodel", "bin[%zu] = %s", binning_.size(), entry.name.c_str());
      binning_.push_back(entry.name);
    }
    const TLNode* mode = findNode("BinningMode");
    if (mode && mode->entries.size() >= 2) {
      for (const TLEnumEntry& entry : mode->entries) binning_methods_.push_back(entry.name);
    } else {
      binning_methods_.push_back("Average");
    }
  }
  LOG_DEBUG("initmodel", "ok");
  return true;
}

uint64_t TLCamXml::queryCaps() const {
  uint64_t caps = 0;
  for (const auto& [name, bit] : kCapabilities) {
    if (hasNode(name)) caps |= bit;
  }
  if (hasNode("DynamicDefectT1") && hasNode("DynamicDefectT2")) caps |= kCapDynamicDefect;
  return caps;
}

void TLCamXml::laneList(LaneList& list) const {
  list.count = 0;
  const TLNode* lane = findNode("Lane");
  if (!lane) return;
  for (const TLEnumEntry& entry : lane->entries) {
    if (list.count >= list.lanes.size()) break;
    list.lanes[list.count++] = static_cast<uint8_t>(entry.value);
  }
}

uint32_t TLCamXml::userSetCount() const {
  const TLNode* selector = findNode("UserSetSelector");
  return selector ? static_cast<uint32_t>(selector->entries.size()) : 0;
}

}  // namespace orvex::grabber

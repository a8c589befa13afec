// Turns a camera's description of itself into a record of the model table.

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/gige/admission.h"
#include "sdk/models/model_table.h"

namespace orvex::gige {
namespace {

constexpr uint16_t kMostRegions = 185;
constexpr uint8_t kPreciseSpeedLevels = 9;

/// The range of a parameter that counts only with `flag`, where one is given; `absent` when it does not.
ParamRange RangeOf(const DiscoveryRecord& record, Para id, ModelFlag flag = ModelFlag::None, ParamRange absent = {}) {
  const ParamRange* range = record.find_param(id);
  return range && (flag == ModelFlag::None || record.Has(flag)) ? *range : absent;
}

void DescribeExposure(Model& model, const DiscoveryRecord& record) {
  const ParamRange time = RangeOf(record, Para::ExpoTime);
  model.expoMin = time.min;
  model.expoMax = time.max;
  model.expoDefault = time.def;
  const ParamRange gain = RangeOf(record, Para::ExpoGain, ModelFlag::None, {.min = 100, .max = 100, .def = 100});
  model.gainMin = gain.min;
  model.gainMax = gain.max;
  model.gainDefault = gain.def;

  if (record.Has(ModelFlag::PreciseFrameRate)) {
    model.maxSpeed = model.defspeed = kPreciseSpeedLevels;
    const int32_t percent = RangeOf(record, Para::FrameRate).def;
    if (percent >= 1 && percent <= 100) model.precisePercent = percent;
  } else {
    const ParamRange speed = RangeOf(record, Para::Speed);
    model.maxSpeed = speed.max;
    model.defspeed = speed.def;
  }
}

void DescribeClimate(Model& model, const DiscoveryRecord& record) {
  const ParamRange fan = RangeOf(record, Para::Fan);
  model.maxFanSpeed = fan.max;
  model.deffanspeed = fan.def;
  const ParamRange heat = RangeOf(record, Para::Heat, ModelFlag::Heat);
  model.heatMax = heat.max;
  model.heatDefault = heat.def;
  if (!record.Has(ModelFlag::Tec)) return;

  if (const ParamRange* target = record.find_param(Para::TecTarget)) {
    model.tecTargetDefault = target->def;
    model.tecTargetMin = target->min;
    model.tecTargetMax = target->max;
  }
  model.deftec = RangeOf(record, Para::Tec, ModelFlag::Tec, fan).def != 0;
  const ParamRange voltage = RangeOf(record, Para::TecVoltage);
  model.tecVoltageDefault = model.tecVoltageMax = voltage.max;
  if (model.tecVoltageMax != 0) model.tecVoltageMin = voltage.min;
}

void DescribeDefaults(Model& model, const DiscoveryRecord& record) {
  const auto defaultOf = [&](Para id) { return RangeOf(record, id).def; };
  model.defcg = defaultOf(Para::ConversionGain);
  model.defReadout = defaultOf(Para::ReadoutMode);
  model.deftriggercancelmode = defaultOf(Para::TriggerCancelMode);
  model.deflownoise = defaultOf(Para::LowNoise) != 0;
  model.defdenoise = defaultOf(Para::Denoise) != 0;
  model.defAntiShutter = defaultOf(Para::AntiShutter) != 0;
  model.defhighfullwell = defaultOf(Para::HighFullwell) != 0;
  model.deflowpower = defaultOf(Para::LowPower) != 0;
  model.defskip =
      record.Has(ModelFlag::BinSkip) && RangeOf(record, Para::BinSkip, ModelFlag::None, {.def = 1}).def != 0;
  model.blackLevel = RangeOf(record, Para::BlackLevel, ModelFlag::BlackLevel).def;
  if (static_cast<uint32_t>(defaultOf(Para::Lane)) < record.lanes.size()) model.deflane = defaultOf(Para::Lane);

  const ParamRange light = RangeOf(record, Para::LightSource, ModelFlag::LightSource);
  model.lightSourceMax = light.max;
  model.lightSourceDefault = light.def;
  const ParamRange cds = RangeOf(record, Para::Cds);
  model.defCDS = cds.def;
  model.maxCDS = cds.max;
  const ParamRange bias = RangeOf(record, Para::VoltageBias);
  model.voltageBiasMin = bias.min;
  model.voltageBiasMax = bias.max;
  model.voltageBiasDefault = bias.def;
  if (const ParamRange blooming = RangeOf(record, Para::AntiBlooming); blooming.max > 0) {
    model.maxAntiBlooming = blooming.max;
    model.defAntiBlooming = blooming.def;
  }
  if (record.find_param(Para::HdrK) && record.find_param(Para::HdrB) && record.find_param(Para::HdrThreshold)) {
    model.hdrK = defaultOf(Para::HdrK);
    model.hdrB = defaultOf(Para::HdrB);
    model.hdrThreshold = defaultOf(Para::HdrThreshold);
  }
}

}  // namespace

Model DescribeModel(const DiscoveryRecord& record, std::vector<ResolutionRecord>& resolutions) {
  resolutions.clear();
  for (const Resolution& each : record.resolutions) {
    resolutions.push_back({each.width, each.height, each.maxFrameRate, static_cast<uint32_t>(each.numerator),
                           static_cast<uint32_t>(each.denominator)});
  }

  Model model;
  model.modelCode = record.model.c_str();
  model.displayName = record.oem.empty() ? record.model.c_str() : record.oem.c_str();
  model.flags = record.flags;
  model.resolutionTable = resolutions.data();
  model.previewCount = static_cast<uint32_t>(resolutions.size());
  model.ioLineCount = record.ioLineCount;
  model.pixelSizeX = record.pixelSizeX;
  model.pixelSizeY = record.pixelSizeY;
  model.defres = record.defaultResolution;
  model.defpixelformat = record.defaultFormat;
  model.bayer = record.bayer;
  model.lowpowertime = record.lowPowerTime;
  model.colorMatrix = record.colorMatrix;
  std::ranges::copy(record.wbGains, model.wbGains.begin());
  std::ranges::copy(record.triggerTimeout, model.triggerTimeout.begin());
  model.curve = !record.Has(ModelFlag::Mono) && record.Has(Feature::Curve);
  model.vqmr = record.Has(Feature::Vqmr);
  model.roin = record.multiRoi.size() == 5 ? std::min(record.multiRoi[0], kMostRegions) : kMostRegions;

  DescribeExposure(model, record);
  DescribeClimate(model, record);
  DescribeDefaults(model, record);
  return model;
}

const Model* build_model_descriptor(const DiscoveryRecord& record) {
  std::vector<ResolutionRecord> resolutions;
  const Model* model = AddRuntimeModel(DescribeModel(record, resolutions), record.PixelFormats().HasHdr());
  if (!model) return nullptr;

  // Buffers are sized by the model and frames by the record, so the two must be of the same camera.
  const auto sameSize = [](const ResolutionRecord& a, const ResolutionRecord& b) {
    return a.width == b.width && a.height == b.height;
  };
  if (!model->IsNetwork() ||
      !std::ranges::equal(std::span(model->resolutionTable, model->previewCount), resolutions, sameSize)) {
    LOG_ERROR("build_model_descriptor", "conflict, model = %s", record.model.c_str());
    return nullptr;
  }
  return model;
}

}  // namespace orvex::gige

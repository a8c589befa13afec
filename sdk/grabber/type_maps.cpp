// The features the SDK looks for in each kind of description, and what they are.

#include "sdk/base/immortal.h"
#include "sdk/grabber/register_map.h"

namespace orvex::grabber {
namespace {

using enum TLType;

TLTypeMap Of(std::initializer_list<std::pair<const char*, TLType>> entries) {
  TLTypeMap map;
  for (const auto& [name, type] : entries) map.emplace(name, type);
  return map;
}

}  // namespace

const TLTypeMap& GrabberFeatureTypes() {
  static const Everlasting<TLTypeMap> map(
      Of({{"PixelFormat", Enumeration}, {"Width", Integer}, {"Height", Integer}, {"DeviceTapGeometry", Enumeration}}));
  return *map;
}

const TLTypeMap& ClGrabberFeatureTypes() {
  static const Everlasting<TLTypeMap> map(Of({{"CLPixelFormat", Enumeration},
                                              {"CLPixelWidth", Integer},
                                              {"CLPixelHeight", Integer},
                                              {"CLTapConfiguration", Enumeration},
                                              {"SelectAreaGeometry", Enumeration},
                                              {"CLCameraType", Enumeration},
                                              {"CxpCtrlPktPayloadSize", Integer}}));
  return *map;
}

const TLTypeMap& DeviceFeatureTypes() {
  static const Everlasting<TLTypeMap> map(
      Of({{"DeviceWidth", Integer}, {"DeviceHeight", Integer}, {"DevicePixelFormat", Enumeration}}));
  return *map;
}

const TLTypeMap& LinkFeatureTypes() {
  static const Everlasting<TLTypeMap> map(Of({{"CLLinkConfiguration", Enumeration},
                                              {"CxpLinkConfiguration", Enumeration},
                                              {"CxpPoCxpTurnOff", Command},
                                              {"CxpPoCxpAuto", Command}}));
  return *map;
}

const TLTypeMap& CamFeatureTypes() {
  static const Everlasting<TLTypeMap> map(Of({
      {"DeviceModelName", String},
      {"ClsName", String},
      {"DeviceID", String},
      {"DeviceUserID", String},
      {"FPGAVersion", String},
      {"HardwareVersion", String},
      {"ProductionDate", String},
      {"OemID", Integer},
      {"Uptime", Integer},
      {"SensorWidth", Integer},
      {"SensorHeight", Integer},
      {"WidthMax", Integer},
      {"HeightMax", Integer},
      {"BitRange", Integer},
      {"Width", Integer},
      {"Height", Integer},
      {"OffsetX", Integer},
      {"OffsetY", Integer},
      {"ExposureTime", Integer},
      {"Gain", Integer},
      {"BlackLevel", Integer},
      {"Heat", Integer},
      {"Fan", Integer},
      {"TECTarget", Integer},
      {"TecVoltage", Integer},
      {"FPNCEnable", Integer},
      {"Sharpen", Integer},
      {"DenoiseLevel", Integer},
      {"PowerConsumption", Integer},
      {"LightSource", Integer},
      {"SensorTemperature", Integer},
      {"ChamberTemperature", Integer},
      {"ChamberHumidity", Integer},
      {"HorizontalMultiROINumber", Integer},
      {"HorizontalMultiROISelector", Integer},
      {"HorizontalMultiROIOffset", Integer},
      {"HorizontalMultiROIWidth", Integer},
      {"VerticalMultiROINumber", Integer},
      {"VerticalMultiROISelector", Integer},
      {"VerticalMultiROIOffset", Integer},
      {"VerticalMultiROIHeight", Integer},
      {"AcquisitionFrameRate", Integer},
      {"MaxFrameRate", Integer},
      {"MinFrameRate", Integer},
      {"DebouncerTime", Integer},
      {"TriggerDelay", Integer},
      {"SoftwareTriggerDelay", Integer},
      {"BurstCounter", Integer},
      {"CounterValue", Integer},
      {"PWMFreq", Integer},
      {"PWMDutyRatio", Integer},
      {"StrobeDelayTime", Integer},
      {"StrobeDuration", Integer},
      {"UserValue", Integer},
      {"UARTBaudrate", Integer},
      {"ExpoStartLine", Integer},
      {"ExpoEndLine", Integer},
      {"OutputCounterValue", Integer},
      {"UserPulseHigh", Integer},
      {"UserPulseLow", Integer},
      {"UserPulseNumber", Integer},
      {"ExternalTriggerNumber", Integer},
      {"DebouncerTriggerNumber", Integer},
      {"EffectiveTriggerNumber", Integer},
      {"AutoExposureStep", Integer},
      {"ActualExposureTime", Integer},
      {"LineLength", Integer},
      {"LineTime", Integer},
      {"DynamicDefectT1", Integer},
      {"DynamicDefectT2", Integer},
      {"SequencerNumber", Integer},
      {"SequencerSelector", Integer},
      {"SequencerExposureTime", Integer},
      {"SequencerGain", Integer},
      {"MultiROIInc", Integer},
      {"SequencerInc", Integer},
      {"IOInc", Integer},
      {"CDS", Integer},
      {"OverClock", Integer},
      {"AntiBlooming", Integer},
      {"VoltageBias", Integer},
      {"ConnectionConfigDefault", Integer},
      {"FlashZoneInc", Integer},
      {"FlashZoneAddress", Integer},
      {"FlashZoneSize", Integer},
      {"FlashStatus", Integer},
      {"FlashEraseAddress", Integer},
      {"FlashEraseSize", Integer},
      {"EEPROMAddress", Integer},
      {"EEPROMSize", Integer},
      {"AETarget", Integer},
      {"AETimeMin", Integer},
      {"AETimeMax", Integer},
      {"AEGainMin", Integer},
      {"AEGainMax", Integer},
      {"AEThreshold", Integer},
      {"AEPeak", Integer},
      {"AEDampTime", Integer},
      {"AEDamoGain", Integer},
      {"AEOverThreshold", Integer},
      {"AEOverPolicy", Integer},
      {"PhysicalPixelWidth", Float},
      {"PhysicalPixelHeight", Float},
      {"AcquisitionStart", Command},
      {"AcquisitionStop", Command},
      {"DeviceReset", Command},
      {"ROIEnable", Command},
      {"SoftwareTrigger", Command},
      {"ResetCounter", Command},
      {"UserSetLoad", Command},
      {"UserSetSave", Command},
      {"FlashErase", Command},
      {"SensorType", Enumeration},
      {"PixelFormat", Enumeration},
      {"Binning", Enumeration},
      {"BinningMode", Enumeration},
      {"ConversionGain", Enumeration},
      {"ResetSeqTimestamp", Enumeration},
      {"IOLine", Enumeration},
      {"SupportedMode", Enumeration},
      {"GPIODir", Enumeration},
      {"IOFormat", Enumeration},
      {"InputActivation", Enumeration},
      {"TriggerSource", Enumeration},
      {"CounterSource", Enumeration},
      {"PWMSource", Enumeration},
      {"OutputMode", Enumeration},
      {"StrobeDelayMode", Enumeration},
      {"UARTLineMode", Enumeration},
      {"ExpoActiveMode", Enumeration},
      {"ExpoEvtActiveMode", Enumeration},
      {"InputState", Enumeration},
      {"DeviceTapGeometry", Enumeration},
      {"ClConfiguration", Enumeration},
      {"ReadoutMode", Enumeration},
      {"Lane", Enumeration},
      {"ScanDirection", Enumeration},
      {"ConnectionConfig", Enumeration},
      {"UserSetSelector", Enumeration},
      {"FlashZoneSelector", Enumeration},
      {"AEMode", Enumeration},
      {"AEPolicy", Enumeration},
      {"HZ", Enumeration},
      {"TECEnable", Boolean},
      {"MechanicalShutter", Boolean},
      {"LowNoise", Boolean},
      {"LowPower", Boolean},
      {"DPCEnable", Boolean},
      {"DenoiseEnable", Boolean},
      {"RealTime", Boolean},
      {"TailLight", Boolean},
      {"AntiShutter", Boolean},
      {"GlobalReset", Boolean},
      {"TriggerMode", Boolean},
      {"SoftwareTriggerAlwaysEnable", Boolean},
      {"OutputInverter", Boolean},
      {"UARTEnable", Boolean},
      {"OutputPause", Boolean},
      {"SequencerMode", Boolean},
      {"BlacklevelAutoadjust", Boolean},
      // Named by the device operations although older descriptions lack them.
      {"ISP", Boolean},
      {"Realtime", Boolean},
      {"Pause", Integer},
      {"Flush", Command},
      {"ResetDefect", Command},
      {"HwPercent", Integer},
      {"ExposurePostDelay", Integer},
      {"ExposurePreDelay", Integer},
      {"LinePostDelay", Integer},
      {"LinePreDelay", Integer},
      {"Power", Integer},
      {"TestPattern", Integer},
      {"ChamberHT", Integer},
      {"EnvHT", Integer},
      {"HdrK", Integer},
      {"HdrB", Integer},
      {"HdrThreshold", Integer},
      {"EEPROMLength", Integer},
      {"FlashEBlock", Integer},
      {"FlashRwBlock", Integer},
      // Blocks of bytes: only their address is used.
      {"UART", Integer},
      {"Led", Integer},
      {"WhiteBalance", Integer},
      {"BlackBalance", Integer},
      {"Matrix", Integer},
      {"AwbRect", Integer},
      {"AeRect", Integer},
      {"AbbRect", Integer},
      {"Gamma", Integer},
      {"HwEvent", Integer},
  }));
  return *map;
}

}  // namespace orvex::grabber

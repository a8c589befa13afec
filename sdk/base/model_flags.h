#pragma once

#include <cstdint>

#include "include/orvex/constants.h"

namespace orvex {

/// The capability bits of a model. They combine with `|` and are tested with `Model::Has`.
enum class ModelFlag : uint64_t {
  None = 0,
  Cmos = ORVEX_FLAG_CMOS,
  CcdProgressive = ORVEX_FLAG_CCD_PROGRESSIVE,
  CcdInterlaced = ORVEX_FLAG_CCD_INTERLACED,
  HardwareRoi = ORVEX_FLAG_HARDWARE_ROI,
  Mono = ORVEX_FLAG_MONO,
  BinSkip = ORVEX_FLAG_BIN_SKIP,  ///< Reduced resolutions exist both binned and skipped.
  Usb30 = ORVEX_FLAG_USB30,
  TecOnOff = ORVEX_FLAG_TEC_SWITCHABLE,  ///< With Tec: the cooler can be switched and given a target.
  Usb30OverUsb20 = ORVEX_FLAG_USB30_OVER_USB20,
  Temperature = ORVEX_FLAG_TEMPERATURE,
  HighFullwell = ORVEX_FLAG_HIGH_FULLWELL,
  Raw10 = ORVEX_FLAG_RAW10,
  Raw12 = ORVEX_FLAG_RAW12,
  Raw14 = ORVEX_FLAG_RAW14,
  Raw16 = ORVEX_FLAG_RAW16,
  Fan = ORVEX_FLAG_FAN,
  Tec = ORVEX_FLAG_TEC,
  Isp = ORVEX_FLAG_ISP,
  TriggerSoftware = ORVEX_FLAG_TRIGGER_SOFTWARE,
  TriggerExternal = ORVEX_FLAG_TRIGGER_EXTERNAL,
  TriggerSingle = ORVEX_FLAG_TRIGGER_SINGLE,  ///< One frame per trigger request.
  BlackLevel = ORVEX_FLAG_BLACK_LEVEL,
  AutoFocus = ORVEX_FLAG_AUTOFOCUS,
  Buffer = ORVEX_FLAG_BUFFERED,  ///< Implied by Ddr.
  Ddr = ORVEX_FLAG_DDR,          ///< Frame memory in the camera.
  ConversionGain = ORVEX_FLAG_CG,
  Yuv411 = ORVEX_FLAG_YUV411,
  Vuyy = ORVEX_FLAG_VUYY,
  Yuv444 = ORVEX_FLAG_YUV444,
  Rgb888 = ORVEX_FLAG_RGB888,
  Raw8 = ORVEX_FLAG_RAW8,
  Gmcy8 = ORVEX_FLAG_GMCY8,
  Gmcy12 = ORVEX_FLAG_GMCY12,
  Uyvy = ORVEX_FLAG_UYVY,
  ConversionGainHdr = ORVEX_FLAG_CG_HDR,
  GlobalShutter = ORVEX_FLAG_GLOBAL_SHUTTER,
  FocusMotor = ORVEX_FLAG_FOCUS_MOTOR,
  PreciseFrameRate = ORVEX_FLAG_PRECISE_FRAMERATE,
  Heat = ORVEX_FLAG_HEAT,
  LowNoise = ORVEX_FLAG_LOW_NOISE,
  HardwareLevelRange = ORVEX_FLAG_HARDWARE_LEVEL_RANGE,  ///< Monochrome frames carry their level range in a trailer.
  Heartbeat = ORVEX_FLAG_HARDWARE_EVENTS,
  LightSource = ORVEX_FLAG_LIGHT_SOURCE,
  FilterWheel = ORVEX_FLAG_FILTER_WHEEL,
  Gige = ORVEX_FLAG_GIGE,
  GigeClass1 = ORVEX_FLAG_NETWORK_CLASS_A,  ///< The two classes size the stream socket's buffers.
  GigeClass2 = ORVEX_FLAG_NETWORK_CLASS_B,
  Transport3 = ORVEX_FLAG_NETWORK_CLASS_C,
  Focuser = ORVEX_FLAG_FOCUSER,
  Utility = ORVEX_FLAG_AUXILIARY,  ///< The LED light source and the firmware-update device.
  CameraLink = ORVEX_FLAG_GRABBER_CAMERA_LINK,
  Grabber = ORVEX_FLAG_GRABBER,  ///< A frame-grabber camera without a Camera Link configuration.
  Raw12Pack = ORVEX_FLAG_RAW12PACK,
  SelfTrigger = ORVEX_FLAG_SELF_TRIGGER,
  Raw11 = ORVEX_FLAG_RAW11,
  Qelvo = ORVEX_FLAG_QELVO,  ///< The conversion gain has a third setting.
  Raw10Pack = ORVEX_FLAG_RAW10PACK,
  Usb32 = ORVEX_FLAG_USB32,
  Usb32OverUsb30 = ORVEX_FLAG_USB32_OVER_USB30,
  ListedAsCamera = ORVEX_FLAG_LISTED_ACCESSORY,  ///< An accessory that stays in the viewer's camera list.
  Transport4 = ORVEX_FLAG_NETWORK_CLASS_D,
  Raw14Pack = ORVEX_FLAG_RAW14PACK,

  AnyAccessory = ORVEX_FLAGS_ACCESSORY,
  AnyNetwork = ORVEX_FLAGS_NETWORK,
  AnyGrabber = ORVEX_FLAGS_GRABBER,
  AnyTrigger = TriggerSoftware | TriggerExternal,  ///< Without these the library simulates software triggers.
  AnyPackedRaw = Raw10Pack | Raw12Pack | Raw14Pack,
};

constexpr uint64_t Bits(ModelFlag flags) { return static_cast<uint64_t>(flags); }
constexpr ModelFlag operator|(ModelFlag a, ModelFlag b) { return static_cast<ModelFlag>(Bits(a) | Bits(b)); }

}  // namespace orvex

#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sdk/base/model.h"
#include "sdk/base/pixel_format.h"

namespace orvex {

inline constexpr Model kUsualModel;

/// A USB camera as it is sold. It is registered twice: as itself, and as its twin on a slower port, whose product id is
/// the next one.
struct Product {
  struct Color {
    uint8_t bayer = kBayerNone;
    std::array<double, 9> matrix{};
    std::array<uint32_t, 3> wbGains{};
  };

  struct Cooler {
    uint16_t fanSpeeds = 0;  ///< The fan starts at the highest.
    uint16_t voltage = 0;    ///< The TEC's fixed voltage limit.
    int32_t target = kUsualModel.tecTargetDefault;
    int32_t lowestTarget = kUsualModel.tecTargetMin;
    bool startsOn = true;
    bool fanOffAtClose = true;
  };

  struct Heater {
    uint16_t max = 0;
    uint16_t def = 0;
  };

  struct HdrMerge {
    uint16_t k = kUsualModel.hdrK;
    uint16_t b = 0;
    uint16_t threshold = 0;
  };

  struct VoltageBias {
    uint16_t min = 0;
    uint16_t max = 0;
    uint16_t def = 0;
  };

  static constexpr uint8_t kFastest = 0xFF;

  const char* code;
  uint16_t variant = 1;
  const char* name;
  uint16_t pid;
  ModelFlag flags;
  bool hdrFormats = false;  ///< Offers HDR pixel formats, which have no flags of their own.
  std::array<ResolutionRecord, 4> resolutions;
  uint32_t stills = 0;
  float pixelSize;
  uint32_t maxSpeed;
  uint8_t speed = kFastest;
  ExposureRange exposure;
  uint16_t gainMax;
  uint32_t ioLines = 0;
  Color color{};
  Cooler cooler{};
  Heater heater{};
  HdrMerge hdrMerge{};
  VoltageBias voltageBias{};
  uint16_t rois = 0;
  uint32_t autoExposureStep = kUsualModel.autoexpostep;

  // The settings a camera starts with.
  uint16_t blackLevel = 0;
  PixelFormat pixelFormat = PixelFormat::Raw8;
  uint8_t conversionGain = 0;
  uint8_t cds = 0;
  uint8_t readout = 0;
  bool lowNoise = false;
  bool skip = false;
  bool antiShutter = false;
};

struct Accessory {
  const char* code;
  const char* name;
  std::array<uint16_t, 3> pids;
  ModelFlag flags;
};

/// Room for the accessories, the products and their twins.
inline constexpr size_t kMaxRegistrations = 192;

// Both in slot order, which applications can see: add to the end.
std::span<const Accessory> Accessories();
std::span<const Product> Products();

}  // namespace orvex

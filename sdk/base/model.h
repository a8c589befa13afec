#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "include/orvex/orvex.h"
#include "sdk/base/model_flags.h"

namespace orvex {

inline constexpr uint16_t kVendorId = 0x0547;
/// A camera without firmware shows the ids of its USB controller's boot loader.
inline constexpr uint16_t kBootVendorId = 0x04B4;
inline constexpr uint16_t kBootProductId = 0x00E1;

/// True for the USB ids that may belong to one of our devices.
constexpr bool IsAcceptedUsbId(uint16_t vendorId, uint16_t productId) {
  return productId != 0 && (vendorId == kVendorId || (vendorId == kBootVendorId && productId == kBootProductId));
}

/// Values of `Model::bayer`: the mosaic order at the sensor's origin.
inline constexpr uint8_t kBayerGbrg = 0;
inline constexpr uint8_t kBayerRggb = 1;
inline constexpr uint8_t kBayerBggr = 2;
inline constexpr uint8_t kBayerGrbg = 3;
inline constexpr uint8_t kBayerNone = 4;

struct ResolutionRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frameRate = 0;  ///< Default frames per second; 0 is reported as 25.
  uint32_t numerator = 1;  ///< The pixel pitch is the physical pixel size times numerator / denominator.
  uint32_t denominator = 1;
};

/// Microseconds.
struct ExposureRange {
  uint32_t min = 0;
  uint32_t max = 0;
  uint32_t def = 0;
};

/// Everything the library knows about a product. Applications see only the descriptor it begins with.
/// The member initialisers are the values that nearly every product shares.
struct Model : OrvexModelDescriptor {
  constexpr Model() : OrvexModelDescriptor{} {}

  /// The record behind a descriptor that the library handed out.
  static const Model& Of(const OrvexModelDescriptor& descriptor) { return static_cast<const Model&>(descriptor); }

  /// True when the model has any of `mask`.
  constexpr bool Has(ModelFlag mask) const { return (flags & Bits(mask)) != 0; }
  constexpr bool HasAll(ModelFlag mask) const { return (flags & Bits(mask)) == Bits(mask); }
  constexpr void Add(ModelFlag mask) { flags |= Bits(mask); }

  constexpr bool IsMono() const { return Has(ModelFlag::Mono); }
  constexpr bool IsAccessory() const { return Has(ModelFlag::AnyAccessory); }
  constexpr bool IsNetwork() const { return Has(ModelFlag::AnyNetwork); }
  constexpr bool IsGrabber() const { return Has(ModelFlag::AnyGrabber); }
  constexpr bool IsUsb() const { return !IsNetwork() && !IsGrabber(); }
  constexpr bool HasGain() const { return gainMin < gainMax; }

  constexpr ExposureRange ExposureAt(unsigned resolution) const {
    return exposureTable ? exposureTable[resolution] : ExposureRange{expoMin, expoMax, expoDefault};
  }

  const char* displayName = "";    ///< `name` in UTF-8.
  std::array<uint16_t, 3> pids{};  ///< USB product ids; 0 is none.
  uint16_t variant = 1;            ///< 2 for the second product of one model code.
  const char* modelCode = "";

  const ResolutionRecord* resolutionTable = nullptr;  ///< `previewCount` entries.
  const ResolutionRecord* stillTable = nullptr;       ///< `stillnum` entries, used when `stillCount` is 0.
  const ExposureRange* exposureTable = nullptr;       ///< One per resolution; null when all share one range.
  uint32_t stillnum = 0;

  // Derived by finalize_model; `frameBytes` and `usbBlock` only when they are 0.
  uint32_t defectnum = 0;
  uint32_t maxWidth = 0;
  uint32_t maxHeight = 0;
  uint32_t frameBytes = 0;
  uint32_t usbBlock = 0;
  uint8_t maxBitDepth = 0;

  uint32_t autoexpostep = 3;
  uint32_t lowpowertime = 0;  ///< Non-zero when the low-power exposure time is offered.
  uint8_t defres = 0;
  uint8_t defpixelformat = 0;
  uint8_t bayer = kBayerNone;
  uint8_t curve = 0;  ///< Non-zero when the tone curve is offered.
  uint8_t deflownoise = 0;
  uint8_t defhighfullwell = 0;
  uint8_t deflowpower = 0;
  uint8_t deftec = 0;
  uint8_t defskip = 0;
  uint8_t defBlacklevelAuto = 1;
  uint8_t fanOffAtClose = 1;
  uint8_t vqmr = 0;
  uint8_t precisePercent = 90;  ///< What a precise frame rate of 0 means, in percent of the maximum.
  uint8_t zeroOffset = 0;
  uint8_t fieldCount = 1;
  uint8_t ispBitDepth = 0;  ///< 0 means `maxBitDepth`.
  uint8_t defdenoise = 0;
  uint8_t denoiseScale = 100;
  uint8_t maxAntiBlooming = 0;
  uint8_t defAntiBlooming = 0;
  uint8_t defcg = 0;
  uint8_t defspeed = 0;
  uint8_t defAntiShutter = 0;
  uint8_t defReadout = 0;
  uint8_t deftriggercancelmode = 0;
  uint8_t defCDS = 0;
  uint8_t maxCDS = 15;
  uint8_t deflane = 0;
  uint16_t roin = 0;
  uint16_t defusm = 0;
  uint16_t usmScale = 500;
  uint16_t deffanspeed = 0;
  uint16_t hdrK = 1;
  uint16_t hdrB = 0;
  uint16_t hdrThreshold = 0;
  uint16_t blackLevel = 0;  ///< In 8-bit units.
  uint16_t voltageBiasMin = 0;
  uint16_t voltageBiasMax = 0;  ///< 0 when the voltage bias is not offered.
  uint16_t voltageBiasDefault = 0;

  // Tenths of a degree Celsius. The library options may replace them: see TecTargetRange.
  int32_t tecTargetDefault = 100;
  int32_t tecTargetMin = -500;
  int32_t tecTargetMax = 400;
  uint16_t tecVoltageDefault = 0;  ///< 0 when the TEC voltage options are not offered.
  uint16_t tecVoltageMin = 0;
  uint16_t tecVoltageMax = 0;

  std::array<double, 9> colorMatrix{};  ///< Row by row; all zero when the model has none.
  std::array<uint32_t, 3> wbGains{};    ///< 256 is unity; all zero when the model has none.

  // Percent.
  uint16_t gainMin = 100;
  uint16_t gainMax = 0;
  uint16_t gainDefault = 100;

  uint16_t lightSourceMax = 0;
  std::optional<uint16_t> lightSourceDefault;  ///< Half of the maximum when the model names none.
  uint16_t heatMax = 0;
  uint16_t heatDefault = 0;

  // Microseconds.
  uint32_t expoMin = 0;
  uint32_t expoMax = 0;
  uint32_t expoDefault = 0;

  /// Percent of the exposure time, addend, and a third value that is only reported.
  std::array<uint16_t, 3> triggerTimeout{102, 4000, 8000};

  OrvexLegacyDescriptor legacy{};
};

/// Fills in the derived fields and flags and the legacy descriptor. `hdr`: the camera offers an HDR pixel format.
void finalize_model(Model& model, bool hdr);

/// `percent` of the USB block size `block`, rounded up to whole packets of `model`'s bus; `block` when that is none.
uint32_t ScaleUsbBlock(const Model& model, uint32_t block, uint32_t percent);

}  // namespace orvex

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace orvex {

/// A rectangle in units of one ten-millionth of the frame, so that it keeps its place when the resolution changes.
struct RelRect {
  static constexpr uint32_t kWhole = 10'000'000;

  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;

  bool operator==(const RelRect&) const = default;
};

/// The centre fifth of the frame, where exposure and balance are measured until the user says otherwise.
inline constexpr RelRect kCentreRect{4'000'000, 4'000'000, 6'000'000, 6'000'000};

// The bits of `PlSettings::flags`.
inline constexpr uint32_t PlFlagNegative = 0x1;
inline constexpr uint32_t PlFlagRotate90 = 0x8;
inline constexpr uint32_t PlFlagRotate180 = 0x10;
inline constexpr uint32_t PlFlagRotate270 = 0x20;
inline constexpr uint32_t PlFlagCg0 = 0x40;  ///< The low bit of the conversion gain.
inline constexpr uint32_t PlFlagCurveBuiltin = 0x80;
inline constexpr uint32_t PlFlagCurveComputed = 0x100;
inline constexpr uint32_t PlFlagCg1 = 0x200;  ///< The high bit of the conversion gain.
inline constexpr uint32_t PlFlagDefect = 0x1000;
inline constexpr uint32_t PlFlagLowNoise = 0x4000;

/// The settings of the image pipeline. Presets store the block as it is, so its layout is fixed.
struct PlSettings {
  uint8_t processMode = 0;  ///< Bit 2 applies the caller's linear table.
  uint8_t autoExpoTarget = 0;
  uint16_t expoAGain = 0;       ///< Percent.
  uint32_t autoExpoEnable = 0;  ///< 0 off, 1 continuous, 2 once.
  uint32_t expoTime = 0;        ///< Microseconds.
  int32_t hue = 0;
  int32_t saturation = 0;
  int32_t brightness = 0;
  int32_t contrast = 0;
  int32_t gamma = 0;
  uint8_t monochrome = 0;
  uint8_t aePercent = 0;  ///< 1..99 meters the brightest samples only.
  uint8_t videoDemosaic = 0;
  uint8_t stillDemosaic = 0;
  uint8_t mirrorDirection = 0;  ///< Bit 0 left-right, bit 1 top-bottom.
  uint8_t antiShutter = 0;
  uint8_t defectT1 = 0;
  uint8_t defectT2 = 0;
  int32_t wbTemp = 0;                  ///< Kelvin; in RGB-gain mode red | green << 16.
  int32_t wbTint = 0;                  ///< In RGB-gain mode the blue gain.
  std::array<uint8_t, 4> levelLow{};   ///< Red, green, blue, grey.
  std::array<uint8_t, 4> levelHigh{};  ///< Red, green, blue, grey.
  RelRect aeRect;
  RelRect awbRect;
  uint8_t vignetEnable = 0;
  uint8_t reserved89 = 0;
  uint16_t expoTimeDamp = 0;  ///< Per mille.
  uint16_t overexposure = 0;
  uint16_t reserved94 = 0;
  double vignetAmount = 0;
  double vignetMidPoint = 0;
  uint8_t lightFrequency = 0;  ///< 0 is 60 Hz, 1 is 50 Hz, 2 is direct current.
  uint8_t reserved113 = 0;
  uint16_t expoGainDamp = 0;  ///< Per mille.
  uint32_t flags = 0;
  RelRect abbRect;
  std::array<uint16_t, 3> blackLevel{};  ///< Red, green, blue.
  uint16_t reserved142 = 0;
  uint8_t aePolicy = 0;
  std::array<uint8_t, 7> reserved145{};
  uint32_t aeThreshold = 0;
  uint32_t aeThldTrigger = 0;
  std::array<uint8_t, 8> reserved160{};
  uint32_t pseudoStart = 0;  ///< 0x00BBGGRR; bit 31 marks a colour that has been set.
  uint32_t pseudoEnd = 0;
  int8_t pseudoEnable = 0;   ///< -1 the gradient between the two colours, 0 off, 1..26 a colour map.
  uint8_t pixelFormat = 0;   ///< Only in presets.
  uint8_t formatMarker = 0;  ///< Only in presets: `PresetRecord::kFormatMarker` when `pixelFormat` is valid.
  uint8_t reserved179 = 0;
  int32_t awbContinuous = 0;  ///< Above 0 an interval in milliseconds, below 0 one in frames.
  std::array<uint8_t, 8> reserved184{};

  bool operator==(const PlSettings&) const = default;
};

/// A snapshot of everything that a user can set on a camera. Its bytes are stored and handed to applications.
struct PresetRecord {
  static constexpr uint8_t kFormatMarker = 'F';
  /// Records without the marker keep their pixel format in these bits of `settings.flags`.
  static constexpr uint32_t kOldFormatMask = 0xF0000;
  static constexpr int kOldFormatShift = 16;
  // The bits of `switches`.
  static constexpr uint8_t kGlobalReset = 0x1;
  static constexpr uint8_t kBlacklevelAuto = 0x2;

  std::array<char16_t, 128> name{};  ///< Zero-terminated.
  PlSettings settings;
  uint8_t speed = 0;
  uint8_t skip = 0;
  uint8_t lightFrequency = 0;
  uint8_t fan = 0;
  uint8_t tec = 0;
  uint8_t binning = 0;      ///< The factor in the low nibble, the method in the high one.
  uint16_t blackLevel = 0;  ///< At the model's greatest bit depth.
  int32_t tecTarget = 0;    ///< Tenths of a degree Celsius.
  uint32_t triggerExpoTime = 0;
  uint32_t videoExpoTime = 0;
  uint32_t aeMaxTime = 0;
  uint32_t aeMaxGain = 0;
  uint32_t precise = 0;
  uint8_t bandwidth = 0;
  uint8_t denoise = 0;
  uint8_t heat = 0;
  uint8_t switches = 0;
  uint16_t usmStrength = 0;
  uint8_t usmRadius = 0;
  uint8_t usmThreshold = 0;
  uint8_t levelRangeMode = 0;
  uint8_t lightSource = 0;
  uint8_t highFullwell = 0;
  uint8_t reserved491 = 0;
  uint16_t hdrK = 0;
  uint16_t hdrB = 0;
  uint16_t hdrThreshold = 0;
  uint8_t overclock = 0;
  uint8_t lowPower = 0;
  uint8_t readoutMode = 0;
  uint8_t cds = 0;
  uint8_t triggerCancelMode = 0;
  uint8_t bitRange = 0;
  uint32_t lowPowerTime = 0;
  uint8_t taillightOff = 0;
  uint8_t lane = 0;
  uint16_t voltageBias = 0;
  uint8_t antiBlooming = 0;
  uint8_t defectHwOff = 0;
  std::array<uint8_t, 6> reserved514{};

  /// The name, cut at the field's end when a file left it unterminated.
  std::u16string_view Name() const;
  /// Cuts `text` to the 127 units that the field holds.
  void SetName(std::u16string_view text);

  /// An unused slot: its first four characters are zero.
  bool IsEmpty() const { return (name[0] | name[1] | name[2] | name[3]) == 0; }

  bool operator==(const PresetRecord&) const = default;
};

// Records are copied to and from their stored form byte for byte.
static_assert(std::endian::native == std::endian::little && std::is_trivially_copyable_v<PresetRecord>);
static_assert(sizeof(PlSettings) == 192 && sizeof(PresetRecord) == 520);
static_assert(offsetof(PlSettings, vignetAmount) == 96 && offsetof(PlSettings, blackLevel) == 136 &&
              offsetof(PlSettings, pseudoStart) == 168 && offsetof(PlSettings, awbContinuous) == 180);
static_assert(offsetof(PresetRecord, speed) == 448 && offsetof(PresetRecord, usmStrength) == 484 &&
              offsetof(PresetRecord, lowPowerTime) == 504 && offsetof(PresetRecord, defectHwOff) == 513);

}  // namespace orvex

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/scene/scene.h"

namespace orvex::sim {

enum Channel : uint8_t { kRed, kGreen, kBlue };

using Matrix3 = std::array<float, 9>;

/// The colour filters of a sensor, described by what it takes to get true colour back from its samples.
struct ColourFilter {
  std::array<Channel, 4> cell;  ///< Two by two, in the order of readout.
  std::array<float, 3> whiteBalance;
  Matrix3 matrix;

  /// Rows count in the order of readout.
  Channel At(int column, int row) const { return cell[(row & 1) * 2 + (column & 1)]; }
};

struct SensorSpec {
  int width = 0;
  int height = 0;
  int bits = 12;
  std::optional<ColourFilter> filter;  ///< None on a monochrome sensor.
};

/// A resolution: pixels that are `binning` sensor pixels apart, centred on the sensor.
struct SensorMode {
  int width = 0;
  int height = 0;
  int binning = 1;
  float rowBinning = static_cast<float>(binning);  ///< Where rows lie closer or further apart than columns.

  bool operator==(const SensorMode&) const = default;
};

/// A rectangle of pixels. Sensors are read bottom row first, so `y` counts up from the bottom of the upright picture.
struct Window {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const Window&) const = default;
  bool FitsIn(int outerWidth, int outerHeight) const {
    return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= outerWidth && y + height <= outerHeight;
  }
};

/// What keeps a picture from being perfect.
struct Flaws {
  bool noise = true;
  bool drift = true;
  bool vignetting = true;
  bool hotPixels = true;

  bool operator==(const Flaws&) const = default;
};

inline constexpr Flaws kFlawless{false, false, false, false};

/// Where the microscope's stage and focus stand.
struct Optics {
  float stageX = 0;  ///< how far the scene has moved to the left, in pixels of the sensor
  float stageY = 0;  ///< and up
  /// The height that is sharp, in steps of the relief. Until a focus is ordered the whole scene is sharp, as it always
  /// was, and the sensor draws it without the cost of the blur.
  std::optional<float> focus;

  bool operator==(const Optics&) const = default;
};

/// A place this many steps off the focus is blurred over a disc of this many pixels' radius.
inline constexpr float kBlurPerStep = 6;

/// What a sensor looks at, and how well.
struct Stage {
  Scene scene;
  Flaws flaws;
  Optics optics = {};
  Relief relief = {};  ///< none: the scene is flat, at height 0
};

/// White light just fills a pixel in this time, at unit gain.
inline constexpr double kSaturatingExposureUs = 4000;

/// The settings of one picture.
struct Shot {
  SensorMode mode;
  Window window;  ///< Lies inside the mode.
  double exposureUs = kSaturatingExposureUs;
  double gain = 1;
  double seconds = 0;  ///< When it is taken, which decides how far the scene has drifted.
};

/// Turns a scene into raw samples. Each row of the scene is drawn once for each stage, when first needed, moved and
/// blurred as its optics say; from then on a picture costs a multiplication and some noise per pixel. Used by one
/// thread at a time.
class Sensor {
 public:
  explicit Sensor(const SensorSpec& spec);

  /// The window's samples, of the sensor's depth, bottom row first. Valid until the next call.
  std::span<uint16_t> Expose(const std::shared_ptr<const Stage>& stage, const Shot& shot);

 private:
  /// The light on the pixels of one mode and on a margin around them, as 16-bit shares of white.
  struct Plate {
    SensorMode mode;
    std::vector<std::vector<uint16_t>> rows;
  };

  Plate& PlateFor(const SensorMode& mode);
  const uint16_t* LightAt(Plate& plate, int column, int row);
  void DrawRow(const SensorMode& mode, int row, std::span<uint16_t> light) const;
  /// The scene at a spot, blurred by how far it lies off the focus.
  Colour Look(const Spot& spot) const;
  void AddHotPixels(const Shot& shot);

  SensorSpec spec_;
  Matrix3 response_;  ///< From scene colour to the red, green and blue pixels.
  std::shared_ptr<const Stage> stage_;
  std::vector<Plate> plates_;
  std::vector<float> noise_;
  uint32_t shots_ = 0;
  std::vector<uint16_t> samples_;
};

}  // namespace orvex::sim

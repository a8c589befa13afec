#include "sim/sensor/sensor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/scene/procedural.h"

namespace orvex::sim {
namespace {

constexpr float kWhite = 65535;
constexpr int kDriftMargin = 4;  ///< Pixels; even, so that the margin keeps the colour cell in step.
constexpr float kCornerFalloff = 0.14F;
constexpr int kHotPixelCount = 12;
constexpr uint32_t kNoiseOffsets = 1 << 15;
constexpr float kLeastBlur = 0.5F;  ///< pixels; less does not show
constexpr float kLargestBlur = 8;   ///< pixels; beyond this nothing is left to see, and the drawing grows slow
constexpr float kRingSpacing = 1.5F;

// Noise at unit gain, as shares of full scale and of the signal.
constexpr double kReadNoise = 0.0007;
constexpr double kSignalNoise = 0.008;

constexpr Matrix3 kLuminance{0.2126F, 0.7152F, 0.0722F};

Matrix3 Inverse(const Matrix3& m) {
  const auto cofactor = [&](int row, int column) {
    const auto at = [&](int down, int right) { return m[(row + down) % 3 * 3 + (column + right) % 3]; };
    return at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
  };
  const float determinant = m[0] * cofactor(0, 0) + m[1] * cofactor(0, 1) + m[2] * cofactor(0, 2);
  Matrix3 inverse{};
  for (int i = 0; i < 9; ++i) inverse[i] = cofactor(i % 3, i / 3) / determinant;
  return inverse;
}

Matrix3 ResponseOf(const SensorSpec& spec) {
  if (!spec.filter) return kLuminance;
  Matrix3 response = Inverse(spec.filter->matrix);
  for (int i = 0; i < 9; ++i) response[i] /= spec.filter->whiteBalance[i / 3];
  return response;
}

/// Close to normally distributed, with a deviation of one.
std::vector<float> MakeNoise(size_t count) {
  Random random(1);
  std::vector<float> noise(count);
  for (float& value : noise) value = random.Between(-1, 1) + random.Between(-1, 1) + random.Between(-1, 1);
  return noise;
}

/// A slow sway, in whole steps of `step` pixels.
int Drift(double seconds, double radiansPerSecond, int step) {
  return step * static_cast<int>(std::lround(std::sin(seconds * radiansPerSecond) * kDriftMargin / step));
}

struct Amplifier {
  float scale;
  float readNoise;
  float signalNoise;
  int fullScale;
};

// The whole cost of a frame is here; keep it a loop that the compiler can vectorise.
void Amplify(const uint16_t* light, const float* noise, Amplifier amplifier, int count, uint16_t* samples) {
  for (int i = 0; i < count; ++i) {
    const float signal = static_cast<float>(light[i]) * amplifier.scale;
    const float level = signal + noise[i] * (amplifier.readNoise + amplifier.signalNoise * signal);
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): negatives clamp to 0 either way; lroundf does not vectorise
    samples[i] = static_cast<uint16_t>(std::min(std::max(static_cast<int>(level + 0.5F), 0), amplifier.fullScale));
  }
}

}  // namespace

Sensor::Sensor(const SensorSpec& spec) : spec_(spec), response_(ResponseOf(spec)) {}

std::span<uint16_t> Sensor::Expose(const std::shared_ptr<const Stage>& stage, const Shot& shot) {
  if (stage != stage_) plates_.clear();
  stage_ = stage;
  if (noise_.empty()) noise_ = MakeNoise(kNoiseOffsets + spec_.width);

  const Flaws& flaws = stage_->flaws;
  const int fullScale = (1 << spec_.bits) - 1;
  // Beyond this the faintest light saturates, and the products would no longer fit an int.
  constexpr double kLargestScale = 8192;
  const double scale = shot.exposureUs / kSaturatingExposureUs * shot.gain * fullScale / kWhite;
  const Amplifier amplifier{
      .scale = static_cast<float>(std::min(scale, kLargestScale)),
      .readNoise = flaws.noise ? static_cast<float>(kReadNoise * fullScale * shot.gain) : 0,
      .signalNoise = flaws.noise ? static_cast<float>(kSignalNoise * std::sqrt(shot.gain)) : 0,
      .fullScale = fullScale,
  };

  const Window& window = shot.window;
  const int step = spec_.filter ? 2 : 1;
  const int left = window.x + (flaws.drift ? Drift(shot.seconds, 0.21, step) : 0);
  const int bottom = window.y + (flaws.drift ? Drift(shot.seconds, 0.13, step) : 0);
  Plate& plate = PlateFor(shot.mode);
  Random random(++shots_);
  samples_.resize(static_cast<size_t>(window.width) * window.height);
  for (int row = 0; row < window.height; ++row) {
    Amplify(LightAt(plate, left, bottom + row), &noise_[random.Next() % kNoiseOffsets], amplifier, window.width,
            &samples_[static_cast<size_t>(row) * window.width]);
  }
  if (flaws.hotPixels) AddHotPixels(shot);
  return samples_;
}

Sensor::Plate& Sensor::PlateFor(const SensorMode& mode) {
  const auto found = std::ranges::find(plates_, mode, &Plate::mode);
  if (found != plates_.end()) return *found;
  return plates_.emplace_back(Plate{mode, std::vector<std::vector<uint16_t>>(mode.height + 2 * kDriftMargin)});
}

const uint16_t* Sensor::LightAt(Plate& plate, int column, int row) {
  std::vector<uint16_t>& light = plate.rows[row + kDriftMargin];
  if (light.empty()) {
    light.resize(plate.mode.width + 2 * kDriftMargin);
    DrawRow(plate.mode, row, light);
  }
  return &light[column + kDriftMargin];
}

void Sensor::DrawRow(const SensorMode& mode, int row, std::span<uint16_t> light) const {
  const auto width = static_cast<float>(spec_.width);
  const auto height = static_cast<float>(spec_.height);
  const auto fromCentre = [](int index, int count) { return static_cast<float>(2 * index + 1 - count) / 2; };
  const float falloff = stage_->flaws.vignetting ? kCornerFalloff * 4 / (width * width + height * height) : 0;
  const float up = fromCentre(row, mode.height) * mode.rowBinning;
  for (int column = -kDriftMargin; uint16_t & share : light) {
    const float right = fromCentre(column, mode.width) * static_cast<float>(mode.binning);
    const Optics& optics = stage_->optics;
    const Colour colour = Look({width / 2 + right + optics.stageX, height / 2 - up + optics.stageY, width, height});
    const float* weights = &response_[spec_.filter ? 3 * spec_.filter->At(column, row) : 0];
    const float level = weights[0] * colour.r + weights[1] * colour.g + weights[2] * colour.b;
    share = static_cast<uint16_t>(std::clamp(level * (1 - falloff * (right * right + up * up)), 0.0F, 1.0F) * kWhite);
    ++column;
  }
}

Colour Sensor::Look(const Spot& spot) const {
  const std::optional<float> focus = stage_->optics.focus;
  if (!stage_->relief || !focus) return stage_->scene(spot);
  const float radius = std::min(std::abs(*focus - stage_->relief(spot)) * kBlurPerStep, kLargestBlur);
  if (radius < kLeastBlur) return stage_->scene(spot);
  // The disc of confusion, sampled at its centre and on rings a little apart, each as densely as the next, so that
  // the blur leaves no ghosts of the scene.
  Colour sum = stage_->scene(spot);
  int count = 1;
  const int rings = static_cast<int>(std::ceil(radius / kRingSpacing));
  for (int ring = 1; ring <= rings; ++ring) {
    const float distance = radius * static_cast<float>(ring) / static_cast<float>(rings);
    const int points = std::max(6, static_cast<int>(2 * std::numbers::pi_v<float> * distance / kRingSpacing));
    for (int i = 0; i < points; ++i) {
      const float angle = 2 * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.5F * static_cast<float>(ring)) /
                          static_cast<float>(points);
      sum = sum + stage_->scene({spot.x + distance * std::cos(angle), spot.y + distance * std::sin(angle), spot.width,
                                 spot.height});
      ++count;
    }
  }
  return sum * (1.0F / static_cast<float>(count));
}

void Sensor::AddHotPixels(const Shot& shot) {
  const Window& window = shot.window;
  const double fullScale = (1 << spec_.bits) - 1;
  Random random(2);
  for (int i = 0; i < kHotPixelCount; ++i) {
    const int column = static_cast<int>(random.Between(0, static_cast<float>(shot.mode.width))) - window.x;
    const int row = static_cast<int>(random.Between(0, static_cast<float>(shot.mode.height))) - window.y;
    // They leak from the start, and more the longer the exposure.
    const double leak = random.Between(0.2F, 0.6F) * (1 + shot.exposureUs / 1e6) * shot.gain * fullScale;
    if (!Window{column, row, 1, 1}.FitsIn(window.width, window.height)) continue;
    uint16_t& sample = samples_[static_cast<size_t>(row) * window.width + column];
    sample = static_cast<uint16_t>(std::min(sample + leak, fullScale));
  }
}

}  // namespace orvex::sim

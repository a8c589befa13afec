#include <cmath>

#include "sim/scene/procedural.h"
#include "sim/scene/scene.h"

namespace orvex::sim {
namespace {

constexpr int kStarCount = 9000;
constexpr float kFaintest = 0.02F;
constexpr float kBrightest = 60;
constexpr float kSeeing = 2.6F;  ///< Width of a star's core in pixels.
constexpr Colour kCoolStar{1, 0.62F, 0.34F};
constexpr Colour kHotStar{0.62F, 0.76F, 1};
constexpr Colour kSky{0.004F, 0.0045F, 0.006F};
constexpr Colour kHydrogenGlow{0.11F, 0.018F, 0.03F};
constexpr Colour kOxygenGlow{0.01F, 0.06F, 0.075F};

struct Star {
  float x;
  float y;
  Colour peak;
  float floor;  ///< The profile's value at the star's reach, taken off so that its halo ends without a step.
};

class StarField {
 public:
  StarField() {
    constexpr auto kSide = static_cast<float>(Scatter<Star>::kPeriod);
    Random random(5);
    for (int i = 0; i < kStarCount; ++i) {
      // As in the sky, each step down in brightness brings several times as many stars.
      const float brightness = std::min(kFaintest / random.Between(1e-6F, 1), kBrightest);
      const float reach = kSeeing * std::pow(brightness / 2e-4F, 0.25F);
      stars_.Add({.x = random.Between(0, kSide),
                  .y = random.Between(0, kSide),
                  .peak = Mix(kCoolStar, kHotStar, random.Between(0, 1)) * brightness,
                  .floor = Profile(reach * reach)},
                 reach);
    }
  }

  Colour At(const Spot& spot) const {
    Colour light = kSky + Nebula(spot);
    stars_.Near(spot.x, spot.y, [&](const Star& star, float dx, float dy) {
      light = light + star.peak * std::max(Profile(dx * dx + dy * dy) - star.floor, 0.0F);
    });
    return light;
  }

 private:
  /// A Moffat profile: a tight core with the wide wings that the atmosphere gives a star.
  static float Profile(float distanceSquared) {
    const float falloff = 1 + distanceSquared / (kSeeing * kSeeing);
    return 1 / (falloff * falloff);
  }

  Colour Nebula(const Spot& spot) const {
    const float dx = (spot.x - 0.56F * spot.width) / spot.height;
    const float dy = (spot.y - 0.46F * spot.height) / spot.height + 0.35F * dx;
    const float envelope = Inside(std::sqrt(0.55F * dx * dx + dy * dy) - 0.16F, 0.5F);
    if (envelope == 0) return {};
    float cloud = 0.55F;
    for (float grain = 330, weight = 0.36F; grain > 15; grain *= 0.45F, weight *= 0.55F) {
      cloud += weight * texture_.At(spot.x, spot.y, grain);
    }
    const float glow = envelope * std::max(cloud, 0.0F) * cloud;
    return (kHydrogenGlow + kOxygenGlow * (envelope * envelope * glow)) * glow;
  }

  Texture texture_{8};
  Scatter<Star> stars_;
};

}  // namespace

Scene StarScene() {
  const auto field = std::make_shared<const StarField>();
  return [field](const Spot& spot) { return field->At(spot); };
}

}  // namespace orvex::sim

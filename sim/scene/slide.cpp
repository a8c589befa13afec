/*
 * Draws a repeatable slide by filtering lamp light through every cell near a spot, then laying the
 * micrometer and the grey patch over the result. The cells are strewn once, at construction, from
 * a fixed seed; after that the slide is only read. The scene and the relief each build their own
 * slide, and the equal seeds are what make the heights fall on the drawn cells.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/scene/procedural.h"
#include "sim/scene/scene.h"

namespace orvex::sim {
namespace {

// Stains are given as the share of light that they let through.
constexpr Colour kLamp = Grey(0.9F);
constexpr Colour kRedCellStain{0.80F, 0.24F, 0.27F};
constexpr Colour kNucleusStain{0.17F, 0.06F, 0.42F};
constexpr Colour kPlateletStain{0.42F, 0.22F, 0.58F};
constexpr std::array kCytoplasmStains{Colour{0.80F, 0.48F, 0.70F}, Colour{0.48F, 0.58F, 0.86F},
                                      Colour{0.90F, 0.50F, 0.46F}};
constexpr Colour kClear = Grey(1);
constexpr Colour kInk = Grey(0.02F);
constexpr Colour kPatch = Grey(0.35F);

constexpr float kEdgeSoftness = 2.5F;
// In focus steps per pixel of radius: a sheet cell stands half a step high, a platelet hardly at all.
constexpr float kHeightPerRadius = 0.0035F;

enum class Kind { Sheet, White, Red, Platelet };

struct Cell {
  // A cell is copied into each tile within its reach, and in those copies `x` and `y` count from
  // the tile's corner.
  float x;
  float y;
  Kind kind;
  float radius;
  float cosine;  ///< Of the direction of the long axis.
  float sine;
  float squash;  ///< Long axis over short axis.
  float density;
  Colour cytoplasm;
};

struct Population {
  Kind kind;
  // Tries, not cells: one that hits a taken place is dropped.
  int attempts;
  float smallest;
  float largest;
};

// Largest first, so that the small ones fill the gaps.
constexpr std::array kPopulations{
    Population{Kind::Sheet, 26, 120, 175},
    Population{Kind::White, 130, 46, 72},
    Population{Kind::Red, 3400, 27, 36},
    Population{Kind::Platelet, 1100, 5, 10},
};

class Slide {
 public:
  Slide() {
    Random random(11);
    for (const Population& population : kPopulations) {
      for (int i = 0; i < population.attempts; ++i) TryToPlace(population, random);
    }
  }

  /// The height of the cell that covers the spot, 0 on the bare glass.
  float Height(const Spot& spot) const {
    float height = 0;
    cells_.Near(spot.x, spot.y, [&](const Cell& cell, float dx, float dy) {
      // Takes the cell as a plain circle, without its squash or uneven outline; at radius 150 it
      // stands 0.525 steps high.
      if (dx * dx + dy * dy < cell.radius * cell.radius) height = std::max(height, kHeightPerRadius * cell.radius);
    });
    return height;
  }

  Colour At(const Spot& spot) const {
    Colour light = kLamp;
    cells_.Near(spot.x, spot.y, [&](const Cell& cell, float dx, float dy) {
      if (dx * dx + dy * dy < Reach(cell) * Reach(cell)) light = light * Transmission(cell, dx, dy, spot);
    });
    return WithGreyPatch(WithMicrometer(light, spot), spot);
  }

 private:
  // Must enclose all that `Transmission` draws. The noise can shrink the distance by 9 %, so
  // colour ends at (radius + 1.25) / 0.91 at the furthest: for radius 100 that is 111.3, against a
  // reach of 114.5. A stronger wobble needs a larger factor here.
  static float Reach(const Cell& cell) { return cell.radius * 1.12F + kEdgeSoftness; }

  void TryToPlace(const Population& population, Random& random) {
    constexpr auto kSide = static_cast<float>(Scatter<Cell>::kPeriod);
    const float angle = random.Between(0, std::numbers::pi_v<float>);
    // All random values are drawn before the place is tested, so a rejected cell does not shift
    // the draws of later ones.
    const Cell cell{.x = random.Between(0, kSide),
                    .y = random.Between(0, kSide),
                    .kind = population.kind,
                    .radius = random.Between(population.smallest, population.largest),
                    .cosine = std::cos(angle),
                    .sine = std::sin(angle),
                    .squash = random.Between(1, population.kind == Kind::Sheet ? 1.4F : 1.18F),
                    .density = random.Between(0.8F, 1),
                    .cytoplasm = kCytoplasmStains[random.Next() % kCytoplasmStains.size()]};
    // Cells may touch, which gives the counting tools something to split, but do not lie on top of each other.
    bool free = true;
    // `Near` looks into a single tile, so nine points on and around the cell are probed; meeting
    // the same neighbour twice does no harm.
    for (const float dy : {-cell.radius, 0.0F, cell.radius}) {
      for (const float dx : {-cell.radius, 0.0F, cell.radius}) {
        cells_.Near(cell.x + dx, cell.y + dy, [&](const Cell& other, float x, float y) {
          // Taking the probe's offset off again leaves the distance between the centres. Two cells
          // of radius 30 must be more than 56.4 pixels apart.
          free = free && std::hypot(x - dx, y - dy) > 0.94F * (cell.radius + other.radius);
        });
      }
    }
    if (free) cells_.Add(cell, Reach(cell));
  }

  Colour Transmission(const Cell& cell, float dx, float dy, const Spot& spot) const {
    const float along = dx * cell.cosine + dy * cell.sine;
    // Stretching this axis narrows the cell: at radius 140 and squash 1.4 it reaches 140 pixels
    // along but 100 across.
    const float across = (dy * cell.cosine - dx * cell.sine) * cell.squash;
    const float wobble = 1 + (cell.kind == Kind::Red ? 0.03F : 0.09F) * texture_.At(spot.x, spot.y, cell.radius * 0.7F);
    const float distance = std::sqrt(along * along + across * across) * wobble;
    const float cover = Inside(distance - cell.radius, kEdgeSoftness);
    if (cover == 0) return kClear;

    const float grain = texture_.At(spot.x, spot.y, 3.5F);
    if (cell.kind == Kind::Platelet) return Mix(kClear, kPlateletStain, cover * (0.85F + 0.15F * grain));
    if (cell.kind == Kind::Red) {
      // Halves the stain in the middle and fades out at 0.71 of the radius, about 21 pixels for a
      // radius of 30.
      const float pallor = Inside(distance - 0.36F * cell.radius, 0.7F * cell.radius);
      return Mix(kClear, kRedCellStain, cover * cell.density * (1 - 0.5F * pallor + 0.02F * grain));
    }
    // Rises from 0 at seven pixels inside the outline to 1 at one pixel inside, for a darker rim.
    const float membrane = 1 - Inside(distance - cell.radius + 4, 6);
    const float folds = texture_.At(spot.x, spot.y, 22);
    // Can come to 1.48, where the mix runs past the stain; the lowest stain channel, 0.46, then
    // still gives 1 - 0.54 * 1.48, about 0.2, so the light stays positive.
    const float depth = (cell.kind == Kind::Sheet ? 0.62F : 0.85F) + 0.12F * folds + 0.16F * grain + 0.35F * membrane;
    const Colour cytoplasm = Mix(kClear, cell.cytoplasm, cover * cell.density * depth);
    const float chromatin = 0.92F + 0.05F * texture_.At(spot.x, spot.y, 7) + 0.03F * grain;
    return cytoplasm * Mix(kClear, kNucleusStain, Nucleus(cell, along, across, wobble) * chromatin);
  }

  /// Sheets have one small nucleus, white cells one of three lobes.
  static float Nucleus(const Cell& cell, float along, float across, float wobble) {
    const auto lobe = [&](float x, float y, float size) {
      const float dx = along - x * cell.radius;
      const float dy = across - y * cell.radius;
      return Inside(std::sqrt(dx * dx + dy * dy) * wobble - size * cell.radius, kEdgeSoftness);
    };
    if (cell.kind == Kind::Sheet) return lobe(0.12F, -0.08F, 0.2F);
    // The largest and not the sum, so that overlapping lobes do not darken twice.
    return std::max({lobe(-0.38F, 0.14F, 0.3F), lobe(0, -0.26F, 0.34F), lobe(0.4F, 0.16F, 0.28F)});
  }

  /// Ticks every 10 pixels, longer ones every 50 and 100: a known length for calibration, and fine detail for focus.
  static Colour WithMicrometer(Colour light, const Spot& spot) {
    constexpr float kOrigin = 100;
    constexpr float kLength = 500;
    constexpr float kLongTick = 56;
    constexpr float kBorder = 24;
    const float x = spot.x - kOrigin;
    const float y = spot.y - kOrigin;
    const float label = Box(x - kLength / 2, y - kLongTick / 2, kLength / 2 + kBorder, kLongTick / 2 + kBorder);
    if (label == 0) return light;
    // Only the nearest tick is tested. At x = 137 that is tick 14, which stands at 140 and has the
    // short height of 25.2.
    const auto tick = static_cast<int>(std::lround(std::clamp(x, 0.0F, kLength) / 10));
    const float height = kLongTick * (tick % 10 == 0 ? 1 : tick % 5 == 0 ? 0.7F : 0.45F);
    const float ink = std::max(Box(x - static_cast<float>(tick * 10), y - height / 2, 2, height / 2),
                               Box(x - kLength / 2, y, kLength / 2 + 2, 2));
    return Mix(light, Mix(kLamp, kInk, ink), label);
  }

  static Colour WithGreyPatch(Colour light, const Spot& spot) {
    // At a sensor height of 1400 the patch is 200 pixels square and ends 70 pixels from the right
    // and bottom edges.
    const float half = spot.height / 14;
    return Mix(light, kPatch, Box(spot.x - spot.width + 1.7F * half, spot.y - spot.height + 1.7F * half, half, half));
  }

  /// How much of a point a rectangle around the origin covers.
  static float Box(float x, float y, float halfWidth, float halfHeight) {
    return Inside(std::max(std::abs(x) - halfWidth, std::abs(y) - halfHeight), kEdgeSoftness);
  }

  Texture texture_{3};
  Scatter<Cell> cells_;
};

}  // namespace

Scene SlideScene() {
  const auto slide = std::make_shared<const Slide>();
  return [slide](const Spot& spot) { return slide->At(spot); };
}

Relief SlideRelief() {
  const auto slide = std::make_shared<const Slide>();
  return [slide](const Spot& spot) {
    // Runs from -1 at the left edge to 1 at the right; a width of 0 gives no tilt instead of a
    // division by zero.
    const float tilt = spot.width > 0 ? 2 * spot.x / spot.width - 1 : 0;
    return tilt + slide->Height(spot);
  };
}

}  // namespace orvex::sim

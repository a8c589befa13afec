#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// Building blocks of the drawn scenes. They give the same picture on every platform, which <random>'s distributions
// would not.

namespace orvex::sim {

/// A small repeatable source of random numbers.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 0x85EBCA6BU) {}

  uint32_t Next() {
    uint32_t bits = state_ += 0x9E3779B9U;
    bits = (bits ^ bits >> 16) * 0x21F0AAADU;
    bits = (bits ^ bits >> 15) * 0x735A2D97U;
    return bits ^ bits >> 15;
  }

  /// Evenly spread over [low, high).
  float Between(float low, float high) { return low + (high - low) * static_cast<float>(Next() >> 8) * 0x1p-24F; }

 private:
  uint32_t state_;
};

/// 1 well inside an edge, 0 well outside, and a smooth step of width `softness` across it. `distance` is negative
/// inside.
inline float Inside(float distance, float softness) {
  const float t = std::clamp(0.5F - distance / softness, 0.0F, 1.0F);
  return t * t * (3 - 2 * t);
}

/// Scenes may be asked this far above and left of their origin.
inline constexpr float kSceneOverscan = 1024;

/// Smooth noise between -1 and 1.
class Texture {
 public:
  explicit Texture(uint32_t seed) : lattice_(kSide * kSide) {
    Random random(seed);
    for (float& value : lattice_) value = random.Between(-1, 1);
  }

  /// `grain` is the size of the blotches in pixels.
  float At(float x, float y, float grain) const {
    // The lattice is turned against the pixel grid, where its rows would show.
    const float u = (0.8F * x + 0.6F * y + 2 * kSceneOverscan) / grain;
    const float v = (0.8F * y - 0.6F * x + 16 * kSceneOverscan) / grain;
    const auto column = static_cast<int>(u);
    const auto row = static_cast<int>(v);
    const float across = Ease(u - static_cast<float>(column));
    const float upper = Node(column, row) + across * (Node(column + 1, row) - Node(column, row));
    const float lower = Node(column, row + 1) + across * (Node(column + 1, row + 1) - Node(column, row + 1));
    return upper + Ease(v - static_cast<float>(row)) * (lower - upper);
  }

 private:
  static constexpr int kSide = 128;

  static float Ease(float t) { return t * t * (3 - 2 * t); }
  float Node(int column, int row) const { return lattice_[(row & (kSide - 1)) * kSide + (column & (kSide - 1))]; }

  std::vector<float> lattice_;
};

/// Things with an `x` and a `y`, strewn over a plane that repeats after `kPeriod` pixels, and found again by place.
template <typename Item>
class Scatter {
 public:
  static constexpr int kPeriod = 4096;

  /// `reach` is the distance from its centre beyond which the item no longer shows.
  void Add(Item item, float reach) {
    const float x = item.x;
    const float y = item.y;
    for (int row = TileOf(y - reach); row <= TileOf(y + reach); ++row) {
      for (int column = TileOf(x - reach); column <= TileOf(x + reach); ++column) {
        item.x = x - TileOrigin(column);
        item.y = y - TileOrigin(row);
        tiles_[IndexOf(column, row)].push_back(item);
      }
    }
  }

  /// Calls `visit(item, dx, dy)` for what may show at (x, y), which lies (dx, dy) from the item's centre.
  template <typename Visit>
  void Near(float x, float y, Visit visit) const {
    const int column = TileOf(x);
    const int row = TileOf(y);
    for (const Item& item : tiles_[IndexOf(column, row)]) {
      visit(item, x - TileOrigin(column) - item.x, y - TileOrigin(row) - item.y);
    }
  }

 private:
  static constexpr int kTile = 32;
  static constexpr int kTiles = kPeriod / kTile;

  static int TileOf(float position) { return static_cast<int>((position + kSceneOverscan) / kTile); }
  static float TileOrigin(int tile) { return static_cast<float>(tile * kTile) - kSceneOverscan; }
  static size_t IndexOf(int column, int row) { return (row & (kTiles - 1)) * kTiles + (column & (kTiles - 1)); }

  std::vector<std::vector<Item>> tiles_{kTiles * kTiles};
};

}  // namespace orvex::sim

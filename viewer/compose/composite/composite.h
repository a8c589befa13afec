#pragma once

#include <QPoint>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "viewer/base/image.h"

namespace skylarq {

/// A colour as the dye list and the presets keep it: red in the low byte, then green, then blue.
using DyeColour = uint32_t;
inline constexpr DyeColour kWhiteDye = 0xFFFFFF;

constexpr int DyeRed(DyeColour colour) { return static_cast<int>(colour & 0xFF); }
constexpr int DyeGreen(DyeColour colour) { return static_cast<int>((colour >> 8) & 0xFF); }
constexpr int DyeBlue(DyeColour colour) { return static_cast<int>((colour >> 16) & 0xFF); }
/// The colour of these components, each taken modulo 256.
constexpr DyeColour MakeDyeColour(int red, int green, int blue) {
  return static_cast<DyeColour>(red & 0xFF) | static_cast<DyeColour>(green & 0xFF) << 8 |
         static_cast<DyeColour>(blue & 0xFF) << 16;
}

inline constexpr int kNeutralLevel = 50;
inline constexpr int kMostLevel = 100;

/// Brightness, contrast and gamma, each 0..kMostLevel with kNeutralLevel neutral.
struct Levels {
  int brightness = kNeutralLevel;
  int contrast = kNeutralLevel;
  int gamma = kNeutralLevel;

  bool Neutral() const { return *this == Levels{}; }
  bool operator==(const Levels&) const = default;
};

/// What the levels make of every sample value 0..2^sampleBits - 1 (8 to 16 bits).
std::vector<uint16_t> LevelTable(Levels levels, int sampleBits);

/// The levels that stretch the luminance between the darkest and the brightest percent to full scale.
Levels ComputeAutoLevels(const ImageDib& image);

/// Luminance counts in 256 bins; false, with zero counts, for an image that is neither grey-or-RGB nor palette.
bool ComputeLumaHistogram(const ImageDib& image, std::array<uint32_t, 256>& counts);

/// Whether a composite takes the image: 8-bit grey, 24-bit colour or deep colour.
bool IsGreyOrRgbImage(const ImageDib& image);

/// Scales every colour sample of a 24-bit or deep colour image by the dye's matching component, in place. White leaves
/// the image as it is; other forms are left alone.
void TintImage(ImageDib& image, DyeColour colour);
/// The same from `source` into `target`, an image of the same size and format, in one pass.
void TintInto(const ImageDib& source, ImageDib& target, DyeColour colour);
/// Scales the palette of a palette image by the dye, which leaves grey a ramp from black to the dye's colour.
void TintPalette(ImageDib& image, DyeColour colour);

/// One channel of a composition. The image is shared, so a window that closes meanwhile cannot take it away.
struct CompositeLayer {
  SharedImage image;
  DyeColour colour = kWhiteDye;
  Levels levels;
  QPoint offset;  ///< in pixels, x to the right and y up the picture
};

/// Global settings of a composition, applied on top of every channel.
struct CompositeGlobals {
  Levels levels;
  QPoint offset;
  /// While an automatic fit is being worked out, the channels' and the global levels are left out.
  bool ignoreLevels = false;
};

/// A black canvas of 8 bits per sample (24-bit colour) or of a deep colour depth (10 to 16 bits per sample).
ImageDib CreateCompositeCanvas(int width, int height, int sampleBits);

/// Whether `image` can be added into `canvas`: 8-bit grey or 24-bit colour into a 24-bit canvas, deep colour of the
/// canvas's own depth into a deep one.
bool FitsCanvas(const ImageDib& canvas, const ImageDib& image);

/// Clears `canvas` and adds each layer into it, tinted and with saturation, then applies the global levels. Layers
/// that do not fit the canvas add nothing. The rows are shared out over the pool's threads.
void Compose(ImageDib& canvas, std::span<const CompositeLayer> layers, const CompositeGlobals& globals);

}  // namespace skylarq

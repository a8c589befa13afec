/*
 * Builds a colour composite by adding tinted, shifted and level-adjusted layers onto one canvas,
 * and supplies the level, histogram and tint arithmetic that goes with it. `Compose` drops the
 * layers that do not fit, turns each of the rest into a clipped rectangle with three look-up
 * tables, then works through the canvas in parallel bands: clear, add each layer, apply the global
 * levels. Since levels, palette and tint are folded into the tables beforehand, the pixel loops
 * only look up, add and cap. `ComputeAutoLevels` runs the formulas of `LevelTable` backwards, so
 * the two must change together.
 */
#include "viewer/compose/composite/composite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "viewer/base/parallel_for.h"

namespace skylarq {
namespace {

// Rows in one unit of parallel work. Bands never share a row, so threads can write to the canvas
// without locking.
constexpr int kBandRows = 32;
// One entry for each value that 16 bits can hold, so a deep sample can index a table unchecked
// even when it exceeds the canvas's nominal depth.
constexpr size_t kDeepTableSize = size_t{1} << 16;
// How far the brightness and the contrast at their ends move an 8-bit sample; the automatic levels invert them.
constexpr int kBrightnessReach = 128;
// At this reach the divisor 255 - 2 * 96 in `LevelTable` is still 63; a reach of 128 would turn it
// negative.
constexpr int kContrastReach = 96;
// The automatic levels stretch between the darkest and the brightest percent, unless those lie closer than this.
constexpr double kClippedShare = 0.01;
constexpr int kLeastStretchedSpread = 10;

/// A value of the level formulas, clamped to 0..top and truncated.
int ClampTruncate(double value, int top) { return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(top))); }

int CanvasSampleBits(const ImageDib& canvas) {
  return canvas.Form() == ImageForm::DeepColour ? canvas.SampleBits() : 8;
}

/// The columns and rows of the canvas that one layer reaches, with the offset that leads from canvas to source.
struct Placement {
  int dx = 0;
  int dy = 0;
  int columnBegin = 0;
  int columnEnd = 0;
  int rowBegin = 0;
  int rowEnd = 0;

  // True for a default placement too, as 0 >= 0. A source that ends before the canvas begins gives
  // an end below its begin, which also counts as empty.
  bool Empty() const { return columnBegin >= columnEnd || rowBegin >= rowEnd; }
};

/// Canvas column x takes source column x - dx; canvas row r, counted from the top, takes source row r + dy, since a
/// positive y moves the picture up.
Placement Place(const ImageDib& canvas, const ImageDib& source, QPoint channel, QPoint global) {
  // Offsets may come from a preset file: summed in 64 bits, one that leads past the canvas places nothing.
  const int64_t dx = int64_t{channel.x()} + global.x();
  const int64_t dy = int64_t{channel.y()} + global.y();
  // Past this test both offsets are smaller than the canvas, so the narrowing to int below loses
  // nothing.
  if (std::abs(dx) >= canvas.Width() || std::abs(dy) >= canvas.Height()) return {};
  Placement place{.dx = static_cast<int>(dx), .dy = static_cast<int>(dy)};
  place.columnBegin = std::max(0, place.dx);
  // The middle term treats a source wider than the canvas as if it were cut to the canvas's width
  // before the shift. Canvas 100, source 80, dx 30 gives columns 30 to 100; canvas 100, source
  // 200, dx -10 gives 0 to 90, not 0 to 100.
  place.columnEnd = std::min({canvas.Width(), canvas.Width() + place.dx, source.Width() + place.dx});
  place.rowBegin = std::max(0, -place.dy);
  // The signs are reversed against the columns: with dy 5, canvas row 0 shows source row 5 and the
  // last 5 canvas rows get nothing from this layer.
  place.rowEnd = std::min({canvas.Height(), canvas.Height() - place.dy, source.Height() - place.dy});
  return place;
}

/// One layer made ready: its image, where it lands, and per colour component (blue, green, red) the table that folds
/// its levels and its tint into one look-up.
struct PreparedLayer {
  // Not owned: the caller's layer must keep the image alive until `Compose` returns.
  const ImageDib* image = nullptr;
  Placement place;
  std::array<std::vector<uint16_t>, 3> tables;
};

int Component(DyeColour colour, int index) {
  return index == 0 ? DyeBlue(colour) : index == 1 ? DyeGreen(colour) : DyeRed(colour);
}

int PaletteComponent(QRgb entry, int index) {
  return index == 0 ? qBlue(entry) : index == 1 ? qGreen(entry) : qRed(entry);
}

// Expects a layer that passed `FitsCanvas`; that is what limits palette images to 8 bits and to
// canvases that are not deep. For an empty placement the tables stay unfilled, so such a layer
// must not reach the adding functions.
PreparedLayer Prepare(const ImageDib& canvas, const CompositeLayer& layer, const CompositeGlobals& globals) {
  PreparedLayer prepared{.image = layer.image.get()};
  prepared.place = Place(canvas, *layer.image, layer.offset, globals.offset);
  if (prepared.place.Empty()) return prepared;
  const bool deep = canvas.Form() == ImageForm::DeepColour;
  const int bits = CanvasSampleBits(canvas);
  const int top = (1 << bits) - 1;
  const bool levelled = !globals.ignoreLevels && !layer.levels.Neutral();
  const std::vector<uint16_t> levels = levelled ? LevelTable(layer.levels, bits) : std::vector<uint16_t>();
  const size_t size = deep ? kDeepTableSize : 256;
  const bool palette = layer.image->Form() == ImageForm::Palette;
  for (int c = 0; c < 3; ++c) {
    const uint32_t component = static_cast<uint32_t>(Component(layer.colour, c));
    std::vector<uint16_t>& table = prepared.tables[c];
    table.resize(size);
    for (size_t v = 0; v < size; ++v) {
      // Levels map the sample (for a palette image, the index) before the palette and the tint see it.
      uint32_t value = static_cast<uint32_t>(v);
      // The level table ends at the canvas's top value while a deep table has 65536 entries, so
      // with 12 bits the indices above 4095 all take the level of 4095.
      if (levelled) value = levels[std::min<size_t>(v, static_cast<size_t>(top))];
      if (palette) value = static_cast<uint32_t>(PaletteComponent(layer.image->Palette()[value], c));
      // A component of 255 keeps the value, and 128 turns 200 into 100. The product is at most 255
      // * 65535, which fits in 32 bits.
      table[v] = static_cast<uint16_t>(component * value / 255);
    }
  }
  return prepared;
}

// Adds one layer to the rows of a band. When the band and the layer do not overlap, rowBegin is
// not below rowEnd and nothing happens.
void AddRows8(ImageDib& canvas, const PreparedLayer& layer, int rowBegin, int rowEnd) {
  const Placement& place = layer.place;
  const uint16_t* const blue = layer.tables[0].data();
  const uint16_t* const green = layer.tables[1].data();
  const uint16_t* const red = layer.tables[2].data();
  const int columns = place.columnEnd - place.columnBegin;
  // A palette image has a single byte per pixel, so the same index goes through all three tables,
  // each of which already holds its own component of the palette entry.
  const int step = layer.image->Form() == ImageForm::Colour ? 3 : 1;
  const int greenAt = step == 3 ? 1 : 0;
  const int redAt = step == 3 ? 2 : 0;
  for (int r = rowBegin; r < rowEnd; ++r) {
    uint8_t* target = canvas.Row(r) + static_cast<size_t>(place.columnBegin) * 3;
    const uint8_t* source = layer.image->Row(r + place.dy) + static_cast<size_t>(place.columnBegin - place.dx) * step;
    for (int x = 0; x < columns; ++x, target += 3, source += step) {
      // The sum is made in 32 bits and capped before it is narrowed: 200 + 100 becomes 255 instead
      // of wrapping to 44. As nothing is ever subtracted, the order of the layers does not affect
      // the result.
      target[0] = static_cast<uint8_t>(std::min(255u, target[0] + uint32_t{blue[source[0]]}));
      target[1] = static_cast<uint8_t>(std::min(255u, target[1] + uint32_t{green[source[greenAt]]}));
      target[2] = static_cast<uint8_t>(std::min(255u, target[2] + uint32_t{red[source[redAt]]}));
    }
  }
}

void AddRowsDeep(ImageDib& canvas, const PreparedLayer& layer, int rowBegin, int rowEnd) {
  const Placement& place = layer.place;
  const uint32_t top = (1u << canvas.SampleBits()) - 1;
  const int columns = place.columnEnd - place.columnBegin;
  for (int r = rowBegin; r < rowEnd; ++r) {
    uint16_t* target = canvas.Row<uint16_t>(r) + static_cast<size_t>(place.columnBegin) * 3;
    const uint16_t* source =
        layer.image->Row<uint16_t>(r + place.dy) + static_cast<size_t>(place.columnBegin - place.dx) * 3;
    for (int x = 0; x < columns * 3; ++x) {
      // x counts samples from a pixel boundary, so x % 3 picks blue, green or red. The cap is the
      // canvas's own top value, 4095 for 12 bits, not the 65535 that the storage could hold.
      target[x] = static_cast<uint16_t>(std::min(top, target[x] + uint32_t{layer.tables[x % 3][source[x]]}));
    }
  }
}

// Maps whole rows, including pixels that no layer reached, so raised brightness also lifts the
// empty border.
void MapRows(ImageDib& canvas, const std::vector<uint16_t>& table, int rowBegin, int rowEnd) {
  const bool deep = canvas.Form() == ImageForm::DeepColour;
  const size_t samples = static_cast<size_t>(canvas.Width()) * 3;
  for (int r = rowBegin; r < rowEnd; ++r) {
    if (deep) {
      uint16_t* row = canvas.Row<uint16_t>(r);
      for (size_t i = 0; i < samples; ++i) row[i] = table[std::min<size_t>(row[i], table.size() - 1)];
    } else {
      uint8_t* row = canvas.Row(r);
      for (size_t i = 0; i < samples; ++i) row[i] = static_cast<uint8_t>(table[row[i]]);
    }
  }
}

}  // namespace

// Returns one entry per sample value, 0 to the top of the depth: brightness shifts, contrast
// stretches around the middle, and gamma bends the result last.
std::vector<uint16_t> LevelTable(Levels levels, int sampleBits) {
  const int top = (1 << sampleBits) - 1;
  const double f = (levels.brightness - kNeutralLevel) * static_cast<double>(kBrightnessReach) / kNeutralLevel;
  const double g = (levels.contrast - kNeutralLevel) * static_cast<double>(kContrastReach) / kNeutralLevel;
  // Gamma 50 gives 1.55 - 5.55 + 5 = 1, a straight line; 0 gives 5, which darkens, and 100 gives
  // 0.1, which brightens. The quadratic has no zero, so the exponent stays positive and black
  // stays black.
  const double e = 0.00062 * levels.gamma * levels.gamma - 0.111 * levels.gamma + 5;
  std::vector<uint16_t> table(static_cast<size_t>(top) + 1);
  for (int i = 0; i <= top; ++i) {
    int stretched = 0;
    if (sampleBits == 8) {
      // With f 0 and g 48 this is (i - 48) * 255 / 159: 48 becomes 0 and 207 becomes 255. A
      // negative g flattens instead: -96 squeezes the range into 54 to 200.
      stretched = ClampTruncate((i + f - g) * 255 / (255 - 2 * g), 255);
    } else {
      // The same curve with the shift scaled to the depth, so a setting looks alike at each depth:
      // at 12 bits, f 0 and g 48 put black at about 771 of 4095.
      stretched = ClampTruncate((i + (f - g) * top / 255) / (1 - 2 * g / 255), top);
    }
    table[i] = static_cast<uint16_t>(ClampTruncate(top * std::pow(static_cast<double>(stretched) / top, e), top));
  }
  return table;
}

// Counts pixels by brightness in 256 bins at any depth. The counts are cleared first, so a false
// return, for a null image or a form it does not handle, leaves them all at zero.
bool ComputeLumaHistogram(const ImageDib& image, std::array<uint32_t, 256>& counts) {
  counts.fill(0);
  if (image.IsNull()) return false;
  const auto luma = [](double blue, double green, double red) { return (0.587 * green + 0.299 * red) + 0.114 * blue; };
  const auto count8 = [&](double value) { ++counts[static_cast<size_t>(std::clamp(value, 0.0, 255.0))]; };
  if (image.Form() == ImageForm::Palette && image.BitCount() == 8) {
    for (int y = 0; y < image.Height(); ++y) {
      const uint8_t* row = image.Row(y);
      for (int x = 0; x < image.Width(); ++x) {
        const QRgb entry = image.Palette()[row[x]];
        count8(luma(qBlue(entry), qGreen(entry), qRed(entry)));
      }
    }
    return true;
  }
  if (image.Form() == ImageForm::Colour) {
    for (int y = 0; y < image.Height(); ++y) {
      const uint8_t* row = image.Row(y);
      for (int x = 0; x < image.Width(); ++x, row += 3) count8(luma(row[0], row[1], row[2]));
    }
    return true;
  }
  if (image.Form() == ImageForm::DeepColour) {
    const int bits = image.SampleBits();
    const int64_t top = (int64_t{1} << bits) - 1;
    for (int y = 0; y < image.Height(); ++y) {
      const uint16_t* row = image.Row<uint16_t>(y);
      for (int x = 0; x < image.Width(); ++x, row += 3) {
        const int64_t value = std::clamp(static_cast<int64_t>(luma(row[0], row[1], row[2])), int64_t{0}, top);
        // Keeps the top 8 bits: at 12 bits, 2048 >> 4 falls into bin 128. The clamp before it puts
        // samples above the nominal depth into bin 255 rather than letting the mask wrap them to a
        // dark one.
        ++counts[static_cast<size_t>((value >> (bits - 8)) & 0xFF)];
      }
    }
    return true;
  }
  return false;
}

// Finds the dark and bright ends of the histogram and solves for the levels that stretch them to
// the full range. With no counts the ends stay 0 and 255 and both levels come out neutral; gamma
// is not computed.
Levels ComputeAutoLevels(const ImageDib& image) {
  std::array<uint32_t, 256> counts{};
  ComputeLumaHistogram(image, counts);
  // Multiplying by the share first keeps the product in floating point, so a huge picture cannot
  // overflow an int. A 100 by 100 picture gives 100, and the end is the bin in which the 101st
  // pixel falls.
  const auto threshold = static_cast<int64_t>(image.Width() * kClippedShare * image.Height());
  int low = 0;
  int high = 255;
  int64_t sum = 0;
  for (int bin = 0; bin < 256; ++bin) {
    sum += counts[bin];
    if (sum > threshold) {
      low = bin;
      break;
    }
  }
  sum = 0;
  for (int bin = 255; bin >= 0; --bin) {
    sum += counts[bin];
    if (sum > threshold) {
      high = bin;
      break;
    }
  }
  // A nearly flat picture would otherwise have its noise blown up to full contrast; with the full
  // range it gets neutral levels.
  if (high - low < kLeastStretchedSpread) {
    low = 0;
    high = 255;
  }
  // The halves are whole numbers; the level is worked out from them in full and only then truncated, which a bright
  // picture's negative half would otherwise round the other way.
  const auto level = [](int half, int reach) {
    return std::clamp(static_cast<int>(half * static_cast<double>(kNeutralLevel) / reach + kNeutralLevel), 0,
                      kMostLevel);
  };
  Levels levels;
  // Puts f - g at -low and 255 - 2g at high - low, apart from rounding. For low 40 and high 180
  // the halves are 17 and 57: `LevelTable` then sends 40 to 0 and 180 to 140 * 255 / 141 = 253,
  // before the truncation to whole levels shifts this a little.
  levels.brightness = level((255 - low - high) / 2, kBrightnessReach);
  levels.contrast = level((low - high + 255) / 2, kContrastReach);
  return levels;
}

bool IsGreyOrRgbImage(const ImageDib& image) {
  if (image.IsNull()) return false;
  return IsGrey8Dib(image) || image.Form() == ImageForm::Colour || image.Form() == ImageForm::DeepColour;
}

// Does nothing unless both images share format and size; palette images pass that test but stay
// untouched, see `TintPalette`. Each sample depends only on the one at its own position, so source
// and target may be the same image.
void TintInto(const ImageDib& source, ImageDib& target, DyeColour colour) {
  if (source.IsNull() || target.IsNull() || source.Format() != target.Format() || source.Size() != target.Size()) {
    return;
  }
  const std::array<uint32_t, 3> components{static_cast<uint32_t>(DyeBlue(colour)),
                                           static_cast<uint32_t>(DyeGreen(colour)),
                                           static_cast<uint32_t>(DyeRed(colour))};
  const size_t samples = static_cast<size_t>(source.Width()) * 3;
  if (source.Form() == ImageForm::Colour) {
    for (int y = 0; y < source.Height(); ++y) {
      const uint8_t* from = source.Row(y);
      uint8_t* to = target.Row(y);
      for (size_t i = 0; i < samples; ++i) to[i] = static_cast<uint8_t>(from[i] * components[i % 3] / 255);
    }
  } else if (source.Form() == ImageForm::DeepColour) {
    const uint32_t top = (1u << source.SampleBits()) - 1;
    for (int y = 0; y < source.Height(); ++y) {
      const uint16_t* from = source.Row<uint16_t>(y);
      uint16_t* to = target.Row<uint16_t>(y);
      for (size_t i = 0; i < samples; ++i)
        to[i] = static_cast<uint16_t>(std::min(top, from[i] * components[i % 3] / 255));
    }
  }
}

void TintImage(ImageDib& image, DyeColour colour) {
  // White multiplies by 255 / 255, so the pass over the pixels can be skipped. Bits outside the
  // colour mask are ignored.
  if ((colour & kWhiteDye) == kWhiteDye) return;
  TintInto(image, image, colour);
}

// Tints a palette image through its colour table alone; the pixel indices stay as they are.
void TintPalette(ImageDib& image, DyeColour colour) {
  if (image.Form() != ImageForm::Palette) return;
  std::vector<QRgb> palette(image.Palette().begin(), image.Palette().end());
  for (QRgb& entry : palette) {
    entry = qRgb(qRed(entry) * DyeRed(colour) / 255, qGreen(entry) * DyeGreen(colour) / 255,
                 qBlue(entry) * DyeBlue(colour) / 255);
  }
  image.SetPalette(palette);
}

// 8 bits per sample gives a 24-bit canvas, 12 gives 36 and 16 gives 48. The pixels need no
// clearing here, since `Compose` zeroes each band itself.
ImageDib CreateCompositeCanvas(int width, int height, int sampleBits) {
  return ImageDib::Create(width, height, ImageFormat{sampleBits == 8 ? 24 : sampleBits * 3});
}

// Compares formats, not sizes, because `Place` clips whatever overhangs. A deep canvas needs
// exactly its own format, as samples are added without conversion between depths.
bool FitsCanvas(const ImageDib& canvas, const ImageDib& image) {
  if (canvas.IsNull() || image.IsNull()) return false;
  if (canvas.Form() == ImageForm::DeepColour) return image.Format() == canvas.Format();
  return canvas.Form() == ImageForm::Colour &&
         (image.Form() == ImageForm::Colour || (image.Form() == ImageForm::Palette && image.BitCount() == 8));
}

// Redraws the whole canvas; nothing of its former content survives, and with no usable layer it
// ends up black unless the global levels lift it. `ignoreLevels` switches off the layers' levels
// as well as the global ones.
void Compose(ImageDib& canvas, std::span<const CompositeLayer> layers, const CompositeGlobals& globals) {
  if (canvas.IsNull()) return;
  std::vector<PreparedLayer> prepared;
  for (const CompositeLayer& layer : layers) {
    if (!layer.image || !FitsCanvas(canvas, *layer.image)) continue;
    prepared.push_back(Prepare(canvas, layer, globals));
    if (prepared.back().place.Empty()) prepared.pop_back();
  }
  const bool deep = canvas.Form() == ImageForm::DeepColour;
  const bool levelled = !globals.ignoreLevels && !globals.levels.Neutral();
  const std::vector<uint16_t> finish =
      levelled ? LevelTable(globals.levels, CanvasSampleBits(canvas)) : std::vector<uint16_t>();

  // Rounds up so that the last, shorter band is included: 100 rows make 4 bands, the last from 96
  // to 100. The threads share the prepared layers and the finishing table read-only.
  ParallelFor((canvas.Height() + kBandRows - 1) / kBandRows, [&](int band) {
    const int bandBegin = band * kBandRows;
    const int bandEnd = std::min(bandBegin + kBandRows, canvas.Height());
    for (int r = bandBegin; r < bandEnd; ++r) std::memset(canvas.Row(r), 0, canvas.Stride());
    for (const PreparedLayer& layer : prepared) {
      const int rowBegin = std::max(bandBegin, layer.place.rowBegin);
      const int rowEnd = std::min(bandEnd, layer.place.rowEnd);
      if (deep) {
        AddRowsDeep(canvas, layer, rowBegin, rowEnd);
      } else {
        AddRows8(canvas, layer, rowBegin, rowEnd);
      }
    }
    // Must follow the last layer of the band, because the global levels apply to the capped sum
    // and not to each layer.
    if (levelled) MapRows(canvas, finish, bandBegin, bandEnd);
  });
}

}  // namespace skylarq

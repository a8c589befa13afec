/*
 * Stores guide lines and grid presets, turns them into pixel positions, and burns those into
 * images. Stored lines pass through CollectGridLines, which asks GridSpacing and GridPositions
 * where a grid falls; the automatic grid comes from AutoGridLines and the ruler steps instead.
 * Both ways end in a GridLines, which ScaleGridLines can move to another image size and
 * BurnGridLines paints line by line. Position 0 is never drawn, and a spacing of 0 means that
 * there is no grid to draw.
 */
#include "viewer/calibration/grids.h"

#include <QtEndian>
#include <array>
#include <cmath>
#include <limits>

namespace skylarq {

namespace {

// {291994E9-6310-4565-9990-2361484C99CA} and the older {1E5B05C6-9276-4905-BE75-ADC1F4E84913}.
constexpr QByteArrayView kGridKind{"\xE9\x94\x19\x29\x10\x63\x65\x45\x99\x90\x23\x61\x48\x4C\x99\xCA", 16};
constexpr QByteArrayView kOlderGridKind{"\xC6\x05\x5B\x1E\x76\x92\x05\x49\xBE\x75\xAD\xC1\xF4\xE8\x49\x13", 16};
// Flags and value at 4 bytes each; the older lines carry no physical spacing.
constexpr int kOlderLineSize = 8;
constexpr double kMinGridSpacing = 2;
constexpr double kMaxGridSpacing = 32767;
/// A preset holds at least its name's length and its count of lines.
constexpr qsizetype kLeastPresetSize = 2 * sizeof(uint32_t);

// Writes 4 + 4 + 8 = 16 bytes, which is kGuideLineSize. ReadLayout and DecodeGuideLines take the
// fields in this same order.
void PutLine(DigestWriter& file, const GuideLine& line) {
  file.PutUint32(line.flags);
  file.PutInt32(line.value);
  file.PutDouble(line.spacing);
}

// Tries one layout of the grid file and gives either all its presets or nothing, so a caller can
// try another layout on the same bytes.
std::optional<QList<GridPreset>> ReadLayout(QByteArrayView bytes, QByteArrayView kind, int lineSize) {
  DigestReader file(bytes);
  // The kind stays out of the digest, as WriteGridFile leaves it out. A file too short to hold one
  // yields nothing here, which also compares unequal.
  if (file.Take(kind.size(), false) != kind) return std::nullopt;
  const auto count = file.TakeUint32();
  // A preset takes at least its two counts, so a count beyond that is damage, not a reason to reserve.
  if (!count || *count > file.Remaining() / kLeastPresetSize) return std::nullopt;
  QList<GridPreset> presets;
  presets.reserve(*count);
  for (uint32_t i = 0; i < *count; ++i) {
    GridPreset preset;
    auto name = file.TakeCountedUtf16();
    if (!name) return std::nullopt;
    preset.name = std::move(*name);
    const auto lines = file.TakeUint32();
    // This check lets the reads in the loop go unchecked: with 40 bytes left and 16-byte lines, a
    // count of 2 passes and 3 is refused.
    if (!lines || *lines > file.Remaining() / lineSize) return std::nullopt;
    preset.lines.reserve(*lines);
    for (uint32_t j = 0; j < *lines; ++j) {
      GuideLine line;
      line.flags = *file.TakeUint32();
      line.value = *file.TakeInt32();
      // Older lines keep the default spacing of 0.
      if (lineSize == kGuideLineSize) line.spacing = *file.TakeDouble();
      preset.lines.push_back(line);
    }
    presets.append(std::move(preset));
  }
  // The digest must match and also be the very end: bytes after it make the file damaged.
  if (!file.TakeDigest() || !file.AtEnd()) return std::nullopt;
  return presets;
}

}  // namespace

// Goes through PutLine so that the profile and the grid file share one record. An empty list gives
// empty bytes, which DecodeGuideLines answers with nothing rather than with an empty list.
QByteArray EncodeGuideLines(const std::vector<GuideLine>& lines) {
  DigestWriter bytes;
  for (const GuideLine& line : lines) PutLine(bytes, line);
  QByteArray result = bytes.Finish();
  result.chop(kDigestSize);  // the profile keeps no digest
  return result;
}

std::optional<std::vector<GuideLine>> DecodeGuideLines(QByteArrayView bytes) {
  // A whole number of records means that each turn of the loop finds all 16 bytes it dereferences.
  if (bytes.isEmpty() || bytes.size() % kGuideLineSize != 0) return std::nullopt;
  DigestReader reader(bytes);
  std::vector<GuideLine> lines;
  while (!reader.AtEnd()) {
    GuideLine line;
    line.flags = *reader.TakeUint32(false);
    line.value = *reader.TakeInt32(false);
    line.spacing = *reader.TakeDouble(false);
    lines.push_back(line);
  }
  return lines;
}

QByteArray WriteGridFile(const QList<GridPreset>& presets) {
  DigestWriter file;
  file.Put(kGridKind, false);
  file.PutUint32(static_cast<uint32_t>(presets.size()));
  for (const GridPreset& preset : presets) {
    file.PutCountedUtf16(preset.name);
    file.PutUint32(static_cast<uint32_t>(preset.lines.size()));
    for (const GuideLine& line : preset.lines) PutLine(file, line);
  }
  return file.Finish();
}

DigestFileStatus ReadGridFile(QByteArrayView bytes, QList<GridPreset>& presets) {
  auto result = ReadLayout(bytes, kGridKind, kGuideLineSize);
  // The kinds differ, so a file that fails only by its kind gets a second chance, while one
  // damaged in the current layout fails here too.
  if (!result) result = ReadLayout(bytes, kOlderGridKind, kOlderLineSize);
  if (!result) return DigestFileStatus::Damaged;
  presets = std::move(*result);
  return DigestFileStatus::Loaded;
}

// A physical grid of 0.00005 metres at 1000000 pixels per metre gives 50 pixels. A plain one uses
// its value as it stands.
double GridSpacing(const GuideLine& grid, double resolution) {
  double f = grid.value;
  if (grid.IsPhysical()) {
    // A resolution of practically zero means no calibration, so a spacing in metres has no size in
    // pixels.
    if (resolution <= std::numeric_limits<double>::epsilon()) return 0;
    f = resolution * grid.spacing;
  }
  // Both limits are included: 2 pixels pass and 1 gives 0. A spacing that is not a number fails
  // the comparison and gives 0 as well.
  return f >= kMinGridSpacing && f <= kMaxGridSpacing ? f : 0;
}

// With f = 2.5 and an extent of 10, the products 0, 2.5, 5 and 7.5 give 0, 3, 5 and 8. Rounding
// can reach the extent itself, as 9.9 does for 10, so callers must check the upper edge.
std::vector<int> GridPositions(double f, int extent) {
  std::vector<int> positions;
  // Without this, a spacing of 0 would keep k * f at 0 and the loop would never end.
  if (!(f > 0)) return positions;
  for (int k = 0; k * f < extent; ++k) positions.push_back(static_cast<int>(std::lround(k * f)));
  return positions;
}

GridLines CollectGridLines(const std::vector<GuideLine>& lines, QSize image, double resolution) {
  GridLines result;
  const auto add = [](std::vector<int>& axis, int position, int extent) {
    if (position >= 1 && position < extent) axis.push_back(position);
  };
  for (const GuideLine& line : lines) {
    // A grid fills both axes, so its vertical flag is not looked at. Lines that coincide are kept
    // twice.
    if (line.IsGrid()) {
      const double f = GridSpacing(line, resolution);
      for (int p : GridPositions(f, image.width())) add(result.columns, p, image.width());
      for (int p : GridPositions(f, image.height())) add(result.rows, p, image.height());
    } else if (line.IsVertical()) {
      add(result.columns, line.value, image.width());
    } else {
      add(result.rows, line.value, image.height());
    }
  }
  return result;
}

int RulerLabelInterval(double zoomPercent) {
  constexpr std::array<std::pair<double, int>, 8> kIntervals{
      {{2, 500}, {4, 200}, {10, 100}, {50, 50}, {80, 20}, {200, 10}, {400, 5}, {800, 2}}};
  // The first bound that the zoom does not exceed decides: 80 percent gives 20, 100 percent gives
  // 10, and anything above 800 falls through to 1.
  for (auto [upTo, interval] : kIntervals) {
    if (zoomPercent <= upTo) return interval;
  }
  return 1;
}

double RulerStep(double pixelsPerUnit, double zoomFactor, double screenPixels) {
  if (!(pixelsPerUnit > 0) || !(zoomFactor > 0)) return 0;
  // At 5 pixels per unit and zoom 1, 180 screen pixels cover 36 units; the power is 10, 50 is too
  // large, and the step is 20.
  const double covered = screenPixels / zoomFactor / pixelsPerUnit;  // units
  const double exponent = std::floor(std::log10(covered));
  const double power = std::pow(10.0, exponent);
  for (double mantissa : {5.0, 2.0, 1.0}) {
    if (mantissa * power <= covered) return mantissa * power;
  }
  // Reached when no mantissa fits, as when rounding in the logarithm puts the power just above
  // what is covered.
  return power;
}

// With 10 screen pixels per unit and a gap of 25, a step must be at least 2.5 units, so 1 and 2
// are passed over. 5 spans 50 pixels and is taken if the label and its padding need no more;
// otherwise 10 is tried.
double RulerLabelStep(double screenPixelsPerUnit, double smallest, double minimumGap, double padding,
                      const std::function<double(double step)>& labelWidth) {
  if (!(screenPixelsPerUnit > 0) || !std::isfinite(screenPixelsPerUnit)) return 0;
  constexpr std::array<double, 3> kMantissas{1, 2, 5};
  // Start from the power of ten just below the smallest step that keeps the marks apart, and climb the ladder.
  const double least = std::max(minimumGap / screenPixelsPerUnit, smallest);
  if (!(least > 0) || !std::isfinite(least)) return 0;
  double power = std::pow(10.0, std::floor(std::log10(least)));
  constexpr double kTolerance = 1e-9;  // so that 0.3 / 0.1 does not fall short of 3
  // A label cannot be wider than many decades of steps; the bound only stops a width that grows with the step.
  constexpr int kMostDecades = 32;
  for (int decade = 0; decade < kMostDecades; ++decade, power *= 10) {
    for (double mantissa : kMantissas) {
      const double step = mantissa * power;
      if (step < least * (1 - kTolerance)) continue;
      if (step * screenPixelsPerUnit >= (labelWidth(step) + padding) * (1 - kTolerance)) return step;
    }
  }
  return 0;
}

GridLines AutoGridLines(QSize image, double pixelsPerUnit, double zoomFactor) {
  GridLines lines;
  const auto fill = [](std::vector<int>& axis, double spacing, int extent) {
    // Refuses a spacing of 0, which RulerStep gives for an unusable zoom, and makes each k move on
    // by at least a pixel, so the loop ends.
    if (!(spacing >= 1)) return;
    for (int k = 1;; ++k) {
      const auto position = static_cast<int>(std::lround(k * spacing));
      if (position >= extent) break;
      if (position > 0) axis.push_back(position);
    }
  };
  // Uncalibrated, a line stands every ten label intervals, as the ruler marks them.
  constexpr double kIntervalsPerLine = 10;
  constexpr double kPercent = 100;
  // RulerStep takes the zoom as a factor and RulerLabelInterval as a percentage. Uncalibrated at
  // zoom 1, the interval is 10 and the lines stand 100 pixels apart.
  const double spacing = pixelsPerUnit > 0 ? RulerStep(pixelsPerUnit, zoomFactor) * pixelsPerUnit
                                           : kIntervalsPerLine * RulerLabelInterval(zoomFactor * kPercent);
  fill(lines.columns, spacing, image.width());
  fill(lines.rows, spacing, image.height());
  return lines;
}

bool CanBurnGrid(const ImageDib& image) {
  return !image.IsNull() && (image.Form() == ImageForm::Colour || image.Form() == ImageForm::DeepColour);
}

bool BurnGuideLine(ImageDib& image, int position, bool vertical, uint32_t colour) {
  if (!CanBurnGrid(image) || position < 1) return false;
  if (position >= (vertical ? image.Width() : image.Height())) return false;
  const uint32_t red = colour & 0xff;
  const uint32_t green = (colour >> 8) & 0xff;
  const uint32_t blue = (colour >> 16) & 0xff;
  const auto paint = [&](int x, int y) {
    // Both forms hold three samples per pixel, blue first, while `colour` has red in its lowest
    // byte.
    if (image.Form() == ImageForm::Colour) {
      uint8_t* pixel = image.Row(y) + 3 * x;
      pixel[0] = static_cast<uint8_t>(blue);
      pixel[1] = static_cast<uint8_t>(green);
      pixel[2] = static_cast<uint8_t>(red);
    } else {
      // Spreads 8 bits over the sample's depth: with 12-bit samples the shift is 4, and 255
      // becomes 4080.
      const int shift = image.SampleBits() - 8;
      uint16_t* pixel = image.Row<uint16_t>(y) + 3 * x;
      pixel[0] = static_cast<uint16_t>(blue << shift);
      pixel[1] = static_cast<uint16_t>(green << shift);
      pixel[2] = static_cast<uint16_t>(red << shift);
    }
  };
  if (vertical) {
    for (int y = 0; y < image.Height(); ++y) paint(position, y);
  } else {
    for (int x = 0; x < image.Width(); ++x) paint(x, position);
  }
  return true;
}

bool BurnGuideLines(ImageDib& image, const std::vector<GuideLine>& lines, double resolution, uint32_t colour) {
  if (!CanBurnGrid(image)) return false;
  return BurnGridLines(image, CollectGridLines(lines, image.Size(), resolution), colour);
}

bool BurnGridLines(ImageDib& image, const GridLines& lines, uint32_t colour) {
  bool drawn = false;
  // The |= calls BurnGuideLine for every line, even once one has been drawn; a || would stop at
  // the first.
  for (int x : lines.columns) drawn |= BurnGuideLine(image, x, true, colour);
  for (int y : lines.rows) drawn |= BurnGuideLine(image, y, false, colour);
  return drawn;
}

GridLines ScaleGridLines(const GridLines& lines, QSize from, QSize to) {
  // An empty `from` would divide by zero below, so the lines come back unscaled.
  if (from == to || from.isEmpty()) return lines;
  const auto scale = [](const std::vector<int>& axis, int before, int after) {
    std::vector<int> scaled;
    scaled.reserve(axis.size());
    // From a width of 640 to 1920, column 100 moves to 300. Going through double keeps the product
    // from overflowing an int and lets the result round.
    for (int position : axis) scaled.push_back(static_cast<int>(std::lround(double(position) * after / before)));
    return scaled;
  };
  return {scale(lines.columns, from.width(), to.width()), scale(lines.rows, from.height(), to.height())};
}

}  // namespace skylarq

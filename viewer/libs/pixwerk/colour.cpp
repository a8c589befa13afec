/*
 * Pseudo colour works in two steps: a table of red, green and blue levels is built, from a
 * numbered map or a blend of two colours, then each pixel's luminance picks an entry from it.
 * Images above 8 bits get a table at their own depth, whose entries are rounded to 8 bits before
 * painting, so the result is 24-bit either way. A missing table travels as an empty optional down
 * to `Through`, which turns it into a null image.
 */
#include "viewer/libs/pixwerk/colour.h"

#include "common/colour_maps.h"

namespace skylarq::pixwerk {
namespace {

/// Red in bits 0-7, green in 8-15, blue in 16-23.
uint32_t PackedColour(QColor colour) {
  return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
         static_cast<uint32_t>(colour.blue()) << 16;
}

/// The table at the image's depth with 8-bit entries: exact at 8 bits, rounded from the depth's own above.
std::optional<orvex::Palette<uint8_t>> EightBitTable(const std::optional<orvex::Palette<uint16_t>>& deep, int bits) {
  if (!deep) return std::nullopt;
  orvex::Palette<uint8_t> table;
  // Full scale maps to full scale: at 12 bits the factor is 255 / 4095, so an entry of 4095
  // becomes 255 and one of 2048 becomes 127.53, rounded to 128.
  const double scale = 255.0 / ((1 << bits) - 1);
  for (int colour = 0; colour < 3; ++colour)
    for (const uint16_t level : (*deep)[colour])
      table[colour].push_back(static_cast<uint8_t>(std::lround(level * scale)));
  return table;
}

// `Sample` has to match how the source stores its samples: two bytes above 8 bits, else one.
template <typename Sample>
void Paint(const ImageDib& image, const orvex::Palette<uint8_t>& table, ImageDib& result) {
  const int channels = image.Channels();
  const int limit = static_cast<int>(table[0].size()) - 1;
  for (int y = 0; y < image.Height(); ++y) {
    const Sample* pixel = image.Row<Sample>(y);
    uint8_t* out = result.Row(y);
    for (int x = 0; x < image.Width(); ++x, pixel += channels, out += 3) {
      // A level beyond the table takes its last entry, which keeps the lookup in bounds.
      const int level = std::min(ChannelSample(pixel, channels, Channel::Luminance), limit);
      // The table runs red, green, blue, but the pixels are stored blue first.
      out[0] = table[2][level];
      out[1] = table[1][level];
      out[2] = table[0][level];
    }
  }
}

ImageDib Through(const ImageDib& image, const std::optional<orvex::Palette<uint8_t>>& table) {
  // `source` may refer to this image, so it has to live until the painting is done.
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull() || !table) return {};
  ImageDib result = ImageDib::Create(source.Width(), source.Height(), {24});
  if (result.IsNull()) return {};
  if (source.SampleBits() > 8)
    Paint<uint16_t>(source, *table, result);
  else
    Paint<uint8_t>(source, *table, result);
  result.SetDensity(source.Density());
  return result;
}

}  // namespace

QStringList ColourMapNames() {
  QStringList names;
  for (const std::string& name : orvex::GetColormapNames()) names << QString::fromStdString(name);
  return names;
}

ImageDib PseudoColour(const ImageDib& image, int number) {
  // A null image counts as 0 bits and so takes the 8-bit path, without being asked for its depth.
  const int bits = image.IsNull() ? 0 : image.SampleBits();
  if (bits <= 8) return Through(image, orvex::BuildColorMapLut<uint8_t>(number, 8));
  return Through(image, EightBitTable(orvex::BuildColorMapLut<uint16_t>(number, bits), bits));
}

ImageDib PseudoGradient(const ImageDib& image, QColor dark, QColor bright) {
  const int bits = image.IsNull() ? 0 : image.SampleBits();
  const uint32_t from = PackedColour(dark);
  const uint32_t to = PackedColour(bright);
  if (bits <= 8) return Through(image, orvex::MakePseudoGradient<uint8_t>(from, to, 8));
  return Through(image, EightBitTable(orvex::MakePseudoGradient<uint16_t>(from, to, bits), bits));
}

std::vector<QRgb> ColourMapStrip(int number) {
  const auto table = orvex::BuildColorMapLut<uint8_t>(number, 8);
  if (!table) return {};
  std::vector<QRgb> strip;
  for (size_t level = 0; level < (*table)[0].size(); ++level)
    strip.push_back(qRgb((*table)[0][level], (*table)[1][level], (*table)[2][level]));
  return strip;
}

}  // namespace skylarq::pixwerk

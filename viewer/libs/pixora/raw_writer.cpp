/*
 * Writes a header made of the items that the settings list, in their order, and then the bare
 * samples from the top row down, without row padding. ValueOf finds the number for an item,
 * WriteItem lays out its bytes, and EncodeRaw handles the filter item and the pixels itself.
 * Header numbers and 16-bit samples share one byte order.
 */
#include <cmath>

#include "viewer/libs/pixora/pixora.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq::pixora {
namespace {

uint64_t ValueOf(RawItemKind kind, const ImageDib& image, const ImageInfo& info) {
  switch (kind) {
    case RawItemKind::Width: return static_cast<uint64_t>(image.Width());
    case RawItemKind::Height: return static_cast<uint64_t>(image.Height());
    case RawItemKind::BitDepth: return static_cast<uint64_t>(image.SampleBits());
    // In whole microseconds: 0.0125 s becomes 12500.
    case RawItemKind::ExposureTime: return static_cast<uint64_t>(std::llround(info.ExposureSeconds() * 1e6));
    case RawItemKind::Gain: return info.gain;
    case RawItemKind::Bayer: break;
  }
  return 0;
}

// A value too large for its item is limited, not cut off: 70000 in two bytes becomes 65535 instead
// of 4464.
void WriteItem(orvex::ByteWriter& file, const RawHeaderItem& item, uint64_t value, ByteOrder order) {
  const uint64_t limited = std::min(value, (uint64_t{1} << 8 * item.size) - 1);
  for (int i = 0; i < item.size; ++i) {
    file.U8(static_cast<uint8_t>(limited >> 8 * (order == ByteOrder::Little ? i : item.size - 1 - i)));
  }
}

}  // namespace

Encoded EncodeRaw(const ImageDib& image, const ImageInfo& info, const RawImportSettings& settings) {
  if (!IsSinglePlane(image)) return FileError::Unsupported;
  orvex::ByteWriter file;
  for (const RawHeaderItem& item : settings.header) {
    if (item.kind != RawItemKind::Bayer) {
      // Zero size leaves the filter out; any larger size writes the letters of the pattern, with
      // YYYY for an image without a filter.
      WriteItem(file, item, ValueOf(item.kind, image, info), settings.byteOrder);
    } else if (item.size > 0) {
      const std::string pattern = PatternOf(image.Bayer());
      file.Append(orvex::AsBytes(pattern.empty() ? "YYYY" : pattern));
    }
  }

  std::vector<uint16_t> row(static_cast<size_t>(image.Width()));
  for (int y = 0; y < image.Height(); ++y) {
    if (image.SampleBits() == 8) {
      // The size of `row` is the width in samples, which for 8 bits is also the number of bytes
      // without padding.
      file.Append({image.Row(y), row.size()});
    } else {
      PackSamples(image.Row(y), row, PaddingShift(image.SampleBits(), settings.padding), settings.byteOrder);
      file.Append({reinterpret_cast<const uint8_t*>(row.data()), 2 * row.size()});
    }
  }
  return file.Take();
}

}  // namespace skylarq::pixora

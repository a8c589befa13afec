#include "sim/gige/picture.h"

#include <algorithm>

namespace orvex::sim {
namespace {

enum class Layout { Plain, PairsLittleEndian, FoursBigEndian, Repeated, LumaFirst, LumaLast };

struct Format {
  int sampleBits;
  int wireBits;
  Layout layout = Layout::Plain;
};

/// By code.
constexpr Format kFormats[] = {
    {8, 8},
    {10, 16},
    {12, 16},
    {14, 16},
    {16, 16},                    // RAW8 to RAW16
    {8, 8},                      // YUV411
    {8, 16, Layout::LumaLast},   // VUYY
    {8, 24, Layout::LumaFirst},  // YUV444
    {8, 24, Layout::Repeated},   // RGB888
    {8, 8},
    {12, 16},                             // GMCY8, GMCY12
    {8, 16, Layout::LumaLast},            // UYVY
    {12, 12, Layout::PairsLittleEndian},  // RAW12PACK
    {11, 16},                             // RAW11
    {16, 16},
    {16, 16},
    {16, 16},
    {16, 16},
    {16, 16},                          // HDR
    {10, 10, Layout::FoursBigEndian},  // RAW10PACK
    {14, 14, Layout::FoursBigEndian},  // RAW14PACK
};
constexpr uint8_t kVuyy = 6;
constexpr uint8_t kNoColour = 128;

}  // namespace

size_t FrameBytes(uint8_t format, size_t pixels) {
  if (format >= std::size(kFormats)) return 0;
  const size_t bytes = pixels * kFormats[format].wireBits / 8;
  return kFormats[format].wireBits % 8 == 0 ? bytes : (bytes + 15) / 16 * 16;
}

void EncodePicture(std::span<const uint16_t> samples, uint8_t code, Bytes& frame) {
  const auto [bits, wireBits, layout] = kFormats[code];
  const int shift = 16 - bits;
  frame.assign(FrameBytes(code, samples.size()), kNoColour);

  if (layout == Layout::PairsLittleEndian || layout == Layout::FoursBigEndian) {
    const size_t groupBytes = bits / 2;
    for (size_t group = 0; group < samples.size() / 4; ++group) {
      uint64_t packed = 0;
      for (int i = 0; i < 4; ++i) packed |= uint64_t{samples[4 * group + i]} >> shift << i * bits;
      if (layout == Layout::FoursBigEndian) packed = ByteSwap(packed << (64 - 4 * bits));
      std::memcpy(&frame[group * groupBytes], &packed, groupBytes);
    }
    return;
  }

  const size_t step = wireBits / 8;
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint16_t sample = samples[i] >> shift;
    uint8_t* pixel = &frame[i * step];
    if (bits > 8) {
      StoreLe(pixel, sample);
    } else if (layout == Layout::Repeated) {
      std::fill_n(pixel, step, sample);
    } else {
      // In VUYY both luma samples of a pair come last.
      pixel[layout != Layout::LumaLast ? 0 : code == kVuyy && i % 2 == 0 ? 2 : 1] = static_cast<uint8_t>(sample);
    }
  }
}

void FillPattern(std::span<uint8_t> frame, uint32_t sequence) {
  constexpr uint32_t kOdd = 0x9E3779B1;
  for (size_t word = 0; word < frame.size() / 4; ++word) {
    StoreLe(&frame[4 * word], static_cast<uint32_t>(word + sequence * 0x10001) * kOdd);
  }
}

}  // namespace orvex::sim

#include "sdk/kernels/unpack.h"

#include <bit>
#include <cstring>

#include "sdk/base/pixel_format.h"

namespace orvex {
namespace {

/// A whole number of vectors on every processor.
constexpr int kRaw12VectorPixels = 32;

}  // namespace
}  // namespace orvex

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/unpack.h"
#include "sdk/kernels/vector/each_target.h"

// Every format is unpacked from its last group to its first: the output is longer than the input, so going this way it
// only overwrites what has been read.

namespace orvex {
namespace {

static_assert(std::endian::native == std::endian::little, "samples are stored as the processor holds them");

constexpr size_t kSampleBytes = sizeof(uint16_t);

/// Moves the trailer out of the samples' way, and returns the number of pixels.
size_t MakeRoom(PixelFormat format, uint8_t* data, size_t trailerLength, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (trailerLength > 0) {
    const size_t packedBytes = CalcFrameSize(format, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    std::memmove(data + pixels * kSampleBytes, data + packedBytes, trailerLength);
  }
  return pixels;
}

/// Four pixels are one big-endian number, the first of them in its lowest bits.
template <PixelFormat kFormat>
void UnpackGroupsOfFour(uint8_t* data, size_t trailerLength, int width, int height) {
  constexpr int kBits = BitDepth(kFormat);
  constexpr int kGroupPixels = 4;
  constexpr size_t kGroupBytes = kGroupPixels * kBits / 8;
  for (size_t group = MakeRoom(kFormat, data, trailerLength, width, height) / kGroupPixels; group-- > 0;) {
    // Eight bytes can always be read: that is the room the group is about to take.
    uint64_t packed = 0;
    std::memcpy(&packed, data + group * kGroupBytes, sizeof packed);
    packed = __builtin_bswap64(packed) >> (64 - kGroupPixels * kBits);
    uint64_t samples = 0;
#pragma GCC unroll 4
    for (int pixel = 0; pixel < kGroupPixels; ++pixel) {
      samples |= (packed >> (pixel * kBits) & MaxSample(kBits)) << (16 * pixel);
    }
    std::memcpy(data + group * sizeof samples, &samples, sizeof samples);
  }
}

/// Two pixels are one little-endian number of three bytes, the first of them in its low half.
void UnpackRaw12Pairs(uint8_t* data, size_t firstPair, size_t endPair) {
  for (size_t pair = endPair; pair-- > firstPair;) {
    const uint8_t* packed = data + 3 * pair;
    const uint16_t samples[] = {static_cast<uint16_t>(packed[0] | (packed[1] & 0x0F) << 8),
                                static_cast<uint16_t>(packed[1] >> 4 | packed[2] << 4)};
    std::memcpy(data + pair * sizeof samples, samples, sizeof samples);
  }
}

}  // namespace

void UnpackRaw10Pack(uint8_t* data, size_t trailerLength, int width, int height) {
  UnpackGroupsOfFour<PixelFormat::Raw10Pack>(data, trailerLength, width, height);
}

void UnpackRaw14Pack(uint8_t* data, size_t trailerLength, int width, int height) {
  UnpackGroupsOfFour<PixelFormat::Raw14Pack>(data, trailerLength, width, height);
}

void UnpackRaw12Pack(uint8_t* data, size_t trailerLength, int width, int height, Simd simd) {
  const size_t pixels = MakeRoom(PixelFormat::Raw12Pack, data, trailerLength, width, height);
  const size_t start = pixels - pixels % kRaw12VectorPixels;
  UnpackRaw12Pairs(data, start / 2, pixels / 2);
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, UnpackRaw12Start);
  if (vectorForm(data, static_cast<int>(start)) == 0) UnpackRaw12Pairs(data, 0, start / 2);
}

bool CopyRect(uint8_t* data, int imageWidth, int imageHeight, int rectWidth, int rectHeight, int rectLeft, int rectTop,
              int bytesPerPixel, size_t trailerLength) {
  if (std::min({imageWidth, imageHeight, rectWidth, rectHeight, rectLeft, rectTop, bytesPerPixel}) < 0) return false;
  if (rectWidth > imageWidth - rectLeft || rectHeight > imageHeight - rectTop) return false;

  const auto image = ImageView<uint8_t>::Packed(data, imageWidth, imageHeight, bytesPerPixel);
  const auto cropped = ImageView<uint8_t>::Packed(data, rectWidth, rectHeight, bytesPerPixel);
  for (int y = 0; y < rectHeight; ++y) {
    std::memmove(cropped.Row(y), image.Pixel(rectLeft, rectTop + y), cropped.RowSamples());
  }
  std::memmove(cropped.Row(rectHeight), image.Row(imageHeight), trailerLength);
  return true;
}

}  // namespace orvex

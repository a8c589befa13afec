/*
 * Finds how many bits of raw samples are really in use and turns one or three planes into a
 * picture. DevelopPlanes first scales the samples to a legal depth, then demosaics a filtered
 * plane through the SDK or interleaves the others. It works in the caller's planes: they are
 * shifted in place, and a mosaic may be moved out of them.
 */
#include "viewer/formats/develop.h"

#include <algorithm>
#include <numeric>

#include "viewer/base/sdk_library.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

/// The SDK's demosaic writes nothing at all for a mosaic narrower or lower than this.
constexpr int kSmallestMosaicSide = 4;

// A raw image has no padding, so its rows are one run of samples.
size_t SampleCount(const ImageDib& plane) {
  // Widened before the product, which would overflow an int at 50,000 x 50,000.
  return static_cast<size_t>(plane.Width()) * static_cast<size_t>(plane.Height());
}

template <typename Sample>
unsigned UsedBits(const ImageDib& plane) {
  const Sample* first = plane.Row<Sample>(0);
  return std::reduce(first, first + SampleCount(plane), 0u, std::bit_or<unsigned>());
}

template <typename Sample>
void ShiftUp(ImageDib& plane, int shift) {
  for (Sample& sample : std::span(plane.Row<Sample>(0), SampleCount(plane))) {
    sample = static_cast<Sample>(sample << shift);
  }
}

template <typename Sample>
void Interleave(std::span<ImageDib> planes, ImageDib& colour) {
  for (int y = 0; y < colour.Height(); ++y) {
    const Sample* red = planes.front().Row<Sample>(y);
    // Of three planes this is index 1. Of a single one it is index 0, the same plane as red and
    // blue, which gives grey.
    const Sample* green = planes[planes.size() / 2].Row<Sample>(y);
    const Sample* blue = planes.back().Row<Sample>(y);
    Sample* out = colour.Row<Sample>(y);
    for (int x = 0, width = colour.Width(); x < width; ++x) {
      *out++ = blue[x];
      *out++ = green[x];
      *out++ = red[x];
    }
  }
}

}  // namespace

int TrueDepth(std::span<const ImageDib> planes, int claimedBits) {
  const int storedBits = planes.front().SampleBits();
  // Only claims of 9 to 15 bits in 16, or 1 to 7 in 8, are checked against the samples; the rest
  // give the storage size.
  if (claimedBits >= storedBits || claimedBits <= storedBits - 8) return storedBits;
  for (const ImageDib& plane : planes) {
    const unsigned used = storedBits > 8 ? UsedBits<uint16_t>(plane) : UsedBits<uint8_t>(plane);
    // With a claim of 12, combined bits of 0x0FFF leave 0 and the claim stands; 0xFFF0 leaves 15
    // and the answer is 16.
    if (used >> claimedBits != 0) return storedBits;
  }
  return claimedBits;
}

LoadedImage DevelopPlanes(std::span<ImageDib> planes, int depth) {
  const bool isDeep = depth > 8;
  const int legalDepth = LegalColourDepth(depth);
  if (const int shift = legalDepth - depth; shift > 0) {
    for (ImageDib& plane : planes) isDeep ? ShiftUp<uint16_t>(plane, shift) : ShiftUp<uint8_t>(plane, shift);
  }

  ImageDib& first = planes.front();
  const bool isMosaic = planes.size() == 1 && first.Bayer() != BayerCode::Mono;
  if (isMosaic && !Sdk().deBayerV2) {
    // This adds to the shift above, 16 - depth in all: a 12-bit sample of 4095 ends as 65520,
    // whatever the legal depth between.
    if (isDeep) ShiftUp<uint16_t>(first, 16 - legalDepth);
    return std::move(first);
  }

  if (isMosaic && std::min(first.Width(), first.Height()) < kSmallestMosaicSide) {
    return {FileError::Unsupported, QString("%1 x %2 mosaic").arg(first.Width()).arg(first.Height())};
  }
  ImageDib colour = ImageDib::Create(first.Width(), first.Height(), pixora::PlainFormat(3, legalDepth));
  if (!colour) return FileError::TooLarge;
  if (isMosaic) {
    Sdk().deBayerV2(static_cast<unsigned>(first.Bayer()), first.Width(), first.Height(), first.Row(0), colour.Row(0),
                    static_cast<unsigned char>(legalDepth), isDeep ? 48 : 24);
  } else {
    isDeep ? Interleave<uint16_t>(planes, colour) : Interleave<uint8_t>(planes, colour);
  }
  return colour;
}

}  // namespace skylarq

/*
 * Completes a product record from its resolution table and flags. finalize_model derives the sizes
 * first, then adds implied flags and the defect table count, and copies the result into the legacy
 * descriptor last, so that the copy has the clamped preview count and the added flags.
 * ScaleUsbBlock works separately, on a block size that the caller passes in.
 */
#include "sdk/base/model.h"

#include <algorithm>
#include <iterator>

#include "sdk/base/pixel_format.h"

namespace orvex {
namespace {

using enum ModelFlag;

/// Room behind the pixels for the frame's trailer, in samples.
constexpr uint32_t kTrailerSamples = 8192;
constexpr int kHdrBitDepth = 16;
constexpr uint32_t kSmallUsbBlock = 256 * 1024;
constexpr uint32_t kLargeUsbBlock = 512 * 1024;
constexpr uint32_t kLargeBlockMinWidth = 1024;

// The widest form decides, so a model with both Raw8 and Raw12 gets 2 bytes.
uint32_t BytesPerPixel(const Model& model, bool hdr) {
  if (model.Has(Yuv444 | Rgb888)) return 3;
  if (hdr || model.Has(Raw10 | Raw11 | Raw12 | Raw14 | Raw16 | Yuv411 | Vuyy | Gmcy12 | Uyvy | AnyPackedRaw)) return 2;
  return 1;
}

void DeriveSizes(Model& model, bool hdr) {
  // Clamped first because the loop writes to the fixed-size `resolutions` array.
  model.previewCount = std::min<uint32_t>(model.previewCount, std::size(model.resolutions));
  for (uint32_t i = 0; i < model.previewCount; ++i) {
    const ResolutionRecord& resolution = model.resolutionTable[i];
    model.resolutions[i] = {resolution.width, resolution.height};
    model.maxWidth = std::max(model.maxWidth, resolution.width);
    model.maxHeight = std::max(model.maxHeight, resolution.height);
  }
  if (model.frameBytes == 0) {
    // A 1920 x 1080 Raw12 model gets (2073600 + 8192) * 2 = 4163584 bytes.
    model.frameBytes = (model.maxWidth * model.maxHeight + kTrailerSamples) * BytesPerPixel(model, hdr);
  }
  if (model.IsUsb() && model.usbBlock == 0) {
    model.usbBlock = model.Has(Usb30) && model.maxWidth >= kLargeBlockMinWidth ? kLargeUsbBlock : kSmallUsbBlock;
  }
  model.maxBitDepth = static_cast<uint8_t>(hdr ? kHdrBitDepth : MaxBitDepthOfFlags(model.flags));
}

void FillLegacy(Model& model) {
  OrvexLegacyDescriptor& legacy = model.legacy;
  legacy.name = model.name;
  legacy.flags = static_cast<uint32_t>(model.flags);
  legacy.maxSpeed = model.maxSpeed;
  legacy.previewCount = model.previewCount;
  legacy.stillCount = model.stillCount;
  std::ranges::copy(model.resolutions, legacy.resolutions);
}

}  // namespace

void finalize_model(Model& model, bool hdr) {
  if (!model.IsAccessory()) DeriveSizes(model, hdr);
  if (model.Has(Ddr)) model.Add(Buffer);
  if (model.Has(ConversionGainHdr) && !hdr) model.Add(ConversionGain);
  if (model.Has(CcdProgressive | CcdInterlaced)) model.Add(GlobalShutter);
  // Every reduced resolution has a second defect table for its skipped form.
  const bool hasSkippedForms = model.Has(BinSkip) && model.previewCount > 0;
  // Three resolutions give 5 tables, as the full one has no skipped form. The test for zero above
  // keeps the unsigned subtraction from wrapping.
  model.defectnum = hasSkippedForms ? 2 * model.previewCount - 1 : model.previewCount;
  FillLegacy(model);
}

uint32_t ScaleUsbBlock(const Model& model, uint32_t block, uint32_t percent) {
  const uint32_t packet = model.Has(Usb30) ? 1024 : 512;
  // On USB 3.0, 10 percent of 262144 is 26214, which rounds up to 26 packets or 26624 bytes. Only
  // a product below 100 gives no packets.
  const uint64_t packets = (uint64_t{block} * percent / 100 + packet - 1) / packet;
  return packets == 0 ? block : static_cast<uint32_t>(packets * packet);
}

}  // namespace orvex

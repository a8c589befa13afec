#include <gtest/gtest.h>

#include "sdk/grabber/grabber_device.h"

namespace orvex::grabber {
namespace {

TEST(GrabberDevice, PixelFormatNamesFollowFormatAndMosaic) {
  const struct {
    PixelFormat format;
    uint8_t bayer;
    std::string_view name;
  } kCases[] = {
      {PixelFormat::Raw14, kBayerRggb, "BayerRG14"},
      {PixelFormat::Raw8, kBayerGbrg, "BayerGB8"},
      {PixelFormat::Raw10, kBayerGrbg, "BayerGR10"},
      {PixelFormat::Raw12Pack, kBayerNone, "Mono12Packed"},
      {PixelFormat::Raw10Pack, kBayerBggr, "BayerBG10Packed"},
      {PixelFormat::Hdr12Hl, kBayerRggb, "HDR12HL"},
      {PixelFormat::Hdr12Hl, kBayerNone, "HDR12HL"},
      {PixelFormat::Raw16, kBayerNone, "Mono16"},
      // Formats without a name match no entry, so that the write that needs one fails.
      {PixelFormat::Rgb888, kBayerNone, ""},
      {PixelFormat::Raw11, kBayerRggb, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PixelFormatName(c.format, c.bayer), c.name) << static_cast<int>(c.format) << "/" << int{c.bayer};
  }
}

}  // namespace
}  // namespace orvex::grabber

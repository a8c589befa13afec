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

TEST(GrabberDevice, ConversionGainEntryFollowsTheModelFlags) {
  constexpr uint64_t kHdr = uint64_t{1} << 35, kThreeLevels = uint64_t{1} << 26;
  const struct {
    uint8_t mode;
    uint64_t flags;
    std::string_view entry;
  } kCases[] = {
      {0, kHdr, "LCG"},         {1, kThreeLevels, "HCG"},        {2, kHdr, "HDR"},
      {2, kThreeLevels, "MCG"}, {7, kHdr | kThreeLevels, "HDR"}, {0, 0, ""},  // no conversion gain at all
  };
  for (const auto& c : kCases) EXPECT_EQ(ConversionGainEntry(c.mode, c.flags), c.entry) << int{c.mode};
}

TEST(GrabberDevice, ColourMatrixIsScaledAndCutTowardZero) {
  const double matrix[9] = {1.0, -0.5, 0.0, 2.5, -1.0, 0.999, 64.0, -0.0009, 1e30};
  const std::array<uint8_t, 18> block = ColourMatrixBlock(matrix);
  const int16_t expected[9] = {1023, -511, 0, 2557, -1023, 1021, static_cast<int16_t>(65472), 0, 0};
  for (size_t i = 0; i < 9; ++i) {
    const auto element = static_cast<int16_t>(block[i * 2] | block[i * 2 + 1] << 8);
    EXPECT_EQ(element, expected[i]) << i;
  }
}

TEST(GrabberDevice, GammaTableAndTapConfigurationSizes) {
  EXPECT_EQ(GammaTableBytes(8), 256u);
  EXPECT_EQ(GammaTableBytes(12), 8192u);
  EXPECT_EQ(GammaTableBytes(1), 2u);
  const struct {
    uint32_t tap;
    int bits;
    std::string_view text;
  } kCases[] = {
      {0x22000000, 8, "MEDIUM_4T8"},   {0x18000000, 12, "DECA_8T12"}, {0x11000000, 10, "BASE_1T10"},
      {0x23000000, 10, "FULL_6T10"},   {0x23000000, 8, "MEDIUM_6T8"}, {0x13000000, 8, "BASE_3T8"},
      {0x12000000, 16, "MEDIUM_2T16"},
  };
  for (const auto& c : kCases) EXPECT_EQ(TapConfiguration(c.tap, c.bits), c.text) << std::hex << c.tap;
}

}  // namespace
}  // namespace orvex::grabber

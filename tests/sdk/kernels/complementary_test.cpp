#include "sdk/kernels/complementary.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvex {
namespace {

TEST(GmcyToBayer, TurnsTheTwoColourDifferencesIntoRedGreenAndBlue) {
  // Even columns lie 8 above odd ones in rows 0 and 3 of every four, and 20 below them in rows 1 and 2.
  constexpr int kSide = 8;
  std::vector<uint8_t> mosaic(kSide * kSide);
  for (int i = 0; i < kSide * kSide; ++i) {
    const int row = i / kSide % 4;
    const int halfDifference = row == 0 || row == 3 ? 4 : -10;
    mosaic[i] = static_cast<uint8_t>(100 + (i % 2 == 0 ? halfDifference : -halfDifference));
  }
  std::vector<uint8_t> bayer(mosaic.size());
  GmcyToBayer<uint8_t>(ImageView<uint8_t>::Packed(mosaic.data(), kSide, kSide),
                       ImageView<uint8_t>::Packed(bayer.data(), kSide, kSide), 170);

  // With s = -8 and t = 20: red is 100 - 4 + 40, green 200 - 20 - 8 but limited, blue 100 + 16 - 10.
  const int expected[2][2] = {{136, 170}, {170, 106}};
  for (int i = 0; i < kSide * kSide; ++i) EXPECT_EQ(bayer[i], expected[i / kSide % 2][i % 2]) << i;
}

}  // namespace
}  // namespace orvex

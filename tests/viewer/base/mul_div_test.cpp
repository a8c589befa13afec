/*
 * Checks a × b / c on whole numbers against a table of signs and halves, and on a zero divisor.
 */
#include "viewer/base/mul_div.h"

#include <tuple>

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroWhateverTheSigns) {
  // 5 / 2 is 2.5 and goes to 3, -2.5 to -3; 7 / 3 lies below the half and goes to 2.
  const std::tuple<int64_t, int64_t, int64_t, int64_t> cases[] = {
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, 1, -2, -3},
      {-5, 1, -2, 3},
      {7, 1, 3, 2},
      {-7, 1, 3, -2},
      {7, 1, -3, -2},
      {-7, -1, -3, -2},
      {0, 9, -4, 0},
      // The product is taken in 64 bits: 2³¹ × 2³¹ / 2³¹ would overflow in 32.
      {int64_t{1} << 31, int64_t{1} << 31, int64_t{1} << 31, int64_t{1} << 31},
  };
  for (const auto& [a, b, c, expected] : cases) EXPECT_EQ(MulDiv(a, b, c), expected) << a << " × " << b << " / " << c;
}

TEST(MulDiv, GivesNothingForADivisorOfZero) { EXPECT_EQ(MulDiv(12, 34, 0), 0); }

}  // namespace
}  // namespace skylarq

#include "sdk/models/common/board_binning.h"

namespace orvex::board_binning {

RegPair Method(const HardwareBin& bin) {
  constexpr int kByFour = 2;
  constexpr int kAdd = 4;
  const auto method = [&](int factor) { return (factor == 4 ? kByFour : 0) | (bin.methodIndex != 0 ? kAdd : 0); };
  return {kMethod, method(bin.y) << 4 | method(bin.x)};
}

RegList Writes(const HardwareBin& bin) { return {{kBinning, (bin.y > 1 ? 2 : 0) | (bin.x > 1 ? 1 : 0)}, Method(bin)}; }

}  // namespace orvex::board_binning

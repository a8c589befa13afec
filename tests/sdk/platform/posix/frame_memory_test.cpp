#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sdk/platform/aligned_buffer.h"
#include "tests/support/resident_memory.h"

namespace orvex {
namespace {

/// Each kind of memory that frames are kept in, made of a size.
template <typename Block>
class FrameMemory : public testing::Test {};
using FrameBlocks = testing::Types<AlignedBuffer, FrameVector<uint8_t>>;
TYPED_TEST_SUITE(FrameMemory, FrameBlocks);

TYPED_TEST(FrameMemory, FreedFrameBuffersLeaveNoMemoryResidentAfterSizesChange) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address checker keeps freed memory on purpose";
#endif
  constexpr size_t kMiB = size_t{1} << 20;
  constexpr int kBuffers = 16;
  // A large buffer freed first teaches a heap to serve the smaller ones from memory that it keeps; small blocks
  // allocated between them, as a stream's bookkeeping is, keep that memory from shrinking back.
  {
    TypeParam largest(16 * kMiB);
    std::memset(largest.data(), 1, largest.size());
  }
  const size_t before = ResidentBytes();
  std::vector<TypeParam> buffers;
  std::vector<std::unique_ptr<char[]>> bookkeeping;
  for (int i = 0; i < kBuffers; ++i) {
    std::memset(buffers.emplace_back(4 * kMiB).data(), 1, 4 * kMiB);
    bookkeeping.push_back(std::make_unique<char[]>(64));
  }
  EXPECT_GE(ResidentBytes(), before + kBuffers * 3 * kMiB);
  buffers.clear();
  EXPECT_LE(ResidentBytes(), before + 4 * kMiB);
}

}  // namespace
}  // namespace orvex

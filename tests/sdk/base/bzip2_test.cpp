#include "sdk/base/bzip2.h"

#include <gtest/gtest.h>
#include <malloc.h>

namespace orvex {
namespace {

/// Below the size from which the heap gives a block pages of its own, so that the test's data leaves the heap as it
/// was.
constexpr size_t kDataBytes = size_t{64} * 1024;

Bytes Sample(size_t size) {
  Bytes data(size);
  uint32_t state = 41;
  for (uint8_t& byte : data) {
    state = state * 1'103'515'245U + 12'345U;
    byte = static_cast<uint8_t>('a' + (state >> 24) % 8);  // Compressible, but not trivially.
  }
  return data;
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
/// Whether the heap serves a block of `size` from pages of its own.
bool IsPaged(size_t size) {
  const size_t before = mallinfo2().hblks;
  void* const block = malloc(size);
  const bool paged = mallinfo2().hblks > before;
  free(block);
  return paged;
}

// First in the program, so that nothing before it has moved the threshold. glibc serves large blocks from pages
// of their own only up to the largest such block freed so far, and then lets every thread's heap keep twice that much
// free memory resident. The working memory of the largest blocks, several MiB, must not move that threshold.
TEST(Bzip2, LeavesTheHeapGivingLargeBlocksPagesOfTheirOwn) {
  // A paged block that is freed raises the threshold to its own size, so the second look asks for more.
  constexpr size_t kFirstLook = size_t{512} * 1024;
  constexpr size_t kSecondLook = size_t{1024} * 1024;
  if (!IsPaged(kFirstLook)) GTEST_SKIP() << "an earlier test has raised the threshold";

  const Bytes data = Sample(kDataBytes);
  const std::optional<Bytes> packed = Bzip2Compress(data, kDataBytes);
  ASSERT_TRUE(packed);
  ASSERT_TRUE(Bzip2Decompress(*packed, data.size()));
  EXPECT_TRUE(IsPaged(kSecondLook));
}
#endif

TEST(Bzip2, RoundTripsAndRefusesWhatDoesNotFitOrIsDamaged) {
  for (const size_t size : {size_t{0}, size_t{1}, kDataBytes}) {
    const Bytes data = Sample(size);
    const std::optional<Bytes> packed = Bzip2Compress(data, kDataBytes);
    ASSERT_TRUE(packed) << size;
    EXPECT_EQ(Bzip2Decompress(*packed, size), data) << size;
    if (size == 0) continue;

    EXPECT_FALSE(Bzip2Decompress(*packed, size - 1)) << size;
    EXPECT_FALSE(Bzip2Compress(data, packed->size() - 1)) << size;
    EXPECT_FALSE(Bzip2Decompress(ByteSpan(*packed).first(packed->size() - 1), size)) << size;
    Bytes damaged = *packed;
    damaged[damaged.size() / 2] ^= 0x55;
    EXPECT_FALSE(Bzip2Decompress(damaged, size)) << size;
  }
}

}  // namespace
}  // namespace orvex

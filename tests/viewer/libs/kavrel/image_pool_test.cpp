#include "viewer/libs/kavrel/image_pool.h"

#include <gtest/gtest.h>

#include "tests/support/resident_memory.h"

namespace skylarq::kavrel {
namespace {

// A sanitizer holds freed memory back, so what is resident cannot fall there.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
using orvex::ResidentBytes;

/// Uses one frame of a camera's video in a pool of its own, as each opened camera does, and lets both go.
void UseOneFrame() {
  ImagePool pool;
  const std::shared_ptr<ImageDib> image = pool.Take({2448, 2048}, {24});
  ASSERT_TRUE(image);
  std::ranges::fill(image->Bytes(), uint8_t{7});
}

TEST(ImagePool, TheFramesOfACameraThatClosedGiveTheirMemoryBackToTheSystem) {
  // The first frame freed teaches the C library to keep the later ones in its heap.
  UseOneFrame();
  const size_t before = ResidentBytes();
  for (int camera = 0; camera < 3; ++camera) UseOneFrame();
  EXPECT_LT(ResidentBytes(), before + (size_t{4} << 20)) << "a closed camera's frames stay resident";
}
#endif

}  // namespace
}  // namespace skylarq::kavrel

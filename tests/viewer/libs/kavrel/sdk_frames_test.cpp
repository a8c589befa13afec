/*
 * Plays the SDK's part against SdkFrames: Provide lends buffers, Render fills one as the SDK
 * would, and Collect turns it into a Frame. Rows are numbered from the top, so a picture that was
 * not flipped, or was flipped needlessly, shows at once. Comparing addresses tells whether a frame
 * took over its buffer or was copied, and whether a buffer is lent again.
 */
#include "viewer/libs/kavrel/sdk_frames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace skylarq::kavrel {
namespace {

constexpr QSize kLargestVideo(60, 50);
constexpr QSize kLargestStill(80, 70);
constexpr unsigned kPixelFormat = ORVEX_PIXELFORMAT_RAW8;
constexpr unsigned kMosaicFourCc = ORVEX_FOURCC_RGGB;
/// A camera that sends colour pixels of its own.
constexpr unsigned kColourFourCc = ORVEX_FOURCC_RGB8;

/// What the SDK does with a colour buffer: `size`'s rows, each filled with its number from the top.
void Render(void* buffer, QSize size, bool bottomUp = true) {
  // Rows are padded to a multiple of four bytes: 30 pixels take 90 bytes and a stride of 92.
  const size_t stride = (static_cast<size_t>(size.width()) * 3 + 3) / 4 * 4;
  for (int row = 0; row < size.height(); ++row) {
    std::memset(static_cast<uint8_t*>(buffer) + row * stride, bottomUp ? size.height() - 1 - row : row, stride);
  }
}

/// How the SDK writes rows for a source that asked for `developedTopDown`: only what it develops from a mosaic follows.
struct RowCase {
  bool developedTopDown;
  unsigned fourCc;
  bool bottomUp;
};
constexpr RowCase kRowCases[] = {{false, kMosaicFourCc, true},
                                 {true, kMosaicFourCc, false},
                                 {false, kColourFourCc, true},
                                 {true, kColourFourCc, true}};

// Compares whole strides, padding included, which works because Render fills the padding as well.
// Row numbers must fit in a byte, so pictures may have at most 256 rows.
bool IsUpright(const ImageDib& image) {
  for (int y = 0; y < image.Height(); ++y) {
    if (std::count(image.Row(y), image.Row(y) + image.Stride(), y) != static_cast<ptrdiff_t>(image.Stride())) {
      return false;
    }
  }
  return true;
}

// Buffers borrowed from SdkFrames, not owned here. A pointer that Provide leaves alone stays null.
struct Lent {
  void* image = nullptr;
  void* raw = nullptr;
  void* wide = nullptr;
};

Lent Provide(SdkFrames& frames, bool still) {
  Lent lent;
  frames.Provide(still, CaptureFormat::Rgb24, kPixelFormat, &lent.image, &lent.raw, &lent.wide);
  return lent;
}

// Reports a finished picture by its address, which is what ties it to a lent buffer. The raw and
// wide buffers are null, as none are lent for Rgb24.
Frame Collect(SdkFrames& frames, const void* image, QSize size, unsigned fourCc = kMosaicFourCc) {
  OrvexFrameInfoExt info{};
  info.width = static_cast<unsigned>(size.width());
  info.height = static_cast<unsigned>(size.height());
  return frames.Collect(image, nullptr, nullptr, info, kPixelFormat, fourCc, false);
}

TEST(SdkFrames, AFrameThatFillsItsBufferIsThatBufferUpright) {
  for (const RowCase& rows : kRowCases) {
    SdkFrames frames(kLargestVideo, kLargestStill);
    frames.SetDevelopedTopDown(rows.developedTopDown);
    // The turned size needs more room because of padding: 60x50 takes 180 * 50 = 9000 bytes, but
    // 50x60 takes 152 * 60 = 9120. The buffer has to hold either.
    for (const QSize size : {QSize(60, 50), QSize(50, 60)}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", top down " << rows.developedTopDown
                                      << ", FourCC " << rows.fourCc);
      const Lent lent = Provide(frames, false);
      ASSERT_TRUE(lent.image);
      EXPECT_FALSE(lent.raw || lent.wide);
      Render(lent.image, size, rows.bottomUp);
      const Frame frame = Collect(frames, lent.image, size, rows.fourCc);
      ASSERT_TRUE(frame.image);
      EXPECT_EQ(frame.image->Size(), size);
      EXPECT_EQ(frame.image->Bytes().data(), lent.image) << "no copy";
      EXPECT_TRUE(IsUpright(*frame.image));
      // The frame must stay in scope up to here, as holding it is what keeps its buffer from being
      // lent.
      EXPECT_NE(Provide(frames, false).image, lent.image) << "a frame that is still held is not lent again";
    }
  }
}

TEST(SdkFrames, ASmallFrameIsCopiedUprightAndItsBufferLentAgain) {
  // A frame held keeps no more than its own size, as a recording's queue counts it.
  for (const RowCase& rows : kRowCases) {
    SCOPED_TRACE(testing::Message() << "top down " << rows.developedTopDown << ", FourCC " << rows.fourCc);
    SdkFrames frames(kLargestVideo, kLargestStill);
    frames.SetDevelopedTopDown(rows.developedTopDown);
    const Lent lent = Provide(frames, false);
    Render(lent.image, {30, 20}, rows.bottomUp);
    const Frame frame = Collect(frames, lent.image, {30, 20}, rows.fourCc);
    ASSERT_TRUE(frame.image);
    EXPECT_NE(frame.image->Bytes().data(), lent.image);
    EXPECT_TRUE(IsUpright(*frame.image));
    // The frame is still held, but it is a copy, so the buffer is free at once.
    EXPECT_EQ(Provide(frames, false).image, lent.image);
  }
}

TEST(SdkFrames, VideoAndStillsAreLentApartAndAFailedFrameLendsItsBufferAgain) {
  SdkFrames frames(kLargestVideo, kLargestStill);
  const Lent video = Provide(frames, false);
  const Lent still = Provide(frames, true);
  EXPECT_NE(video.image, still.image);
  // No Collect followed the first Provide, as when the SDK fails to deliver, so the same buffer is
  // offered again.
  EXPECT_EQ(Provide(frames, false).image, video.image) << "nothing came of the first";

  // A still at the largest size fits its own buffer.
  Render(still.image, kLargestStill);
  const Frame large = Collect(frames, still.image, kLargestStill);
  ASSERT_TRUE(large.image);
  EXPECT_EQ(large.image->Bytes().data(), still.image);
  EXPECT_TRUE(IsUpright(*large.image));

  // A buffer of the SDK's own is copied.
  std::vector<uint8_t> own(32 * 3 * 5);
  Render(own.data(), {4, 5});
  const Frame copied = Collect(frames, own.data(), {4, 5});
  ASSERT_TRUE(copied.image);
  EXPECT_NE(copied.image->Bytes().data(), own.data());
  EXPECT_TRUE(IsUpright(*copied.image));
  // The copied frame came from an address that was never lent, so collecting it must leave the
  // lent video buffer on offer.
  EXPECT_EQ(Provide(frames, false).image, video.image) << "the video buffer was not used";
}

}  // namespace
}  // namespace skylarq::kavrel

/*
 * Plays generated videos from disk and checks, by the index drawn into each picture, that no frame
 * is lost and that seeking lands exactly. Further tests cover the reasons given when opening
 * fails, and the ImagePool, whose images are reused once released. A RecordingListener gathers the
 * frames, and its Take empties the list, so each check sees just what came since the last.
 */
#include "viewer/libs/kavrel/video_source.h"

#include "tests/viewer/libs/kavrel/recording_listener.h"
#include "tests/viewer/support/test_video.h"
#include "viewer/libs/kavrel/image_pool.h"

namespace skylarq::kavrel {
namespace {

using VideoSourceTest = ViewerTest;

TEST_F(VideoSourceTest, PlaysEveryFrameAndSeeksExactly) {
  // The raw H.264 stream has no container around it to hold an index or a frame count, yet must
  // play and seek like the others.
  const std::pair<const char*, const char*> kFiles[] = {
      {"a.mp4", "libx264"}, {"a.mkv", "libx264"}, {"a.avi", "mpeg4"}, {"a.h264", "libx264"}};
  for (const auto& [name, codec] : kFiles) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteTestVideo(TempPath(name), codec));
    RecordingListener listener;
    const auto source = OpenVideoFile({CameraKind::File, name, TempPath(name)}).source;
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Geometry().FrameSize(), QSize(66, 50));
    Playback& player = *source->Player();

    source->Start(listener);
    // Waiting for the end first matters, as Take(1) is content with one frame and returns whatever
    // has arrived.
    ASSERT_TRUE(WaitFor([&] { return player.IsAtEnd(); }));
    const QList<Frame> frames = listener.Take(1);
    ASSERT_EQ(frames.size(), kTestVideoFrames);
    for (int i = 0; i < kTestVideoFrames; ++i) EXPECT_EQ(TestVideoIndex(*frames[i].image), i);
    EXPECT_EQ(player.FrameCount(), kTestVideoFrames);

    // While paused, a seek yields a single frame, so the size check below holds.
    source->Pause(true);
    // Steps back by one, forward by one and over longer ways; an index past the end must land on
    // the last frame.
    for (const int index : {19, 18, 19, 0, 29, 39, 1000, 9}) {
      player.Seek(index);
      const QList<Frame> sought = listener.Take(1);
      ASSERT_EQ(sought.size(), 1);
      EXPECT_EQ(TestVideoIndex(*sought[0].image), std::min(index, kTestVideoFrames - 1));
      EXPECT_EQ(player.Position(), std::min(index, kTestVideoFrames - 1));
    }
  }
}

TEST_F(VideoSourceTest, SaysWhyItCannotOpen) {
  const auto file = [](const QString& path) { return OpenVideoFile({CameraKind::File, "", path}).failure; };
  EXPECT_EQ(file(TempPath("none.mp4")), kFileNotFound);
  EXPECT_EQ(file(WriteTempFile("text.mp4", "This is no video.")), kInvalidFileFormat);

  ASSERT_TRUE(WriteTestVideo(TempPath("a.avi"), "mpeg4"));
  const auto stream = [](const QString& url) { return OpenVideoStream({CameraKind::File, "", url}, false).failure; };
  EXPECT_EQ(stream("tcp://127.0.0.1:1"), kUnreachable);
  // The file exists, so the refusal comes from the kind of address and not from a missing file.
  EXPECT_EQ(stream("file://" + TempPath("a.avi")), ORVEX_E_INVALIDARG) << "an address must not read local files";
}

TEST(ImagePool, ReusesAnImageOnlyOnceNobodyHoldsIt) {
  // Optional, so that the pool can be destroyed before an image taken from it, which must stay
  // usable.
  std::optional<ImagePool> pool(std::in_place);
  auto first = pool->Take({8, 8}, {24});
  const ImageDib* address = first.get();
  const auto second = pool->Take({8, 8}, {24});
  EXPECT_NE(second.get(), address);
  first.reset();
  EXPECT_EQ(pool->Take({8, 8}, {24}).get(), address);
  EXPECT_EQ(pool->Take({4, 8}, {24})->Width(), 4);
  pool.reset();
  EXPECT_EQ(second->Width(), 8);
}

TEST(ImagePool, ReshapesAnImageWithRoomToTheSizeAskedFor) {
  ImagePool pool;
  auto large = pool.Take({8, 8}, {24}, {8, 8});
  const uint8_t* const pixels = large->Bytes().data();
  large.reset();
  // The third argument is the room to reserve. A 4x2 image fits in the released 8x8 one and takes
  // over its pixels.
  const auto small = pool.Take({4, 2}, {24}, {8, 8});
  EXPECT_EQ(small->Size(), QSize(4, 2));
  EXPECT_EQ(small->Bytes().data(), pixels) << "the same pixels, with room to grow again";
  EXPECT_TRUE(pool.Take({9, 8}, {24}, {8, 8})->Size() == QSize(9, 8)) << "more than the room makes a new one";
}

}  // namespace
}  // namespace skylarq::kavrel

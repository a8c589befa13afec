#include "sdk/camera/frame_access.h"

#include <gtest/gtest.h>

#include "tests/sdk/camera/scripted_camera.h"

namespace orvex {
namespace {

TEST(FrameAccess, TakesTheOldestFramesInTurnAndLeavesAnEmptyQueueAlone) {
  ScriptedCamera camera;
  IFrameAccess* frames = Query<IFrameAccess>(*camera);
  ASSERT_NE(frames, nullptr);
  BackFrame frame;
  frames->PopVideoFrame(frame);
  EXPECT_TRUE(frame.Empty());

  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = 2;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_IMAGE, 2));
  frames->PopStillFrame(frame);
  EXPECT_TRUE(frame.Empty());
  frames->PopVideoFrame(frame);
  ASSERT_FALSE(frame.Empty());
  EXPECT_EQ(frame.width, kPreviewWidth);
  EXPECT_EQ(frame.height, kPreviewHeight);
  // Rows of 34 pixels take 102 bytes, padded to 104; blue, green and red carry the same grey.
  ASSERT_EQ(frame.pixels.size(), 104u * kPreviewHeight);
  EXPECT_EQ(frame.pixels[104 * 2 + 3 * 5], SceneAt(5, 2));
  EXPECT_EQ(frame.pixels[104 * 2 + 3 * 5 + 2], SceneAt(5, 2));
  const uint32_t first = frame.info.seq;

  BackFrame second;
  frames->PopVideoFrame(second);
  ASSERT_FALSE(second.Empty());
  EXPECT_GT(second.info.seq, first);
  EXPECT_EQ(frames->ReturnFrame(frame), 0);
  EXPECT_TRUE(frame.Empty());
  EXPECT_EQ(frames->FreeFrame(second), 0);
  EXPECT_TRUE(second.Empty());
  frames->PopVideoFrame(frame);
  EXPECT_TRUE(frame.Empty());
  // A cleared record goes back as it is.
  EXPECT_EQ(frames->ReturnFrame(frame), 0);
  EXPECT_TRUE(frame.Empty());
}

}  // namespace
}  // namespace orvex

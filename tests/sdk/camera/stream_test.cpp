// Starting, pausing, flushing and rebuilding a stream, and what happens when its reader is slow.
#include <gmock/gmock.h>

#include <future>
#include <thread>

#include "tests/sdk/camera/scripted_camera.h"

namespace orvex {
namespace {

using testing::Each;
using testing::ElementsAre;

// No frame is pulled until the overflow counter has moved, so reading starts with the queues
// already full. All numbers from 0 to 19 must still come out in a row: without real time, an
// overflow makes the camera wait and costs no frame.
TEST(SlowReader, GetsEveryFrameUnlessItAsksForRealTime) {
  for (const int raw : {0, 1}) {
    ScriptedCamera camera;
    camera.Put(ORVEX_OPTION_RAW, raw);
    ASSERT_EQ(camera.Start(), S_OK);
    camera.device->frames = 20;
    ASSERT_TRUE(Eventually([&] { return camera.Get(ORVEX_OPTION_FRONTEND_OVERFLOW) > 0; }));
    for (uint32_t expected = 0; expected < 20; ++expected) {
      ASSERT_EQ(camera.Pull(), S_OK);
      EXPECT_EQ(camera.info.seq, expected);
    }
  }
}

TEST(SlowReader, InRealTimeNeverHoldsUpTheCamera) {
  for (const int mode : {ORVEX_REALTIME_NEWEST, ORVEX_REALTIME_DROP_OLDEST}) {
    ScriptedCamera camera;
    ASSERT_EQ(Orvex_put_RealTime(camera, mode), S_OK);
    ASSERT_EQ(camera.Start(), S_OK);
    for (int sent = 1; sent <= 20; ++sent) {
      // Frames go out one at a time, each awaited by its event count before the next, so which of
      // them are dropped doesn't depend on timing. Nothing is pulled meanwhile, so a mode that
      // waited for the reader would get stuck here.
      camera.device->frames = 1;
      ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_IMAGE, sent));
    }
    const int waiting = mode == ORVEX_REALTIME_NEWEST ? 1 : camera.Get(ORVEX_OPTION_BACKEND_DEQUE_LENGTH);
    EXPECT_EQ(camera.Get(ORVEX_OPTION_BACKEND_QUEUED), waiting);
    ASSERT_EQ(camera.Pull(), S_OK);
    // Numbers run from 0 to 19, so the oldest frame left is 20 minus those waiting: 19 with one
    // kept, 17 with a queue of three.
    EXPECT_EQ(camera.info.seq, static_cast<uint32_t>(20 - waiting));
  }
}

TEST(Stream, NeverHasMoreBuffersThanItsPoolHolds) {
  ScriptedCamera camera;
  camera.Put(ORVEX_OPTION_RAW, 1);
  camera.Put(ORVEX_OPTION_FRONTEND_DEQUE_LENGTH, 1024);
  camera.Put(ORVEX_OPTION_BACKEND_DEQUE_LENGTH, 1024);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = ScriptedDevice::kEndless;
  ASSERT_TRUE(Eventually([&] { return camera.Get(ORVEX_OPTION_FRONTEND_OVERFLOW) > 0; }));
  // The two queues were asked to hold 1024 each, 2048 together, yet without a reader the device
  // gets no further than 1024 frames, because both draw on the same buffers.
  EXPECT_EQ(camera.device->sent, 1024U);
}

TEST(Stream, FlushCountsWhatItDropsAndPauseHoldsTheCameraBack) {
  ScriptedCamera camera;
  EXPECT_EQ(Orvex_Pause(camera, 1), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(camera.Start(), E_UNEXPECTED);

  // Three frames fill the back queue, and the pipeline waits with the fourth.
  camera.device->frames = 5;
  // Three frames in the back queue, one held by the pipeline and one still in front make the five.
  // Both conditions are awaited because the device may have sent five while the pipeline is still
  // moving them.
  ASSERT_TRUE(Eventually([&] { return camera.device->sent == 5 && camera.Get(ORVEX_OPTION_BACKEND_OVERFLOW) > 0; }));
  EXPECT_EQ(Orvex_Flush(camera), 5);

  EXPECT_EQ(Orvex_Pause(camera, 1), S_OK);
  EXPECT_EQ(Orvex_Pause(camera, 1), S_FALSE);
  camera.device->frames = 1;
  EXPECT_EQ(Orvex_WaitImageV4(camera, 30, camera.image.data(), 0, 0, 0, nullptr), RPC_E_TIMEOUT);
  EXPECT_EQ(Orvex_Pause(camera, 0), S_OK);
  ASSERT_EQ(camera.Pull(), S_OK);
  // The flushed frames were 0 to 4, so a 5 shows that flushing doesn't restart the numbering and
  // that the frame held back by the pause wasn't lost.
  EXPECT_EQ(camera.info.seq, 5U);

  Orvex_Pause(camera, 1);
  Orvex_Stop(camera);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = 1;
  EXPECT_EQ(camera.Pull(), S_OK) << "a pause ends with its stream";
}

TEST(Stream, StopEndsAWaitingPull) {
  ScriptedCamera camera;
  ASSERT_EQ(camera.Start(), S_OK);
  // Nothing orders this pull against the stop, so it may begin before or after it; the result has
  // to be E_UNEXPECTED either way.
  auto pulled = std::async(std::launch::async, [&] { return camera.Pull(); });
  Orvex_Stop(camera);
  EXPECT_EQ(pulled.get(), E_UNEXPECTED);
}

TEST(Stream, WhatWouldRestartItIsRefusedInACallback) {
  for (const int callbackThread : {0, 1}) {
    struct Application {
      ScriptedCamera<> camera{ModelFlag::Raw12};
      Journal<HRESULT> results;
    } application;
    // Captures nothing, so that it converts to the plain function pointer the C API takes; camera
    // and journal come in through self.
    const auto meddle = [](unsigned event, void* self) {
      if (event != ORVEX_EVENT_IMAGE) return;
      auto& [camera, results] = *static_cast<Application*>(self);
      EXPECT_GE(Orvex_Flush(camera), 0);
      // Closing from a callback must leave the camera usable, since the calls below go on with it.
      Orvex_Close(camera);
      // The braced list makes all eight calls in order before the first result is stored, and the
      // test waits for that number. Each() would also match an empty list.
      for (const HRESULT result : {Orvex_put_Roi(camera, 0, 0, 8, 8), camera.Put(ORVEX_OPTION_BITDEPTH, 1),
                                   camera.Put(ORVEX_OPTION_BINNING, 2), camera.Put(ORVEX_OPTION_ROTATE, 90),
                                   camera.Put(ORVEX_OPTION_TRIGGER, 1), camera.Put(ORVEX_OPTION_FACTORY, 0),
                                   camera->ResetDefect(), Orvex_Stop(camera)}) {
        results.Add(result);
      }
    };
    application.camera.Put(ORVEX_OPTION_CALLBACK_THREAD, callbackThread);
    ASSERT_EQ(Orvex_StartPullModeWithCallback(application.camera, meddle, &application), S_OK);
    application.camera.device->frames = 1;
    ASSERT_TRUE(application.results.AwaitSize(8));
    EXPECT_THAT(application.results.All(), Each(RPC_E_WRONG_THREAD));
    // Ends the callbacks before application goes out of scope, where results is destroyed ahead of
    // camera.
    Orvex_Stop(application.camera);
  }
}

TEST(Stream, SurvivesThreadsThatFlushPauseSnapAndRestartAtOnce) {
  ScriptedCamera camera(ModelFlag::Mono | ModelFlag::Raw12);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = ScriptedDevice::kEndless;
  const auto pull = [&](int still) {
    // A buffer of its own keeps this thread off camera.image. The result is dropped, as a timeout
    // or a refusal is normal while other threads pause and restart the stream.
    std::vector<uint8_t> image(camera.image.size());
    Orvex_WaitImageV4(camera, 1, image.data(), still, 0, 0, nullptr);
  };
  // Each action runs 100 times on a thread of its own. Where i is used, its parity switches
  // between two settings, such as region widths 8 and 10.
  const std::function<void(int)> actions[] = {
      [&](int) { Orvex_Flush(camera); },
      [&](int i) { Orvex_Pause(camera, i % 2 == 0); },
      [&](int i) { Orvex_Snap(camera, static_cast<unsigned>(i % 2)); },
      [&](int i) { Orvex_put_Roi(camera, 0, 0, 8 + static_cast<unsigned>(i % 2) * 2, 8); },
      [&](int i) { camera.Put(ORVEX_OPTION_BITDEPTH, i % 2); },
      [&](int i) { pull(i % 2); },
  };
  {
    // A jthread joins when destroyed, so all six are done at the end of this block, before the
    // state is set straight.
    std::vector<std::jthread> threads;
    for (const auto& action : actions) {
      threads.emplace_back([&action] {
        for (int i = 0; i < 100; ++i) action(i);
      });
    }
  }
  Orvex_Pause(camera, 0);
  // A region of all zeros brings back the whole picture, and the first frame pulled after it must
  // already have the full width.
  ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 0, 0), S_OK);
  ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(camera.info.width, unsigned{kPreviewWidth});
}

TEST(Stills, InterruptThePreviewOnceAndLetItResume) {
  ScriptedCamera camera(ModelFlag::Raw12);
  camera.Put(ORVEX_OPTION_BITDEPTH, 1);
  EXPECT_EQ(Orvex_Snap(camera, 0), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(Orvex_Snap(camera, 2), E_INVALIDARG);
  EXPECT_EQ(Orvex_SnapN(camera, 0, 0), E_INVALIDARG);

  ASSERT_EQ(Orvex_SnapN(camera, 0, 3), S_OK);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(camera.Pull(true), S_OK);
    EXPECT_EQ(camera.info.width, 64U);
    EXPECT_TRUE(camera.info.flag & ORVEX_FRAMEINFO_STILL);
  }
  // Three stills cost one switch there and one back, not a pair for each.
  EXPECT_THAT(camera.device->calls.All(), ElementsAre("to still", "to video"));

  ASSERT_EQ(Orvex_SnapR(camera, 0, 1), S_OK);
  ASSERT_EQ(camera.Pull(true), S_OK);
  // Row 47, column 63 of a 64-wide image is element 3071. The 12-bit sample sits at the top of its
  // 16 bits, so 0xABC would be stored as 0xABC0.
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(camera.image.data())[47 * 64 + 63], SceneAt(63, 47) << 4);

  camera.device->frames = 1;
  ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(camera.info.width, unsigned{kPreviewWidth});
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_STILL_IMAGE), 4);
}

TEST(Stills, OfTheVideoSizeComeFromTheStreamAndGiveTheirBuffersBack) {
  ScriptedCamera camera;
  ASSERT_EQ(camera.Start(), S_OK);
  for (int i = 0; i < 12; ++i) {
    const bool raw = i % 2 != 0;
    ASSERT_EQ((raw ? Orvex_SnapR : Orvex_SnapN)(camera, ORVEX_SNAP_VIDEO_SIZE, 1), S_OK);
    camera.device->frames = 1;
    ASSERT_EQ(camera.Pull(true), S_OK);
    // Both forms look at pixel (5, 0): raw has one byte a pixel, hence byte 5, while the processed
    // image has three, hence byte 15.
    EXPECT_EQ(camera.image[raw ? 5 : 3 * 5], SceneAt(5, 0));
  }
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_IMAGE), 0);
  EXPECT_TRUE(camera.device->calls.All().empty());
}

TEST(Stills, ThatAreLongInComingNeitherBlockNorSufferAFlush) {
  ScriptedCamera camera;
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->stills = 0;
  ASSERT_EQ(Orvex_Snap(camera, 0), S_OK);
  ASSERT_TRUE(camera.device->calls.Await("to still"));
  int width = 0;
  Orvex_get_Size(camera, &width, nullptr);
  EXPECT_EQ(width, kPreviewWidth);

  // Nothing was queued, so the count is 0. The request itself outlives the flush, and its still
  // arrives once the device sends one.
  EXPECT_EQ(Orvex_Flush(camera), 0);
  camera.device->stills = 1;
  EXPECT_EQ(camera.Pull(true), S_OK);
}

TEST(Stills, ThatTheDeviceDoesNotSendAreGivenUpAndVideoGoesOn) {
  ScriptedCamera camera;
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->stills = 0;
  ASSERT_EQ(Orvex_SnapN(camera, 0, 2), S_OK);
  // Only once the video grab is held, so that the silence is the still's.
  ASSERT_TRUE(camera.device->calls.Await("to still"));
  camera.device->nextResult = kGrabNoPacket;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_NO_PACKET_TIMEOUT));
  camera.device->stills = 1;
  ASSERT_EQ(camera.Pull(true), S_OK) << "the second pass";

  camera.device->frames = 1;
  ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(camera.info.width, unsigned{kPreviewWidth});
  EXPECT_THAT(camera.device->calls.All(), ElementsAre("to still", "to video")) << "the first pass is not repeated";
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_STILL_IMAGE), 1);
}

TEST(SimulatedTrigger, LetsExactlyTheFramesAskedForThrough) {
  ScriptedCamera camera;
  EXPECT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_EXTERNAL), E_NOTIMPL);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(Orvex_Trigger(camera, 1), E_UNEXPECTED);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), S_OK);
  EXPECT_EQ(Orvex_Snap(camera, 0), E_UNEXPECTED);

  camera.device->frames = ScriptedDevice::kEndless;
  ASSERT_EQ(Orvex_Trigger(camera, 3), S_OK);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(Orvex_WaitImageV4(camera, 30, camera.image.data(), 0, 0, 0, nullptr), RPC_E_TIMEOUT);
  // The device isn't asked for more than the three, so surplus frames aren't made and thrown away.
  EXPECT_EQ(camera.device->sent, 3U);
}

TEST(TriggerSync, TakesOnlyItsOwnImageAndCanBeCancelled) {
  ScriptedCamera camera;
  camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE);
  ASSERT_EQ(camera.Start(), S_OK);
  const auto sync = [&](unsigned waitMs) {
    return Orvex_TriggerSync(camera, waitMs, camera.image.data(), 0, 0, nullptr);
  };

  camera.device->frames = 1;
  EXPECT_EQ(sync(kPatienceMs), S_OK);
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_IMAGE), 0);

  // No frame is due, so the wait ends after 5 ms. A frame that comes later has no caller waiting
  // for it and goes the ordinary way, by event.
  EXPECT_EQ(sync(5), RPC_E_TIMEOUT);
  camera.device->frames = 1;
  EXPECT_TRUE(camera.events.Await(ORVEX_EVENT_IMAGE)) << "the late frame is announced";

  // The loop below cancels again every 2 ms, because a single cancel could come before the waiting
  // has begun.
  auto waiting = std::async(std::launch::async, sync, ORVEX_WAIT_FOREVER);
  while (waiting.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) Orvex_Trigger(camera, 0);
  EXPECT_EQ(waiting.get(), E_CANCELLED);
}

TEST(FactorySettings, BringAStreamBackAtTheDefaultResolution) {
  ScriptedCamera camera;
  ASSERT_EQ(Orvex_put_eSize(camera, 0), S_OK);
  ASSERT_EQ(Orvex_put_Roi(camera, 8, 8, 16, 16), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(Orvex_put_eSize(camera, 1), E_UNEXPECTED);

  ASSERT_EQ(camera.Put(ORVEX_OPTION_FACTORY, 0), S_OK);
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_FACTORY), 1);
  camera.device->frames = 10;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(camera.info.width, unsigned{kPreviewWidth});
}

/// A transport that has a thread of its own, played by the test's, and fills the buffers in its own order.
class CyclingDevice : public ScriptedDevice {
 public:
  using ScriptedDevice::ScriptedDevice;

  HRESULT acquire(FrontBufferSource& frames) override {
    source_ = &frames;
    return S_OK;
  }
  // Replaces whatever is left of an earlier stream, so that none of its buffers is sent in this
  // one.
  HRESULT bEng(std::span<FrontBuffer* const> buffers) override {
    const std::lock_guard lock(mutex_);
    ready_.assign(buffers.begin(), buffers.end());
    return S_FALSE;
  }
  HRESULT cycle(std::span<FrontBuffer* const> buffers) override {
    const std::lock_guard lock(mutex_);
    ready_.insert(ready_.end(), buffers.begin(), buffers.end());
    return S_OK;
  }

  bool TrySend() {
    std::unique_lock lock(mutex_);
    if (ready_.empty()) return false;
    FrontBuffer* next = ready_.front();
    ready_.erase(ready_.begin());
    // A std::mutex isn't recursive and cycle() takes it too, so it must not be held while source_
    // is called, in case buffers come back during the call.
    lock.unlock();

    EXPECT_EQ(source_->Take(next), next);
    Expose(*next, GetBinSize());
    source_->Queue(*next, true);
    return true;
  }

 private:
  FrontBufferSource* source_ = nullptr;
  // Guards ready_, but not source_, which acquire() has to set before a buffer can be sent.
  std::mutex mutex_;
  std::vector<FrontBuffer*> ready_;
};

TEST(OwnTransport, GetsEveryBufferBackWhetherItsFrameWasUsedOrDropped) {
  ScriptedCamera<CyclingDevice> camera(ModelFlag::Mono | ModelFlag::Gige);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_CALLBACK_THREAD), 1);
  Orvex_put_RealTime(camera, ORVEX_REALTIME_NEWEST);
  ASSERT_EQ(camera.Start(), S_OK);
  // Fifty frames through a pool of four work only if buffers keep coming back, though nothing is
  // read yet. Eventually covers the moments when none is ready.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(Eventually([&] { return camera.device->TrySend(); }));
  // Keeping only the newest leaves gaps, so the number of pulls is open and the last frame, number
  // 49, ends the loop.
  do {
    ASSERT_EQ(camera.Pull(), S_OK);
  } while (camera.info.seq != 49);
  EXPECT_TRUE(Eventually([&] { return camera.Get(ORVEX_OPTION_FRONTEND_FREE) == 4; }));
}

}  // namespace
}  // namespace orvex

// The forms in which frames reach an application.
#include <gmock/gmock.h>

#include <cstring>

#include "sdk/camera/frame_render.h"
#include "tests/sdk/camera/scripted_camera.h"

namespace orvex {
namespace {

using testing::ElementsAre;

struct Pushed {
  int width = 0;
  int height = 0;
  bool still = false;
  bool hasImage = false;

  bool operator==(const Pushed&) const = default;
};

template <typename Description>
void NotePushed(const void* image, const Description* description, int still, void* journal) {
  Pushed pushed{.still = still != 0, .hasImage = image != nullptr};
  if (description) {
    pushed.width = static_cast<int>(description->width);
    pushed.height = static_cast<int>(description->height);
  }
  static_cast<Journal<Pushed>*>(journal)->Add(pushed);
}

TEST(Push, EveryGenerationGetsFramesStillsAndOneEmptyCallAfterAnError) {
  using Start = HRESULT (*)(OrvexHandle, void*);
  const Start starts[] = {
      [](OrvexHandle h, void* to) { return Orvex_StartPushMode(h, NotePushed<BitmapHeader>, to); },
      [](OrvexHandle h, void* to) { return Orvex_StartPushModeV2(h, NotePushed<FrameInfoV2>, to); },
      [](OrvexHandle h, void* to) { return Orvex_StartPushModeV3(h, NotePushed<FrameInfoV2>, to, nullptr, nullptr); },
      [](OrvexHandle h, void* to) { return Orvex_StartPushModeV4(h, NotePushed<FrameInfoExt>, to, nullptr, nullptr); },
  };
  for (const Start start : starts) {
    Journal<Pushed> pushed;
    ScriptedCamera camera(ModelFlag::None);
    ASSERT_EQ(start(camera, &pushed), S_OK);
    camera.device->frames = 1;
    ASSERT_TRUE(pushed.AwaitSize(1));
    ASSERT_EQ(Orvex_SnapR(camera, 0, 1), S_OK);
    ASSERT_TRUE(pushed.AwaitSize(2));
    camera.device->nextResult = kGrabFailed;
    ASSERT_TRUE(pushed.AwaitSize(3));
    Orvex_Stop(camera);
    EXPECT_THAT(pushed.All(), ElementsAre(Pushed{34, 18, false, true}, Pushed{64, 48, true, true}, Pushed{}));
  }
}

TEST(Push, ARotatedImageHasTheSizeThatItsHeaderStates) {
  Journal<BitmapHeader> headers;
  ScriptedCamera camera(ModelFlag::None);
  camera.Put(ORVEX_OPTION_ROTATE, 90);
  const auto readAll = [](const void* image, const BitmapHeader* header, int, void* journal) {
    const auto* bytes = static_cast<const uint8_t*>(image);
    EXPECT_EQ(std::vector(bytes, bytes + header->sizeImage).back(), 0);  // Padding, and within the buffer.
    static_cast<Journal<BitmapHeader>*>(journal)->Add(*header);
  };
  ASSERT_EQ(Orvex_StartPushMode(camera, readAll, &headers), S_OK);
  camera.device->frames = 1;
  ASSERT_TRUE(headers.AwaitSize(1));

  const BitmapHeader header = headers.All()[0];
  EXPECT_EQ(header.width, kPreviewHeight);
  EXPECT_EQ(header.height, kPreviewWidth);
  EXPECT_EQ(header.sizeImage, 56U * kPreviewWidth);
}

TEST(Push, AProviderHasFramesProcessedIntoItsOwnMemory) {
  struct Application {
    std::vector<uint8_t> image = std::vector<uint8_t>(64 * 48 * 3);
    std::vector<uint8_t> raw = std::vector<uint8_t>(64 * 48);
    Journal<uint64_t> contexts;
  } application;
  const auto provide = [](int, void** image, void** raw, void**, unsigned, void* self) {
    *image = static_cast<Application*>(self)->image.data();
    *raw = static_cast<Application*>(self)->raw.data();
  };
  const auto receive = [](const void* image, const BitmapHeader* header, int, const void* raw, const void*,
                          const FrameInfoExt*, unsigned, unsigned fourCc, uint64_t context, void* self) {
    auto& to = *static_cast<Application*>(self);
    EXPECT_TRUE(image == to.image.data() && raw == to.raw.data());
    EXPECT_EQ(fourCc, ORVEX_FOURCC_RGGB);
    EXPECT_EQ(to.raw[static_cast<size_t>(2 * header->width + 5)], SceneAt(5, 2));
    to.contexts.Add(context);
  };
  ScriptedCamera camera(ModelFlag::None);
  ASSERT_EQ(camera->StartPullModeWithCallback(nullptr, nullptr, nullptr, nullptr, receive, provide, &application,
                                              nullptr, nullptr, nullptr, nullptr, 0),
            S_OK);
  camera.device->frames = 1;
  ASSERT_TRUE(application.contexts.AwaitSize(1));
  camera->Snap(0, 2, 0, 77);
  ASSERT_TRUE(application.contexts.AwaitSize(3));
  Orvex_Stop(camera);  // Would free the application's memory, had it entered a pool.
  EXPECT_THAT(application.contexts.All(), ElementsAre(0, 77, 77));
}

TEST(Render, ACallerFillsItsOwnMemoryServesStillsAndRefusesAFrameThatDoesNotFit) {
  ScriptedCamera camera(ModelFlag::None);
  auto* render = Query<IFrameRender>(*camera);
  ASSERT_NE(render, nullptr);
  std::vector<uint8_t> image(static_cast<size_t>(PaddedRowBytes(34, 24)) * 18);
  FrameInfoExt info{};
  EXPECT_EQ(render->Render(image.data(), image.size(), 24, &info), E_UNEXPECTED) << "not started for it";
  ASSERT_EQ(render->StartRendering(nullptr, nullptr), S_OK);
  const auto next = [&](size_t bytes, int bits) {
    HRESULT result = S_FALSE;
    for (int round = 0; round < 200 && result == S_FALSE; ++round)
      result = render->Render(image.data(), bytes, bits, &info);
    return result;
  };
  camera.device->frames = 3;
  EXPECT_EQ(next(image.size() - 1, 24), E_FAIL) << "one byte short";
  EXPECT_EQ(next(image.size(), 32), E_FAIL) << "another depth";
  ASSERT_EQ(next(image.size(), 24), S_OK);
  EXPECT_EQ(info.width, 34u);
  EXPECT_EQ(info.height, 18u);
  EXPECT_NE(std::count(image.begin(), image.end(), 0), static_cast<std::ptrdiff_t>(image.size()));

  // The caller's steps take the still too, which then waits to be pulled.
  std::vector<uint8_t> still(static_cast<size_t>(PaddedRowBytes(64, 24)) * 48);
  ASSERT_EQ(camera->Snap(0, 1, 0, 0), S_OK);
  HRESULT pulled = E_PENDING;
  for (int round = 0; round < 200 && pulled == E_PENDING; ++round) {
    render->Render(image.data(), image.size(), 24, &info);
    pulled = camera->pull_stillimage(0, still.data(), 24, 0, &info);
  }
  EXPECT_EQ(pulled, S_OK);
  EXPECT_EQ(info.width, 64u);
  Orvex_Stop(camera);
  EXPECT_EQ(render->Render(image.data(), image.size(), 24, &info), S_FALSE) << "stopped";
}

TEST(Pull, ConvertsEveryOutputModeToEveryDepthAndPitch) {
  constexpr uint8_t kUntouched = 0xEE;
  const std::pair<int, std::array<int, 3>> modes[] = {
      {ORVEX_RGB_GRAY8, {8, 24, 32}},   {ORVEX_RGB_24, {8, 24, 32}},  {ORVEX_RGB_32, {8, 24, 32}},
      {ORVEX_RGB_GRAY16, {16, 48, 64}}, {ORVEX_RGB_48, {16, 48, 64}}, {ORVEX_RGB_64, {16, 48, 64}},
  };
  for (const auto& [mode, depths] : modes) {
    const size_t sampleBytes = static_cast<size_t>(depths[0]) / 8;
    ScriptedCamera camera(ModelFlag::Mono | ModelFlag::Raw12);
    camera.Put(ORVEX_OPTION_BITDEPTH, sampleBytes == 2);
    camera.Put(ORVEX_OPTION_RGB, mode);
    ASSERT_EQ(camera.Start(), S_OK);
    camera.device->frames = ScriptedDevice::kEndless;
    std::vector<uint8_t> grey(kPreviewWidth * kPreviewHeight * sampleBytes);
    ASSERT_EQ(Orvex_WaitImageV4(camera, kPatienceMs, grey.data(), 0, depths[0], ORVEX_PITCH_PACKED, nullptr), S_OK);
    ASSERT_NE(grey.front(), grey.back());

    for (const int bits : depths) {
      const size_t pixelBytes = static_cast<size_t>(bits) / 8;
      const size_t packed = kPreviewWidth * pixelBytes;
      const std::pair<int, size_t> pitches[] = {{0, (packed + 3) / 4 * 4}, {-1, packed}, {301, 301}};
      for (const auto& [asked, pitch] : pitches) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << ", bits " << bits << ", pitch " << asked);
        std::vector<uint8_t> image(pitch * kPreviewHeight + 1, kUntouched);
        ASSERT_EQ(Orvex_WaitImageV4(camera, kPatienceMs, image.data(), 0, bits, asked, nullptr), S_OK);
        EXPECT_EQ(image.back(), kUntouched);
        for (size_t i = 0; i < grey.size() / sampleBytes; ++i) {
          const uint8_t* pixel = &image[i / kPreviewWidth * pitch + i % kPreviewWidth * pixelBytes];
          for (size_t colour = 0; colour < std::min<size_t>(3, pixelBytes / sampleBytes); ++colour) {
            ASSERT_EQ(std::memcmp(pixel + colour * sampleBytes, &grey[i * sampleBytes], sampleBytes), 0) << i;
          }
        }
        if (bits == 32 && mode != ORVEX_RGB_32) {
          EXPECT_EQ(image[3], mode == ORVEX_RGB_24 ? 0 : kUntouched);
        }
      }
    }
  }
}

TEST(Pull, APeekOrABadArgumentLeavesTheFrameQueued) {
  ScriptedCamera camera;
  const auto pull = [&](void* image, int bits, int pitch) {
    return Orvex_PullImageV4(camera, image, 0, bits, pitch, &camera.info);
  };
  uint8_t* image = camera.image.data();
  EXPECT_EQ(pull(image, 24, 0), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(pull(image, 24, 0), E_PENDING);
  EXPECT_EQ(Orvex_WaitImageV4(camera, 5, image, 0, 24, 0, nullptr), RPC_E_TIMEOUT);

  camera.device->frames = 1;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_IMAGE));
  EXPECT_EQ(pull(nullptr, 0, 0), S_OK);
  EXPECT_EQ(camera.info.width, unsigned{kPreviewWidth});
  for (const auto& [bits, pitch] : {std::pair{48, 0}, {12, 0}, {24, kPreviewWidth * 3 - 1}, {24, -2}}) {
    EXPECT_EQ(pull(image, bits, pitch), E_INVALIDARG) << bits << " " << pitch;
  }
  EXPECT_EQ(pull(image, 24, 0), S_OK);
  EXPECT_EQ(pull(image, 24, 0), E_PENDING);
}

TEST(Pull, AStillFromTheVideoComesWhileEveryVideoRecordWaitsToBePulled) {
  ScriptedCamera camera;
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BACKEND_DEQUE_LENGTH, 2), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = 3;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_IMAGE, 2));

  ASSERT_EQ(Orvex_Snap(camera, ORVEX_SNAP_VIDEO_SIZE), S_OK);
  camera.device->frames = ScriptedDevice::kEndless;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_STILL_IMAGE));
  EXPECT_EQ(camera.Pull(true), S_OK);
  EXPECT_EQ(camera.info.width, unsigned{kPreviewWidth});
  EXPECT_EQ(camera.Pull(), S_OK);
}

TEST(Pull, ARawFrameIsUnpackedAndCutToItsRegion) {
  ScriptedCamera camera(ModelFlag::Raw12Pack);
  camera.Put(ORVEX_OPTION_RAW, 1);
  camera.Put(ORVEX_OPTION_UPSIDE_DOWN, 0);
  camera.Put(ORVEX_OPTION_ROTATE, 90);  // Which raw frames ignore.
  ASSERT_EQ(camera.Put(ORVEX_OPTION_BITDEPTH, 1), S_OK);
  ASSERT_EQ(Orvex_put_Roi(camera, 4, 2, 12, 8), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = 1;
  ASSERT_EQ(camera.Pull(), S_OK);

  ASSERT_EQ(camera.info.width, 12U);
  ASSERT_EQ(camera.info.height, 8U);
  const auto* samples = reinterpret_cast<const uint16_t*>(camera.image.data());
  for (int i = 0; i < 12 * 8; ++i) ASSERT_EQ(samples[i], SceneAt(4 + i % 12, 2 + i / 12) << 4) << i;
}

TEST(Pull, ABorrowedFrameOutlivesARestartAndReturnsToWork) {
  ScriptedCamera camera;
  camera.Put(ORVEX_OPTION_BACKEND_DEQUE_LENGTH, 2);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = ScriptedDevice::kEndless;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_IMAGE, 2));
  std::optional<BackRecord> first = camera->Frames().Borrow(FrameKind::Video);
  std::optional<BackRecord> second = camera->Frames().Borrow(FrameKind::Video);
  ASSERT_TRUE(first && second);

  ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 8, 8), S_OK);
  EXPECT_EQ(first->info.width, unsigned{kPreviewWidth});
  camera->Frames().GiveBack(std::move(*first));
  EXPECT_EQ(camera.Pull(), S_OK);
}

TEST(Tone, ALinearTableIsTheCamerasOwnCopyAndANullOneEndsIt) {
  constexpr size_t kPixel = 3 * 5;  // At (5, 0), in 24 bits.
  ScriptedCamera camera;
  ASSERT_EQ(camera.Start(), S_OK);
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(255 - i);

  ASSERT_EQ(Orvex_put_Linear(camera, table.data(), nullptr), S_OK);
  table.fill(0);
  camera.device->frames = 1;
  ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(camera.image[kPixel], 255 - SceneAt(5, 0));

  ASSERT_EQ(Orvex_put_Linear(camera, nullptr, nullptr), S_OK);
  table.fill(7);
  camera.device->frames = 1;
  ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(camera.image[kPixel], SceneAt(5, 0));
}

TEST(Histograms, AHookWaitsForAStreamButIsClearedAtAnyTimeAndStaysCleared) {
  constexpr int kEveryFrame = 3;
  Journal<int> histograms;
  const OrvexHistogramCallback note = [](const float*, const float*, const float*, const float*, void* to) {
    static_cast<Journal<int>*>(to)->Add(0);
  };
  ScriptedCamera camera;
  IInternal& internal = *Query<IInternal>(*camera);
  internal.Release();
  EXPECT_EQ(internal.SetHistogramHook(note, &histograms, kEveryFrame), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(internal.SetHistogramHook(note, &histograms, kEveryFrame), S_OK);
  camera.device->frames = 1;
  ASSERT_EQ(camera.Pull(), S_OK);
  ASSERT_EQ(histograms.All().size(), 1U);

  // The hook's owner may be gone once it has cleared the hook, so the next stream must not call it.
  Orvex_Stop(camera);
  EXPECT_EQ(internal.SetHistogramHook(nullptr, nullptr, 0), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->frames = 2;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(histograms.All().size(), 1U);
}

TEST(FrameRateLimit, DropsVideoButShowsEveryFrameToTheAuxCallback) {
  Journal<int> shown;
  ScriptedCamera camera;
  camera.Put(ORVEX_OPTION_FRAMERATE, 5);
  camera.Put(ORVEX_OPTION_BACKEND_DEQUE_LENGTH, 100);
  camera->put_AuxCallback(
      [](const void*, const OrvexRect*, unsigned, void* to) { static_cast<Journal<int>*>(to)->Add(0); }, &shown);
  ASSERT_EQ(camera.Start(), S_OK);
  for (size_t sent = 1; sent <= 80; ++sent) {  // Four seconds at 20 frames a second.
    camera.clock.Advance(std::chrono::milliseconds(50));
    camera.device->frames = 1;
    ASSERT_TRUE(shown.AwaitSize(sent));
  }
  EXPECT_NEAR(camera.events.Count(ORVEX_EVENT_IMAGE), 20, 3);
  EXPECT_NEAR(camera.Get(ORVEX_OPTION_LIMITED_FRAMES), 60, 3);
}

TEST(Events, OneShotBalancesReportOnceThroughEventAndCallback) {
  Journal<int> results;
  ScriptedCamera camera(ModelFlag::None);
  const auto noteTemperature = [](int temperature, int, void* to) { static_cast<Journal<int>*>(to)->Add(temperature); };
  const auto noteBlack = [](const unsigned short* offsets, void* to) {
    static_cast<Journal<int>*>(to)->Add(offsets[0]);
  };
  EXPECT_EQ(Orvex_AwbOnce(camera, noteTemperature, &results), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  EXPECT_EQ(Orvex_AwbInit(camera, nullptr, nullptr), E_NOTIMPL) << "the other white-balance mode";

  ASSERT_EQ(Orvex_AwbOnce(camera, noteTemperature, &results), S_OK);
  camera.device->frames = 1;
  ASSERT_EQ(camera.Pull(), S_OK);
  ASSERT_EQ(Orvex_AbbOnce(camera, noteBlack, &results), S_OK);
  camera.device->frames = 2;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(camera.Pull(), S_OK);
  EXPECT_EQ(results.All().size(), 2U);
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_TEMPTINT), 1);
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_BLACK_BALANCE), 1);
}

TEST(Events, TheCallbackThreadAlsoCarriesTheNewsOfAFailure) {
  ScriptedCamera camera;
  camera.Put(ORVEX_OPTION_CALLBACK_THREAD, 1);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.device->nextResult = kGrabNoPacket;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_NO_PACKET_TIMEOUT));
  camera.device->frames = 1;
  ASSERT_TRUE(camera.events.Await(ORVEX_EVENT_IMAGE));
  camera.device->nextResult = kGrabDeviceGone;
  EXPECT_TRUE(camera.events.Await(ORVEX_EVENT_DISCONNECTED));
}

TEST(Statistics, AFrameThatAGrabGaveUpOnIsAGapInTheFramesAndTheLostCount) {
  ScriptedCamera camera;
  ASSERT_EQ(camera.Start(), S_OK);
  FrameStats stats{};
  const auto counted = [&](uint32_t grabbed, uint32_t retries) {
    return Eventually([&] {
      return camera->query_Name("stat", &stats, 0) == S_OK && stats.grabbed == grabbed && stats.retries == retries;
    });
  };
  // Each step: frames that the camera numbered and no grab completed, then one that arrives whole. The count is of the
  // latest gap, which a frame without a gap leaves standing.
  struct Step {
    uint32_t lost;
    uint32_t lostCount;
  };
  const std::vector<Step> steps{{0, 0}, {1, 1}, {0, 1}, {3, 3}};
  uint32_t retries = 0;
  for (uint32_t index = 0; index < steps.size(); ++index) {
    for (uint32_t i = 0; i < steps[index].lost; ++i) {
      ++camera.device->sent;
      camera.device->nextResult = kGrabNothing;
      ASSERT_TRUE(counted(index, ++retries));
    }
    const uint32_t seq = camera.device->sent;
    camera.device->frames = 1;
    ASSERT_EQ(camera.Pull(), S_OK);
    EXPECT_EQ(camera.info.seq, seq) << "step " << index;
    ASSERT_TRUE(counted(index + 1, retries));
    EXPECT_EQ(stats.lost, steps[index].lostCount) << "step " << index;
  }
}

TEST(Events, SilenceIsReportedOnlyAfterTheNoFrameTimeout) {
  ScriptedCamera camera;
  camera.Put(ORVEX_OPTION_NO_FRAME_TIMEOUT, 1);  // Twice the exposure of 1 ms, and two seconds.
  ASSERT_EQ(camera.Start(), S_OK);
  auto read = [&, reads = 0U](int afterMs) mutable {
    camera.clock.Advance(std::chrono::milliseconds(afterMs));
    camera.device->nextResult = kGrabNothing;
    ++reads;
    FrameStats stats{};
    ASSERT_TRUE(Eventually([&] { return camera->query_Name("stat", &stats, 0) == S_OK && stats.retries == reads; }));
  };
  read(0);
  read(2002);
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_NO_FRAME_TIMEOUT), 0);
  read(1);
  EXPECT_EQ(camera.events.Count(ORVEX_EVENT_NO_FRAME_TIMEOUT), 1);
}

}  // namespace
}  // namespace orvex

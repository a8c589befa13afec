#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "include/orvex/orvex.h"
#include "tests/support/eventually.h"

namespace {

constexpr char kCameraId[] = "^0^simcam0";
// Generous bounds on what the simulated producer does at once; no test measures time.
constexpr auto kListWait = std::chrono::seconds(30);
constexpr unsigned kFrameWaitMs = 10000;
// More than the front and back buffers of a camera in raw mode.
constexpr int kMostWaiting = 16;

bool Listed() {
  OrvexDeviceEntry entries[ORVEX_MAX_DEVICES];
  const unsigned count = Orvex_EnumV2(entries);
  for (unsigned i = 0; i < count; ++i) {
    if (std::string(entries[i].id) == kCameraId) return true;
  }
  return false;
}

/// Enables the producers once for the process and waits for the first pass to list the camera.
bool EnableAndList() {
  Orvex_CtiEnable(nullptr, nullptr, nullptr, nullptr);
  return orvex::Eventually(Listed, kListWait);
}

struct Images {
  std::mutex mutex;
  int count = 0;

  static void OnEvent(unsigned event, void* context) {
    if (event != ORVEX_EVENT_IMAGE) return;
    auto& images = *static_cast<Images*>(context);
    const std::lock_guard lock(images.mutex);
    ++images.count;
  }
  int Count() {
    const std::lock_guard lock(mutex);
    return count;
  }
};

class GrabberStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnableAndList());
    camera_ = Orvex_Open(kCameraId);
    ASSERT_NE(camera_, nullptr);
    ASSERT_EQ(Orvex_put_Option(camera_, ORVEX_OPTION_RAW, 1), ORVEX_S_OK);
    // The exposure stays where the test puts it.
    ASSERT_EQ(Orvex_put_AutoExpoEnable(camera_, 0), ORVEX_S_OK);
  }
  void TearDown() override {
    if (camera_) Orvex_Close(camera_);
  }

  /// Waits for a frame that was made after the settings of the moment, and pulls it.
  OrvexFrameInfoV4 NextFrame(std::vector<uint8_t>& image) {
    OrvexFrameInfoV4 info{};
    // Frames already waiting may predate the last setting. The stream fills a buffer again as soon as one is pulled,
    // so the queue may never run empty: pull no more than can be waiting. Frames that were filled before the setting
    // may still be on their way through the pipeline, as many as there are buffers: wait for that many more.
    for (int i = 0; i < kMostWaiting; ++i) {
      if (Orvex_PullImageV4(camera_, image.data(), 0, 0, 0, &info) != ORVEX_S_OK) break;
    }
    for (int round = 0; round < kMostWaiting; ++round) {
      EXPECT_EQ(Orvex_WaitImageV4(camera_, kFrameWaitMs, image.data(), 0, 0, 0, &info), ORVEX_S_OK);
    }
    return info;
  }

  /// The first sample of a frame at the exposure that the camera reports, which it may have fitted to its timing.
  unsigned Level() {
    unsigned time = 0;
    EXPECT_EQ(Orvex_get_ExpoTime(camera_, &time), ORVEX_S_OK);
    return time / 100;
  }

  OrvexHandle camera_ = nullptr;
  Images images_;
};

TEST_F(GrabberStream, FramesFollowExposureRegionAndFormat) {
  ASSERT_EQ(Orvex_put_ExpoTime(camera_, 10000), ORVEX_S_OK);
  ASSERT_EQ(Orvex_StartPullModeWithCallback(camera_, Images::OnEvent, &images_), ORVEX_S_OK);
  std::vector<uint8_t> image(640 * 480 * 2);

  // Each sample is the exposure in hundreds of microseconds plus its column on the sensor.
  OrvexFrameInfoV4 info = NextFrame(image);
  EXPECT_EQ(info.width, 640u);
  EXPECT_EQ(info.height, 480u);
  EXPECT_EQ(image[0], Level() & 0xFF);
  EXPECT_EQ(image[7], (Level() + 7) & 0xFF);

  ASSERT_EQ(Orvex_put_ExpoTime(camera_, 20000), ORVEX_S_OK);
  info = NextFrame(image);
  const unsigned level = Level();
  EXPECT_GT(level, 100u);
  EXPECT_EQ(image[0], level & 0xFF);

  ASSERT_EQ(Orvex_put_Roi(camera_, 100, 50, 320, 240), ORVEX_S_OK);
  info = NextFrame(image);
  EXPECT_EQ(info.width, 320u);
  EXPECT_EQ(info.height, 240u);
  EXPECT_EQ(image[0], (level + 100) & 0xFF);

  ASSERT_EQ(Orvex_put_Roi(camera_, 0, 0, 0, 0), ORVEX_S_OK);
  ASSERT_EQ(Orvex_put_Option(camera_, ORVEX_OPTION_PIXEL_FORMAT, ORVEX_PIXELFORMAT_RAW12), ORVEX_S_OK);
  info = NextFrame(image);
  EXPECT_EQ(info.width, 640u);
  uint16_t first = 0, eighth = 0;
  std::memcpy(&first, image.data(), 2);
  std::memcpy(&eighth, image.data() + 14, 2);
  EXPECT_EQ(first, Level());
  EXPECT_EQ(eighth, Level() + 7);
  EXPECT_EQ(Orvex_Stop(camera_), ORVEX_S_OK);
}

TEST_F(GrabberStream, StopReturnsWhileNoFrameComes) {
  // In trigger mode the producer queues the buffers and never fills one.
  ASSERT_EQ(Orvex_put_Option(camera_, ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), ORVEX_S_OK);
  ASSERT_EQ(Orvex_StartPullModeWithCallback(camera_, Images::OnEvent, &images_), ORVEX_S_OK);
  EXPECT_EQ(Orvex_Stop(camera_), ORVEX_S_OK);
  EXPECT_EQ(images_.Count(), 0);
}

}  // namespace

namespace {

class GrabberStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnableAndList());
    camera_ = Orvex_Open(kCameraId);
    ASSERT_NE(camera_, nullptr);
  }
  void TearDown() override {
    if (camera_) Orvex_Close(camera_);
  }
  OrvexHandle camera_ = nullptr;
};

TEST_F(GrabberStorage, EepromTransfersLandAtTheirAddressUpToTheLastByte) {
  // The simulated EEPROM has 64 bytes.
  const uint8_t first[4] = {1, 2, 3, 4}, last[4] = {5, 6, 7, 8};
  EXPECT_EQ(Orvex_write_EEPROM(camera_, 0, first, 4), 4);
  EXPECT_EQ(Orvex_write_EEPROM(camera_, 60, last, 4), 4);
  uint8_t back[4] = {};
  EXPECT_EQ(Orvex_read_EEPROM(camera_, 60, back, 4), 4);
  EXPECT_EQ(std::memcmp(back, last, 4), 0);
  EXPECT_EQ(Orvex_read_EEPROM(camera_, 0, back, 4), 4);
  EXPECT_EQ(std::memcmp(back, first, 4), 0);

  EXPECT_EQ(Orvex_write_EEPROM(camera_, 62, first, 4), ORVEX_E_INVALIDARG);
  EXPECT_EQ(Orvex_read_EEPROM(camera_, 64, back, 1), ORVEX_E_INVALIDARG);
}

TEST_F(GrabberStorage, DescribesItselfAndItsBinningThroughItsFeatures) {
  char version[ORVEX_MAX_TEXT] = {};
  ASSERT_EQ(Orvex_get_HwVersion(camera_, version), ORVEX_S_OK);
  EXPECT_STREQ(version, "3.2");
  ASSERT_EQ(Orvex_get_BinningNumber(camera_), 2);
  const char* value = nullptr;
  ASSERT_EQ(Orvex_get_BinningValue(camera_, 1, &value), ORVEX_S_OK);
  EXPECT_STREQ(value, "2x2");
}

TEST_F(GrabberStorage, UartBytesGoThroughItsFeature) {
  const uint8_t sent[3] = {'a', 'b', 'c'};
  EXPECT_EQ(Orvex_write_UART(camera_, sent, 3), ORVEX_S_OK);
  uint8_t received[3] = {};
  EXPECT_EQ(Orvex_read_UART(camera_, received, 3), 3);
  EXPECT_EQ(std::memcmp(received, sent, 3), 0);
}

}  // namespace

// The network-camera library and its simulated camera, through the exported functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "include/quintel/quintel.h"

namespace {

// A copy of one captured image that outlives the capture callback. Mean finds a sample at (y *
// width + x) * 3, so the rows must be packed with three bytes to a pixel and no padding between
// them.
struct Picture {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;

  /// The mean of one channel (0 blue, 1 green, 2 red) over the lower, grey part of the scene.
  double Mean(int channel) const {
    // Looks at every fourth row from the middle down and every fourth column: a 640 × 480 picture
    // gives 60 × 160 = 9600 samples. A picture that never arrived gives none, and 0.0 / 0 is NaN,
    // which fails the comparisons that the tests make with it.
    double sum = 0;
    int count = 0;
    for (int y = height / 2; y < height; y += 4) {
      for (int x = 0; x < width; x += 4, ++count) sum += pixels[(static_cast<size_t>(y) * width + x) * 3 + channel];
    }
    return sum / count;
  }
};

/// Waits, up to some seconds, for the condition to hold.
bool Eventually(const std::function<bool()>& holds) {
  // 100 polls of 50 ms make about five seconds, plus the time that the condition itself takes. The
  // condition is tried before the first sleep, so one that holds already costs no wait.
  constexpr int kPolls = 100;
  constexpr std::chrono::milliseconds kPollInterval(50);
  for (int round = 0; round < kPolls; ++round) {
    if (holds()) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

// Fetches one picture as a plain value. The callback writes into a local through the context
// pointer, so this relies on Quintel_Capture calling back before it returns; without a call the
// picture stays empty, with a size of 0 × 0.
Picture Take(QuintelHandle camera) {
  Picture picture;
  Quintel_Capture(
      camera,
      [](const uint8_t* pixels, int width, int height, int stride, void* context) {
        auto& taken = *static_cast<Picture*>(context);
        taken.width = width;
        taken.height = height;
        taken.pixels.assign(pixels, pixels + static_cast<size_t>(stride) * height);
      },
      &picture);
  return picture;
}

// Opens the first of the four simulated cameras for each test and keeps the record that describes
// it, so that the tests can compare the camera's answers with what its record promised.
class QuintelTest : public testing::Test {
 protected:
  void SetUp() override {
    // Quintel_Enum gets only a pointer and no length, so the array has room for the largest number
    // of records.
    std::vector<NetworkDeviceRecord> records(QUINTEL_MAX_DEVICES);
    ASSERT_EQ(Quintel_Enum(records.data()), 4u);
    record = records[0];
    camera = Quintel_Open(record.id);
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override { Quintel_Close(camera); }

  NetworkDeviceRecord record{};
  QuintelHandle camera = nullptr;
};

TEST_F(QuintelTest, OffersItsParametersAndRefusesOthers) {
  EXPECT_EQ(Quintel_Open("sim:9"), nullptr);
  EXPECT_FALSE(record.parameters[QUINTEL_PARA_EXPO_TIME].fixed);
  EXPECT_TRUE(record.parameters[QUINTEL_PARA_ZOOM].fixed);
  int value = 0;
  // Zoom is a known parameter, but fixed on this camera, and reading it is refused with a negative
  // result just as the unknown ids below are.
  EXPECT_LT(Quintel_get_Para(camera, QUINTEL_PARA_ZOOM, &value), 0);
  EXPECT_LT(Quintel_get_Para(camera, QUINTEL_PARA_COUNT, &value), 0);
  EXPECT_LT(Quintel_put_Para(camera, 1000, 1), 0);
  // The camera rounds into its range.
  ASSERT_EQ(Quintel_put_Para(camera, QUINTEL_PARA_GAIN, 99'999), 0);
  Quintel_get_Para(camera, QUINTEL_PARA_GAIN, &value);
  // The write of 99,999 succeeded, so it is the value read back that shows the limit: the maximum
  // from the record.
  EXPECT_EQ(value, record.parameters[QUINTEL_PARA_GAIN].maximum);
  int width = 0, height = 0;
  ASSERT_EQ(Quintel_put_Para(camera, QUINTEL_PARA_RESOLUTION, 1), 0);
  Quintel_get_Size(camera, &width, &height);
  // The resolution parameter is an index into the sizes of the record, so writing 1 must give the
  // width of the second entry.
  EXPECT_EQ(width, record.sizes[1].width);
}

TEST_F(QuintelTest, ListsTheCodecsThatItsCodecParameterIndexes) {
  std::array<uint32_t, QUINTEL_MAX_CODECS> codes{};
  const int count = Quintel_get_Codec(&record, codes.data());
  // The codec parameter counts from 0, so a maximum of 2 would mean three codecs. The assertion
  // also comes before codes[1] is looked at.
  ASSERT_EQ(count, record.parameters[QUINTEL_PARA_CODEC].maximum + 1);
  // The first character in the low byte.
  EXPECT_EQ(codes[1], 0x34363248u);
  NetworkDeviceRecord stranger = record;
  // One changed character makes the id that of no listed camera. The rest of the record is still
  // right, so a count of 0 shows that the id decides.
  stranger.id[0] = 'x';
  EXPECT_EQ(Quintel_get_Codec(&stranger, codes.data()), 0);
  EXPECT_EQ(Quintel_get_Codec(nullptr, codes.data()), 0);
}

TEST_F(QuintelTest, ThePictureFollowsExposureAndWhiteBalance) {
  const Picture normal = Take(camera);
  // Half the exposure time should give about half the brightness; the limit of 0.7 leaves room for
  // an offset or noise, yet fails if the exposure is ignored.
  Quintel_put_Para(camera, QUINTEL_PARA_EXPO_TIME, record.parameters[QUINTEL_PARA_EXPO_TIME].initial / 2);
  EXPECT_LT(Take(camera).Mean(1), normal.Mean(1) * 0.7);
  Quintel_put_Para(camera, QUINTEL_PARA_EXPO_TIME, record.parameters[QUINTEL_PARA_EXPO_TIME].initial);
  // The scene is warm until the temperature makes up for it.
  EXPECT_GT(normal.Mean(2), normal.Mean(0) * 1.3);
  // The exposure is back at its initial value by now, so the temperature is the only setting that
  // differs from the normal picture. Red and blue, at least 30 % apart before, must then agree to
  // within 2 levels.
  Quintel_put_Para(camera, QUINTEL_PARA_TEMPERATURE, 8129);
  const Picture balanced = Take(camera);
  EXPECT_NEAR(balanced.Mean(2), balanced.Mean(0), 2);
}

TEST_F(QuintelTest, TurnsNegativeAndLeavesGreyToItsParameter) {
  const Picture normal = Take(camera);
  // Starts at a value that the switch does not take, so that reading 0 proves that the call wrote
  // its answer.
  int negative = -1;
  ASSERT_EQ(Quintel_get_Negative(camera, &negative), 0);
  EXPECT_EQ(negative, 0);
  ASSERT_EQ(Quintel_put_Negative(camera, 1), 0);
  Quintel_get_Negative(camera, &negative);
  EXPECT_EQ(negative, 1);
  // Turning each sample v into 255 - v turns the mean in the same way: a mean of 100 becomes 155.
  // The tolerance of 1 allows for small differences between two captures.
  EXPECT_NEAR(Take(camera).Mean(1), 255 - normal.Mean(1), 1);
  // This one turns grey through its parameter only.
  EXPECT_FALSE(record.flags & QUINTEL_FLAG_CHROME);
  int grey = 0;
  EXPECT_LT(Quintel_get_Chrome(camera, &grey), 0);
  EXPECT_LT(Quintel_put_Chrome(camera, 1), 0);
  EXPECT_LT(Quintel_get_Negative(nullptr, &negative), 0);
}

// The frame callback throws on its first call. The library must catch that, report the loss
// through the event callback and deliver nothing more.
TEST_F(QuintelTest, AFrameThatCannotBeHandedOverLosesTheCameraAndSaysSo) {
  // Atomic, because the callbacks may run on another thread than the one that polls here.
  struct Heard {
    std::atomic<int> frames = 0;
    std::atomic<bool> lost = false;
  } heard;
  ASSERT_EQ(Quintel_StartPushMode(
                camera,
                [](const uint8_t*, int, int, int, void* context) {
                  ++static_cast<Heard*>(context)->frames;
                  throw std::bad_alloc();
                },
                [](unsigned code, int, void* context) {
                  if (code == QUINTEL_EVENT_LOST) static_cast<Heard*>(context)->lost = true;
                },
                &heard),
            0);
  EXPECT_TRUE(Eventually([&] { return heard.lost.load(); }));
  // Stops before the count is read and before `heard`, which the callbacks reach through their
  // context, goes out of scope.
  Quintel_Stop(camera);
  EXPECT_EQ(heard.frames, 1) << "no frame comes after the loss";
}

/// One of the cameras with a lens, running, with the events that it reported.
class LensCameraTest : public testing::Test {
 protected:
  void Open(int index) {
    std::vector<NetworkDeviceRecord> records(QUINTEL_MAX_DEVICES);
    ASSERT_GT(Quintel_Enum(records.data()), static_cast<unsigned>(index));
    record = records[static_cast<size_t>(index)];
    camera = Quintel_Open(record.id);
    ASSERT_NE(camera, nullptr);
    // The callbacks are plain function pointers and can capture nothing, so the fixture travels as
    // the context. Events are added under the lock, because the tests search the list while the
    // camera is running.
    Quintel_StartPushMode(
        camera, [](const uint8_t*, int, int, int, void*) {},
        [](unsigned code, int value, void* context) {
          auto& self = *static_cast<LensCameraTest*>(context);
          const std::scoped_lock hold(self.lock);
          self.events.emplace_back(code, value);
        },
        this);
  }
  void TearDown() override {
    // TearDown also runs after an Open that failed at an assertion, when there may be no camera to
    // close.
    if (camera) Quintel_Close(camera);
  }

  // Reads a parameter that must be readable: a refusal fails the test, naming the id, and the -1
  // goes back unless the call wrote something else.
  int Get(unsigned id) {
    int value = -1;
    EXPECT_EQ(Quintel_get_Para(camera, id, &value), 0) << id;
    return value;
  }
  /// Waits, up to some seconds, for the parameter to reach the value.
  bool Reaches(unsigned id, int value) {
    return Eventually([&] { return Get(id) == value; });
  }
  // Looks once, without waiting, for an event whose code is the parameter's id and whose value
  // matches. Its place among the other events does not matter.
  bool Reported(unsigned id, int value) {
    const std::scoped_lock hold(lock);
    return std::ranges::find(events, std::pair(id, value)) != events.end();
  }

  NetworkDeviceRecord record{};
  QuintelHandle camera = nullptr;
  std::mutex lock;
  std::vector<std::pair<unsigned, int>> events;
};

TEST_F(LensCameraTest, AZoomLensFocusesOnceAndGoesHomeOnAReset) {
  Open(1);
  EXPECT_TRUE(record.flags & QUINTEL_FLAG_MOTOR_FOCUS);
  EXPECT_TRUE(record.flags & QUINTEL_FLAG_CHROME);
  const QuintelParameter& focus = record.parameters[QUINTEL_PARA_FOCUS_POSITION];
  const QuintelParameter& zoom = record.parameters[QUINTEL_PARA_ZOOM];
  ASSERT_FALSE(focus.fixed);
  ASSERT_FALSE(zoom.fixed);
  EXPECT_LT(record.parameters[QUINTEL_PARA_LENS_DISTANCE].minimum,
            record.parameters[QUINTEL_PARA_LENS_DISTANCE].maximum);

  // What is written reads back, within the travel.
  ASSERT_EQ(Quintel_put_Para(camera, QUINTEL_PARA_FOCUS_POSITION, focus.maximum + 50), 0);
  // 50 beyond the end of the travel is accepted and held at the maximum. It also puts the lens at
  // the far end, so that the focusing below has to move it.
  EXPECT_EQ(Get(QUINTEL_PARA_FOCUS_POSITION), focus.maximum);
  ASSERT_EQ(Quintel_put_Para(camera, QUINTEL_PARA_ZOOM, 35), 0);
  EXPECT_EQ(Get(QUINTEL_PARA_ZOOM), 35);

  // Once: the lens travels by itself, reporting each step, and goes back to manual when sharp.
  Quintel_put_Para(camera, QUINTEL_PARA_FOCUS_MODE, 2);
  // Mode 2 falls back to 0 when focusing is over. The last step must have been reported by then,
  // as the check for it does not wait.
  ASSERT_TRUE(Reaches(QUINTEL_PARA_FOCUS_MODE, 0));
  const int sharp = Get(QUINTEL_PARA_FOCUS_POSITION);
  EXPECT_LT(sharp, focus.maximum);
  EXPECT_TRUE(Reported(QUINTEL_PARA_FOCUS_POSITION, sharp));

  // Mode 3 sends focus and zoom back to their initial values and then returns to 0 as well. Both
  // were moved above, so neither can pass by having stayed where it was.
  Quintel_put_Para(camera, QUINTEL_PARA_FOCUS_MODE, 3);
  ASSERT_TRUE(Reaches(QUINTEL_PARA_FOCUS_MODE, 0));
  EXPECT_EQ(Get(QUINTEL_PARA_FOCUS_POSITION), focus.initial);
  EXPECT_EQ(Get(QUINTEL_PARA_ZOOM), zoom.initial);
  EXPECT_TRUE(Reported(QUINTEL_PARA_FOCUS_POSITION, focus.initial));
  EXPECT_TRUE(Reported(QUINTEL_PARA_ZOOM, zoom.initial));

  // Grey through the library's switch.
  int grey = 0;
  ASSERT_EQ(Quintel_put_Chrome(camera, 1), 0);
  ASSERT_EQ(Quintel_get_Chrome(camera, &grey), 0);
  EXPECT_EQ(grey, 1);
  const Picture picture = Take(camera);
  // Without colour the three channels carry the same level, so blue and red have the same mean.
  EXPECT_NEAR(picture.Mean(0), picture.Mean(2), 1);
}

TEST_F(LensCameraTest, AnElectronicLensCalibratesItselfAndTakesAperturesByIndex) {
  Open(2);
  EXPECT_TRUE(record.flags & QUINTEL_FLAG_FOCUS_LENS);
  // It starts calibrating, and is soon ready for the user.
  ASSERT_TRUE(Reaches(QUINTEL_PARA_LENS_STATE, 1));
  EXPECT_TRUE(Reported(QUINTEL_PARA_LENS_STATE, 1));
  const int word = Get(QUINTEL_PARA_APERTURE);
  // Reading the aperture gives a packed word: the highest index in the low byte, the lowest in the
  // next, and the current one from bit 16 up. With 2 to 9 allowed and 3 chosen it is 0x30209.
  // Writing takes the bare index.
  const int highest = word & 0xFF, lowest = (word >> 8) & 0xFF;
  ASSERT_LT(lowest, highest);
  ASSERT_EQ(Quintel_put_Para(camera, QUINTEL_PARA_APERTURE, lowest + 1), 0);
  EXPECT_EQ(Get(QUINTEL_PARA_APERTURE), (word & 0xFFFF) | (lowest + 1) << 16);
  // An index outside the range is refused, not moved to the nearest end as the gain and the focus
  // position are.
  EXPECT_LT(Quintel_put_Para(camera, QUINTEL_PARA_APERTURE, highest + 1), 0);
  EXPECT_LT(Quintel_put_Para(camera, QUINTEL_PARA_APERTURE, lowest - 1), 0);

  const int top = Get(QUINTEL_PARA_HIGHEST_FOCUS);
  Quintel_put_Para(camera, QUINTEL_PARA_FOCUS_POSITION, top + 5);
  EXPECT_EQ(Get(QUINTEL_PARA_FOCUS_POSITION), top);
  // State 2 focuses and ends in state 1, ready. The lens stood at the top before, so a lower
  // position shows that it travelled.
  Quintel_put_Para(camera, QUINTEL_PARA_LENS_STATE, 2);
  ASSERT_TRUE(Reaches(QUINTEL_PARA_LENS_STATE, 1));
  EXPECT_LT(Get(QUINTEL_PARA_FOCUS_POSITION), top) << "focused on the scene";
  // Calibrating again ends by itself too.
  Quintel_put_Para(camera, QUINTEL_PARA_LENS_STATE, 0);
  EXPECT_TRUE(Reaches(QUINTEL_PARA_LENS_STATE, 1));
}

}  // namespace

#include "viewer/libs/quintel/video_link.h"

namespace {

// Sends a smooth picture through the link and compares what comes out sample by sample, since a
// compressed picture cannot be expected to match exactly.
TEST(VideoLink, BringsThePictureThroughNearlyAsItWas) {
  constexpr int kWidth = 320, kHeight = 240;
  std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* pixel = &picture[(static_cast<size_t>(y) * kWidth + x) * 3];
      // The product is formed as an int, so it does not overflow before the division; the last
      // column gives 319 * 255 / 320 = 254.
      pixel[0] = static_cast<uint8_t>(x * 255 / kWidth);  // blue grows to the right
      pixel[1] = 128;
      pixel[2] = static_cast<uint8_t>(y * 255 / kHeight);  // red grows downwards
    }
  }
  quintel::VideoLink link;
  std::vector<uint8_t> received;
  ASSERT_TRUE(link.Pass(picture.data(), kWidth, kHeight, received));
  // The comparison below indexes both buffers by the size of the first, so the sizes must agree
  // before it starts.
  ASSERT_EQ(received.size(), picture.size());
  double difference = 0;
  for (size_t at = 0; at < picture.size(); ++at) difference += std::abs(int{picture[at]} - int{received[at]});
  EXPECT_LT(difference / static_cast<double>(picture.size()), 4) << "a little is lost to the compression, no more";
  // Another size opens the link afresh.
  ASSERT_TRUE(link.Pass(picture.data(), kWidth / 2, kHeight, received));
  // The same bytes read as rows of 160 pixels no longer make the same picture, so only the size is
  // checked: 160 * 240 * 3 = 115,200 bytes, with nothing left over from the first pass.
  EXPECT_EQ(received.size(), picture.size() / 2);
}

}  // namespace

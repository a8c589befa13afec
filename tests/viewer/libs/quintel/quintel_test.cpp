// The network-camera library and its simulated camera, through the exported functions.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "include/quintel/quintel.h"

namespace {

struct Picture {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;

  /// The mean of one channel (0 blue, 1 green, 2 red) over the lower, grey part of the scene.
  double Mean(int channel) const {
    double sum = 0;
    int count = 0;
    for (int y = height / 2; y < height; y += 4) {
      for (int x = 0; x < width; x += 4, ++count) sum += pixels[(static_cast<size_t>(y) * width + x) * 3 + channel];
    }
    return sum / count;
  }
};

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

class QuintelTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<NetworkDeviceRecord> records(QUINTEL_MAX_DEVICES);
    ASSERT_EQ(Quintel_Enum(records.data()), 1u);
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
  EXPECT_LT(Quintel_get_Para(camera, QUINTEL_PARA_ZOOM, &value), 0);
  EXPECT_LT(Quintel_get_Para(camera, QUINTEL_PARA_COUNT, &value), 0);
  EXPECT_LT(Quintel_put_Para(camera, 1000, 1), 0);
  // The camera rounds into its range.
  ASSERT_EQ(Quintel_put_Para(camera, QUINTEL_PARA_GAIN, 99'999), 0);
  Quintel_get_Para(camera, QUINTEL_PARA_GAIN, &value);
  EXPECT_EQ(value, record.parameters[QUINTEL_PARA_GAIN].maximum);
  int width = 0, height = 0;
  ASSERT_EQ(Quintel_put_Para(camera, QUINTEL_PARA_RESOLUTION, 1), 0);
  Quintel_get_Size(camera, &width, &height);
  EXPECT_EQ(width, record.sizes[1].width);
}

TEST_F(QuintelTest, ListsTheCodecsThatItsCodecParameterIndexes) {
  std::array<uint32_t, QUINTEL_MAX_CODECS> codes{};
  const int count = Quintel_get_Codec(&record, codes.data());
  ASSERT_EQ(count, record.parameters[QUINTEL_PARA_CODEC].maximum + 1);
  // The first character in the low byte.
  EXPECT_EQ(codes[1], 0x34363248u);
  NetworkDeviceRecord stranger = record;
  stranger.id[0] = 'x';
  EXPECT_EQ(Quintel_get_Codec(&stranger, codes.data()), 0);
  EXPECT_EQ(Quintel_get_Codec(nullptr, codes.data()), 0);
}

TEST_F(QuintelTest, ThePictureFollowsExposureAndWhiteBalance) {
  const Picture normal = Take(camera);
  Quintel_put_Para(camera, QUINTEL_PARA_EXPO_TIME, record.parameters[QUINTEL_PARA_EXPO_TIME].initial / 2);
  EXPECT_LT(Take(camera).Mean(1), normal.Mean(1) * 0.7);
  Quintel_put_Para(camera, QUINTEL_PARA_EXPO_TIME, record.parameters[QUINTEL_PARA_EXPO_TIME].initial);
  // The scene is warm until the temperature makes up for it.
  EXPECT_GT(normal.Mean(2), normal.Mean(0) * 1.3);
  Quintel_put_Para(camera, QUINTEL_PARA_TEMPERATURE, 8129);
  const Picture balanced = Take(camera);
  EXPECT_NEAR(balanced.Mean(2), balanced.Mean(0), 2);
}

}  // namespace

#include "viewer/libs/quintel/video_link.h"

namespace {

TEST(VideoLink, BringsThePictureThroughNearlyAsItWas) {
  constexpr int kWidth = 320, kHeight = 240;
  std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* pixel = &picture[(static_cast<size_t>(y) * kWidth + x) * 3];
      pixel[0] = static_cast<uint8_t>(x * 255 / kWidth);  // blue grows to the right
      pixel[1] = 128;
      pixel[2] = static_cast<uint8_t>(y * 255 / kHeight);  // red grows downwards
    }
  }
  quintel::VideoLink link;
  std::vector<uint8_t> received;
  ASSERT_TRUE(link.Pass(picture.data(), kWidth, kHeight, received));
  ASSERT_EQ(received.size(), picture.size());
  double difference = 0;
  for (size_t at = 0; at < picture.size(); ++at) difference += std::abs(int{picture[at]} - int{received[at]});
  EXPECT_LT(difference / static_cast<double>(picture.size()), 4) << "a little is lost to the compression, no more";
  // Another size opens the link afresh.
  ASSERT_TRUE(link.Pass(picture.data(), kWidth / 2, kHeight, received));
  EXPECT_EQ(received.size(), picture.size() / 2);
}

}  // namespace

/*
 * Runs the V4L2 source against two simulated drivers, and checks how sources report exceptions
 * thrown by their listener. The drivers answer the ioctls with made-up formats, sizes and buffers,
 * so no camera is needed. Webcam delivers a frame when the test calls Send, which waits until the
 * source has dequeued it; GreyCamera delivers one frame by itself. Pictures and failures reach the
 * test through listeners, called while the source streams, so the tests wait for them instead of
 * reading at once.
 */
#include "viewer/libs/kavrel/v4l2_source.h"

#include <linux/videodev2.h>

#include <semaphore>
#include <stdexcept>

#include "tests/viewer/libs/kavrel/recording_listener.h"
#include "tests/viewer/support/test_video.h"
#include "viewer/libs/kavrel/video_source.h"

namespace skylarq::kavrel {
namespace {

// Extra bytes at the end of each row, so that a reader that assumes 2 * width bytes a row gets a
// skewed picture. At 16 pixels a row takes 40 bytes, not 32.
constexpr int kRowPadding = 8;

/// A driver with YUYV at two sizes, which starts in a format that cannot be shown. Its picture is black, with the two
/// pixels at the top left white.
class Webcam : public V4l2Device {
 public:
  // Short fills half of the buffer; Unplugged makes the dequeue fail with ENODEV.
  enum class Delivery { Whole, Short, Unplugged };

  // Returns once the source has dequeued this delivery. It blocks for good if no started source is
  // reading, so call it only between Start and Stop.
  void Send(Delivery delivery) {
    next_ = delivery;
    ready_.release();
    // Without this wait a second Send could overwrite next_ before it is read, or release ready_
    // beyond the one count it can hold.
    taken_.acquire();
  }

  // Returns 0 or the error number itself, rather than -1 with errno set.
  int Ioctl(unsigned long request, void* argument) override {
    switch (request) {
      case VIDIOC_G_FMT: static_cast<v4l2_format*>(argument)->fmt.pix = format_; return 0;
      case VIDIOC_S_FMT: return SetFormat(static_cast<v4l2_format*>(argument)->fmt.pix);
      case VIDIOC_ENUM_FMT: {
        auto& entry = *static_cast<v4l2_fmtdesc*>(argument);
        entry.pixelformat = entry.index == 0 ? V4L2_PIX_FMT_Z16 : V4L2_PIX_FMT_YUYV;
        // An index past the last entry answers EINVAL, which is how V4L2 ends an enumeration.
        return entry.index < 2 ? 0 : EINVAL;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto& entry = *static_cast<v4l2_frmsizeenum*>(argument);
        entry.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        // Gives 16x8 and then 32x16.
        entry.discrete = {16 * (entry.index + 1), 8 * (entry.index + 1)};
        return entry.index < 2 ? 0 : EINVAL;
      }
      // The count is kept because a format cannot be set while buffers exist; a request for 0
      // frees them.
      case VIDIOC_REQBUFS: buffers_ = static_cast<v4l2_requestbuffers*>(argument)->count; return 0;
      case VIDIOC_QUERYBUF: static_cast<v4l2_buffer*>(argument)->length = format_.sizeimage; return 0;
      case VIDIOC_DQBUF: {
        // Read before taken_ is released, since from then on Send may return and the next one
        // change it.
        const Delivery delivery = next_;
        static_cast<v4l2_buffer*>(argument)->bytesused = format_.sizeimage / (delivery == Delivery::Short ? 2 : 1);
        taken_.release();
        return delivery == Delivery::Unplugged ? ENODEV : 0;
      }
      default: return 0;
    }
  }

  std::shared_ptr<const uint8_t> Map(uint32_t, size_t length) override {
    const auto memory = std::make_shared<std::vector<uint8_t>>(length, 128);
    // YUYV has luma at the even bytes and chroma at the odd ones. Bytes 0 and 2 are the first two
    // pixels, at video white 235; the rest are at video black 16, and chroma stays at the neutral
    // 128.
    for (size_t luma = 0; luma < length; luma += 2) (*memory)[luma] = luma < 4 ? 235 : 16;
    // The pointer shares ownership with the vector, so the mapping lives as long as someone holds
    // it.
    return {memory, memory->data()};
  }

  bool WaitForFrame(std::chrono::milliseconds limit) override { return ready_.try_acquire_for(limit); }

 private:
  int SetFormat(v4l2_pix_format& format) {
    // Refuses as a real driver does, so a source has to give its buffers back before it changes
    // size.
    if (buffers_ > 0) return EBUSY;
    format.bytesperline = 2 * format.width + kRowPadding;
    format.sizeimage = format.bytesperline * format.height;
    format_ = format;
    return 0;
  }

  // The image size stays 0 until a format is set, so mapping before that would give empty buffers.
  v4l2_pix_format format_{.width = 16, .height = 8, .pixelformat = V4L2_PIX_FMT_Z16};
  uint32_t buffers_ = 0;
  std::atomic<Delivery> next_ = Delivery::Whole;
  std::binary_semaphore ready_{0};
  std::binary_semaphore taken_{0};
};

QList<QPoint> WhitePixels(const ImageDib& image) {
  QList<QPoint> found;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      // The middle byte of three is green whether the order is RGB or BGR.
      if (image.Row(y)[3 * x + 1] > 128) found << QPoint(x, y);
    }
  }
  return found;
}

TEST(V4l2Source, StreamsFlipsChangesSizeAndReportsUnplugging) {
  auto device = std::make_unique<Webcam>();
  // The source takes ownership of the device, so this reference is good only while the source
  // lives.
  Webcam& webcam = *device;
  RecordingListener listener;
  const auto source = OpenV4l2Source({CameraKind::Uvc}, std::move(device)).source;
  ASSERT_TRUE(source);
  EXPECT_EQ(source->Codecs(), QList<uint32_t>{V4L2_PIX_FMT_YUYV});
  // The driver lists the smaller size first, but the source puts the larger first, so index 0
  // below means 32x16.
  EXPECT_EQ(source->Resolutions(), (QList<QSize>{{32, 16}, {16, 8}}));
  EXPECT_EQ(source->Geometry().sampling, 2);

  ASSERT_EQ(source->Start(listener), ORVEX_S_OK);
  webcam.Send(Webcam::Delivery::Short);
  webcam.Send(Webcam::Delivery::Whole);
  const QList<Frame> frames = listener.Take(1);
  // Two frames were sent, and the short one must be dropped.
  ASSERT_EQ(frames.size(), 1);
  EXPECT_EQ(WhitePixels(*frames[0].image), (QList<QPoint>{{0, 0}, {1, 0}}));

  source->Stop();
  ASSERT_EQ(source->SetResolution(0), ORVEX_S_OK);
  source->SetFlip(true, true);
  ASSERT_EQ(source->Start(listener), ORVEX_S_OK);
  webcam.Send(Webcam::Delivery::Whole);
  // At 32x16 both flips take (0, 0) to (31, 15) and (1, 0) to (30, 15). The search goes from left
  // to right, so 30 comes first.
  EXPECT_EQ(WhitePixels(*listener.Take(1).at(0).image), (QList<QPoint>{{30, 15}, {31, 15}}));

  webcam.Send(Webcam::Delivery::Unplugged);
  EXPECT_TRUE(WaitFor([&] { return listener.failure == kDisconnected; }));
}

/// A monochrome camera whose only format is a 16-bit grey ramp along each row: 0, 4096, 8192, ... 61440.
class GreyCamera : public V4l2Device {
 public:
  int Ioctl(unsigned long request, void* argument) override {
    switch (request) {
      case VIDIOC_G_FMT:
      // Whatever is asked for, the one format is written back, as a driver does that adjusts a
      // request.
      case VIDIOC_S_FMT: static_cast<v4l2_format*>(argument)->fmt.pix = format_; return 0;
      case VIDIOC_ENUM_FMT: {
        auto& entry = *static_cast<v4l2_fmtdesc*>(argument);
        entry.pixelformat = V4L2_PIX_FMT_Y16;
        return entry.index < 1 ? 0 : EINVAL;
      }
      // No sizes are listed, so the source has to make do with the current one.
      case VIDIOC_ENUM_FRAMESIZES: return EINVAL;
      case VIDIOC_QUERYBUF: static_cast<v4l2_buffer*>(argument)->length = format_.sizeimage; return 0;
      case VIDIOC_DQBUF: static_cast<v4l2_buffer*>(argument)->bytesused = format_.sizeimage; return 0;
      default: return 0;
    }
  }

  std::shared_ptr<const uint8_t> Map(uint32_t, size_t length) override {
    const auto memory = std::make_shared<std::vector<uint8_t>>(length);
    // Samples are little-endian, so the odd byte is the high one. Pixel 15 gets 15 * 16 = 240
    // there, which makes 240 * 256 = 61440.
    for (size_t pixel = 0; 2 * pixel + 1 < length; ++pixel) (*memory)[2 * pixel + 1] = (pixel % 16) * 16;
    return {memory, memory->data()};
  }

  // True on the first call only, so one frame is delivered in the device's lifetime.
  bool WaitForFrame(std::chrono::milliseconds) override { return !sent_.exchange(true); }

 private:
  v4l2_pix_format format_{
      .width = 16, .height = 4, .pixelformat = V4L2_PIX_FMT_Y16, .bytesperline = 32, .sizeimage = 128};
  std::atomic<bool> sent_ = false;
};

TEST(V4l2Source, AMonochromeCameraIsToldByItsFormatsAndItsDeepGreyIsShown) {
  auto device = std::make_unique<GreyCamera>();
  EXPECT_TRUE(IsGreyDevice(*device));
  Webcam webcam;
  EXPECT_FALSE(IsGreyDevice(webcam)) << "it has a colour format too";

  RecordingListener listener;
  const auto source = OpenV4l2Source({CameraKind::Uvc}, std::move(device)).source;
  ASSERT_TRUE(source) << "a grey format of two bytes a pixel can be shown";
  EXPECT_EQ(source->Codecs(), QList<uint32_t>{V4L2_PIX_FMT_Y16});
  ASSERT_EQ(source->Start(listener), ORVEX_S_OK);
  const QList<Frame> frames = listener.Take(1);
  ASSERT_EQ(frames.size(), 1);
  const ImageDib& image = *frames[0].image;
  ASSERT_EQ(image.Width(), 16);
  for (const int x : {0, 8, 15}) {
    const uint8_t* pixel = image.Row(0) + 3 * x;
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[1], pixel[2]);
    EXPECT_NEAR(pixel[1], x * 16, 2) << "the high byte of each sample, at full range";
  }
}

using SourceThreadTest = ViewerTest;

TEST_F(SourceThreadTest, WhatTheVideoThrowsEndsItAsAFailureThatIsTold) {
  ASSERT_TRUE(WriteTestVideo(TempPath("a.mp4"), "libx264"));
  // Both kinds of source are tried with a listener that throws on its frame, and again with one
  // that also throws when told of the failure. Out of memory keeps its own code; another exception
  // becomes the general failure.
  const struct {
    const char* source;
    std::function<OpenResult()> open;
    std::function<void()> failure;
    HRESULT told;
    bool throwsWhenTold;  ///< short of memory still as it is told
  } kCases[] = {
      {"a video file",
       [&] {
         return OpenVideoFile({CameraKind::File, "a.mp4", TempPath("a.mp4")});
       },
       [] { throw std::bad_alloc(); }, ORVEX_E_OUTOFMEMORY, false},
      {"a webcam", [] { return OpenV4l2Source({CameraKind::Uvc}, std::make_unique<GreyCamera>()); },
       [] { throw std::runtime_error("a frame hook failed"); }, ORVEX_E_FAIL, false},
      {"a video file, to a listener short of memory",
       [&] {
         return OpenVideoFile({CameraKind::File, "a.mp4", TempPath("a.mp4")});
       },
       [] { throw std::bad_alloc(); }, ORVEX_E_OUTOFMEMORY, true},
      {"a webcam, to a listener short of memory",
       [] { return OpenV4l2Source({CameraKind::Uvc}, std::make_unique<GreyCamera>()); }, [] { throw std::bad_alloc(); },
       ORVEX_E_OUTOFMEMORY, true},
  };
  for (const auto& [source, open, failure, told, throwsWhenTold] : kCases) {
    SCOPED_TRACE(source);
    ThrowingListener listener(ThrowingListener::At::Frame, failure);
    listener.throwsOnFailure = throwsWhenTold;
    const std::unique_ptr<Source> opened = open().source;
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->Start(listener), ORVEX_S_OK);
    EXPECT_TRUE(WaitFor([&] { return listener.failure == told; }));
    // The listener stores the code before it counts the failure, so the wait can end too early for
    // the count. Stopping first lets the counts settle.
    opened->Stop();
    EXPECT_EQ(listener.failures, 1);
    EXPECT_EQ(listener.frames, 1) << "no frame comes after the failure";
  }
}

}  // namespace
}  // namespace skylarq::kavrel

/*
 * Streams pictures from Video4Linux capture devices to a listener. Enumeration keeps the device
 * files that can both capture and stream, and opening one looks for a pixel format found in
 * `kLayouts`. Starting sets up a decoder, maps and queues the driver's buffers, and launches a
 * thread that copies each filled buffer into a packet, hands the buffer back and decodes the
 * packet. That thread reads the format, the layout and the buffers without a lock, so they may
 * change only while it is stopped; pause and flip are atomic and may change while it runs.
 */
#include "viewer/libs/kavrel/v4l2_source.h"

#include <linux/videodev2.h>

#include <QDir>
#include <atomic>
#include <cstring>
#include <thread>

#include "viewer/libs/kavrel/picture_decoder.h"

namespace skylarq::kavrel {
namespace {

// A request only: the driver may grant another number, and `StartStreaming` goes by its answer.
constexpr uint32_t kBufferCount = 4;
constexpr uint32_t kMostEntries = 256;  // of any list that a driver is asked for
// Bounds how long `Stop` waits for a thread that gets no frames, since the stop request is looked
// at between waits.
constexpr auto kPollTime = std::chrono::milliseconds(50);

// How to decode one driver format. Zero `bytesPerPixel` marks compressed and multi-plane formats,
// which `CopyToPacket` copies as a single block.
struct PixelLayout {
  uint32_t fourCc;
  AVCodecID codec;
  AVPixelFormat pixels = AV_PIX_FMT_NONE;
  /// Of a format with one plane, whose rows the driver may pad.
  uint32_t bytesPerPixel = 0;
};

constexpr PixelLayout kLayouts[] = {
    {V4L2_PIX_FMT_MJPEG, AV_CODEC_ID_MJPEG},
    {V4L2_PIX_FMT_JPEG, AV_CODEC_ID_MJPEG},
    {V4L2_PIX_FMT_H264, AV_CODEC_ID_H264},
    {V4L2_PIX_FMT_YUYV, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUYV422, 2},
    {V4L2_PIX_FMT_UYVY, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_UYVY422, 2},
    {V4L2_PIX_FMT_RGB24, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_RGB24, 3},
    {V4L2_PIX_FMT_BGR24, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24, 3},
    {V4L2_PIX_FMT_GREY, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_GRAY8, 1},
    // The deeper greys come in two little-endian bytes a pixel, their bits at the bottom.
    {V4L2_PIX_FMT_Y10, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_GRAY10LE, 2},
    {V4L2_PIX_FMT_Y12, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_GRAY12LE, 2},
    {V4L2_PIX_FMT_Y16, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_GRAY16LE, 2},
    {V4L2_PIX_FMT_NV12, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_NV12},
    {V4L2_PIX_FMT_YUV420, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P},
};

const PixelLayout* FindLayout(uint32_t fourCc) {
  const auto found = std::ranges::find(kLayouts, fourCc, &PixelLayout::fourCc);
  return found != std::end(kLayouts) ? found : nullptr;
}

// Wider than the greys in `kLayouts`: a format that cannot be decoded here still tells
// `IsGreyDevice` that the camera is monochrome.
constexpr uint32_t kGreyFormats[] = {
    V4L2_PIX_FMT_GREY,     V4L2_PIX_FMT_Y4,   V4L2_PIX_FMT_Y6,   V4L2_PIX_FMT_Y10,
    V4L2_PIX_FMT_Y12,      V4L2_PIX_FMT_Y14,  V4L2_PIX_FMT_Y16,  V4L2_PIX_FMT_Y16_BE,
    V4L2_PIX_FMT_Y10BPACK, V4L2_PIX_FMT_Y10P, V4L2_PIX_FMT_Y12I, V4L2_PIX_FMT_IPU3_Y10,
};

bool IsGreyFormat(uint32_t fourCc) { return std::ranges::find(kGreyFormats, fourCc) != std::end(kGreyFormats); }

HRESULT ResultOfErrno(int error) {
  switch (error) {
    case 0: return ORVEX_S_OK;
    case EBUSY: return ORVEX_E_BUSY;
    case EACCES:
    case EPERM: return ORVEX_E_ACCESSDENIED;
    case ENOMEM: return ORVEX_E_OUTOFMEMORY;
    case EINVAL: return ORVEX_E_INVALIDARG;
    default: return ORVEX_E_GEN_FAILURE;
  }
}

/// A request about video capture, with every other field zero.
template <typename Request>
Request CaptureRequest() {
  Request request{};
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Buffer requests have a `memory` field, while format requests have none and skip this.
  if constexpr (requires { request.memory; }) request.memory = V4L2_MEMORY_MMAP;
  return request;
}

QSize SizeOf(uint32_t width, uint32_t height) { return {static_cast<int>(width), static_cast<int>(height)}; }

class V4l2Source final : public Source {
 public:
  V4l2Source(const DeviceInfo& info, std::unique_ptr<V4l2Device> device) : Source(info), device_(std::move(device)) {}
  ~V4l2Source() override { Stop(); }

  /// Keeps the format that the device is in, if it is one that can be shown.
  HRESULT ChooseFormat() {
    auto format = CaptureRequest<v4l2_format>();
    if (const int error = device_->Ioctl(VIDIOC_G_FMT, &format)) return ResultOfErrno(error);
    format_ = format.fmt.pix;
    // Otherwise the first decodable format of the driver's list is tried at the current size. The
    // driver may still answer with another one, which is why `StartStreaming` looks the layout up
    // again.
    if (FindLayout(format_.pixelformat)) return ORVEX_S_OK;
    const QList<uint32_t> codecs = Codecs();
    return codecs.isEmpty() ? ORVEX_E_NOTIMPL : SetCodec(codecs.front());
  }

  HRESULT Start(SourceListener& listener) override {
    const HRESULT result = StartStreaming();
    if (result < 0) {
      // A start can fail halfway, with buffers granted and some of them mapped; `Stop` gives them
      // back.
      Stop();
      return result;
    }
    thread_ = StartSourceThread(listener, [this, &listener](const std::stop_token& stop) { Run(stop, listener); });
    return ORVEX_S_OK;
  }

  void Stop() override {
    // Assigning an empty `jthread` requests a stop and joins. This has to come first, because the
    // thread reads the mapped buffers that are released below.
    thread_ = {};
    // Makes a repeated call harmless, such as the destructor's after an explicit stop.
    if (!std::exchange(hasBuffers_, false)) return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    device_->Ioctl(VIDIOC_STREAMOFF, &type);
    // Unmapped before the request for zero buffers, as a driver may refuse to free buffers that
    // are still mapped. Buffers left allocated would in turn make it refuse a new format as busy.
    buffers_.clear();
    auto none = CaptureRequest<v4l2_requestbuffers>();
    device_->Ioctl(VIDIOC_REQBUFS, &none);
  }

  HRESULT Pause(bool paused) override {
    // The stream runs on and `Decode` still feeds the decoder, so a format whose frames build on
    // earlier ones can resume at once.
    paused_ = paused;
    return ORVEX_S_OK;
  }

  V4l2Device* V4l2() override { return device_.get(); }

  VideoGeometry Geometry() override {
    const QList<QSize> sizes = Resolutions();
    const Qt::Orientations flip = flip_;
    // With a largest width of 1920 and a current one of 640, `sampling` is 3. `Resolutions`
    // contains the current size, so the index is found and `front` exists; the lower bound of 1
    // keeps a zero width from dividing.
    return {.sensor = Size(),
            .resolutionIndex = static_cast<int>(sizes.indexOf(Size())),
            .sampling = static_cast<double>(sizes.front().width()) / std::max(Size().width(), 1),
            .flipHorizontal = flip.testFlag(Qt::Horizontal),
            .flipVertical = flip.testFlag(Qt::Vertical)};
  }

  /// The largest comes first.
  QList<QSize> Resolutions() override {
    // Starting from the current size keeps the list from being empty when the driver enumerates
    // nothing.
    QList<QSize> sizes{Size()};
    v4l2_frmsizeenum entry{};
    entry.pixel_format = format_.pixelformat;
    for (; entry.index < kMostEntries && device_->Ioctl(VIDIOC_ENUM_FRAMESIZES, &entry) == 0; ++entry.index) {
      // A stepwise or continuous range contributes its maximum alone.
      const QSize size = entry.type == V4L2_FRMSIZE_TYPE_DISCRETE
                             ? SizeOf(entry.discrete.width, entry.discrete.height)
                             : SizeOf(entry.stepwise.max_width, entry.stepwise.max_height);
      if (!sizes.contains(size)) sizes << size;
    }
    // Width decides and height breaks ties: 1920x1080, then 1280x960, then 1280x720.
    std::ranges::sort(sizes, std::greater(), [](QSize size) { return std::pair(size.width(), size.height()); });
    return sizes;
  }

  HRESULT SetResolution(int index) override {
    // An index out of range gives a default `QSize`, which counts as empty.
    const QSize size = Resolutions().value(index);
    return size.isEmpty() ? ORVEX_E_INVALIDARG : SetFormat(format_.pixelformat, size);
  }

  HRESULT SetFlip(bool horizontal, bool vertical) override {
    // Both directions go into one atomic value, so the thread cannot see half of a change.
    flip_ = Qt::Orientations().setFlag(Qt::Horizontal, horizontal).setFlag(Qt::Vertical, vertical);
    return ORVEX_S_OK;
  }

  QList<uint32_t> Codecs() override {
    QList<uint32_t> codecs;
    auto entry = CaptureRequest<v4l2_fmtdesc>();
    for (; entry.index < kMostEntries && device_->Ioctl(VIDIOC_ENUM_FMT, &entry) == 0; ++entry.index) {
      if (FindLayout(entry.pixelformat) && !codecs.contains(entry.pixelformat)) codecs << entry.pixelformat;
    }
    return codecs;
  }

  uint32_t Codec() override { return format_.pixelformat; }
  HRESULT SetCodec(uint32_t codec) override {
    return FindLayout(codec) ? SetFormat(codec, Size()) : ORVEX_E_INVALIDARG;
  }

 private:
  struct Buffer {
    std::shared_ptr<const uint8_t> memory;
    size_t length;
  };

  QSize Size() const { return SizeOf(format_.width, format_.height); }

  /// The driver answers with the nearest format that it has.
  HRESULT SetFormat(uint32_t fourCc, QSize size) {
    auto format = CaptureRequest<v4l2_format>();
    format.fmt.pix.pixelformat = fourCc;
    format.fmt.pix.width = size.width();
    format.fmt.pix.height = size.height();
    if (const int error = device_->Ioctl(VIDIOC_S_FMT, &format)) return ResultOfErrno(error);
    // Keeps the driver's answer rather than the request, since its size and `bytesperline`
    // describe what the buffers will hold. After a failure the old format stays.
    format_ = format.fmt.pix;
    return ORVEX_S_OK;
  }

  HRESULT StartStreaming() {
    layout_ = FindLayout(format_.pixelformat);
    if (!layout_) return ORVEX_E_NOTIMPL;
    AVCodecParameters parameters{};
    parameters.codec_type = AVMEDIA_TYPE_VIDEO;
    parameters.codec_id = layout_->codec;
    parameters.format = layout_->pixels;
    parameters.width = Size().width();
    parameters.height = Size().height();
    parameters.sample_aspect_ratio = {1, 1};
    parameters.color_space = AVCOL_SPC_UNSPECIFIED;
    // Declares full range: in eight bits, black is 0 and white 255, rather than 16 and 235.
    if (IsGreyFormat(layout_->fourCc)) parameters.color_range = AVCOL_RANGE_JPEG;
    decoder_ = PictureDecoder::Create(parameters, PictureDecoder::Latency::Lowest);
    if (!decoder_) return ORVEX_E_NOTIMPL;

    auto request = CaptureRequest<v4l2_requestbuffers>();
    request.count = kBufferCount;
    if (const int error = device_->Ioctl(VIDIOC_REQBUFS, &request)) return ResultOfErrno(error);
    // Set before the loop, so that `Stop` also cleans up after a failure within it.
    hasBuffers_ = true;
    // The driver has replaced `count` with the number that it granted.
    for (uint32_t index = 0; index < request.count; ++index) {
      auto buffer = CaptureRequest<v4l2_buffer>();
      buffer.index = index;
      if (const int error = device_->Ioctl(VIDIOC_QUERYBUF, &buffer)) return ResultOfErrno(error);
      buffers_.push_back({device_->Map(buffer.m.offset, buffer.length), buffer.length});
      if (!buffers_.back().memory) return ORVEX_E_OUTOFMEMORY;
      // The driver fills queued buffers only, so all are handed over before streaming starts.
      if (const int error = device_->Ioctl(VIDIOC_QBUF, &buffer)) return ResultOfErrno(error);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return ResultOfErrno(device_->Ioctl(VIDIOC_STREAMON, &type));
  }

  void Run(const std::stop_token& stop, SourceListener& listener) {
    const Packet packet(av_packet_alloc());
    if (!packet) return listener.OnFailure(ORVEX_E_OUTOFMEMORY);
    while (!stop.stop_requested()) {
      if (!device_->WaitForFrame(kPollTime)) continue;
      auto buffer = CaptureRequest<v4l2_buffer>();
      int error = device_->Ioctl(VIDIOC_DQBUF, &buffer);
      // The descriptor does not block, so a wake-up without a finished frame ends here.
      if (error == EAGAIN) continue;
      // Queueing passes the struct to the driver, which may write to it; the copy keeps the
      // frame's sequence number.
      const v4l2_buffer filled = buffer;
      const bool whole = error == 0 && CopyToPacket(filled, *packet);
      // Damaged frames are queued again too, or the driver would run out of buffers. Doing it
      // before `Decode` keeps slow decoding from holding one back.
      if (error == 0) error = device_->Ioctl(VIDIOC_QBUF, &buffer);
      if (error != 0) return listener.OnFailure(error == ENODEV ? kDisconnected : ResultOfErrno(error));
      if (whole) Decode(*packet, filled.sequence, listener);
    }
  }

  /// Copies the frame without the padding of its rows. False for a damaged or incomplete one.
  bool CopyToPacket(const v4l2_buffer& buffer, AVPacket& packet) const {
    if (buffer.flags & V4L2_BUF_FLAG_ERROR || buffer.index >= buffers_.size()) return false;
    // Limits the driver's byte count to the mapping, so the copy cannot read past its end.
    const size_t used = std::min<size_t>(buffer.bytesused, buffers_[buffer.index].length);
    const bool hasRows = layout_->bytesPerPixel != 0;
    const size_t rows = hasRows ? format_.height : 1;
    const size_t rowBytes = hasRows ? size_t{format_.width} * layout_->bytesPerPixel : used;
    // For YUYV at 640x480, a row has 1280 bytes. With a stride of 1344 the buffer must hold 479 *
    // 1344 + 1280 = 645056 bytes, as the last row needs no padding, and the packet gets 480 * 1280
    // = 614400. A `bytesperline` below the row size is taken as no padding.
    const size_t stride = std::max<size_t>(format_.bytesperline, rowBytes);
    if (rows * rowBytes == 0 || (rows - 1) * stride + rowBytes > used) return false;

    // One packet serves the whole run, and `av_new_packet` does not free what it held before.
    av_packet_unref(&packet);
    if (av_new_packet(&packet, static_cast<int>(rows * rowBytes)) < 0) return false;
    const uint8_t* memory = buffers_[buffer.index].memory.get();
    for (size_t row = 0; row < rows; ++row) std::memcpy(packet.data + row * rowBytes, memory + row * stride, rowBytes);
    return true;
  }

  void Decode(const AVPacket& packet, uint32_t sequence, SourceListener& listener) {
    decoder_->Send(&packet);
    // One packet may yield no picture or several. While paused they are still taken out, but not
    // converted or delivered.
    while (decoder_->Receive() >= 0) {
      Frame frame{.image = paused_ ? nullptr : decoder_->Image(flip_)};
      if (!frame.image) continue;
      frame.info = DescribeFrame(*frame.image, sequence);
      listener.OnFrame(std::move(frame));
    }
  }

  const std::unique_ptr<V4l2Device> device_;
  v4l2_pix_format format_{};
  const PixelLayout* layout_ = nullptr;
  std::unique_ptr<PictureDecoder> decoder_;
  bool hasBuffers_ = false;
  std::vector<Buffer> buffers_;
  std::atomic<bool> paused_ = false;
  std::atomic<Qt::Orientations> flip_ = Qt::Orientations();
  std::jthread thread_;
};

/// A camera has further device files, for its metadata, which are left out.
QList<DeviceInfo> EnumerateV4l2Devices() {
  constexpr uint32_t kNeeded = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  const QDir folder("/dev");
  QList<DeviceInfo> devices;
  // Device nodes are listed by Qt as system files, hence `QDir::System`.
  for (const QString& file : folder.entryList({"video*"}, QDir::System | QDir::Files, QDir::Name)) {
    const auto device = V4l2Device::Open(folder.filePath(file));
    v4l2_capability about{};
    if (!device || device->Ioctl(VIDIOC_QUERYCAP, &about) != 0) continue;
    // `capabilities` covers the whole device, `device_caps` this one file. Judged by the former, a
    // metadata file would pass for a capture file.
    const uint32_t abilities = about.capabilities & V4L2_CAP_DEVICE_CAPS ? about.device_caps : about.capabilities;
    if ((abilities & kNeeded) != kNeeded) continue;
    const auto* card = reinterpret_cast<const char*>(about.card);
    // The length stops at the array's end even if no zero terminates the name.
    const QString name = QString::fromUtf8(card, static_cast<qsizetype>(strnlen(card, sizeof about.card)));
    devices << DeviceInfo{CameraKind::Uvc, name, folder.filePath(file)};
  }
  return devices;
}

OpenResult OpenDeviceFile(const DeviceInfo& info) {
  auto device = V4l2Device::Open(info.id);
  return device ? OpenV4l2Source(info, std::move(device)) : OpenResult{.failure = ResultOfErrno(errno)};
}

}  // namespace

bool IsGreyDevice(V4l2Device& device) {
  bool any = false;
  auto entry = CaptureRequest<v4l2_fmtdesc>();
  for (; entry.index < kMostEntries && device.Ioctl(VIDIOC_ENUM_FMT, &entry) == 0; ++entry.index) {
    // One colour format settles it: GREY with Y16 gives true, GREY with YUYV false.
    if (!IsGreyFormat(entry.pixelformat)) return false;
    any = true;
  }
  return any;
}

SourceProvider V4l2Provider() { return {CameraKind::Uvc, EnumerateV4l2Devices, OpenDeviceFile}; }

OpenResult OpenV4l2Source(const DeviceInfo& info, std::unique_ptr<V4l2Device> device) {
  auto source = std::make_unique<V4l2Source>(info, std::move(device));
  // On failure the source is destroyed here and closes the device with it.
  if (const HRESULT result = source->ChooseFormat(); result < 0) return {.failure = result};
  return {.source = std::move(source)};
}

}  // namespace skylarq::kavrel

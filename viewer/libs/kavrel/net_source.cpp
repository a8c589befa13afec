/*
 * Drives network video cameras through functions looked up by name in a loaded library, and offers
 * them as sources of frames. The provider binds one shared table of function pointers, lists the
 * devices through it and opens one by its id, which yields a source that owns the handle. The
 * library then calls static functions with that source as context; they copy the pixels and reach
 * the listener through a guard. Settings travel the other way, as numbered parameters or as
 * switches that a library may lack. The listener is set before streaming starts, and streaming
 * stops before the handle is closed.
 */
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "viewer/base/video_results.h"
#include "viewer/libs/kavrel/image_pool.h"
#include "viewer/libs/kavrel/net_camera.h"

namespace skylarq::kavrel {
namespace {

/// The functions of the library, bound once.
struct NetFunctions {
  decltype(&Quintel_Enum) enumerate = nullptr;
  decltype(&Quintel_Open) open = nullptr;
  decltype(&Quintel_Close) close = nullptr;
  decltype(&Quintel_StartPushMode) start = nullptr;
  decltype(&Quintel_Stop) stop = nullptr;
  decltype(&Quintel_get_Device) device = nullptr;
  decltype(&Quintel_get_Para) get = nullptr;
  decltype(&Quintel_put_Para) put = nullptr;
  decltype(&Quintel_get_Size) size = nullptr;
  // A library without stills of their own may lack these.
  decltype(&Quintel_get_CapSize) captureSize = nullptr;
  decltype(&Quintel_Capture) capture = nullptr;
  decltype(&Quintel_get_Codec) codecs = nullptr;
  decltype(&Quintel_get_Negative) getNegative = nullptr;
  decltype(&Quintel_put_Negative) putNegative = nullptr;
  decltype(&Quintel_get_Chrome) getChrome = nullptr;
  decltype(&Quintel_put_Chrome) putChrome = nullptr;

  // The optional functions end up null when they are missing, and their users test for that. Only
  // the nine in the last statement decide the result; the chain stops at the first one missing, so
  // after false the table must not be used.
  bool Bind(const BoundLibrary& library) {
    if (!library.BindPrefixed(codecs, "get_Codec")) codecs = nullptr;
    // A switch is used only where both of its functions are there.
    if (!library.BindPrefixed(getNegative, "get_Negative") || !library.BindPrefixed(putNegative, "put_Negative")) {
      getNegative = nullptr;
      putNegative = nullptr;
    }
    if (!library.BindPrefixed(getChrome, "get_Chrome") || !library.BindPrefixed(putChrome, "put_Chrome")) {
      getChrome = nullptr;
      putChrome = nullptr;
    }
    if (!library.BindPrefixed(captureSize, "get_CapSize")) captureSize = nullptr;
    if (!library.BindPrefixed(capture, "Capture")) capture = nullptr;
    return library.BindPrefixed(enumerate, "Enum") && library.BindPrefixed(open, "Open") &&
           library.BindPrefixed(close, "Close") && library.BindPrefixed(start, "StartPushMode") &&
           library.BindPrefixed(stop, "Stop") && library.BindPrefixed(device, "get_Device") &&
           library.BindPrefixed(get, "get_Para") && library.BindPrefixed(put, "put_Para") &&
           library.BindPrefixed(size, "get_Size");
  }
};

/// A text of the record, bounded by its field whatever the library left in it.
template <size_t N>
QString FieldText(const char (&field)[N]) {
  // The search for the terminator ends at N, so a field filled to its last byte gives N bytes and
  // nothing beyond it is read.
  return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, N)));
}

// One open camera, which is both the engine's source and its own parameter interface. Its address
// is the context of the library's callbacks, so it has to stay in place while they can come.
class NetSource final : public Source, public NetCamera {
 public:
  NetSource(const DeviceInfo& info, const NetFunctions& functions, QuintelHandle handle)
      : Source(info), functions_(functions), handle_(handle), record_(functions.device(handle)) {}

  ~NetSource() override {
    // The callbacks use the members of this object and the handle, so the stream ends before
    // either goes.
    Stop();
    functions_.close(handle_);
  }

  HRESULT Start(SourceListener& listener) override {
    // Both steps come before the library starts, because the first frame or event may arrive
    // before the call returns.
    listener_ = &listener;
    guard_.Arm();
    return functions_.start(handle_, &OnFrame, &OnEvent, this) < 0 ? ORVEX_E_FAIL : ORVEX_S_OK;
  }
  void Stop() override { functions_.stop(handle_); }
  HRESULT Pause(bool paused) override {
    // The camera goes on streaming; OnFrame drops what arrives meanwhile, so resuming needs no
    // call to the library.
    paused_ = paused;
    return ORVEX_S_OK;
  }
  NetCamera* Network() override { return this; }

  VideoGeometry Geometry() override {
    VideoGeometry geometry;
    functions_.size(handle_, &geometry.sensor.rwidth(), &geometry.sensor.rheight());
    // A camera that lacks the resolution parameter, or has it fixed, leaves the index at its
    // default.
    if (const std::optional<int> index = GetPara(QUINTEL_PARA_RESOLUTION)) geometry.resolutionIndex = *index;
    return geometry;
  }
  QList<QSize> Resolutions() override {
    QList<QSize> sizes;
    // The count comes from the library, so it is bounded by the size of the array.
    for (uint32_t index = 0; index < std::min<uint32_t>(record_.sizeCount, QUINTEL_MAX_SIZES); ++index) {
      sizes.append(QSize(record_.sizes[index].width, record_.sizes[index].height));
    }
    // A camera that lists no sizes still offers one, the size of its present video, so the list is
    // never empty.
    return sizes.isEmpty() ? QList<QSize>{Geometry().sensor} : sizes;
  }
  HRESULT SetResolution(int index) override { return PutPara(QUINTEL_PARA_RESOLUTION, index); }

  /// The one size of the camera's stills, where it reports one.
  QList<QSize> StillResolutions() override {
    QSize size;
    if (!functions_.captureSize || functions_.captureSize(handle_, &size.rwidth(), &size.rheight()) < 0 ||
        size.isEmpty()) {
      return {};
    }
    return {size};
  }
  bool TakesOwnStills() override { return functions_.capture && HasFlag(QUINTEL_FLAG_OWN_STILLS); }
  /// The library hands the still over before it returns.
  HRESULT RequestStill(CaptureFormat /*format*/, uint64_t tag) override {
    if (!functions_.capture) return ORVEX_E_NOTIMPL;
    // OnStill reads the tag during the call below, so it has to be stored first.
    stillTag_ = tag;
    return functions_.capture(handle_, &OnStill, this) < 0 ? ORVEX_E_FAIL : ORVEX_S_OK;
  }

  const NetworkDeviceRecord& Record() const override { return record_; }
  std::optional<int> GetPara(unsigned id) override {
    // A fixed parameter reads as nothing too, just like an unknown number: Has() asks whether it
    // can be set.
    if (!Has(id)) return std::nullopt;
    int value = 0;
    return functions_.get(handle_, id, &value) < 0 ? std::nullopt : std::optional(value);
  }
  HRESULT PutPara(unsigned id, int value) override {
    if (!Has(id)) return ORVEX_E_NOTIMPL;
    return functions_.put(handle_, id, value) < 0 ? ORVEX_E_FAIL : ORVEX_S_OK;
  }
  std::vector<uint32_t> CodecList() const override {
    if (!functions_.codecs) return {};
    std::array<uint32_t, QUINTEL_MAX_CODECS> codes{};
    // A count beyond the array would be the library's fault; what it wrote is all there is.
    const int count = std::clamp(functions_.codecs(&record_, codes.data()), 0, int{QUINTEL_MAX_CODECS});
    // Only the reported part is handed on: a count of 2 gives two codes, and a negative one,
    // raised to 0 above, an empty list.
    return {codes.begin(), codes.begin() + count};
  }
  std::optional<bool> Negative() override { return Switch(functions_.getNegative); }
  HRESULT SetNegative(bool on) override { return SetSwitch(functions_.putNegative, on); }
  std::optional<bool> Grey() override {
    // Without the flag the switch is not even asked, and the caller is left with the grey
    // parameter.
    return HasFlag(QUINTEL_FLAG_CHROME) ? Switch(functions_.getChrome) : std::nullopt;
  }
  HRESULT SetGrey(bool on) override {
    return HasFlag(QUINTEL_FLAG_CHROME) ? SetSwitch(functions_.putChrome, on) : HRESULT{ORVEX_E_NOTIMPL};
  }

 private:
  std::optional<bool> Switch(int (*get)(QuintelHandle, int*)) {
    int on = 0;
    // A missing function and a failed call look alike to the caller: the state is unknown, which
    // is not the same as off.
    if (!get || get(handle_, &on) < 0) return std::nullopt;
    return on != 0;
  }
  HRESULT SetSwitch(int (*put)(QuintelHandle, int), bool on) {
    if (!put) return ORVEX_E_NOTIMPL;
    return put(handle_, on ? 1 : 0) < 0 ? ORVEX_E_FAIL : ORVEX_S_OK;
  }

  static void OnFrame(const uint8_t* pixels, int width, int height, int stride, void* context) {
    auto& self = *static_cast<NetSource*>(context);
    // This comes before the copy, so a dropped frame costs no buffer and takes no sequence number.
    if (self.paused_) return;
    self.guard_.Deliver(*self.listener_, [&] {
      // The frame gets pixels of its own here, since listeners may keep it long after the
      // library's callback has returned.
      std::shared_ptr<ImageDib> image = Copy(pixels, width, height, stride, self.pool_);
      if (!image) return;
      Frame frame{.image = image};
      frame.info = DescribeFrame(*image, self.sequence_++);
      self.listener_->OnFrame(std::move(frame));
    });
  }

  static void OnStill(const uint8_t* pixels, int width, int height, int stride, void* context) {
    auto& self = *static_cast<NetSource*>(context);
    self.guard_.Deliver(*self.listener_, [&] {
      // A still is kept by whoever opens it; it takes no buffer of the video's.
      ImagePool own;
      // The pool dies with this call. The image outlives it, and its deleter, finding no shelf to
      // return to, frees the pixels.
      std::shared_ptr<ImageDib> image = Copy(pixels, width, height, stride, own);
      if (!image) return;
      Frame still{.image = image, .tag = self.stillTag_};
      still.info = DescribeFrame(*image, 0);
      self.listener_->OnStill(std::move(still));
    });
  }

  static std::shared_ptr<ImageDib> Copy(const uint8_t* pixels, int width, int height, int stride, ImagePool& pool) {
    // Rows have to hold at least three bytes a pixel: a width of 100 needs a stride of 300 or
    // more. Bottom-up pictures with a negative stride are refused as well.
    if (!pixels || width <= 0 || height <= 0 || stride < width * 3) return nullptr;
    std::shared_ptr<ImageDib> image = pool.Take(QSize(width, height), ImageFormat{.bitCount = 24});
    if (!image) return nullptr;
    for (int y = 0; y < height; ++y) {
      // Rows are copied singly because the two strides may differ. With a width of 5 and a stride
      // of 16, row 2 starts at byte 32 and 15 bytes are taken, without the padding.
      std::memcpy(image->Row(y), pixels + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 3);
    }
    return image;
  }

  static void OnEvent(unsigned code, int value, void* context) {
    auto& self = *static_cast<NetSource*>(context);
    // A lost camera is reported as a failure of the source, and this code does not reach the
    // listener as an event.
    if (code == QUINTEL_EVENT_LOST) return self.guard_.Fail(*self.listener_, kDisconnected);
    self.guard_.Tell(*self.listener_, [&] { self.listener_->OnEvent(code, value); });
  }

  // Refers to the provider's static table, which outlasts the sources.
  const NetFunctions& functions_;
  QuintelHandle handle_;
  NetworkDeviceRecord record_;
  SourceListener* listener_ = nullptr;
  CallbackGuard guard_;
  ImagePool pool_;
  std::atomic<bool> paused_ = false;
  // Counts the frames that were copied; Start() does not reset it, so the numbers run on after a
  // restart.
  uint32_t sequence_ = 0;
  uint64_t stillTag_ = 0;
};

}  // namespace

std::optional<SourceProvider> NetCameraProvider(const BoundLibrary& library) {
  // Static, so that the lambdas below can use it without a capture and each source can keep a
  // reference to it.
  static NetFunctions functions;
  if (!library.IsLoaded() || !functions.Bind(library)) return std::nullopt;
  return SourceProvider{
      .kind = CameraKind::Network,
      .enumerate =
          [] {
            std::array<NetworkDeviceRecord, QUINTEL_MAX_DEVICES> records{};
            const unsigned count = std::min<unsigned>(functions.enumerate(records.data()), QUINTEL_MAX_DEVICES);
            QList<DeviceInfo> devices;
            for (unsigned index = 0; index < count; ++index) {
              devices.append({.kind = CameraKind::Network,
                              .name = FieldText(records[index].name),
                              .id = FieldText(records[index].id)});
            }
            return devices;
          },
      .open =
          [](const DeviceInfo& info) {
            OpenResult result;
            const QuintelHandle handle = functions.open(info.id.toUtf8().constData());
            if (!handle) return result;
            // The source takes over the handle and closes it in its destructor. Success is
            // recorded only after this, so a null handle returns no source.
            result.source = std::make_unique<NetSource>(info, functions, handle);
            result.failure = ORVEX_S_OK;
            return result;
          },
  };
}

}  // namespace skylarq::kavrel

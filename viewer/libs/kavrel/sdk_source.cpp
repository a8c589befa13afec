/*
 * Runs the SDK's cameras as a `Source`: finds them, opens one by its id, and turns the SDK's
 * callbacks into calls of the listener. For a frame, the SDK first asks for memory through
 * `OnBuffersWanted`, which `frames_` lends, then hands it back filled to `OnData`, which has
 * `frames_` make a `Frame` of it. Both run inside `guard_` on the SDK's side, so the formats that
 * they read are atomics. `Start` sets the listener, the guard and the row order before the stream
 * begins, and `Stop` puts the row order back. The demosaic hook is set once, when the camera
 * opens.
 */
#include "viewer/libs/kavrel/sdk_source.h"

#include <atomic>
#include <cstdio>

#include <QCoreApplication>
#include <QSettings>

#include "viewer/base/app_settings.h"
#include "viewer/base/sdk_library.h"
#include "viewer/libs/kavrel/sdk_frames.h"
#include "viewer/libs/pixwerk/demosaic.h"

namespace skylarq::kavrel {
namespace {

// The factor is in the low four bits of the binning option, and `Geometry` drops the rest: 0x82
// gives 2.
constexpr int kBinningFactorBits = 0x0F;
constexpr int kByteOrderBgr = 1;
/// Before an id, it asks for white balance by gains.
constexpr char kRgbGainMark = '@';
/// The machine-wide value that hands demosaicing to the pixel library: a code, so that no stray setting does it.
constexpr char kLibraryDemosaicKey[] = "SYSTEM/OpencvDemosaic";
constexpr int kLibraryDemosaicCode = 0x3A91C5;
constexpr int kSdkEdgeAware = 4;
constexpr int kSdkVng = 1;

/// The SDK's demosaic hook; `context` is the camera.
void DemosaicInLibrary(unsigned fourcc, int width, int height, const void* input, void* output, unsigned char bitDepth,
                       void* context) {
  // The constructor of `SdkSource` registers the camera itself as the context, not the source, so
  // the cast must stay in step with `put_Demosaic` there.
  auto& camera = *static_cast<orvex::ICam*>(context);
  int option = 0;
  // The option is read for each frame, so a changed method takes effect while streaming. A failed
  // read becomes nullopt, which ends as bilinear.
  const std::optional<int> method =
      camera.get_Option(ORVEX_OPTION_DEMOSAIC, &option) >= 0 ? std::optional(option) : std::nullopt;
  pixwerk::pixwerk_demosaic(input, output, width, height, fourcc, bitDepth, LibraryDemosaicMethod(method, bitDepth));
}

// A negative `count`, as a failed call returns, gives an empty list, since the length is held to 0
// and the loop does not run. The results of `read` are not looked at: a size that it leaves
// unwritten stays QSize's invalid -1 x -1.
QList<QSize> ListSizes(int count, const std::function<void(unsigned, int*, int*)>& read) {
  QList<QSize> sizes(std::max(count, 0));
  for (int index = 0; index < count; ++index) read(index, &sizes[index].rwidth(), &sizes[index].rheight());
  return sizes;
}

QList<QSize> VideoSizes(orvex::ICam& camera) {
  return ListSizes(camera.get_ResolutionNumber(), std::bind_front(&orvex::ICam::get_Resolution, &camera));
}

// `stills` is null for a camera without the still interface, which then has no still sizes.
QList<QSize> StillSizes(orvex::IStillImage* stills) {
  if (!stills) return {};
  return ListSizes(stills->get_StillResolutionNumber(),
                   std::bind_front(&orvex::IStillImage::get_StillResolution, stills));
}

// Takes the widest width and the tallest height separately, so the result may be no size of the
// list: 4000x2000 and 3000x3000 give 4000x3000, which has room for either. An empty list gives
// 0x0.
QSize Largest(const QList<QSize>& sizes) {
  QSize largest(0, 0);
  for (const QSize size : sizes) largest = largest.expandedTo(size);
  return largest;
}

/// How to read and write one of the measuring rectangles.
struct AreaCalls {
  Area area;
  HRESULT (orvex::ICam::*get)(OrvexRect*);
  HRESULT (orvex::ICam::*put)(const OrvexRect*);
};

// The region and the focus window are not here, as `GetArea` and `SetArea` handle them first. Any
// other area needs a row, because `CallsFor` dereferences what it finds.
constexpr AreaCalls kMeasuringAreas[] = {
    {Area::Exposure, &orvex::ICam::get_AEAuxRect, &orvex::ICam::put_AEAuxRect},
    {Area::WhiteBalance, &orvex::ICam::get_AWBAuxRect, &orvex::ICam::put_AWBAuxRect},
    {Area::BlackBalance, &orvex::ICam::get_ABBAuxRect, &orvex::ICam::put_ABBAuxRect},
};

/// A mono sensor has no mosaic, and the hook is not told how many samples its output pixels have.
bool DemosaicsInLibrary(const DeviceInfo& info) { return LibraryDemosaics() && !info.HasFlag(ORVEX_FLAG_MONO); }

class SdkSource final : public Source {
 public:
  // The room for frames is fixed here from the sizes that the camera lists at opening. `stills_`
  // is declared before `frames_` and so is set by the time its sizes are read.
  SdkSource(const DeviceInfo& info, orvex::ICam& camera)
      : Source(info),
        camera_(camera),
        stills_(orvex::Query<orvex::IStillImage>(camera)),
        demosaicsInLibrary_(DemosaicsInLibrary(info)),
        frames_(Largest(VideoSizes(camera)), Largest(StillSizes(stills_))) {
    AskForViewerFrames(camera_, RowOrder::BottomUp);
    if (demosaicsInLibrary_) camera_.put_Demosaic(&DemosaicInLibrary, &camera_);
  }

  // The source owns the open camera. It is closed in the destructor's body, before `frames_` and
  // `guard_` go, which the callbacks use.
  ~SdkSource() override { camera_.Close(); }

  // The listener and the guard must be ready before the last call, since the SDK may call back
  // from its own thread as soon as it starts. The row order comes before it too, as it may change
  // only while the camera is stopped.
  HRESULT Start(SourceListener& listener) override {
    listener_ = &listener;
    guard_.Arm();
    ChooseRowOrder();
    return camera_.StartPullModeWithCallback(nullptr, nullptr, nullptr, nullptr, &OnData, &OnBuffersWanted, this,
                                             &OnEvent, nullptr, this, nullptr, 0);
  }

  void Stop() override {
    camera_.Stop(false);
    // Whatever changes while the camera is stopped, the SDK stores and restores in its own order.
    UseRowOrder(RowOrder::BottomUp);
  }
  HRESULT Pause(bool paused) override { return camera_.Pause(paused); }
  orvex::ICam* Camera() override { return &camera_; }

  // Reads the geometry afresh from the camera at each call; nothing of it is cached.
  VideoGeometry Geometry() override {
    VideoGeometry geometry;
    unsigned index = 0;
    camera_.get_eSize(&index);
    geometry.resolutionIndex = static_cast<int>(index);

    const QSize hardwareBin = HardwareBin();
    geometry.sensor = SensorSize();
    int numerator = 1;
    int denominator = 1;
    camera_.get_ResolutionRatio(index, &numerator, &denominator);
    // Sensor pixels per picture pixel: the hardware bin times the ratio of the resolution, so a
    // bin of 2 at a ratio of 3 to 2 gives 3. Both parts of the ratio are held to at least 1, which
    // rules out a division by zero.
    geometry.sampling = hardwareBin.width() * static_cast<double>(std::max(numerator, 1)) / std::max(denominator, 1);

    // A region as large as the sensor counts as none, and `geometry.roi` keeps its default.
    if (const auto roi = GetArea(Area::Roi); roi && roi->size() != geometry.sensor) geometry.roi = *roi;
    // `Option` gives 0 when the read fails, which becomes a factor of 1.
    geometry.binning = std::max(Option(ORVEX_OPTION_BINNING) & kBinningFactorBits, 1);
    geometry.rotation = Option(ORVEX_OPTION_ROTATE);
    int horizontal = 0;
    int vertical = 0;
    camera_.get_HFlip(&horizontal);
    camera_.get_VFlip(&vertical);
    geometry.flipHorizontal = horizontal != 0;
    geometry.flipVertical = vertical != 0;
    return geometry;
  }

  QList<QSize> Resolutions() override { return VideoSizes(camera_); }
  HRESULT SetResolution(int index) override { return camera_.put_eSize(index); }
  HRESULT SetRoi(const QRect& roi) override { return camera_.put_Roi(roi.x(), roi.y(), roi.width(), roi.height()); }
  HRESULT SetRotation(int degrees) override { return camera_.put_Option(ORVEX_OPTION_ROTATE, degrees); }
  HRESULT SetBinning(int value) override { return camera_.put_Option(ORVEX_OPTION_BINNING, value); }

  // Stops at the first failure: when the horizontal flip is refused, the vertical one is not
  // tried.
  HRESULT SetFlip(bool horizontal, bool vertical) override {
    const HRESULT result = camera_.put_HFlip(horizontal);
    return result < 0 ? result : camera_.put_VFlip(vertical);
  }

  std::optional<QRect> GetArea(Area area) override {
    if (area == Area::Roi) return ReadWindow<unsigned>(&orvex::ICam::get_Roi);
    if (area == Area::Focus) return ReadWindow<int>(&orvex::ICam::get_AFRoi);
    OrvexRect rect{};
    if ((camera_.*CallsFor(area).get)(&rect) < 0) return std::nullopt;
    // The right and bottom edges lie just past the rectangle: left 10 and right 110 make a width
    // of 100.
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  }

  HRESULT SetArea(Area area, const QRect& rect) override {
    // The region is set through `SetRoi` alone.
    if (area == Area::Roi) return ORVEX_E_INVALIDARG;
    if (area == Area::Focus) return camera_.put_AFRoi(rect.x(), rect.y(), rect.width(), rect.height());
    // Adds the width instead of calling QRect::right(), which is one less: x 10 and width 100 must
    // give 110, not 109, for `GetArea` to read the same rectangle back.
    const OrvexRect edges{rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
    return (camera_.*CallsFor(area).put)(&edges);
  }

  // Takes effect with the next buffers that the SDK asks for, as `OnBuffersWanted` reads it each
  // time.
  void SetCaptureFormat(CaptureFormat format) override { format_ = format; }

  bool CanSendRaw() override {
    unsigned fourCc = 0;
    unsigned bits = 0;
    return camera_.get_RawFormat(&fourCc, &bits) >= 0 && IsSensorData(fourCc);
  }
  void SetSendsRaw(bool on) override { sendsRaw_ = on; }

  QList<QSize> StillResolutions() override { return StillSizes(stills_); }

  // Gives index 0 where there is no still interface.
  int StillResolution() override {
    unsigned index = 0;
    if (stills_) stills_->get_eStillSize(&index);
    return static_cast<int>(index);
  }

  HRESULT SetStillResolution(int index) override { return stills_ ? stills_->put_eStillSize(index) : ORVEX_E_NOTIMPL; }

  // The format is stored before the snap, because the SDK's request for the still's buffers reads
  // it, perhaps before `Snap` returns. The tag comes back in `OnData` and marks the frame that
  // answers this request.
  HRESULT RequestStill(CaptureFormat format, uint64_t tag) override {
    stillFormat_ = format;
    return camera_.Snap(ORVEX_SNAP_STILL_SIZE, 1, format == CaptureFormat::Raw, tag);
  }

  // The reading is passed on in the camera's own unit, unscaled; nullopt when the camera gives
  // none.
  std::optional<int> Temperature() override {
    short tenths = 0;
    return camera_.get_Temperature(&tenths) >= 0 ? std::optional<int>(tenths) : std::nullopt;
  }

 private:
  static const AreaCalls& CallsFor(Area area) { return *std::ranges::find(kMeasuringAreas, area, &AreaCalls::area); }

  // A template because the SDK reports the region in unsigned numbers and the focus window in
  // signed ones.
  template <typename T>
  std::optional<QRect> ReadWindow(HRESULT (orvex::ICam::*read)(T*, T*, T*, T*)) {
    T x = 0, y = 0, width = 0, height = 0;
    if ((camera_.*read)(&x, &y, &width, &height) < 0) return std::nullopt;
    return QRect(x, y, width, height);
  }

  // A failed read looks the same as a value of 0, so this suits options for which 0 is a harmless
  // answer, such as no rotation.
  int Option(unsigned id) {
    int value = 0;
    return camera_.get_Option(id, &value) >= 0 ? value : 0;
  }

  /// The sensor's size at the current resolution and hardware binning.
  QSize SensorSize() {
    QSize size;
    camera_.get_Size(&size.rwidth(), &size.rheight());
    const QSize bin = HardwareBin();
    // The division comes before the mask, which rounds each side down to an even number: 1000
    // binned by 3 is 333, then 332. Without binning the size is left as it is, even if odd.
    return bin == QSize(1, 1) ? size : QSize(size.width() / bin.width() & ~1, size.height() / bin.height() & ~1);
  }

  /// The SDK writes the rows that it develops from the top down at no cost, which saves turning each frame over. But
  /// then it counts the rows of a region from the bottom, and places the measuring rectangles inside one so too, as it
  /// also stores them: a stream with a region keeps the SDK's own order. So do frames turned a quarter, which it turns
  /// after writing their rows, which would mirror them, and the demosaic hook, which writes its rows as the sensor
  /// sends them.
  void ChooseRowOrder() {
    // A region that cannot be read counts as the whole sensor. Rotations of 0 and 180 pass the
    // test below, 90 and 270 do not.
    const std::optional<QRect> roi = GetArea(Area::Roi);
    const bool whole = !roi || roi->size() == SensorSize();
    const bool topDown = whole && !demosaicsInLibrary_ && Option(ORVEX_OPTION_ROTATE) % 180 == 0;
    UseRowOrder(topDown ? RowOrder::TopDown : RowOrder::BottomUp);
  }

  /// Only while the camera is stopped.
  void UseRowOrder(RowOrder order) {
    // Asks for the order, then reads back what the SDK really holds and tells `frames_` that. If
    // the option is refused or cannot be read, the rows count as bottom-up, so a wish that was not
    // granted cannot turn pictures over.
    camera_.put_Option(ORVEX_OPTION_UPSIDE_DOWN, order == RowOrder::BottomUp ? 1 : 0);
    int upsideDown = 1;
    frames_.SetDevelopedTopDown(camera_.get_Option(ORVEX_OPTION_UPSIDE_DOWN, &upsideDown) >= 0 && upsideDown == 0);
  }

  // Parses text such as "2x2". A failed call, null, other text or a side of zero gives 1x1, so
  // `SensorSize` can divide by the result.
  QSize HardwareBin() {
    const char* value = nullptr;
    QSize bin;
    const bool known = camera_.get_Binning(&value, nullptr) >= 0 && value &&
                       std::sscanf(value, "%2dx%2d", &bin.rwidth(), &bin.rheight()) == 2;
    return known && !bin.isEmpty() ? bin : QSize(1, 1);
  }

  static void OnBuffersWanted(int still, void** image, void** raw, void** wide, unsigned pixelFormat, void* context) {
    auto& self = *static_cast<SdkSource*>(context);
    // Buffers that stay null, as after a failure, the SDK fills with nothing.
    self.guard_.Deliver(*self.listener_, [&] {
      const CaptureFormat format = still ? self.stillFormat_.load() : self.format_.load();
      // The extra raw samples are for video only; a still gets them by its own format.
      self.frames_.Provide(still != 0, format, pixelFormat, image, raw, wide, !still && self.sendsRaw_);
    });
  }

  static void OnData(const void* image, const OrvexBitmapHeader*, int still, const void* raw, const void* wide,
                     const OrvexFrameInfoExt* info, unsigned pixelFormat, unsigned fourCc, uint64_t tag,
                     void* context) {
    if (!info) return;  // the end of the stream; the event that follows says why
    auto& self = *static_cast<SdkSource*>(context);
    self.guard_.Deliver(*self.listener_, [&] {
      // The size is that of the turned picture, if there is one, while raw samples are never turned.
      const bool rawIsTransposed = raw && image && self.Option(ORVEX_OPTION_ROTATE) % 180 != 0;
      Frame frame = self.frames_.Collect(image, raw, wide, *info, pixelFormat, fourCc, rawIsTransposed);
      frame.tag = tag;
      // A still goes to the listener even without an image, so that whoever asked for its tag
      // hears of it. A video frame without one is dropped.
      if (still) {
        self.listener_->OnStill(std::move(frame));
      } else if (frame.image) {
        self.listener_->OnFrame(std::move(frame));
      }
    });
  }

  // A lost camera and fatal errors end in `Fail`; any other event is told to the listener with 0
  // as its value.
  static void OnEvent(unsigned event, void* context) {
    auto& self = *static_cast<SdkSource*>(context);
    SourceListener& listener = *self.listener_;
    switch (event) {
      case ORVEX_EVENT_DISCONNECTED: return self.guard_.Fail(listener, kDisconnected);
      case ORVEX_EVENT_ERROR:
      case ORVEX_EVENT_NETWORK_FATAL: return self.guard_.Fail(listener, ORVEX_E_GEN_FAILURE);
      default: return self.guard_.Tell(listener, [&] { listener.OnEvent(event, 0); });
    }
  }

  orvex::ICam& camera_;
  // Null when the camera has no still interface.
  orvex::IStillImage* const stills_;
  const bool demosaicsInLibrary_;
  // Set by `Start`, before any callback can use it.
  SourceListener* listener_ = nullptr;
  CallbackGuard guard_;
  SdkFrames frames_;
  // These three are set by the source's user and read in the SDK's callbacks, so they must stay
  // atomic.
  std::atomic<CaptureFormat> format_ = CaptureFormat::Rgb24;
  std::atomic<CaptureFormat> stillFormat_ = CaptureFormat::Rgb24;
  std::atomic<bool> sendsRaw_ = false;
};

QList<DeviceInfo> EnumerateSdkCameras() {
  if (!Sdk().IsLoaded()) return {};
  std::vector<OrvexDeviceEntry> entries(ORVEX_MAX_DEVICES);
  // Listing by name needs both the wish for it and a library that has the function; otherwise the
  // plain listing serves.
  const auto enumerate = Oem().enumerateByName && Sdk().EnumWithName ? Sdk().EnumWithName : Sdk().EnumV2;
  // The list starts at the most devices that the SDK can report, then shrinks to the number that
  // it wrote.
  entries.resize(enumerate(entries.data()));

  QList<DeviceInfo> cameras;
  for (const OrvexDeviceEntry& entry : entries) {
    const DeviceInfo device{CameraKind::Sdk, entry.displayName, entry.id, entry.model};
    if (!device.HasFlag(ORVEX_FLAGS_ACCESSORY)) cameras << device;
  }
  return cameras;
}

// The mark has to be in the id before the camera opens. On success the new source takes over the
// handle and closes it in its destructor.
OpenResult OpenSdkCamera(const DeviceInfo& info) {
  QByteArray id = info.id.toUtf8();
  if (settings::UsesRgbGain()) id.prepend(kRgbGainMark);
  const OrvexHandle handle = Sdk().Open(id.constData());
  if (!handle) return {.failure = ORVEX_E_GEN_FAILURE};
  return {.source = std::make_unique<SdkSource>(info, *reinterpret_cast<orvex::ICam*>(handle))};
}

}  // namespace

// The settings are read at the time of the call, so a later change reaches the camera only when
// this is called again.
void AskForViewerFrames(orvex::ICam& camera, RowOrder order) {
  camera.put_Option(ORVEX_OPTION_UPSIDE_DOWN, order == RowOrder::BottomUp ? 1 : 0);
  camera.put_Option(ORVEX_OPTION_RAW, 0);
  camera.put_Option(ORVEX_OPTION_RGB, ORVEX_RGB_24);
  camera.put_Option(ORVEX_OPTION_BYTE_ORDER, kByteOrderBgr);
  camera.put_Option(ORVEX_OPTION_FRONTEND_DEQUE_LENGTH, settings::kFrontEndDepth.Get());
  camera.put_Option(ORVEX_OPTION_BACKEND_DEQUE_LENGTH, settings::kBackEndDepth.Get());
  camera.put_RealTime(settings::kRealTime.Get());
}

SourceProvider SdkProvider() { return {CameraKind::Sdk, EnumerateSdkCameras, OpenSdkCamera}; }

bool LibraryDemosaics() {
  const QSettings machine(QSettings::SystemScope, QCoreApplication::applicationName());
  bool read = false;
  // A missing value or one that is no number leaves `read` false. `toInt` stands on the left
  // because it must set `read` before that is tested.
  return machine.value(kLibraryDemosaicKey).toInt(&read) == kLibraryDemosaicCode && read;
}

// Method 1 gives VNG at 8 bits but bilinear at 12, while method 4 is edge-aware at any depth.
// Nullopt equals no number and falls through to bilinear.
int LibraryDemosaicMethod(std::optional<int> option, int sampleBits) {
  if (option == kSdkEdgeAware) return static_cast<int>(pixwerk::DemosaicMethod::EdgeAware);
  if (option == kSdkVng && sampleBits <= 8) return static_cast<int>(pixwerk::DemosaicMethod::Vng);
  return static_cast<int>(pixwerk::DemosaicMethod::Bilinear);
}

}  // namespace skylarq::kavrel

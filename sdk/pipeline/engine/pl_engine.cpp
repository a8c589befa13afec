// The frame drivers: the order in which a video frame or a still meets the stages.

#include <mutex>

#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/kernels/samples.h"
#include "sdk/kernels/yuv.h"
#include "sdk/pipeline/engine/engine.h"
#include "sdk/pipeline/engine/renderer.h"

namespace orvex {
namespace {

/// Which of the stages before demosaicing have yet to be applied to a frame.
enum class Pending { All, AfterBlack };

// Sorts the caller's pointers by sample width. An 8-bit mode with a separate `wide` image fills
// both `narrow` and `wide[1]`, so one frame is delivered at two depths.
OutputBuffers BuffersFor(RgbMode mode, void* out, void* wide) {
  OutputBuffers buffers{.channels = Components(mode)};
  if (IsDeep(mode)) {
    buffers.wide[0] = static_cast<uint16_t*>(out);
  } else {
    buffers.narrow = static_cast<uint8_t*>(out);
  }
  // The same pointer given twice counts once, in the layout that `mode` describes.
  if (wide != out) buffers.wide[1] = static_cast<uint16_t*>(wide);
  return buffers;
}

/// The engine for samples of type `T`.
template <Sample T>
class PlEngine final : public Engine {
 public:
  // The renderer is handed the members of the base class, which are constructed before it, and not
  // the constructor's arguments.
  PlEngine(const EngineConfig& config, const EngineSettings& settings, EngineListener& listener, const Clock& clock)
      : Engine(config, settings, listener, clock), renderer_(config_, interrupted_) {}

  void SetWorkers(int workers) override {
    // Replacing the worker pool must wait until no frame is using it.
    const std::lock_guard lock(frameMutex_);
    renderer_.SetWorkers(workers);
  }

  size_t WorkingMemory() override {
    const std::lock_guard lock(frameMutex_);
    return renderer_.WorkingMemory();
  }

  bool ProcessVideo(const VideoFrame& frame) override;
  bool ProcessStill(void* raw, void* image, RgbMode mode, Size size) override;

 private:
  /// A video frame on its way through the stages before rendering.
  struct Pass {
    const VideoFrame& frame;
    // Refers to the copy that ProcessVideo made for this frame, so a black level or gain found on
    // the way reaches StagesFor for the same frame.
    EngineSettings& settings;
    ImageView<T> image;  ///< Raw samples, or colour pixels.
    ColourSites sites;
    Trailer trailer;
    // Becomes AfterBlack once BalanceWhite has subtracted black, so that rendering does not
    // subtract it a second time.
    Pending pending = Pending::All;
  };

  bool CanRender(RgbMode mode) const;
  ImageView<T> Load(const RenderJob& job, void* raw);
  void Render(const RenderJob& job, ImageView<T> image, const RawStages& stages);
  RawStages StagesFor(const EngineSettings& settings, Pending pending) const;
  void CallProcess(char stage, bool still, ImageView<T> image, const EngineSettings& settings) const;

  void Calibrate(const Pass& pass);
  void BalanceBlack(Pass& pass);
  void BalanceWhite(Pass& pass);
  std::optional<ColorSums> Measure(const Pass& pass, AuxRect which, const std::optional<Trailer::Sums>& deviceSums,
                                   const char* logName) const;
  std::optional<Rect> ExposureAreaIn(const VideoFrame& frame, const EngineSettings& settings, Size size) const;
  void DeliverHistograms(const RenderJob& job, bool requested, const Trailer& trailer);

  std::mutex frameMutex_;
  Renderer<T> renderer_;
};

// Takes one frame through calibration, the balances and rendering, in that order, under the frame
// mutex. False means that the frame cannot be rendered at all; an interrupted frame still returns
// true.
template <Sample T>
bool PlEngine<T>::ProcessVideo(const VideoFrame& frame) {
  const Rect region = frame.roi.value_or(Rect::FromSize(config_.size));
  const Size size = BinnedSize(region.Extent(), frame.bin);
  if (!CanRender(config_.outputMode) || Rect::FromSize(size).IsEmpty()) return false;
  const std::lock_guard lock(frameMutex_);
  // Tested after the lock, because the interruption may have come while this thread waited for the
  // previous frame.
  if (interrupted_) return true;

  // A request is stored after its callback, so in this order the frame never has the one without the other.
  const OutputBuffers buffers = BuffersFor(config_.outputMode, frame.out, frame.wide);
  // Without an output image the request is not taken and stays for a later frame.
  const bool wantsHistogram = buffers.Any() && TakeHistogramRequest();
  EngineSettings settings = Settings().Get();
  // The device's own histogram serves only for mono frames whose levels the device stretches and
  // that are not binned in software. Otherwise the renderer counts.
  const bool deviceCounts = config_.IsMono() && config_.DeviceStretchesLevels() && frame.bin <= 1;

  RenderJob job{settings, size, buffers, CalcBayerOrder(config_.bayerOrder, region.left, region.top), frame.still};
  // The vignetting table is made from the frame's size alone and knows nothing of an offset, so a
  // cut frame goes without.
  job.vignetting = settings.vignetEnable && !frame.roi;
  job.histogram = wantsHistogram && !deviceCounts;
  job.histogramStream = buffers.Any() && settings.callbacks.histogramStream && TakeHistogramStreamTurn();
  if (settings.showAeRect && TakeIndicatorTurn()) job.invertedArea = ExposureAreaIn(frame, settings, size);

  const Trailer trailer = TrailerOf(frame, config_);
  // Load begins the frame in the renderer when the device sends colour pixels, so the job has to
  // be complete here.
  Pass pass{frame, settings, Load(job, frame.raw), {job.bayerOrder, OrderOf(settings)}, trailer};

  CallProcess(ORVEX_STAGE_BEFORE_CALIBRATION, frame.still, pass.image, settings);
  Calibrate(pass);
  if (!interrupted_) CallProcess(ORVEX_STAGE_AFTER_CALIBRATION, frame.still, pass.image, settings);
  // The interruption is tested before the request is taken, so a frame that is being dropped does
  // not use up a request. Black goes first because white is measured above the black level that
  // this may just have changed.
  if (!interrupted_ && TakeBlackBalanceRequest()) BalanceBlack(pass);
  if (!interrupted_ && !config_.IsMono() && TakeWhiteBalanceRequest(settings.awbContinuous)) BalanceWhite(pass);
  if (!interrupted_) Render(job, pass.image, StagesFor(settings, pass.pending));

  if (!interrupted_) {
    DeliverHistograms(job, wantsHistogram, trailer);
  } else if (wantsHistogram) {
    // The bands may have been counted only in part, so the request is handed back instead of being
    // answered.
    RepeatHistogramRequest();
  }
  return true;
}

// Renders a single image with one snapshot of the settings. Unlike a video frame it has no region
// or binning, and it passes through neither calibration nor the balances, so all conditioning is
// still to be done when StagesFor is asked.
template <Sample T>
bool PlEngine<T>::ProcessStill(void* raw, void* image, RgbMode mode, Size size) {
  if (!CanRender(mode) || Rect::FromSize(size).IsEmpty()) return false;
  const std::lock_guard lock(frameMutex_);
  const EngineSettings settings = Settings().Get();
  RenderJob job{settings, size, BuffersFor(mode, image, nullptr), config_.bayerOrder, true};
  job.vignetting = settings.vignetEnable;
  // Begin takes this over for the renderer, and this method does not test `interrupted_` itself.
  job.interruptible = false;

  const ImageView<T> samples = Load(job, raw);
  CallProcess(ORVEX_STAGE_BEFORE_CALIBRATION, true, samples, settings);
  RawStages stages = StagesFor(settings, Pending::All);
  if (config_.HasColorPixels()) stages.linear = nullptr;
  Render(job, samples, stages);
  return true;
}

template <Sample T>
bool PlEngine<T>::CanRender(RgbMode mode) const {
  const PixelFormat format = config_.pixelFormat;
  // A YUV411 frame is smaller than the picture that it would have to fill.
  if (format == PixelFormat::Yuv411) return false;
  // PL_New picked `T` from the bit depth; here the stored size of a raw sample must agree with it.
  // Colour pixels take several bytes each and are exempt.
  if (static_cast<size_t>(BytesPerPixel(format)) != sizeof(T) && !config_.HasColorPixels()) return false;
  // Mono frames fit every output layout, but a colour frame needs at least the three colour
  // components.
  return config_.IsMono() || Components(mode) >= kColorChannels;
}

/// The frame as the first stages work on it. Colour pixels are converted into the layout of the output for that.
template <Sample T>
ImageView<T> PlEngine<T>::Load(const RenderJob& job, void* raw) {
  const auto [width, height] = job.size;
  if constexpr (sizeof(T) == 1) {
    if (config_.HasColorPixels()) {
      const auto* source = static_cast<const uint8_t*>(raw);
      const ImageView<T> image = renderer_.BeginPixels(job);
      // YUV444 has no conversion of its own: its three bytes a pixel go on as they came, like RGB888's.
      if (config_.pixelFormat == PixelFormat::Rgb888 || config_.pixelFormat == PixelFormat::Yuv444) {
        CopyImage<T>(ImageView<const T>::Packed(source, width, height, kColorChannels), image);
      } else {
        YuvToRgb(source, config_.pixelFormat == PixelFormat::Vuyy ? kVuyy : kUyvy, image, OrderOf(job.settings));
      }
      return image;
    }
  }
  // No copy is made: the view lies on the raw buffer itself, and calibration and conditioning
  // rewrite its samples.
  return ImageView<T>::Packed(static_cast<T*>(raw), width, height);
}

template <Sample T>
void PlEngine<T>::Render(const RenderJob& job, ImageView<T> image, const RawStages& stages) {
  // Raw frames are conditioned inside RenderRaw, which may do it band by band. Colour pixels are
  // conditioned here as a whole, even when there is no image to deliver.
  if (!config_.HasColorPixels()) return renderer_.RenderRaw(job, image, stages);
  renderer_.Condition(image, stages, {job.bayerOrder, OrderOf(job.settings)});
  if (job.buffers.Any()) renderer_.RenderPixels(job, image);
}

// Collects the conditioning that neither the device nor an earlier pass has done. After a white
// balance measured in software, black is left at its default while the gains and the linear table
// remain.
template <Sample T>
RawStages PlEngine<T>::StagesFor(const EngineSettings& settings, Pending pending) const {
  RawStages stages;
  if (pending == Pending::All && !config_.DeviceSubtractsBlack()) {
    stages.black = settings.blackLevel;
    // Mono sensors have a single black level, held in the first entry; it is spread over all
    // entries so that every site gets the same one.
    if (config_.IsMono()) stages.black.fill(settings.blackLevel[0]);
  }
  if (!config_.IsMono() && !config_.HasIsp() && Options().pipelineWB) stages.gains = EffectiveGains(settings);
  if (settings.processMode & kProcessModeLinear) stages.linear = settings.linearTable;
  return stages;
}

template <Sample T>
void PlEngine<T>::CallProcess(char stage, bool still, ImageView<T> image, const EngineSettings& settings) const {
  // The callback is told of single-channel raw data, which colour pixels are not.
  if (config_.HasColorPixels()) return;
  settings.Call(&FrameCallbacks::process, static_cast<uint8_t>(stage), still, kFourCcMono, image.width, image.height,
                image.data, CodeOf(config_.pixelFormat));
}

/// Each capture sees the frame as the calibrations before it have corrected it.
template <Sample T>
void PlEngine<T>::Calibrate(const Pass& pass) {
  CalibrationFrame<T> frame{pass.image, std::nullopt, pass.sites.Order()};
  // Only a raw colour mosaic has sites; for mono and colour pixels they stay empty.
  if (!config_.IsMono() && !config_.HasColorPixels()) frame.sites = pass.sites;
  const bool repairHotPixels = (Options().enableDefect & kDefectByPipeline) && pass.settings.Has(PlFlagDefect);
  // With a mechanical shutter, only a frame that the device has marked may be captured as a dark
  // field. Without one, any frame may.
  const bool mayBeDark = !config_.capabilities.Has(Capability::MechanicalShutter) ||
                         (pass.frame.infoFlags & ORVEX_FRAMEINFO_DEVICE_MARK) != 0;

  for (const CalibrationKind kind : kCalibrationKinds) {
    if (interrupted_) return;
    Calibration& calibration = CalibrationOf(kind);
    const bool suits = kind != CalibrationKind::DarkField || mayBeDark;
    // Capture comes before Apply, so a kind never captures a frame that it has itself corrected.
    // Only the capture depends on `suits`; the correction is applied to unmarked frames too.
    if (suits && calibration.Capture(frame, renderer_.Pool())) listener_.OnCalibrationProgress(kind);
    calibration.Apply(frame, repairHotPixels, renderer_.Pool(), AllowedSimd());
  }
}

template <Sample T>
void PlEngine<T>::BalanceBlack(Pass& pass) {
  std::optional<Trailer::Sums> deviceSums;
  if (config_.DeviceSubtractsBlack()) {
    // The trailer may hold no sums; Measure then falls back on the image.
    deviceSums = config_.IsMono() ? pass.trailer.MonoBlackSums() : pass.trailer.BlackBalanceSums();
  }
  const char* logName = config_.IsMono() ? "BBInitMono" : config_.HasColorPixels() ? "BBInitBmp" : "BBInitRaw";
  listener_.OnBlackBalanceMeasured(*this, Measure(pass, AuxRect::BlackBalance, deviceSums, logName));
  // The listener may have stored a new level in the shared settings. Reading it back lets this
  // very frame be rendered with it, and a white balance that follows measures above it.
  pass.settings.blackLevel = Settings().Get(&EngineSettings::blackLevel);
}

template <Sample T>
void PlEngine<T>::BalanceWhite(Pass& pass) {
  const auto deviceSums = config_.HasIsp() ? pass.trailer.WhiteBalanceSums() : std::nullopt;
  // Taken without an ISP, and also when the ISP's trailer has no sums.
  if (!deviceSums) {
    // White is measured above black, so for once the black level is a pass of its own.
    renderer_.Condition(pass.image, {StagesFor(pass.settings, Pending::All).black, {}, nullptr}, pass.sites);
    pass.pending = Pending::AfterBlack;
  }
  const char* logName = config_.HasColorPixels() ? "WBInitBmp" : "WBInitRaw";
  listener_.OnWhiteBalanceMeasured(*this, Measure(pass, AuxRect::WhiteBalance, deviceSums, logName));
  // As with black, the gain is read back so that the frame that was measured is also the first to
  // show it.
  pass.settings.wbGain = Settings().Get(&EngineSettings::wbGain);
}

// Sums the rectangle `which` from the device's numbers if there are any, otherwise from the image.
// Nothing is returned when the rectangle is not inside the delivered region or when binning leaves
// too little of it.
template <Sample T>
std::optional<ColorSums> PlEngine<T>::Measure(const Pass& pass, AuxRect which,
                                              const std::optional<Trailer::Sums>& deviceSums,
                                              const char* logName) const {
  auto area = MeasuredArea::Locate(pass.settings.RectPx(which), pass.frame.roi, config_.size, logName, "bad rc");
  // The device summed before software binning, so its pixel count keeps the full area. For a 200 x
  // 100 rectangle at a binning of 2 that is 20000 pixels, while the binned image has only about
  // 100 x 50 to sum.
  if (area && !deviceSums) area = area->Binned(pass.frame.bin);
  if (!area) return std::nullopt;

  ColorSums sums;
  if (deviceSums) {
    std::ranges::transform(*deviceSums, sums.sum.begin(), [](int64_t sum) { return static_cast<double>(sum); });
    sums.count.fill(static_cast<uint32_t>(area->rect.Extent().Area()));
  } else if (config_.IsMono() || config_.HasColorPixels()) {
    sums = SumChannels<T>(area->CropOf(pass.image), pass.sites.Order());
  } else {
    // The crop may start on any colour of the mosaic, so the sites are moved to its first column
    // and memory row.
    sums = SumSites<T>(area->CropOf(pass.image), pass.sites.From(area->rect.left, area->FirstMemoryRow()));
  }

  const char* source = deviceSums ? "isp" : "software";
  if (config_.IsMono()) {
    LOG_DEBUG(logName, "%s, %.1f", source, sums.sum[0]);
  } else {
    LOG_DEBUG(logName, "%s, %.1f, %.1f, %.1f", source, sums.sum[0], sums.sum[1], sums.sum[2]);
  }
  return sums;
}

/// The part of the exposure rectangle that this frame shows, in the frame's own rows and columns.
template <Sample T>
std::optional<Rect> PlEngine<T>::ExposureAreaIn(const VideoFrame& frame, const EngineSettings& settings,
                                                Size size) const {
  const Rect region = frame.roi.value_or(Rect::FromSize(config_.size));
  // A rectangle that sticks out of the region is clipped here, whereas Measure rejects it: a
  // partial outline can still be shown, but partial sums would mislead.
  const Rect shown = settings.RectPx(AuxRect::Exposure).Intersected(region).Translated(-region.left, -region.top);
  const auto area = shown.IsEmpty() ? std::nullopt : MeasuredArea{shown, region.Extent()}.Binned(frame.bin);
  if (!area) return std::nullopt;
  // Turns rows counted from the top of the picture into memory rows, whose last is the top. In a
  // frame 480 high, rows 100 to 200 become 280 to 380.
  return Rect{area->rect.left, size.height - area->rect.bottom, area->rect.right, size.height - area->rect.top};
}

template <Sample T>
void PlEngine<T>::DeliverHistograms(const RenderJob& job, bool requested, const Trailer& trailer) {
  if (requested) {
    // When the renderer did not count, the device did. If its trailer has no histogram, nothing is
    // published and the callback gets the last known one again.
    const auto fresh = job.histogram ? renderer_.Counter().Coarse() : trailer.Histogram();
    if (fresh) PublishHistograms(*fresh);
    // Read back after publishing, so the callback sees the same histograms as anyone who asks the
    // engine for them.
    const Histograms histograms = LastHistograms();
    job.settings.Call(&FrameCallbacks::histogram, histograms[0].data(), histograms[1].data(), histograms[2].data(),
                      histograms[3].data());
  }
  if (job.histogramStream) {
    const bool grey = config_.IsMono() || job.settings.monochrome;
    // The bit depth and the grey flag share one number.
    const unsigned format = static_cast<unsigned>(config_.SampleDepth()) | (grey ? ORVEX_HISTOGRAM_MONO : 0);
    job.settings.Call(&FrameCallbacks::histogramStream, renderer_.Counter().FullDepth().data(), format);
  }
}

}  // namespace

std::unique_ptr<Engine> PL_New(const EngineConfig& config, const EngineSettings& settings, EngineListener& listener,
                               const Clock& clock) {
  LOG_DEBUG("PL_New", "ColorBGR = %s", BoolText(settings.colorBgr));
  // Callers must expect null for a configuration without pixels.
  if (Rect::FromSize(config.size).IsEmpty()) return nullptr;
  LOG_DEBUG("PL_New",
            "width = %d, height = %d, format = %s, bitdepth = %d, rgb = %u(%s), comp = %d, upsidedown = %d, simd = %d, "
            "ipp = 0, ipplut = 0, cpulut = %d",
            config.size.width, config.size.height, PixelFormatName(config.pixelFormat), config.SampleDepth(),
            static_cast<unsigned>(config.outputMode), RgbModeName(config.outputMode), Components(config.outputMode),
            config.upsideDown, AllowedSimd() != Simd::Off, config.HasIsp() && config.HostAppliesTone());
  // A depth of 12 bits gets 16-bit samples, a depth of 8 gets bytes.
  if (config.SampleDepth() > 8) return std::make_unique<PlEngine<uint16_t>>(config, settings, listener, clock);
  return std::make_unique<PlEngine<uint8_t>>(config, settings, listener, clock);
}

}  // namespace orvex

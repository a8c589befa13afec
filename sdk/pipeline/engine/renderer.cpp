/*
 * Turns a raw mosaic or a frame of colour pixels into finished bands and passes them to the output
 * stage. Begin lays down the plan, tables and counters for a frame, and the workers then only read
 * the plan while each uses its own scratch memory. Where possible a band goes through developing,
 * adjusting and presenting in one go while it is still in the cache. Sharpening, defect repair in
 * colour and whole-frame demosaicing need the full image instead, which is then presented in a
 * last pass.
 */
#include "sdk/pipeline/engine/renderer.h"

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/kernels/color.h"
#include "sdk/kernels/hot_pixels.h"
#include "sdk/kernels/samples.h"
#include "sdk/kernels/sharpen.h"
#include "sdk/pipeline/engine/bands.h"

namespace orvex {
namespace {

/// Few enough for a band of the widest sensor to stay in a core's own cache. Even, so that bands keep the mosaic.
constexpr int kBandRows = 16;
/// The rows of a rotated band become columns, and those should fill whole cache lines.
constexpr int kRotatedBandRows = 64;

}  // namespace

Simd AllowedSimd() { return SimdIf(HasPrivateFlag(PrivateFlag::kSimd)); }

template <Sample T>
Renderer<T>::Renderer(const EngineConfig& config, const std::atomic<bool>& interrupted)
    : config_(config),
      interrupted_(interrupted),
      bitDepth_(config.SampleDepth()),
      tables_(bitDepth_),
      output_(bitDepth_) {
  // The pool exists from here on, and the other methods use it without a test for null.
  SetWorkers(1);
}

template <Sample T>
void Renderer<T>::SetWorkers(int workers) {
  // An unchanged count keeps the threads and the memory they have grown.
  if (pool_ && pool_->Size() == workers) return;
  pool_ = std::make_unique<WorkerPool>(workers);
  // Bands are indexed by worker number, so there must be one entry for each worker of the new
  // pool.
  bands_.resize(static_cast<size_t>(pool_->Size()));
}

template <Sample T>
size_t Renderer<T>::WorkingMemory() const {
  size_t bytes = intermediate_.capacity() * sizeof(T);
  for (const Bands& bands : bands_) bytes += bands.raw.Capacity() + bands.image.Capacity() + bands.output.Capacity();
  for (int worker = 0; worker < pool_->Size(); ++worker) bytes += pool_->ScratchOf(worker).Capacity();
  return bytes;
}

// Applies black, gains and the linear table in place. BalanceWhite calls this before Begin has run
// for a raw frame, so it must rely on its arguments and not on the size, sites or plan of the
// frame. It also goes straight to the pool, without the interruption test of ForEachBand, so the
// frame is never left conditioned in part.
template <Sample T>
void Renderer<T>::Condition(ImageView<T> image, const RawStages& stages, ColourSites sites) {
  const Lookup<T>& lookup = tables_.Raw(stages);
  if (lookup.IsIdentity()) return;
  pool_->ForEachBand(image.height, kBandRows, [&](RowRange rows, int) {
    const ImageView<T> band = BandOf(image, rows);
    if (band.channels == 1) {
      // Bands start on even rows, so `sites` describes the corner of each band as well as that of
      // the frame.
      lookup.ApplyToRaw(band, band, sites, AllowedSimd());
    } else {
      lookup.Apply(band, sites.Order(), AllowedSimd());
    }
  });
}

// Renders one raw frame, either band by band or as a whole image. Even with no image to fill, the
// raw frame is conditioned, and repaired if it is mono, before the method returns.
template <Sample T>
void Renderer<T>::RenderRaw(const RenderJob& job, ImageView<T> raw, const RawStages& stages) {
  Begin(job);
  const EngineSettings& settings = job.settings;
  const FrameCallbacks& callbacks = settings.callbacks;
  const bool repairsRaw = config_.IsMono() && RepairsDefects(settings);
  const bool developsWhole = callbacks.demosaic || !WorksInBands(method_);

  // Whoever looks at the whole raw frame must find it conditioned. Otherwise each band conditions its own rows.
  const bool conditionFirst = repairsRaw || developsWhole || callbacks.process || !job.buffers.Any();
  const Lookup<T> identity;
  // After conditioning up front the bands must get the identity, or black and gains would be
  // applied twice.
  const Lookup<T>& lookup = conditionFirst ? identity : tables_.Raw(stages);
  if (conditionFirst) Condition(raw, stages, sites_);
  if (repairsRaw && !Interrupted()) DynamicDefect(raw, settings.defectT1, settings.defectT2, *pool_, AllowedSimd());
  if (Interrupted() || !job.buffers.Any()) return;
  settings.Call(&FrameCallbacks::process, ORVEX_STAGE_BEFORE_DEMOSAIC, job.still, kFourCcMono, raw.width, raw.height,
                raw.data, CodeOf(config_.pixelFormat));

  // Nothing here needs a band's finished neighbours, so each band can be completed by one worker.
  if (!developsWhole && !plan_.sharpen && !plan_.repairDefects) {
    return ForEachBand([&](RowRange rows, int worker) {
      const ImageView<T> band = BandImage(rows, worker);
      Develop(raw, lookup, band, rows, worker);
      Adjust(band, rows, worker);
      Present(band, rows, worker);
    });
  }

  const ImageView<T> image = WholeImage(static_cast<bool>(callbacks.demosaic));
  // A callback removed since the frame began leaves the frame to the engine's own demosaic.
  const bool byApplication =
      settings.Call(&FrameCallbacks::demosaic, config_.IsMono() ? kFourCcMono : FourCc(job.bayerOrder), raw.width,
                    raw.height, raw.data, image.data, static_cast<uint8_t>(bitDepth_));
  if (!byApplication && developsWhole) {
    // The raw frame's last row is the top of the picture unless the device already delivers it
    // upside down, so the image is turned over here just as Develop does for a band.
    Demosaic<T>(method_, {raw, sites_, bitDepth_}, config_.upsideDown ? image : image.UpsideDown(), *pool_,
                AllowedSimd());
  }
  ForEachBand([&](RowRange rows, int worker) {
    // Reached by methods that work in bands when sharpening or defect repair needs the whole image
    // afterwards.
    if (!developsWhole) Develop(raw, lookup, BandOf(image, rows), rows, worker);
    Adjust(BandOf(image, rows), rows, worker);
  });
  FinishWhole(image, settings);
}

// Returns the image that the caller has to fill with pixels before RenderPixels. It may be the
// caller's own output or the intermediate one.
template <Sample T>
ImageView<T> Renderer<T>::BeginPixels(const RenderJob& job) {
  Begin(job);
  return WholeImage(false);
}

template <Sample T>
void Renderer<T>::RenderPixels(const RenderJob& job, ImageView<T> image) {
  ForEachBand([&](RowRange rows, int worker) { Adjust(BandOf(image, rows), rows, worker); });
  FinishWhole(image, job.settings);
}

template <Sample T>
void Renderer<T>::Begin(const RenderJob& job) {
  const EngineSettings& settings = job.settings;
  const bool grey = config_.IsMono() || settings.monochrome;
  interruptible_ = job.interruptible;
  size_ = job.size;
  channels_ = job.buffers.channels;
  sites_ = {job.bayerOrder, OrderOf(settings)};
  method_ = DemosaicMethodOf(job.still ? settings.stillDemosaic : settings.videoDemosaic);
  // Mono frames have no mosaic, but RenderRaw still asks the method whether it works in bands, so
  // the user's choice must not count.
  if (config_.IsMono()) method_ = DemosaicMethod::Bilinear;
  output_.Begin(settings, job.buffers, size_, grey, AllowedSimd());
  counter_.Begin({job.histogram, job.histogramStream, grey, bitDepth_, sites_.Order()}, pool_->Size());

  // Drops the table pointers and optional stages of the previous frame.
  plan_ = {};
  if (job.vignetting) plan_.vignetting = &tables_.Vignetting(size_, settings.vignetAmount, settings.vignetMidPoint);
  PlanTone(job);
  plan_.sharpen = settings.sharpening.strength != 0;
  plan_.repairDefects = !config_.IsMono() && RepairsDefects(settings);
  plan_.invertedArea = job.invertedArea;
  if (job.invertedArea && !config_.upsideDown && !config_.HasColorPixels()) {
    // The area came in raw memory rows, but developing reverses them. In a frame 480 high, rows
    // 280 to 380 become 100 to 200. Both lines read the job's copy, since the plan's top is
    // overwritten first. Colour pixels are never turned over and keep their rows.
    plan_.invertedArea->top = size_.height - job.invertedArea->bottom;
    plan_.invertedArea->bottom = size_.height - job.invertedArea->top;
  }
}

/// The matrix or the conversion to grey, and whether the tone table goes with it.
template <Sample T>
void Renderer<T>::PlanColor(const EngineSettings& settings, ToneStages& stages) {
  if (!config_.IsMono() && !Options().pipelineMatrix) return;
  if (config_.HostAppliesTone()) stages.tone = ToneSettings::Of(settings);
  if (config_.IsMono()) return;

  const bool hueOrSaturation = !config_.HasIsp() && (settings.hue != 0 || settings.saturation != kNeutralSaturation);
  if (settings.monochrome) {
    const Matrix3 matrix = HueSatMatrix(settings.hue, settings.saturation);
    // A grey pixel has three equal samples, so a row of the matrix shrinks to the sum of its
    // coefficients. A factor of 1 still sets the optional, and with it Adjust converts to grey.
    plan_.greyScale = hueOrSaturation ? matrix[0] + matrix[1] + matrix[2] : 1;
  } else if (hueOrSaturation || (!config_.HasIsp() && !IsIdentityMatrix(settings.colorMatrix))) {
    // With an ISP the matrix is left to the device, and the plan stays without one.
    plan_.matrix = CombinedColorCoef(settings);
  }
}

template <Sample T>
void Renderer<T>::PlanTone(const RenderJob& job) {
  constexpr size_t kGreyLevel = 3;
  const EngineSettings& settings = job.settings;
  ToneStages stages;
  PlanColor(settings, stages);

  const bool greyLevels = config_.IsMono() || (settings.monochrome && !config_.HasColorPixels());
  if (!config_.DeviceStretchesLevels()) {
    stages.low = settings.levelLow;
    stages.high = settings.levelHigh;
    if (greyLevels) {
      // Grey images use the fourth level entry for all channels instead of the separate colour
      // levels.
      stages.low.fill(settings.levelLow[kGreyLevel]);
      stages.high.fill(settings.levelHigh[kGreyLevel]);
    }
  }
  // A monochrome colour frame needs the grey levels only when they differ from the full range;
  // mono always has them.
  stages.grey = config_.IsMono() || (greyLevels && (stages.low != kLowestLevels || stages.high != kHighestLevels));
  if (!config_.IsMono() && config_.model->curve && config_.HostAppliesTone()) {
    stages.curve = settings.Curve();
    stages.customCurve = settings.curveTable;
  }

  plan_.streamAfterTone = config_.IsMono() || config_.HasColorPixels();
  // Counting happens between two halves of the tone chain, so the chain is split only when
  // something is counted there. Otherwise a single table does all of it in one lookup.
  if (job.histogram || (job.histogramStream && plan_.streamAfterTone)) {
    plan_.afterHistogram = &tables_.Tone(stages, StageTables<T>::kAfterHistogram);
    // The second half was built with the grey stage as chosen above; the first half gets it only
    // on mono cameras, so the order of these lines matters.
    stages.grey = config_.IsMono();
    plan_.beforeHistogram = &tables_.Tone(stages, StageTables<T>::kBeforeHistogram);
  } else {
    plan_.beforeHistogram = &tables_.Tone(stages, StageTables<T>::kWhole);
  }
}

template <Sample T>
bool Renderer<T>::RepairsDefects(const EngineSettings& settings) const {
  // One threshold other than zero is enough to switch the repair on, unless the device does it
  // itself.
  return (settings.defectT1 != 0 || settings.defectT2 != 0) && !config_.capabilities.Has(Capability::DynamicDefect);
}

template <Sample T>
template <typename Task>
void Renderer<T>::ForEachBand(const Task& task) {
  pool_->ForEachBand(size_.height, output_.Transposes() ? kRotatedBandRows : kBandRows, [&](RowRange rows, int worker) {
    // Tested for every band, so after an interruption the remaining bands are passed over quickly
    // and the pool still comes to its end.
    if (!Interrupted()) task(rows, worker);
  });
  // Must wait for the pool to finish, since it grows the memory of all workers from this thread.
  ShareScratchSizes();
}

// A helper that a busy system wakes late takes no band of the first frames, and would grow its memory when it first
// joins in, in the middle of a stream. It is given what the others needed as soon as they have needed it.
template <Sample T>
void Renderer<T>::ShareScratchSizes() {
  size_t raw = 0, image = 0, output = 0, kernel = 0;
  for (int worker = 0; worker < pool_->Size(); ++worker) {
    const Bands& bands = bands_[static_cast<size_t>(worker)];
    raw = std::max(raw, bands.raw.Capacity());
    image = std::max(image, bands.image.Capacity());
    output = std::max(output, bands.output.Capacity());
    kernel = std::max(kernel, pool_->ScratchOf(worker).Capacity());
  }
  // Every worker gets the largest size of each kind, so one that has had no band yet ends up with
  // as much as the busiest.
  for (int worker = 0; worker < pool_->Size(); ++worker) {
    Bands& bands = bands_[static_cast<size_t>(worker)];
    bands.raw.Reserve(raw);
    bands.image.Reserve(image);
    bands.output.Reserve(output);
    pool_->ScratchOf(worker).Reserve(kernel);
  }
}

/// An application writes its image in the usual layout, which the caller's image has only if no rows are reversed.
template <Sample T>
ImageView<T> Renderer<T>::WholeImage(bool forApplication) {
  const auto& inPlace = output_.InPlace();
  if (inPlace && (!forApplication || inPlace->stride > 0)) return *inPlace;

  // A view without data, made only to learn the padded stride. Five pixels of three 8-bit channels
  // need 15 samples and take 16.
  auto image = ImageView<T>::Padded(nullptr, size_.width, size_.height, channels_);
  const size_t samples = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height);
  // A stream of equal frames keeps its buffer, so old pixels remain in it until they are
  // overwritten.
  if (intermediate_.size() != samples) intermediate_.assign(samples, 0);
  image.data = intermediate_.data();
  return image;
}

template <Sample T>
ImageView<T> Renderer<T>::BandImage(RowRange rows, int worker) {
  // Working in the caller's image spares the final copy; otherwise each worker has a band of its
  // own.
  if (output_.InPlace()) return BandOf(*output_.InPlace(), rows);
  return OutgoingBand<T>(bands_[static_cast<size_t>(worker)].image, size_.width, rows.count, channels_);
}

/// Fills `band`, which is `rows` of the image, from the raw frame.
template <Sample T>
void Renderer<T>::Develop(ImageView<const T> raw, const Lookup<T>& lookup, ImageView<T> band, RowRange rows,
                          int worker) {
  const Simd simd = AllowedSimd();
  if (!config_.upsideDown) {
    // The band is turned over and takes its rows from the other end. With a height of 480, image
    // rows 0 to 15 come from raw rows 464 to 479.
    rows.first = size_.height - rows.End();
    band = band.UpsideDown();
  }
  // Demosaicing may need rows around the band as well, so this range can be larger than `rows`.
  const RowRange sourceRows = config_.IsMono() ? rows : DemosaicSourceRows(method_, rows, size_.height);
  ImageView<const T> source = BandOf(raw, sourceRows);
  if (!lookup.IsIdentity()) {
    if (channels_ == 1) return lookup.ApplyToRaw(source, band, sites_, simd);
    Scratch& scratch = bands_[static_cast<size_t>(worker)].raw;
    // Conditioned in the worker's own memory and not in place, because neighbouring bands may read
    // the same raw rows and must find them unconditioned.
    const ImageView<T> conditioned = scratch.Image<T>(source.width, source.height);
    lookup.ApplyToRaw(source, conditioned, sites_, simd);
    source = conditioned;
  }
  if (config_.IsMono()) {
    MonoToOutput<T>(source, band, simd);
  } else {
    // The offset tells the kernel where the band's first row lies within the source rows.
    DemosaicBand<T>(method_, {source, sites_, bitDepth_}, rows.first - sourceRows.first, band, pool_->ScratchOf(worker),
                    simd);
  }
}

template <Sample T>
void Renderer<T>::Adjust(ImageView<T> band, RowRange rows, int worker) {
  const Simd simd = AllowedSimd();
  const ChannelOrder order = sites_.Order();
  if (plan_.vignetting) Vignet(band, rows.first, *plan_.vignetting, order, bitDepth_, config_.upsideDown, simd);
  if (plan_.matrix) ApplyColorMatrix(band, *plan_.matrix, order, bitDepth_, simd);
  if (plan_.greyScale) ConvertToGrey<T>(band, band, order, bitDepth_, *plan_.greyScale, simd);
  // The table chain is cut here exactly where the histogram is read, so the counts include the
  // first half and not the second.
  plan_.beforeHistogram->Apply(band, order, simd);
  counter_.CountCoarse<T>(band, worker, simd);
  if (plan_.streamAfterTone) counter_.CountFullDepth<T>(band, worker);
  if (plan_.afterHistogram) plan_.afterHistogram->Apply(band, order, simd);
  if (!plan_.streamAfterTone) counter_.CountFullDepth<T>(band, worker);
}

template <Sample T>
void Renderer<T>::Present(ImageView<T> band, RowRange rows, int worker) {
  if (plan_.invertedArea) {
    // The area is clipped to this band and then shifted to its rows. Inverting happens after
    // Adjust has counted, so the indicator does not show up in the histograms.
    const Rect area = plan_.invertedArea->Intersected({0, rows.first, band.width, rows.End()});
    if (!area.IsEmpty()) {
      Negative(band.Crop(area.left, area.top - rows.first, area.Width(), area.Height()), bitDepth_, AllowedSimd());
    }
  }
  output_.Present(band, rows, bands_[static_cast<size_t>(worker)].output);
}

template <Sample T>
void Renderer<T>::FinishWhole(ImageView<T> image, const EngineSettings& settings) {
  // Sharpening and repair run one after the other over the entire image, and presenting waits for
  // both. In an in-place image the mirror and negative would otherwise be applied to pixels that
  // are still to be worked on.
  if (plan_.sharpen && !Interrupted()) {
    const Sharpening& usm = settings.sharpening;
    UnsharpMask(image, {usm.strength, usm.radius, usm.threshold}, bitDepth_, *pool_, AllowedSimd());
  }
  if (plan_.repairDefects && !Interrupted()) {
    DynamicDefect(image, settings.defectT1, settings.defectT2, *pool_, AllowedSimd());
  }
  ForEachBand([&](RowRange rows, int worker) { Present(BandOf(image, rows), rows, worker); });
}

template class Renderer<uint8_t>;
template class Renderer<uint16_t>;

}  // namespace orvex

#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "sdk/kernels/demosaic.h"
#include "sdk/kernels/worker_pool.h"
#include "sdk/pipeline/engine/engine_config.h"
#include "sdk/pipeline/engine/histograms.h"
#include "sdk/pipeline/engine/output_stage.h"
#include "sdk/pipeline/engine/stage_tables.h"
#include "sdk/platform/aligned_buffer.h"

namespace orvex {

/// One frame's way through the renderer.
struct RenderJob {
  const EngineSettings& settings;
  Size size;
  OutputBuffers buffers;
  BayerOrder bayerOrder;  ///< At the frame's first sample.
  bool still = false;     ///< Chooses the demosaicing method, and is passed to the application's callback.
  bool interruptible = true;
  bool vignetting = false;
  bool histogram = false;
  bool histogramStream = false;
  std::optional<Rect> invertedArea = {};  ///< Shows where exposure is measured. In the rows of the raw frame.
};

/// Makes the image from calibrated samples: balance, demosaicing, colour, tone, sharpening and output.
///
/// As far as the settings allow, a band of a few rows goes through all stages while it is in the cache, and bands are
/// shared out among the workers. Only a stage that needs the whole image makes the renderer keep one. The bytes are
/// the same either way, and for any number of workers.
template <Sample T>
class Renderer {
 public:
  Renderer(const EngineConfig& config, const std::atomic<bool>& interrupted);

  /// Counts the calling thread.
  void SetWorkers(int workers);
  WorkerPool& Pool() { return *pool_; }
  HistogramCounter& Counter() { return counter_; }
  /// Bytes held for images and bands.
  size_t WorkingMemory() const;

  /// Applies `stages` to raw samples, or to colour pixels, in place.
  void Condition(ImageView<T> image, const RawStages& stages, ColourSites sites);

  /// From a mosaic or a monochrome frame, which may be changed. Without an output it is only conditioned, in place.
  void RenderRaw(const RenderJob& job, ImageView<T> raw, const RawStages& stages);

  /// A frame that arrives as colour pixels is written into this image, and then rendered with `RenderPixels`.
  ImageView<T> BeginPixels(const RenderJob& job);
  void RenderPixels(const RenderJob& job, ImageView<T> image);

 private:
  /// What the stages after demosaicing do to this frame.
  struct Plan {
    const VignetTable* vignetting = nullptr;
    std::optional<ColorCoef> matrix;
    std::optional<double> greyScale;
    const Lookup<T>* beforeHistogram = nullptr;
    const Lookup<T>* afterHistogram = nullptr;  ///< Null when nothing is counted in between, and one table does it all.
    bool streamAfterTone = false;               ///< The full-depth histogram is of the image before its levels.
    bool sharpen = false;
    bool repairDefects = false;
    std::optional<Rect> invertedArea;
  };

  /// One worker's band in each of its forms.
  struct Bands {
    Scratch raw;
    Scratch image;
    Scratch output;
  };

  bool Interrupted() const { return interruptible_ && interrupted_; }
  void Begin(const RenderJob& job);
  void PlanColor(const EngineSettings& settings, ToneStages& stages);
  void PlanTone(const RenderJob& job);
  bool RepairsDefects(const EngineSettings& settings) const;

  template <typename Task>
  void ForEachBand(const Task& task);
  void ShareScratchSizes();
  ImageView<T> WholeImage(bool forApplication);
  ImageView<T> BandImage(RowRange rows, int worker);
  void Develop(ImageView<const T> raw, const Lookup<T>& lookup, ImageView<T> band, RowRange rows, int worker);
  void Adjust(ImageView<T> band, RowRange rows, int worker);
  void Present(ImageView<T> band, RowRange rows, int worker);
  void FinishWhole(ImageView<T> image, const EngineSettings& settings);

  const EngineConfig& config_;
  const std::atomic<bool>& interrupted_;
  const int bitDepth_;
  std::unique_ptr<WorkerPool> pool_;
  std::vector<Bands> bands_;
  FrameVector<T> intermediate_;
  StageTables<T> tables_;
  OutputStage<T> output_;
  HistogramCounter counter_;

  // The frame in progress.
  bool interruptible_ = true;
  Size size_;
  int channels_ = kColorChannels;
  ColourSites sites_{BayerOrder::Rggb, ChannelOrder::Bgr};
  DemosaicMethod method_ = DemosaicMethod::Bilinear;
  Plan plan_;
};

/// What the library's options allow the kernels.
Simd AllowedSimd();

}  // namespace orvex

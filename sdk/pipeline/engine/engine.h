#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "sdk/kernels/balance.h"
#include "sdk/pipeline/engine/ae_search.h"
#include "sdk/pipeline/engine/calibration.h"
#include "sdk/pipeline/engine/engine_config.h"
#include "sdk/pipeline/engine/metering.h"
#include "sdk/pipeline/frame_rate.h"
#include "sdk/pipeline/guarded.h"
#include "sdk/pipeline/video_frame.h"

namespace orvex {

class Engine;

/// What an engine reports from the middle of a frame. A balance that the listener stores applies to that same frame.
class EngineListener {
 public:
  // Without sums, the rectangle could not be measured.
  virtual void OnBlackBalanceMeasured(Engine& engine, const std::optional<ColorSums>& sums) = 0;
  virtual void OnWhiteBalanceMeasured(Engine& engine, const std::optional<ColorSums>& sums) = 0;
  /// A frame was added to a capture.
  virtual void OnCalibrationProgress(CalibrationKind kind) = 0;

 protected:
  ~EngineListener() = default;
};

/// The state of automatic exposure. The meter belongs to the thread that grabs; the device's lock guards the search.
struct AutoExposureState {
  static constexpr int32_t kNoResultYet = -1;

  BrightnessMeter meter;
  AeSearch search = {};
  AeLimits limits = {};
  bool sentToDevice =
      false;  ///< A device that exposes by itself has been given the settings, and must hear of changes.
  std::atomic<int32_t> converged = kNoResultYet;
};

/// The software image pipeline for one form of stream: what does not depend on the width of its samples. One frame is
/// processed at a time; everything else may be used from any thread meanwhile.
class Engine {
 public:
  /// The bit of a histogram request that asks for one histogram. Any other bit asks for one with every frame.
  static constexpr uint32_t kHistogramOnce = 0x1;

  virtual ~Engine();

  const EngineConfig& Config() const { return config_; }
  Guarded<EngineSettings>& Settings() { return settings_; }
  AutoExposureState& AutoExposure() { return autoExposure_; }
  Calibration& CalibrationOf(CalibrationKind kind) { return calibrations_[static_cast<size_t>(kind)]; }
  bool IsCalibrating() const;

  void RequestWhiteBalance() { whiteBalanceRequested_ = true; }
  void RequestBlackBalance() { blackBalanceRequested_ = true; }
  void RequestHistogram(uint32_t request) { histogramRequest_ = request; }
  /// Takes over what was asked of the engine that this one replaces, and has not been served.
  void InheritRequests(const Engine& previous);
  Histograms LastHistograms() const { return histograms_.Get(); }
  void ResetHistogramStream() { histogramStreamLimiter_.Reset(); }
  void SetInterrupted(bool interrupted) { interrupted_ = interrupted; }

  /// How many threads share a frame, the calling one included. Waits for a frame in progress.
  virtual void SetWorkers(int workers) = 0;
  /// Bytes held for images and bands; tables and calibrations are not counted.
  virtual size_t WorkingMemory() = 0;

  // Both are false when the pixel format cannot be turned into the output.
  virtual bool ProcessVideo(const VideoFrame& frame) = 0;
  /// A still gets no calibration, measurement or histogram, and may have any size.
  virtual bool ProcessStill(void* raw, void* image, RgbMode mode, Size size) = 0;

 protected:
  Engine(const EngineConfig& config, const EngineSettings& settings, EngineListener& listener, const Clock& clock);

  // Each is asked once a frame, and uses up what it answers.
  bool TakeBlackBalanceRequest() { return blackBalanceRequested_.exchange(false); }
  bool TakeWhiteBalanceRequest(int32_t continuous);
  bool TakeHistogramRequest() { return histogramRequest_.fetch_and(~kHistogramOnce) != 0; }
  void RepeatHistogramRequest() { histogramRequest_ |= kHistogramOnce; }
  bool TakeHistogramStreamTurn() { return histogramStreamLimiter_.Pass(); }
  bool TakeIndicatorTurn();

  void PublishHistograms(const Histograms& histograms);

  const EngineConfig config_;
  EngineListener& listener_;
  std::atomic<bool> interrupted_ = false;

 private:
  const Clock& clock_;
  Guarded<EngineSettings> settings_;
  AutoExposureState autoExposure_;
  std::array<Calibration, 3> calibrations_;

  std::atomic<bool> whiteBalanceRequested_ = false;
  std::atomic<bool> blackBalanceRequested_ = false;
  std::atomic<uint32_t> histogramRequest_ = 0;
  Guarded<Histograms> histograms_;
  CFrameRate histogramStreamLimiter_;
  uint32_t awbLastRun_ = 0;  ///< Milliseconds or frames, as the interval is.
  uint32_t indicatorFrames_ = 0;
};

/// An engine for the depth of the configuration's samples; null for a frame without pixels.
std::unique_ptr<Engine> PL_New(const EngineConfig& config, const EngineSettings& settings, EngineListener& listener,
                               const Clock& clock);

}  // namespace orvex

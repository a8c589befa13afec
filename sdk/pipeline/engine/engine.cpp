/*
 * Holds the engine's state that does not depend on sample width, and decides frame by frame which
 * occasional work is due. Other threads leave requests in atomics, and the Take methods consume
 * them from the frame being processed. The counters behind white balance and the indicator are
 * plain integers, so only the processing thread may advance them.
 */
#include "sdk/pipeline/engine/engine.h"

#include <algorithm>

#include "sdk/base/log.h"

namespace orvex {
namespace {

/// The exposure area blinks: it is shown on all but one of this many frames.
constexpr uint32_t kIndicatorPeriod = 4;

}  // namespace

Engine::Engine(const EngineConfig& config, const EngineSettings& settings, EngineListener& listener, const Clock& clock)
    : config_(config),
      listener_(listener),
      clock_(clock),
      settings_(settings),
      autoExposure_{.meter = BrightnessMeter(config_)},
      calibrations_{Calibration(CalibrationKind::FlatField, config.SampleDepth()),
                    Calibration(CalibrationKind::DarkField, config.SampleDepth()),
                    Calibration(CalibrationKind::FixedPattern, config.SampleDepth())},
      histogramStreamLimiter_(clock) {
  const Model& model = *config.model;
  // The meter above was built from the member config_, so config_ has to stay declared before
  // autoExposure_.
  autoExposure_.limits = {config.expoRange.max, config.expoRange.min, ClampGain(model, model.gainMax), model.gainMin};
  histogramStreamLimiter_.SetFrameRate(config.histogramStreamRate);
}

Engine::~Engine() { LOG_DEBUG("PL_Delete"); }

bool Engine::IsCalibrating() const { return std::ranges::any_of(calibrations_, &Calibration::IsCapturing); }

// The requests are copied and not cleared, so both engines would serve them if the previous one
// went on processing frames.
void Engine::InheritRequests(const Engine& previous) {
  whiteBalanceRequested_ = previous.whiteBalanceRequested_.load();
  blackBalanceRequested_ = previous.blackBalanceRequested_.load();
  histogramRequest_ = previous.histogramRequest_.load();
}

bool Engine::TakeWhiteBalanceRequest(int32_t continuous) {
  if (whiteBalanceRequested_.exchange(false)) {
    awbLastRun_ = 0;
    return true;
  }
  // A negative interval counts frames: -3 answers true on every third call. Negating in 64 bits
  // keeps the lowest int32_t valid.
  if (continuous < 0) return ++awbLastRun_ % -int64_t{continuous} == 0;
  if (continuous == 0) return false;
  const auto now = static_cast<uint32_t>(clock_.NowMs());
  // Unsigned subtraction gives the right elapsed time even when the 32-bit millisecond count has
  // wrapped: from 0xFFFFFFFB to 5 is 10.
  if (now - awbLastRun_ <= static_cast<uint32_t>(continuous)) return false;
  awbLastRun_ = now;
  return true;
}

bool Engine::TakeIndicatorTurn() { return indicatorFrames_++ % kIndicatorPeriod != 0; }

void Engine::PublishHistograms(const Histograms& histograms) {
  histograms_.Update([&](Histograms& published) { published = histograms; });
}

}  // namespace orvex

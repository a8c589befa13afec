#pragma once

#include <functional>

#include "sdk/models/common/global_shutter_model.h"
#include "sdk/models/common/sensor_timing.h"

namespace orvex {

/// The driver of a global-shutter sensor behind the FPGA's ports. Running freely, the sensor times the exposure in
/// lines; when it is triggered, the FPGA times it in ticks. Both are always set. A family supplies the start, the
/// window, the exposure and the limits of the timing.
class GlobalShutterDriver : public TriggeredDriver {
 public:
  Capabilities bQueryCaps() const override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override { return IsLoopTriggered() ? 0 : 1; }
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetRealtime(bool newestOnly) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;
  HRESULT bGetTemperature(int16_t& temperature) override;
  HRESULT bSetSharpen(int strength, int radius, int threshold) override;
  HRESULT bSetDenoise(uint8_t level) override;

 protected:
  /// The timing until the first window and line length are written.
  struct InitialTiming {
    Size window;
    uint32_t lineLength;
    uint32_t vmaxMin;
    uint32_t readoutLines;
    uint32_t startLine;
  };

  /// How fast the sensor may run in the current window, format and mode.
  struct TimingLimits {
    uint32_t frameLines;
    uint32_t lineLength;  ///< At full bandwidth.
  };

  static constexpr Reg32 kExposure{0xEC05, 0xEC06};
  static constexpr Reg32 kWaitTime{0xEC24, 0xEC25};  ///< From the end of an exposure to the next that may begin.
  // The same two on the boards that have room for 48 bits.
  static constexpr Reg32 kWideExposure = kExposureTicks.rest;
  static constexpr Reg32 kWideWaitTime = kReadoutTicks.rest;
  static constexpr uint16_t kPacing = 0xEC28;
  static constexpr uint16_t kStrobeEnable = 0xEC32;

  GlobalShutterDriver(const DriverArgs& args, const GlobalShutterModel& model, const InitialTiming& initial);

  /// Programs `window` and stores its size in `window_`.
  virtual HRESULT WriteRoi(const Rect& window) = 0;
  virtual TimingLimits Limits() const = 0;
  /// The part of an exposure time that the FPGA times in a step of the sequencer; the sensor adds the rest.
  virtual uint32_t TimedPart(uint32_t time) const = 0;
  /// What goes with a new line length in the same list.
  virtual RegList AfterLineLength() const { return {}; }
  virtual FrameMemory LayOutMemory(uint32_t frameBytes) const { return FrameMemory::InBytes(frameBytes); }
  /// By default the sequence of the sensors of `kMdl25SensorMap`.
  HRESULT WriteTriggerMode(bool on) override;

  HRESULT bSetRoi(const Rect& roi) override;
  HRESULT WriteStrobeDelay0(uint32_t microseconds) override;
  HRESULT WriteStrobeDelay1(uint32_t microseconds) override;
  TrailerLayout Trailer() const override;

  bool HasFrameMemory() const { return FpgaVersion() >= model_.frameMemoryFrom; }
  bool TakesTriples() const { return model_.send == Send::Triples; }
  /// Exposure and gain are never sent in pieces.
  HRESULT WriteAtOnce(const RegList& list) { return Write(TakesTriples() ? Send::Triples : Send::Pairs, list); }

  // Pieces of lists.
  RegList Held(const RegList& writes) const;
  RegList SensorWindow(int32_t x, int32_t y, Size size) const;
  /// Start line and frame length, to be held.
  RegList ShutterWrites() const;
  /// What the FPGA places the strobe by: the start line and both delays.
  RegList StrobeWrites() const;
  /// Stops the sensor, and lets it leave standby in the other trigger mode.
  RegList TriggerSwitch(bool on, bool withExposureMode = true) const;

  // Timing.
  /// The frame length at `rate`, before it is stretched for an exposure.
  uint32_t FrameLines(uint32_t rate) const;
  uint32_t LinesOf(uint32_t microseconds) const { return ExposureLines(microseconds, model_.clock, lineLength_); }
  uint32_t LinesToTicks(uint32_t lines, double clock) const;
  uint32_t LinesToTicks(uint32_t lines) const { return LinesToTicks(lines, model_.clock); }
  uint32_t LoopPeriod(uint32_t rate) const { return static_cast<uint32_t>(Ticks(FramePeriodUs(rate))); }
  /// What is left of a readout after an exposure of `time`, but at least `guard`. Both are in ticks.
  uint32_t WaitTime(uint32_t readout, uint32_t guard, uint32_t time) const;

  // Sequences.
  HRESULT WriteFrameTiming();
  /// The sample depth and then `table`: in one list where the board takes triples.
  HRESULT WriteDepthAndTable(const RegList& table);
  /// Changes the sample depth while no frame is under way.
  HRESULT SwitchDepth(uint16_t code);
  HRESULT RewriteStrobeDelays();
  /// The usual change of trigger mode. Without `arm` the sensor already waits for triggers.
  HRESULT SwitchTrigger(bool arm);
  /// Takes `pulse`'s frames at a short exposure, which is put back by the caller.
  HRESULT Prime(uint32_t time, const RegList& pulse);
  /// `SwitchResolution` of a camera whose only stills are those without its image processor.
  HRESULT BypassIspForStill(bool still);
  /// Reprograms a sensor in standby for another resolution, by `writeMode` and `expose`.
  HRESULT Remode(uint8_t resolution, const std::function<HRESULT()>& writeMode, const std::function<HRESULT()>& expose);

  const GlobalShutterModel& model_;
  const SensorMap& sensor_;
  const BoardMap& board_;

  Size window_;
  uint32_t vmaxMin_;
  uint32_t readoutLines_;
  Shutter shutter_;

 private:
  bool IsLoopTriggered() const { return !IsVideoMode() && Supports(Capability::LoopTrigger); }
  RegList StrobeDelay0() const;
  RegList StrobeDelay1() const;

  uint32_t strobeDelay0_ = 0;
  uint32_t strobeDelay1_ = 0;
};

}  // namespace orvex

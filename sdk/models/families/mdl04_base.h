#pragma once

#include "sdk/models/common/denoise.h"
#include "sdk/models/common/link_training.h"
#include "sdk/models/common/triggered_driver.h"

// What Mdl04 to Mdl08 share: rolling-shutter sensors of 2048 x 2048 pixels whose rows the FPGA sequences, over a data
// link that must be trained at every start.

namespace orvex::mdl04 {

inline constexpr ChipId kChipId{.value = 0x1200};
inline constexpr Size kSensorSize{2048, 2048};
/// Lines of a frame beyond its rows.
inline constexpr uint32_t kMarginLines = 12;
inline constexpr uint32_t kPrimingExposure = 100;

// The gain registers of the sensor of Mdl04 to Mdl07. The third also holds the scan direction.
inline constexpr uint16_t kHighGain = 0x100B;
inline constexpr uint16_t kLowGainTop = 0x100A;
inline constexpr uint16_t kLowGainBottom = 0x1009;
inline constexpr uint16_t kDigitalGain = 0x1007;

/// A gain in steps of a half: the amplifiers take 31 of them, and a digital gain the rest.
struct GainSteps {
  uint16_t analog;
  uint16_t digital;  ///< 34 is unity.

  static constexpr uint16_t kUnity = 34;
  static GainSteps Of(uint16_t percent);
};

/// What the gain registers hold besides the gains.
struct GainBase {
  uint16_t high;
  uint16_t lowTop;
  uint16_t lowBottom;
};

inline constexpr GainBase k12BitGainBase{0xB000, 0x000, 0x19E};

/// The two amplifiers whose pictures are merged.
struct HdrGains {
  uint16_t high;
  uint16_t low;
};

inline constexpr HdrGains k12BitHdrGains{1, 19};

/// The registers that differ between the two FPGA designs.
struct Board {
  uint16_t frameRequest;  ///< The frames that the sensor is to take; 0xFFFF for no end.
  uint16_t rearm;         ///< 1 makes the FPGA take up a changed window or trigger.
  uint16_t fifoHold;
  uint16_t reload;
  Reg32 exposureLines;
  uint16_t blankLines;
  uint16_t lineExtra;
  uint16_t conversionGain;
  uint16_t temperature;
  uint16_t lowGainReadBack;
  uint16_t scanMode;
  uint16_t scanDirection;
  Send send;
};

inline constexpr Board kFirstBoard{
    .frameRequest = 0x7400,
    .rearm = 0x7200,
    .fifoHold = 0xE800,
    .reload = 0xE400,
    .exposureLines = {0x7C00, 0x7600},
    .blankLines = 0x7800,
    .lineExtra = 0x8800,
    .conversionGain = 0xAE00,
    .temperature = 0x0810,
    .lowGainReadBack = 0x0809,
    .scanMode = 0x6400,
    .scanDirection = 0x6000,
    .send = Send::Pairs,
};

inline constexpr uint16_t kStreamOn = 0x0A00;  ///< On the first board.

/// How an exposure lies in a frame that is kept to a rate.
struct FrameTiming {
  uint32_t lines;       ///< Of exposure.
  uint32_t frameLines;  ///< Unless the exposure is longer.
  uint32_t blankLines;
  uint32_t gapTicks;  ///< From the start of the frame to that of the exposure.
};

class Base : public TriggeredDriver {
 public:
  HRESULT bFlush() override { return FlushWithHold(board_.fifoHold); }
  HRESULT bReload(uint32_t /*value*/) override { return ReloadWith(board_.reload); }

 protected:
  Base(const DriverArgs& args, const ModelTraits& traits, HaltBy haltBy, const Board& board)
      : TriggeredDriver(args, traits, haltBy), board_(board) {}

  HRESULT WriteTriggerMode(bool on) override;
  /// Takes up a new window after `settleMs`, and sends the exposure for it.
  HRESULT Rearm(uint16_t settleMs);
  /// Starts the stream in a trigger mode, up to a priming pulse sent by `pulse`.
  HRESULT ArmAtStart(Send how, const RegList& pulse);
  /// `frames` of a short exposure, which the caller flushes. The exposure and the burst length are put back.
  HRESULT PrimeOnce(uint16_t frames, Send how);

  // Timing. `lineLength_` is what a line takes beyond its least number of ticks.
  uint32_t GapTicks(uint32_t linePeriod, uint32_t lines, uint32_t frameLines) const;
  FrameTiming TimeFrame(uint32_t time, uint32_t linePeriod);
  uint32_t MaxRate(uint32_t linePeriod) const;
  uint32_t MinRate(uint32_t linePeriod) const;
  HRESULT WriteLineExtra(uint32_t ticks);
  /// Tells the FPGA the length of a frame in blocks of 512 bytes.
  HRESULT WriteFramePacking();

  RegList GainWrites(const GainBase& base, HdrGains gains, uint16_t digital) const;
  HRESULT WriteScanDirection(int32_t direction);
  HRESULT ReadScanDirection(int32_t& direction);
  /// Takes the thermometer's calibration, if the EEPROM has one at `tag`; its data follows after `gap` bytes.
  void ReadThermometerRecord(uint32_t tag, uint32_t gap);
  HRESULT ReadTemperature(int16_t& temperature);

  const Board& board_;
  Size window_ = kSensorSize;
  uint32_t vmaxMin_ = 2059;

 private:
  uint16_t tempSlope_ = 3704;
  uint16_t tempOffset_ = 3392;
  std::atomic<bool> scanReversed_{false};
};

/// Mdl04, Mdl05 and Mdl08.
class FirstBoardDriver : public Base {
 public:
  HRESULT bFpgaVersion(uint16_t& version) override { return ReadRegister(traits_.versionRegister, version); }
  HRESULT bSetDenoise(uint8_t level) override;
  HRESULT bGetPower(int32_t& milliwatts) override;
  HRESULT bSetPixelFormat(bool deep) override;

 protected:
  static constexpr Reg32 kExposure{0xEC05, 0xEC06};
  static constexpr Reg32 kFramePeriod{0xEC24, 0xEC25};
  static constexpr uint16_t kStepGain = 0xEC40;
  static constexpr uint16_t kDenoiseControl = 0xF800;

  FirstBoardDriver(const DriverArgs& args, const ModelTraits& traits)
      : Base(args, traits, HaltBy::FrameEngine, kFirstBoard) {}

  /// Fits the timing to a new window or format.
  virtual HRESULT Retime() { return Host().tSetSpeed(Settings().speed, true); }

  int32_t Binning() const { return Resolution() == 0 ? 1 : 2; }
  HRESULT WriteWindow(const Rect& window, int32_t firstRow, uint32_t readoutLines);
  /// The whole frame of the current resolution.
  HRESULT ApplyResolution();
  HRESULT WriteSequencerStep(uint16_t index, uint32_t gapTicks, uint32_t lines, uint64_t ticks);
};

}  // namespace orvex::mdl04

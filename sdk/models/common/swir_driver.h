#pragma once

#include <cmath>
#include <functional>

#include "sdk/models/common/global_shutter_model.h"
#include "sdk/models/common/sensor_timing.h"

// What the short-wave infrared cameras share: an FPGA in front of a sensor that is programmed through the FPGA's
// ports, counts its exposure in lines and lets the FPGA time triggered exposures in ticks.

namespace orvex {

namespace swir {

// The sensor's registers behind the ports.
inline constexpr PortReg kStandby{0x1002, 0x00};  ///< 1 while the sensor is set up.
inline constexpr PortReg kMaster{0x1002, 0x0C};   ///< 1 while the readout is reconfigured.
inline constexpr PortReg kHold{0x1002, 0x34};
inline constexpr PortReg kReadoutMode{0x1002, 0x3C};
inline constexpr PortReg kVmax{0x1002, 0xD4};
inline constexpr PortReg kHmax{0x1002, 0xD8};
inline constexpr PortReg kWindowMask{0x1003, 0x04};
inline constexpr PortReg kWindow{0x1003, 0x20};  ///< Eight bytes a window: x, y, width, height.
inline constexpr PortReg kTriggerReadout{0x1004, 0x30};
inline constexpr PortReg kTriggerReadout2{0x1004, 0x32};
inline constexpr PortReg kShs{0x1004, 0x40};
inline constexpr PortReg kSensorTrigger{0x1006, 0x00};
inline constexpr PortReg kTriggerSetting{0x1006, 0x3C};
inline constexpr PortReg kConversionGain{0x1007, 0x10};
inline constexpr PortReg kGain{0x1007, 0x14};
inline constexpr PortReg kThermometer{0x1007, 0x88};
inline constexpr PortReg kBlackLevel{0x1007, 0xC0};

inline constexpr uint8_t kBinnedReadout = 0x11;
/// The trigger readouts of the sensors that the boards do not time in line ticks, with the trigger off; on is 2 more.
inline constexpr uint8_t kTriggerReadoutOff = 0x11;
inline constexpr uint8_t kLargeTriggerReadoutOff = 0x29;
/// The trigger settings of the sensors that the boards time in line ticks.
inline constexpr uint8_t kLineTickedTriggerOn = 0xF0;
inline constexpr uint8_t kLineTickedTriggerOff = 0xC0;
inline constexpr uint8_t kWindowZeroAlone = 0x03;

/// Microseconds that the sensor adds to every exposure.
inline constexpr uint32_t kExposureOffsetUs = 8;

// FPGA registers.
inline constexpr uint16_t kLineTicks = 0x0700;
inline constexpr Reg32 kExposureTicks{0xEC05, 0xEC06};
inline constexpr Reg32 kFrameTicks{0xEC35, 0xEC36};
inline constexpr uint16_t kSequencerFit = 0xEC43;
/// The frame's packets, as the board sends it.
inline constexpr uint16_t kFrameRest = 0x5A00;
inline constexpr uint16_t kFramePackets = 0x5C00;
inline constexpr uint16_t kFramePacketsHigh = 0x5E00;

/// The two-byte sensor identification that a start reads back, and what it must come to.
struct SensorId {
  uint16_t low;
  uint16_t high;
  uint16_t (*combine)(uint16_t low, uint16_t high);
  uint16_t expected;
};

/// The gain in tenths of a decibel, as the sensor takes it.
inline uint32_t GainCode(uint16_t gain) { return static_cast<uint16_t>(DecibelTenths(gain)); }

}  // namespace swir

/// How a short-wave infrared board is reached, and the timing it starts with.
struct SwirBoard {
  uint16_t chipId;
  const BoardMap& board;
  Send send;  ///< How most lists travel.
  uint8_t holdOn = 1;
  uint8_t holdOff = 0;
  Capabilities caps{};
  TrailerLayout trailer{};
  RoiRule roi{};
  bool hasIo = true;
};

/// How a sensor is told a list of regions to read, and the board the window that they merge into.
struct RegionLayout {
  int32_t firstColumn = 0;  ///< Of the sensor, for the picture's first.
  int32_t rowReference;     ///< The sensor counts the rows of its regions up from here.
  int32_t widerLast = 0;    ///< Columns by which the last region is read wider than asked.
  CropRegisters crop;
  int32_t cropX;
  int32_t cropY;
};

/// How a family switches between its trigger modes. They all follow one sequence, and differ in these.
struct TriggerSwitch {
  /// Takes the frames that settle the sensor in `mode`, software or external, before the trigger source is set.
  std::function<HRESULT(TriggerMode mode)> prime;
  bool armsFromVideoOnly = false;  ///< Arms the sensor's trigger readout only when leaving video.
  bool settlesSoftware = false;    ///< Waits 10 ms before resuming in software trigger.
  bool settlesExternal = false;    ///< Likewise in external trigger.
};

struct SwirTiming {
  Size window;
  uint32_t lineLength;
  uint32_t vmaxMin;
  uint32_t baseLineLength;
  uint32_t readoutRows;
};

/// The base of the short-wave infrared families. It keeps the timing that their operations pass on to each other:
/// the window, the shortest frame, the line length before the bandwidth stretches it, and the rows of a readout.
class SwirDriver : public TriggeredDriver {
 public:
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetCG(uint8_t mode) override;
  /// The exposure carries the anti-shutter flag.
  HRESULT bSetAntiShutter(uint8_t /*mode*/) override {
    const auto lock = Lock();
    return Host().CallExpoBoth();
  }
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override;

 protected:
  SwirDriver(const DriverArgs& args, const SwirBoard& board, const SwirTiming& initial,
             std::span<const RegPair> stop = {});

  /// The sensor clock in MHz, by which lines are timed.
  virtual double Clock() const { return kNominalSensorClock; }
  /// Ten times the clock in hertz.
  uint64_t Clock10() const { return static_cast<uint64_t>(std::llround(Clock() * 1e7)); }

  HRESULT bSetRoi(const Rect& roi) override;
  /// Programs a window of `size` at (`x`, `y`) and stores its size.
  virtual HRESULT WriteWindow(Size size, int32_t x, int32_t y) = 0;

  /// The trigger modes: the sensor's trigger readout, and the FPGA's trigger engine.
  HRESULT WriteTriggerMode(bool on) override { return ArmTrigger(on); }
  virtual HRESULT ArmTrigger(bool on) = 0;

  // Pieces of lists.
  RegList Held(const RegList& writes) const;
  /// The shutter's start line and the frame length, held together.
  RegList ShutterWrites(uint32_t shs, uint32_t vmax) const;
  RegList Gain(uint16_t gain) const;
  RegList LineLength() const { return Held(RegList().Add(swir::kHmax, lineLength_, 16)); }
  /// A window of the sensor: where it starts, and how much it reads.
  static RegList SensorWindow(int32_t x, int32_t y, int32_t width, int32_t height, int index = 0);
  /// Stops the sensor and its readout, switches its trigger readout `on` or off, and arms the FPGA's trigger to match;
  /// the caller then lets the readout go again through `swir::kMaster`. A board that counts line ticks switches the
  /// readout by its trigger setting; the others write `readoutOff`, 2 more when on.
  static RegList TriggerArming(bool on, bool countsLineTicks, uint8_t readoutOff = swir::kTriggerReadoutOff);
  /// Stops the sensor, gives it `regions`, crops `merged` out of what it sends, and lets it run again. The last
  /// region is read 8 rows taller than asked.
  RegList Regions(std::span<const Rect> regions, const Rect& merged, const RegionLayout& layout) const;
  /// Reads `regions`, which always go in pairs, or the whole binned window where there are none; then lays the frame
  /// out with `writeFrameLayout` and sets the line length for what is read.
  HRESULT SetRegions(std::span<const Rect> regions, const Rect& merged, const RegionLayout& layout,
                     const std::function<HRESULT()>& writeFrameLayout);

  // Timing.
  /// An exposure in lines after the sensor's own offset, rounded; 0 where it does not fit.
  uint32_t LinesOf(uint32_t time) const;
  /// The frame length of the chosen frame rate, at least the shortest frame.
  uint32_t FrameLinesAt(uint32_t rate) const;
  /// The FPGA's ticks of `lines` readout lines.
  uint32_t ReadoutTicks(uint32_t lines) const;
  /// The FPGA's ticks of an exposure, from the sensor's offset on; 0 within the offset.
  uint32_t ExposureTicksOf(uint32_t time) const;
  uint32_t FrameTicksAt(uint32_t rate) const { return static_cast<uint32_t>(Ticks(FramePeriodUs(rate))); }
  /// On a board that counts lines in its own ticks, the readout's ticks left after an exposure of
  /// `exposureTicks`, and never less than eight lines.
  uint32_t ReadoutAfter(uint32_t readoutTicks, uint32_t exposureTicks) const {
    const uint32_t guard = 8 * lineTicks_;
    return readoutTicks > exposureTicks + guard ? readoutTicks - exposureTicks : guard;
  }

  // Sequences.
  /// Stretches the base line length by the bandwidth's `percent` and sends it; a board that `countsLineTicks` is
  /// also told the line in its own ticks. On `reapplyRate` the frame rate is set again for the new line.
  HRESULT ApplyLineLength(uint8_t percent, bool reapplyRate, bool countsLineTicks = false);
  /// Lays out the frame memory for `bytes` of samples a frame and `headroom` more. The total is counted with the
  /// frames of the layout before, as the board expects.
  HRESULT LayOutFrameMemory(uint32_t bytes, uint32_t headroom, Send how);
  /// The frame in units of 16 bytes, and 4 more, as the boards that take lists of triples count it.
  static uint32_t FrameUnits(uint32_t pixels, bool deep) { return (deep ? pixels / 8 : pixels / 16) + 4; }
  /// The frame memory and the frame's packets of a board that takes lists of triples, for the current window.
  HRESULT LayOutFrameInUnits();
  HRESULT WriteBlackLevel(uint16_t code);
  /// The 12-bit two's-complement reading in eighths of a degree.
  HRESULT ReadThermometer(uint16_t low, uint16_t high, int16_t& eighths);
  HRESULT CheckSensorId(const swir::SensorId& id);
  /// Halts the frames, switches to the current trigger mode as `how` says, and resumes.
  HRESULT SwitchTrigger(TriggerMode previous, const TriggerSwitch& how);
  /// The 0, 1, 0 pulse that releases frames, whatever the source.
  HRESULT Pulse(Send how) { return Write(how, RegList(kTriggerPulse)); }

  const SwirBoard& swirBoard_;
  Size window_;
  uint32_t vmaxMin_;
  uint32_t baseLineLength_;
  uint32_t readoutRows_;
  uint32_t lineTicks_;  ///< The line in the FPGA's ticks, on the boards that count them.
};

/// The boards with a cooler and a fan, which take lists of pairs and have the image filters.
class CooledSwirDriver : public SwirDriver {
 public:
  HRESULT bGetTemperature(int16_t& temperature) override;
  int bGetTecVoltage() override;
  HRESULT bSetSharpen(int strength, int radius, int threshold) override;
  HRESULT bSetDenoise(uint8_t level) override;

 protected:
  CooledSwirDriver(const DriverArgs& args, const SwirBoard& board, const SwirTiming& initial, bool latchesThermometer)
      : SwirDriver(args, board, initial), latchesThermometer_(latchesThermometer) {}

  /// The full or the binned readout, and then the window of the whole resolution.
  HRESULT WriteModeTable();
  /// The frame memory, sent as `memory`, and the frame's packets for the current window and depth.
  HRESULT WriteFrameLayout(Send memory);
  /// Sensor standby, then the cooler's gate shut, the fan and the cooler off.
  void StopSensor() override;
  HRESULT SetOutputPause(bool pause) override;

 private:
  const bool latchesThermometer_;
};

/// A cooled family that primes a triggered stream with two short frames, and switches its trigger modes alike.
class PrimedSwirDriver : public CooledSwirDriver {
 public:
  HRESULT bStartStream() override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;

 protected:
  using CooledSwirDriver::CooledSwirDriver;

 private:
  /// Two frames at a short exposure, which are flushed; the real exposure follows.
  HRESULT Prime();
};

/// The cooler of the boards that have one, and the thermometer they feed back: tenths of a degree as the board keeps
/// them, and as they are reported.
int16_t TenthsOfEighths(int16_t eighths);
uint16_t CoolerFeedback(int16_t eighths);

}  // namespace orvex

#pragma once

#include "sdk/models/common/board.h"
#include "sdk/models/common/cooled_driver.h"
#include "sdk/models/common/link_training.h"

// The board of the cooled scientific cameras Mdl09, Mdl10, Mdl58, Mdl66 and Mdl67.

namespace orvex::mdl09 {

inline constexpr uint16_t kConversionGain = 0x0C00;
inline constexpr uint16_t kHdrConversionGain = 2;
inline constexpr uint16_t kBinned = 0x0D00;
inline constexpr uint16_t kSkipping = 0x0E00;
inline constexpr uint16_t kLatch = 0x1F03;       ///< 1 makes the sensor take its new settings.
inline constexpr uint16_t kFrameCount = 0x1F04;  ///< Frames that the sensor may take for a trigger.
inline constexpr Reg32 kExposure{0x1F05, 0x1F06};
inline constexpr uint16_t kFirstRow = 0x1F08;
inline constexpr uint16_t kRowCount = 0x1F09;
inline constexpr uint16_t kLineLength = 0x1F0B;
inline constexpr uint16_t kDenoiseControl = 0x8000;
inline constexpr uint16_t kDenoiseOff = 8;
inline constexpr uint16_t kGlobalReset = 0xEC69;
inline constexpr std::array<uint16_t, 2> kSharpen{0x2A00, 0x2B00};

// One step of the sequencer.
inline constexpr Reg32 kStepDelay{0xEC47, 0xEC48};
inline constexpr Reg32 kStepLines{0xEC40, 0xEC41};
inline constexpr Reg32 kStepExposure{0xEC44, 0xEC46};
inline constexpr uint16_t kStepGain = 0xEC42;
inline constexpr uint16_t kStepFineGain = 0xEC43;

inline constexpr Cooling kCooling{.fanWords = kFourFanSpeeds};
inline constexpr Cooling kBriskCooling{.tec = Cooling::Pace::Brisk, .fanWords = kFourFanSpeeds};
inline constexpr board::Packing kPacking{.block = 512, .unit = 8};
inline constexpr Capabilities kBoardCaps{Capability::Reload, Capability::TriggerMix, Capability::Denoise,
                                         Capability::Sequencer, Capability::Uart};
inline constexpr Capabilities kHdrCaps =
    kBoardCaps | Capabilities{Capability::Sharpen, Capability::GlobalReset, Capability::HdrKb};

/// The FPGA crops in single pixels.
inline RegList Crop(int32_t x, int32_t y, Size size) {
  return {{0x0B00, y}, {0x0900, size.height}, {0x0A00, x}, {0x0800, size.width}};
}

/// A camera of 2048 x 2048 pixels whose sensor the FPGA clocks line by line, at a pace that the speed level sets.
/// `lineLength_` holds only what is added to the sensor's shortest line.
class LineClockedDriver : public CooledDriver {
 public:
  HRESULT bTrigger(uint16_t count) override;

 protected:
  struct Gate {
    uint16_t frameCount;
    uint16_t latch;
    Send release;  ///< How the list goes that lets the sensor run freely.
    Send pulse;
  };

  LineClockedDriver(const DriverArgs& args, const ModelTraits& traits, const Cooling& cooling, const Gate& gate)
      : CooledDriver(args, traits, cooling), gate_(gate) {}

  /// Ends a burst, and leaves the trigger armed.
  virtual HRESULT CancelTrigger() = 0;
  virtual HRESULT WriteWindow(const Rect& window) = 0;
  /// The exposure, and the gain where there is one.
  HRESULT ResendExposure();

  HRESULT bSetRoi(const Rect& roi) override { return SetSensorWindow(WindowOf(roi)); }
  HRESULT SetBurstCounter(uint16_t count) override;
  HRESULT SetSensorWindow(const Rect& window);
  HRESULT SetTriggerHw(bool on);
  /// The trigger block's share of a change to video.
  HRESULT LeaveTriggerMode();

  bool IsBinned() const { return Resolution() != 0; }
  /// The lines by which the readout of a frame outlasts an exposure of `lines`; at least 1.
  uint32_t LinesAfter(uint32_t lines) const;

  const Gate gate_;
  Size window_{2048, 2048};
};

}  // namespace orvex::mdl09

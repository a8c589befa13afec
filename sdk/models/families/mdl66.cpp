// Mdl66 and Mdl67: cooled sensors of 4096 x 4096 pixels whose FPGA does all the timing, with or without a GPS receiver.

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/device/gps_record.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl09_board.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl09 {
namespace {

// In HDR formats the kHdrConversionGain constant replaces the chosen conversion gain, and kGain is
// written only for models that report a gain.
constexpr uint16_t kGain = 0x5000;
constexpr uint16_t kFrameRate = 0x5100;
constexpr uint16_t kDenoiseLevel = 0x9F00;
constexpr uint32_t kLowestFrameRate = 10;
constexpr uint32_t kLineTime = 12'000;
// Added to both the full height and the window height in bGetMaxFrameRate, so the rate rises less
// than in proportion as the window shrinks.
constexpr uint32_t kFrameMarginLines = 17;

constexpr uint16_t kGpsVariant = 2;
constexpr uint16_t kGpsRegister = 0x6F00;
// Read back from kGpsRegister, this counts as no receiver, just like 0 or a failed read.
constexpr uint16_t kAbsent = 0x9999;
constexpr uint32_t kGpsRecordAt = 64;

constexpr ModelTraits kTraits{.chipId = {.value = 0x4040},
                              .hasFwLevel = false,
                              .caps = kHdrCaps | Capabilities{Capability::LoopTrigger},
                              .roi = {.xStep = 16, .yStep = 4, .minWidth = 128, .minHeight = 16},
                              .cooler = kThirdCooler,
                              .realtime = RealtimeBy::Flag};

// What differs between the two models. The driver keeps a reference to its descriptor, so a
// descriptor must outlive the driver, as the constants below do.
struct Descriptor {
  /// The second resolution is binned in the sensor: faster, and with another ratio between the two gains.
  bool binsInSensor;
  // Starting in video mode first runs LeaveTriggerMode; without this flag bStartStream leaves the
  // trigger registers as they are.
  bool disarmsAtStart;
};

constexpr Descriptor kMdl66{.binsInSensor = false, .disarmsAtStart = false};
constexpr Descriptor kMdl67{.binsInSensor = true, .disarmsAtStart = true};

// Turns each setting into register writes. The exposure, rate and trigger methods rely on shared
// state: windowHeight_, set by InitSensor and bSetRoi, feeds the frame rate limit, and hasGps_,
// set once in OnOpened, decides how long a trailer is expected behind each frame.
class Driver final : public CooledDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& model) : CooledDriver(args, kTraits, kBriskCooling), model_(model) {}

  std::vector<PixelFormat> bPixelFormatList() override { return {PixelFormat::Hdr12Hl}; }
  HRESULT bStartStream() override;
  // The frame rate travels in the same bulk write as the exposure, so every change of exposure
  // also sends the current rate again.
  HRESULT bSetExpoTime(uint32_t time) override {
    return bWriteHwBulk(RegList().Add(kExposure, time).Add(kFrameRate, Settings().precise));
  }
  HRESULT bSetExpoGain(uint16_t gain) override { return GetModel().HasGain() ? Write(kGain, gain) : E_NOTIMPL; }
  // HDR formats override the requested mode. The choice depends on the current pixel format, which
  // is why bSwitchPixelFormat has to call this again.
  HRESULT bSetCG(uint8_t mode) override {
    return Write(kConversionGain, IsHdr(Settings().pixelFormat) ? kHdrConversionGain : mode);
  }
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override { return kLowestFrameRate; }
  uint32_t bGetLineTime() override { return kLineTime; }
  HRESULT bSwitchPixelFormat(PixelFormat previous) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetGlobalReset(bool on) override { return Write(kGlobalReset, on); }
  HRESULT bSetHdrKb(uint16_t k, uint16_t b) override;
  // The slot index goes first in the list, because the exposure that follows carries no index of
  // its own.
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override {
    return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}}.Add(kStepExposure, time));
  }
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override {
    return WriteRegTable({{reg::kSequencerSlot, index}, {kStepFineGain, gain}});
  }
  HRESULT bSetSharpen(int strength, int /*radius*/, int /*threshold*/) override {
    return bWriteHwBulk({{kSharpen[0], strength}, {kSharpen[1], strength}});
  }
  // Level 0 writes kDenoiseOff, any other level clears the control register. The level itself is
  // sent in tenths, rounded down: 55 goes out as 5.
  HRESULT bSetDenoise(uint8_t level) override {
    return bWriteHwBulk({{kDenoiseControl, level != 0 ? 0 : kDenoiseOff}, {kDenoiseLevel, level / 10}});
  }
  /// 0 without a GPS receiver, 1 with one that answers, and -1 with one that does not.
  int bGetValueD() override { return GetModel().variant != kGpsVariant ? 0 : hasGps_ ? 1 : -1; }

 private:
  HRESULT OnOpened() override;
  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  HRESULT SetBurstCounter(uint16_t count) override;
  TrailerLayout Trailer() const override;
  void ReadTrailer(FrontBuffer& frame, std::span<const uint8_t> trailer) override;

  bool IsSensorBinned() const { return model_.binsInSensor && Resolution() != 0; }
  HRESULT WriteOutputDepth() { return Write(reg::kDeepOutput, BitDepth(Settings().pixelFormat)); }
  // Arming sets the frame count to 0 and disarming sets it to kEndless. A burst count must
  // therefore be written after arming, or it is lost.
  HRESULT SetTriggerHw(bool on) {
    return WriteRegTable({{kFrameCount, on ? 0 : board::kEndless}, {reg::kTriggerArm, on}});
  }
  HRESULT LeaveTriggerMode();

  const Descriptor& model_;
  // Lines in the current window, the divisor of the rate in bGetMaxFrameRate.
  uint32_t windowHeight_ = 4096;
  // Atomic because Trailer and bGetValueD read it without taking the lock.
  std::atomic<bool> hasGps_{false};
};

HRESULT Driver::OnOpened() {
  if (GetModel().variant != kGpsVariant) return S_OK;
  // Without its receiver the camera still takes pictures.
  uint16_t word = 0;
  // A failed read and kAbsent both become 0, so a single test decides hasGps_ and opening still
  // succeeds.
  if (FAILED(ReadRegister(kGpsRegister, word)) || word == kAbsent) word = 0;
  LOG_DEBUG("OpenUSB", "gps = %hu", word);
  hasGps_ = word != 0;
  return S_OK;
}

// With a receiver the trailer grows to hold the GPS record behind its first 64 bytes; the other
// fields stay as the traits give them.
TrailerLayout Driver::Trailer() const {
  TrailerLayout layout = traits_.trailer;
  if (hasGps_) layout.length = kGpsRecordAt + kGpsRecordBytes;
  return layout;
}

void Driver::ReadTrailer(FrontBuffer& frame, std::span<const uint8_t> trailer) {
  // The fixed-size subspan below is only valid with this many bytes. A shorter trailer leaves the
  // frame without the GPS flag.
  if (trailer.size() < kGpsRecordAt + kGpsRecordBytes) return;
  if (ParseGpsInfo(frame.info.gps, trailer.subspan<kGpsRecordAt, kGpsRecordBytes>())) {
    frame.info.flag |= ORVEX_FRAMEINFO_GPS;
  }
}

// Starts from the full height of the current resolution until bSetRoi stores a smaller window. The
// first failed write ends the sequence.
HRESULT Driver::InitSensor() {
  const DeviceSettings settings = Settings();
  windowHeight_ = GetResolution().height;
  RETURN_IF_FAILED(WriteOutputDepth());
  RETURN_IF_FAILED(Write(kDenoiseControl, kDenoiseOff));
  RETURN_IF_FAILED(bSetCG(settings.conversionGain));
  RETURN_IF_FAILED(Write(board::kMode, Resolution()));
  return bSetHdrKb(settings.hdrK, settings.hdrB);
}

HRESULT Driver::bSetRoi(const Rect& roi) {
  const Rect window = WindowOf(roi);
  windowHeight_ = window.Height();
  // kLatch is added last, so it follows the crop values in the same bulk write.
  RETURN_IF_FAILED(bWriteHwBulk(Crop(window.left, window.top, window.Extent()).Add(kLatch, 1)));
  // The rate is applied again because the window height, and with it the highest rate, has just
  // changed.
  return bSetBandwidth(Settings().bandwidth, true);
}

// The percentage is not written to the camera: it acts through bGetMaxFrameRate, which reads it
// from the settings. All that happens here is applying the rate again on request.
HRESULT Driver::bSetBandwidth(uint8_t /*percent*/, bool reapplyRate) {
  const auto lock = Lock();
  if (reapplyRate) RETURN_IF_FAILED(Host().SetPrecise(Settings().precise));
  return S_OK;
}

uint32_t Driver::bGetMaxFrameRate() {
  const auto lock = Lock();
  const DeviceSettings settings = Settings();
  // Deep formats halve the base rate at the first resolution, and on Mdl67 at every resolution.
  // Mdl66 keeps the full 200 at its other resolutions.
  const bool halfRate = IsDeep(settings.pixelFormat) && (Resolution() == 0 || model_.binsInSensor);
  const uint32_t wholeFrameRate = (halfRate ? 100 : 200) * (IsSensorBinned() ? 4 : 1);
  const auto linesOf = [&](uint32_t height) { return height / (IsSensorBinned() ? 2 : 1) + kFrameMarginLines; };
  // Multiplying before dividing keeps the precision of the integer arithmetic. For an 8-bit frame
  // of 4096 lines cut to 1024, unbinned, this is 200 * 4113 / 1041 = 790, and a bandwidth of 50
  // then makes it 395.
  const uint32_t rate = wholeFrameRate * linesOf(GetResolution().height) / linesOf(windowHeight_);
  return std::min<uint32_t>(rate * settings.bandwidth / 100, 0xFFFE);
}

// In-sensor binning changes the ratio between the two gains, so both merge values are shifted.
// Callers pass the plain settings, and the shift must be added only here.
HRESULT Driver::bSetHdrKb(uint16_t k, uint16_t b) {
  if (!IsSensorBinned()) return CooledDriver::bSetHdrKb(k, b);
  return CooledDriver::bSetHdrKb(static_cast<uint16_t>(k + 1768), static_cast<uint16_t>(b + 207));
}

// Nothing returns early, so the stream is resumed even after a failed write. The conversion gain
// and the rate are sent again because both depend on the pixel format.
HRESULT Driver::bSwitchPixelFormat(PixelFormat /*previous*/) {
  const auto lock = Lock();
  const DeviceSettings settings = Settings();
  FirstFailure result;
  result += bPause(true);
  result += WriteOutputDepth();
  if (IsHdr(settings.pixelFormat)) result += bSetHdrKb(settings.hdrK, settings.hdrB);
  result += bSetCG(settings.conversionGain);
  result += Host().SetPrecise(settings.precise);
  return result += bPause(false);
}

// In video mode the frame count register is left alone, so that a stored burst count cannot
// replace kEndless and end the stream.
HRESULT Driver::SetBurstCounter(uint16_t count) {
  RETURN_IF_FAILED(CooledDriver::SetBurstCounter(count));
  return IsVideoMode() ? S_OK : Write(kFrameCount, count);
}

HRESULT Driver::LeaveTriggerMode() {
  RETURN_IF_FAILED(SetTriggerHw(false));
  RETURN_IF_FAILED(WriteRegTable({{reg::kTriggerMix, 0}, {reg::kSequencerEnable, 0}}));
  return Host().CallExpoTime();
}

HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(SetTriggerHw(true));
    // Has to follow SetTriggerHw(true), which resets the frame count to 0.
    RETURN_IF_FAILED(SetBurstCounter(BurstCounter()));
    RETURN_IF_FAILED(PutTriggerSource(GetTriggerSource()));
    RETURN_IF_FAILED(Write(reg::kTriggerMix, GetTriggerMix()));
  } else if (model_.disarmsAtStart) {
    RETURN_IF_FAILED(LeaveTriggerMode());
  }
  return bFlush();
}

// Works from the mode now in force and ignores the previous one. The registers change only while
// the stream is paused, and the pause is lifted whatever fails in between.
HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bPause(true);
  Sleep(10);
  if (IsVideoMode()) {
    result += LeaveTriggerMode();
  } else {
    result += SetTriggerHw(true);
    if (GetTriggerMode() == TriggerMode::External) result += Write(reg::kTriggerMix, GetTriggerMix());
    result += ArmTriggerSource();
  }
  result += bPause(false);
  Sleep(10);
  return result;
}

// A cancel disarms and arms again inside a pause. That takes the frame count through kEndless back
// to 0, so nothing of the old burst count remains.
HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count != kTriggerCancel) return FireTrigger(Send::Triples, count);
  FirstFailure result;
  result += bPause(true);
  result += SetTriggerHw(false);
  Sleep(10);
  result += SetTriggerHw(true);
  result += bPause(false);
  Sleep(10);
  return result;
}

constexpr DriverEntry kModels[] = {
    {"Mdl66", MakeDriver<Driver, kMdl66>},
    {"Mdl67", MakeDriver<Driver, kMdl67>},
};

}  // namespace
}  // namespace orvex::mdl09

std::span<const orvex::DriverEntry> orvex::Mdl66Family() { return mdl09::kModels; }

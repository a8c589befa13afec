// Mdl49: a cooled line CCD of 2048 pixels. Each exposure is taken as two halves, which arrive with the same frame id.

#include <algorithm>
#include <cstring>

#include "sdk/base/log.h"
#include "sdk/models/common/board.h"
#include "sdk/models/common/cooled_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl49_samples.h"
#include "sdk/models/families/mdl49_tables.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl49 {
namespace {

/// The readout of the line takes this much of each half of an exposure.
constexpr uint32_t kReadoutUs = 11'000;
// In microseconds. bSetExpoTime() halves it to 5 and then takes off at most that half, so this
// request programs an exposure of zero ticks.
constexpr uint32_t kSwitchExposure = 10;
constexpr uint32_t kHeadroomWords = 2056;
// The left edge that InitSensor() crops at. Later calls of bSetRoi() pass the region's own left
// edge instead.
constexpr int32_t kStartColumn = 4;
constexpr uint16_t kPackedLine = 0x5A00;
constexpr uint16_t kPackedFrame = 0x5C00;

// The other fields keep their defaults, among them the temperature register that bGetTemperature()
// reads.
constexpr Cooling kCooling{.voltage = 0};
constexpr RegPair kStop[] = {WaitMs(10)};
constexpr ModelTraits kTraits{.chipId = {.reg = 0xFFFF, .value = 0x432A, .pollMs = 10},
                              .caps = {Capability::TriggerMix},
                              .roi = {.xStep = 4, .yStep = 1, .minWidth = 4, .minHeight = 1},
                              .cooler = kThirdCooler,
                              .stop = kStop};

// A frame is two stream readouts, so the exposure is halved on its way to the board and GrabRaw()
// puts the halves together again. The host computes the pixels itself from the converter's
// samples, always at 16 bits, and narrows them last.
class Driver final : public CooledDriver {
 public:
  Driver(const DriverArgs& args, const ModelTraits& traits) : CooledDriver(args, traits, kCooling) {}

  HRESULT bStartStream() override;
  int GrabRaw(FrontBuffer& frame, Size size, Event& stop) override;
  HRESULT bSetExpoTime(uint32_t time) override {
    // Each half loses the readout time: 100,000 us gives halves of 50,000, of which 39,000 are
    // programmed. The std::min() keeps the unsigned subtraction from wrapping, so a request of
    // 22,001 us or less programs zero ticks.
    const uint32_t half = time / 2;  // whole microseconds
    return WriteRegTable(board::ExposureTicks(Ticks(half - std::min(half, kReadoutUs))));
  }
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSetPixelFormat(bool deep) override { return Write(reg::kDeepOutput, deep ? 16 : 8); }
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bGetTemperature(int16_t& temperature) override;

 private:
  using Line = std::array<uint16_t, kLinePixels>;

  HRESULT InitSensor() override;
  // The top of the region is not passed on, as WriteWindow() crops from row 0: a line sensor has
  // no vertical position.
  HRESULT bSetRoi(const Rect& roi) override { return WriteWindow(WindowOf(roi).Extent(), roi.left); }

  HRESULT WriteWindow(Size size, int32_t left);
  HRESULT WriteFrameLayout();
  HRESULT ArmTrigger();
  int ReadLineFrame(Line& line, uint32_t& frameId, Event& stop);

  std::vector<uint8_t> stream_;  ///< The grab thread's.
};

// The output depth is appended at run time because it depends on the pipeline. The run table has
// to come last, as its final row clears 0x0F00, which the start table set to 1. A failure at one
// step returns at once, so the set-up phase is not ended on a half-written configuration.
HRESULT Driver::InitSensor() {
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kStartTable).Add(reg::kDeepOutput, Is16BitPipeline() ? 16 : 8)));
  RETURN_IF_FAILED(Write(kClockSetup));
  RETURN_IF_FAILED(WriteWindow(GetResolution(), kStartColumn));
  RETURN_IF_FAILED(WriteFrameLayout());
  return WriteRegTable(RegList(kRunTable));
}

HRESULT Driver::WriteWindow(Size size, int32_t left) {
  RETURN_IF_FAILED(bWriteHwBulk(board::Crop(size, left, 0)));
  RETURN_IF_FAILED(Host().tSetSpeed(Settings().speed, true));
  return bFlush();
}

// The size comes from GetResolution() and not from the region, so the frame memory and the packing
// change with the sample depth but not with the crop.
HRESULT Driver::WriteFrameLayout() {
  const Size size = GetResolution();
  const bool deep = Is16BitPipeline();
  RETURN_IF_FAILED(WriteFrameMemory(Send::Triples, FrameMemory::InWords(FrameBytes(size, deep), kHeadroomWords)));
  return WriteRegTable(LinePacking(size, deep, kPackedLine, kPackedFrame));
}

// The level has no effect on this model. The call serves to write the layout again for the current
// depth, and then the exposure.
HRESULT Driver::bSetSpeed(uint16_t /*level*/) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteFrameLayout());
  return Host().CallExpoTime();
}

// Shared by bStartStream() and bSetTrigger(). The engine is armed first. A software trigger then
// selects its source, and the other trigger modes write the mix instead.
HRESULT Driver::ArmTrigger() {
  RETURN_IF_FAILED(Write(reg::kTriggerArm, 1));
  return GetTriggerMode() == TriggerMode::Software ? ArmTriggerSource() : Write(reg::kTriggerMix, GetTriggerMix());
}

HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) RETURN_IF_FAILED(ArmTrigger());
  return bFlush();
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  // The results are collected rather than returned one by one, so that a failed step in the middle
  // does not keep bPause(false) from resuming the stream.
  FirstFailure result;
  result += bPause(true);
  Sleep(10);
  if (IsVideoMode()) {
    result += WriteRegTable({{reg::kTriggerArm, 0}, {reg::kTriggerMix, 0}});
  } else {
    // A placeholder of zero ticks while the trigger is armed. CallExpoTime() below writes the
    // exposure again, so it has to stay after this.
    result += bSetExpoTime(kSwitchExposure);
    Sleep(10);
    result += ArmTrigger();
  }
  result += bFlush();
  result += Host().CallExpoTime();
  return result += bPause(false);
}

// Three cases share the count: continuous disarms the engine, an ordinary count fires that many
// triggers, and cancel disarms and arms again. Cancelling does so with the stream paused and
// flushes before resuming, so that data of the abandoned trigger is not left for the next frame.
HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count == kTriggerContinuous) return Write(reg::kTriggerArm, 0);
  if (count != kTriggerCancel) return FireTrigger(Send::Triples, count);
  FirstFailure result;
  result += bPause(true);
  result += WriteRegTable({WaitMs(10), {reg::kTriggerArm, 0}, WaitMs(1), {reg::kTriggerArm, 1}, WaitMs(1)});
  result += bFlush();
  result += bPause(false);
  Sleep(10);
  return result;
}

HRESULT Driver::bGetTemperature(int16_t& temperature) {
  uint16_t word = 0;
  RETURN_IF_FAILED(ReadRegister(kCooling.temperature, word));
  // The register holds a two's complement number: 0xFFF6 becomes -10. On a failed read the
  // caller's value is left untouched.
  temperature = static_cast<int16_t>(word);
  return S_OK;
}

int Driver::ReadLineFrame(Line& line, uint32_t& frameId, Event& stop) {
  // The buffer keeps this size, so calls after the first do not allocate.
  stream_.resize(kStreamBytes);
  const int result = UsbGrabFrame(stream_, FrameTimeout(), stop);
  // The frame id is set only when a whole readout came in. It is 0 if the stream held no end
  // marker.
  if (result == kGrabFrame) frameId = ParseLineSamples(stream_, line);
  return result;
}

int Driver::GrabRaw(FrontBuffer& frame, Size size, Event& stop) {
  if (frame.roiActive && frame.frameRectActive) size = frame.frameRect.Extent();
  // The frame may ask for fewer pixels than the line has, but never gets more than 2048, the size
  // of the arrays that are copied from below.
  const size_t pixels = std::min(size.Area(), kLinePixels);
  const size_t length = pixels * BytesPerPixel(frame.format);
  // The data may start some way into the buffer, so that offset counts against the capacity too. A
  // full line of two-byte pixels needs 4096 bytes after it.
  if (static_cast<size_t>(frame.data - frame.buffer) + length > frame.capacity) {
    LOG_ERROR("GrabRaw", "buffer too small, %u < %u", frame.capacity, static_cast<unsigned>(length));
    return kGrabFailed;
  }

  // A half whose partner was lost gives way to the next one.
  Line first{};
  Line second{};
  std::optional<uint32_t> firstId;
  // The id is compared with an empty optional on the first pass, so at least two halves are read,
  // even if the first id is 0. With ids 7, 8, 8 the half 7 is overwritten by the first 8, which
  // then pairs with the second.
  for (uint32_t id = 0;; firstId = id, first = second) {
    if (const int result = ReadLineFrame(second, id, stop); result != kGrabFrame) return result;
    if (id == firstId) break;
  }
  // The sum goes into `first`, which is what the copies below read.
  CombineHalfLines(first, second);

  if (IsDeep(frame.format)) {
    std::memcpy(frame.data, first.data(), length);
  } else {
    // One-byte formats keep the upper byte of each pixel: 0xABCD becomes 0xAB.
    std::ranges::transform(std::span(first).first(pixels), frame.data, [](uint16_t pixel) { return pixel >> 8; });
  }
  return kGrabFrame;
}

constexpr DriverEntry kModels[] = {{"Mdl49", MakeDriver<Driver, kTraits>}};

}  // namespace
}  // namespace orvex::mdl49

std::span<const orvex::DriverEntry> orvex::Mdl49Family() { return mdl49::kModels; }

/*
 * Plays the device side of a USB camera: requests and register writes change the state in board_,
 * and a read of the frame endpoint turns that state into a picture. OnRead decodes the registers,
 * checks that a frame can be taken, waits for the timer, then hands out an order to be rendered
 * later. Public calls such as SetScene and SetInput take the lock, while the On handlers and
 * private helpers take none themselves. Stages and gamma tables are replaced whole, never edited,
 * so an order keeps those it began with.
 */
#include "sim/camera/usb_camera.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace orvex::sim {
namespace {

constexpr uint16_t kSoftwareSource = 5;
constexpr uint16_t kPageMask = 0xFF00;

// The destinations of kReqWriteTable.
constexpr uint16_t kFlashPageIndex = 0x3700;
constexpr uint16_t kFirstGammaIndex = 0x2200;
constexpr size_t kGammaBlockEntries = 1024;

/// Identity registers (OEM id, controller version) that a board does not have.
constexpr std::array<uint16_t, 5> kAbsentRegisters{0xF500, 0xF700, 0xF900, 0xFB00, 0xFD00};
constexpr uint16_t kAbsent = 0x9999;

/// Two watts, in steps of 2.5 mW in the upper twelve bits.
constexpr std::array<uint8_t, 2> kPowerReading{0x32, 0x00};

/// 31.5 degrees Celsius, in eighths in the upper eleven bits.
constexpr std::array<uint8_t, 2> kBoardTemperature{0x1F, 0x80};

// In tenths of a degree Celsius and of a volt.
constexpr uint16_t kRoomTemperature = 250;
constexpr uint16_t kCoolingVoltage = 35;

/// No board is faster, whatever its timer says.
constexpr std::chrono::microseconds kShortestPeriod{200};

// Throws instead of returning null, so the constructor can bind a reference, and an unknown id
// fails before the base class is built.
const CameraProfile& ProfileOf(uint16_t productId) {
  const CameraProfile* profile = FindProfile(productId);
  if (profile == nullptr) throw std::invalid_argument("no simulated camera has this product id");
  return *profile;
}

Duration FromUs(double microseconds) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::micro>(microseconds));
}

}  // namespace

UsbCamera::UsbCamera(uint16_t productId, CameraOptions options)
    : UsbCamera(ProfileOf(productId), productId, std::move(options)) {}

UsbCamera::UsbCamera(const CameraProfile& profile, uint16_t productId, CameraOptions options)
    : Controller({.productId = productId,
                  .revision = options.unit.revision,
                  .superSpeed = productId == profile.productId,
                  .product = "Simulated " + std::string(profile.name)},
                 options.unit),
      profile_(profile),
      renderer_(profile),
      pace_(options.pace) {
  SetScene(std::move(options.scene), options.flaws, std::move(options.relief));
  PowerOn();
}

void UsbCamera::SetScene(Scene scene, Flaws flaws, Relief relief) {
  const auto lock = Lock();
  const Optics optics = stage_ ? stage_->optics : Optics{};
  stage_ = std::make_shared<const Stage>(Stage{std::move(scene), flaws, optics, std::move(relief)});
  darkStage_.reset();
}

void UsbCamera::SetOptics(const Optics& optics) {
  const auto lock = Lock();
  // A new stage, so that the sensor draws its plates again once, for this setting.
  Stage stage = *stage_;
  stage.optics = optics;
  stage_ = std::make_shared<const Stage>(std::move(stage));
  darkStage_.reset();
}

uint16_t UsbCamera::Register(uint16_t address) {
  const auto lock = Lock();
  return OnReadRegister(address);
}

// A pin changes what a register read returns and nothing else: writes still reach the board, which
// keeps acting on its own values. It lives outside board_, so it outlasts a reset.
void UsbCamera::PinRegister(uint16_t address, uint16_t value) {
  const auto lock = Lock();
  pinned_[address] = value;
}

void UsbCamera::SetInput(int line, bool high) {
  if (line != 0 && line != 2 && line != 3) throw std::invalid_argument("the line is not an input");
  const auto source = static_cast<uint16_t>(std::max(line - 1, 0));
  const auto lock = Lock();
  Registers& registers = board_.registers;
  if ((registers[kRegInputLevels] >> source & 1) == high) return;
  registers.Write(kRegInputLevels, registers[kRegInputLevels] ^ 1 << source);
  if (high != (registers[kRegTriggerEdge] == 0)) return;
  Count(kRegInputPulses + source);
  Count(kRegDebouncedPulses + source);
  if (registers[kRegTriggerSource] == source) Trigger();
}

void UsbCamera::PulseInput(int line) {
  SetInput(line, true);
  SetInput(line, false);
}

Readout UsbCamera::Settings() const {
  const auto lock = Lock();
  return Decode();
}

bool UsbCamera::IsStreaming() const {
  const auto lock = Lock();
  return board_.running;
}

uint32_t UsbCamera::FrameCount() const {
  const auto lock = Lock();
  return board_.sequence;
}

bool UsbCamera::AskedToEnterBootLoader() const {
  const auto lock = Lock();
  return askedToEnterBootLoader_;
}

Outcome UsbCamera::OnRequest(const Request& request, std::span<uint8_t> data) {
  switch (request.code) {
    case kReqFeatureByte: return request.in ? Reply(data, Bytes{profile_.family->featureByte}) : kRefused;
    case kReqPower: return request.in ? Reply(data, kPowerReading) : kRefused;
    case kReqBoardTemperature: return request.in ? Reply(data, kBoardTemperature) : kRefused;
    case kReqSensorSupply: return IsBareCommand(request) ? Acknowledge(data) : kRefused;
    case kReqFlush:
      if (!IsBareCommand(request)) return kRefused;
      // Drivers fire priming frames, which must never reach the host.
      board_.timer.DropTriggers();
      board_.timer.Restart(Now());
      board_.secondHalf.reset();
      Discard(kFrameEndpoint);
      return Acknowledge(data);
    case kReqPause:
      if (request.in || Identity().revision < kCurrentRevision) return kRefused;
      board_.paused = request.value != 0;
      return kAccepted;
    case kReqStop:
    case kReqClose:
    case kReqLegacyClose: {
      // The base class decides first; a refused request leaves trigger mode and pause as they are.
      const Outcome outcome = Controller::OnRequest(request, data);
      if (outcome.status != Status::Ok) return outcome;
      // Drivers only write the trigger mode when they want one, and count on the next stream running freely.
      OnWriteRegister(kRegTriggerMode, 0);
      board_.paused = false;
      return outcome;
    }
    case kReqWriteTable: return request.in ? kRefused : WriteTable(request.index, data);
    case kReqEnterBootLoader:
      if (!profile_.hasBootLoader || request.in || request.length != 0 || request.value != 0 || request.index != 0) {
        return Controller::OnRequest(request, data);
      }
      askedToEnterBootLoader_ = true;
      return kAccepted;
    default: return Controller::OnRequest(request, data);
  }
}

Outcome UsbCamera::WriteTable(uint16_t index, ByteSpan data) {
  if (index == kFlashPageIndex) {
    board_.flashPage.assign(data.begin(), data.end());
    return kAccepted;
  }
  if (index < kFirstGammaIndex || data.size() != kGammaBlockEntries * sizeof(uint16_t)) return kRefused;
  const int bits = profile_.family->bits;
  // At 16 bits the index counts blocks of 1024 entries, otherwise pairs of entries. With 12 bits,
  // index 0x2400 gives 0x200 * 2 = 1024, the second of four blocks, while 0x2A00 gives 4096 and is
  // refused below. Tables for fewer than 10 bits still get 1024 entries, so that a block fits.
  const size_t first = (index - kFirstGammaIndex) * (bits == 16 ? kGammaBlockEntries : 2);
  // A frame that is being rendered keeps the table that it began with.
  std::vector<uint16_t> gamma(std::max(size_t{1} << bits, kGammaBlockEntries));
  if (first + kGammaBlockEntries > gamma.size()) return kRefused;
  if (board_.gamma) {
    gamma = *board_.gamma;
  } else {
    // Starts from the identity, so entries not yet sent leave samples unchanged.
    std::iota(gamma.begin(), gamma.end(), 0);
  }
  std::memcpy(&gamma[first], data.data(), data.size());
  board_.gamma = std::make_shared<const std::vector<uint16_t>>(std::move(gamma));
  return kAccepted;
}

uint16_t UsbCamera::OnReadRegister(uint16_t address) {
  if (const auto pinned = pinned_.find(address); pinned != pinned_.end()) return pinned->second;
  // A gate of 0 means that the family has no cooler registers. While the gate register is on, the
  // sensor is at its target at once; while it is off, it reads as 25.0 degrees and 0 volts.
  if (const CoolerRegisters& cooler = profile_.family->cooler; cooler.gate != 0) {
    const bool cooling = board_.registers[cooler.gate] != 0;
    if (address == cooler.temperature) return cooling ? board_.registers[cooler.target] : kRoomTemperature;
    if (address == cooler.voltage) return cooling ? kCoolingVoltage : 0;
  }
  return board_.registers[address];
}

void UsbCamera::OnWriteRegister(uint16_t address, uint16_t value) {
  Registers& registers = board_.registers;
  // Read before the write, because the software trigger needs the old value.
  const uint16_t before = registers[address];
  registers.Write(address, value);
  // What is written at 0xEC35 can be read back at 0xEA35.
  if ((address & kPageMask) == kRegIoWritePage) registers.Write(address - kRegIoWritePage + kRegIoReadPage, value);
  const Family& family = *profile_.family;
  if (family.onWrite) family.onWrite(registers, address);
  // Address 0 stands for a family without such a register, so a write there must not match.
  if (address != 0 && address == family.frameRequestRegister) RequestFrames(value);

  switch (address) {
    case kRegSoftwareTrigger:
      // Fires on the change from zero only: writing 1 twice gives one trigger unless 0 is written
      // in between.
      if (before != 0 || value == 0) break;
      if (registers[kRegTriggerSource] == kSoftwareSource || registers[kRegTriggerMix] != 0) Trigger();
      break;
    case kRegTriggerMode:
      if (value == 0) board_.timer.DropTriggers();
      break;
    case kRegSequencerOn: board_.sequencerFrame = 0; break;
    case kRegUartSend:  // Its two lines are wired together, and the register keeps the last two bytes.
      // The older byte moves down and the new one goes on top: after 0x41 and then 0x42 the
      // register holds 0x4241.
      registers.Write(kRegUartReceived, static_cast<uint16_t>(registers[kRegUartReceived] >> 8 | value << 8));
      break;
    case kRegTestPattern:
      board_.testPattern = value == 0 ? nullptr : std::make_shared<const Stage>(Stage{TestPattern(value), kFlawless});
      break;
    case kRegFlashProgram:
      // The page, sent through WriteTable, and both address registers have to be set before this
      // write, whose value is not looked at.
      MemoryOf(Store::Flash).Program(registers.Join({kRegFlashAddressHigh, kRegFlashAddressLow}), board_.flashPage);
      break;
    case kRegFlashErase:
      MemoryOf(Store::Flash)
          .Erase(registers.Join({kRegFlashEraseAddressHigh, kRegFlashEraseAddressLow}),
                 registers.Join({kRegFlashEraseLengthHigh, kRegFlashEraseLengthLow}));
      break;
    default: break;
  }
}

void UsbCamera::OnRun(bool running) {
  board_.running = running;
  board_.timer.Restart(Now());
  board_.sequencerFrame = 0;
  board_.secondHalf.reset();
  if (!running) Discard(kFrameEndpoint);
}

void UsbCamera::OnReset() {
  Controller::OnReset();
  askedToEnterBootLoader_ = false;
  Discard(kFrameEndpoint);
  PowerOn();
}

void UsbCamera::PowerOn() {
  board_ = {};
  const Family& family = *profile_.family;
  Registers& registers = board_.registers;
  for (const uint16_t address : kAbsentRegisters) registers.Write(address, kAbsent);
  for (int i = 0; i < 3; ++i) {
    registers.Write(kRegIspGains + i * kIspRegisterStep, kIspUnitGain);
    // Steps of four registers walk the diagonal of the 3 by 3 matrix: 0x6000, 0x6800 and 0x7000.
    registers.Write(kRegIspMatrix + 4 * i * kIspRegisterStep, kIspUnitCoefficient);
  }
  // These go through OnWriteRegister to appear on the read page too. The plain writes below have
  // no such side effects, and the family's own values come last so that they win.
  OnWriteRegister(kRegTriggerSource, kSoftwareSource);
  OnWriteRegister(kRegBurstCount, 1);
  OnWriteRegister(kRegOutputsNotInverted, 0b111);
  for (const auto& [address, value] : {family.chipId, family.fpgaVersion}) registers.Write(address, value);
  for (const auto& [address, value] : family.powerOn) registers.Write(address, value);
}

// A new request replaces the old one. Zero only cancels, and kEndless needs no trigger, since
// CanTake reads it from the register as running freely.
void UsbCamera::RequestFrames(uint16_t count) {
  board_.timer.DropTriggers();
  if (count != 0 && count != FrameTimer::kEndless) board_.timer.Trigger(count, Now());
}

void UsbCamera::Trigger() {
  if (board_.registers[kRegTriggerMode] == 0) return;
  Count(kRegTriggersTaken);
  Announce(kTriggerIn);
  board_.timer.Trigger(board_.registers[profile_.family->burstRegister], Now());
}

void UsbCamera::Count(uint16_t counter) { board_.registers.Write(counter, board_.registers[counter] + 1); }

// The record is a type byte followed by the frame number, low byte first. OnRead announces before
// Order advances the number, so the exposure events carry that of their own frame.
void UsbCamera::Announce(const HardwareEvent& event) {
  if (!WantsEvent(event.id)) return;
  Bytes record{event.recordType, 0, 0, 0, 0};
  StoreLe(&record[1], board_.sequence);
  QueueEvent(std::move(record));
}

Readout UsbCamera::Decode() const { return profile_.family->decode(board_.registers, board_.sequencerFrame); }

bool UsbCamera::CanTake(const Readout& readout) const {
  const Family& family = *profile_.family;
  const Registers& registers = board_.registers;
  if (!board_.running || board_.paused || !readout.awake || registers[family.holdRegister] != 0) return false;
  // With a frame request register, only kEndless runs freely; without one, trigger mode 0 does. In
  // the other cases a pending trigger is needed.
  const bool runsFreely = family.frameRequestRegister != 0
                              ? registers[family.frameRequestRegister] == FrameTimer::kEndless
                              : registers[kRegTriggerMode] == 0;
  if (!runsFreely && !board_.timer.IsTriggered()) return false;
  // As with a real sensor, a window that is not on it gives no picture.
  if (readout.mode >= family.modes.size()) return false;
  return readout.window.FitsIn(family.modes[readout.mode].width, family.modes[readout.mode].height);
}

UsbDevice::Offer UsbCamera::OnRead(uint8_t endpoint, TimePoint now) {
  if (endpoint != kFrameEndpoint) return Controller::OnRead(endpoint, now);
  const auto offer = [this](FrameOrder order) {
    return Offer{[this, order = std::move(order)](Bytes& frame) { renderer_.Render(order, frame); }};
  };
  if (board_.secondHalf) return offer(*std::exchange(board_.secondHalf, std::nullopt));

  const Readout readout = Decode();
  if (!CanTake(readout)) return {};

  const Duration exposure = FromUs(readout.exposureUs);
  // An exposure of 5000 us with a 3000 us period gives one frame per 5000 us. A given pace
  // replaces both times for the timer, but not in the clock below.
  const Duration period = std::max({exposure, FromUs(readout.periodUs), Duration(kShortestPeriod)});
  const TimePoint due = board_.timer.Due(pace_.value_or(exposure), pace_.value_or(period));
  if (now < due) return {nullptr, due};

  board_.timer.Take(due, now);
  Announce(kExposureStart);
  Announce(kExposureStop);
  if (board_.registers[kRegTriggerMode] != 0 && !board_.timer.IsTriggered()) Announce(kTriggerAllowed);
  // The time that the order gives to the renderer. With a pace it advances by the period the
  // settings call for, however quickly frames are read; without one it follows the due time, and
  // moves on by at least 200 us per frame.
  board_.clock = pace_ ? board_.clock + period : std::max(due - board_.poweredAt, board_.clock + kShortestPeriod);
  FrameOrder order = Order(readout);
  if (readout.encoding == Encoding::LineStream) {
    // The frame goes out as two halves, each with half the exposure: 10000 us becomes 5000 us
    // twice. Both copies keep the same sequence number, and the second is sent on the next read
    // without waiting for the timer.
    order.shot.exposureUs /= 2;
    board_.secondHalf = order;
  }
  return offer(std::move(order));
}

FrameOrder UsbCamera::Order(const Readout& readout) {
  FrameOrder order;
  order.stage = board_.testPattern ? board_.testPattern : readout.dark ? DarkStage() : stage_;
  order.dark = readout.dark;
  order.shot.mode = profile_.family->modes[readout.mode];
  order.shot.window = readout.window;
  order.shot.seconds = std::chrono::duration<double>(board_.clock).count();
  if (!board_.testPattern) {
    order.shot.exposureUs = readout.exposureUs;
    order.shot.gain = readout.gain;
  }
  order.encoding = readout.encoding;
  order.bits = readout.bits;
  // Both counters advance here, so this must run once per frame, after the decode that picked the
  // sequencer's step.
  order.sequence = board_.sequence++;
  ++board_.sequencerFrame;
  if (profile_.hasIsp) OrderIsp(board_.registers, board_.gamma, order);
  return order;
}

// Built on first use and kept until the scene or optics change, so repeated dark frames share one
// stage. Flaws, optics and relief stay; only the scene is replaced.
const std::shared_ptr<const Stage>& UsbCamera::DarkStage() {
  if (!darkStage_) {
    Stage dark = *stage_;
    dark.scene = FlatScene({});
    darkStage_ = std::make_shared<const Stage>(std::move(dark));
  }
  return darkStage_;
}

}  // namespace orvex::sim

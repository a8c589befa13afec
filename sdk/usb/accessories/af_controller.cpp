#include "sdk/usb/accessories/af_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "include/orvex/constants.h"
#include "sdk/base/log.h"

namespace orvex {
namespace {

// Lens-bridge commands: the register, and the value that starts the command.
struct BridgeCommand {
  uint16_t address;
  uint16_t value;
};
constexpr BridgeCommand kStartup[] = {
    {0x3001, 0x0900}, {0x3002, 0x0B00}, {0x3004, 0x0D00}, {0x3005, 0x0E00}, {0x3006, 0x0F00}};
constexpr BridgeCommand kEndHoming{0x3003, 0x0C00};
constexpr BridgeCommand kQueryId{0x3007, 0x800A};
constexpr BridgeCommand kQueryFlag{0x300A, 0x9000};
constexpr BridgeCommand kQueryFocal{0x300B, 0xA000};
constexpr BridgeCommand kQueryApertures{0x300C, 0xB000};
constexpr BridgeCommand kQueryPosition{0x300D, 0xC000};
constexpr BridgeCommand kQueryValues{0x300E, 0xC200};
constexpr BridgeCommand kSetUp{0x300F, 0x500F};
constexpr BridgeCommand kOpenAperture{0x3010, 0x1380};
constexpr BridgeCommand kCloseAperture{0x3011, 0x137F};
constexpr uint16_t kRegApertureStep = 0x3012;
constexpr BridgeCommand kDriveToMinimum{0x3013, 0x0600};
constexpr BridgeCommand kDriveToMaximum{0x3014, 0x0500};
constexpr uint16_t kRegFocusSteps = 0x3015;
constexpr BridgeCommand kLastSetUp{0x3016, 0xF000};

constexpr uint16_t kRegReady = 0x3100;
constexpr uint16_t kReady = 0x91;
constexpr uint16_t kRegLensId = 0x3108;
constexpr uint16_t kRegShortestFocal = 0x3109;
constexpr uint16_t kRegLongestFocal = 0x310A;
constexpr uint16_t kRegFlag = 0x310E;
constexpr uint16_t kFlagBit = 0x80;
constexpr uint16_t kRegFocal = 0x3110;
constexpr uint16_t kRegWidest = 0x3113;
constexpr uint16_t kRegNarrowest = 0x3114;
constexpr uint16_t kRegPosition = 0x3116;
constexpr uint16_t kRegValueA = 0x3118;
constexpr uint16_t kRegValueB = 0x3119;
constexpr uint16_t kRegWaitMode = 0x311A;
constexpr uint16_t kWaitForever = 0x6666;

constexpr uint8_t kMoveReport = 3;
constexpr uint8_t kSharpnessReport = 4;
constexpr size_t kMoveBody = 5;  ///< Without the type byte; a sixth byte is unused.
constexpr size_t kSharpnessBody = 16;
constexpr uint8_t kMoveRunning = 1;
constexpr uint8_t kEndReached = 0x10;

constexpr uint32_t kManual = 1, kOneShot = 2, kContinuous = 3, kFollow = 4;
constexpr int32_t kBoundMargin = 40;
constexpr size_t kSampleCapacity = 500;
constexpr int kReadyPolls = 5;
constexpr uint16_t kLensWithShortSteps = 237;
constexpr uint16_t kLensWithDepthSteps = 241;

constexpr ApertureStop kStops[] = {{13, "1.2"}, {16, "1.4"}, {19, "1.6"}, {22, "1.8"}, {24, "2"},  {26, "2.2"},
                                   {29, "2.5"}, {32, "2.8"}, {35, "3.2"}, {37, "3.5"}, {40, "4"},  {43, "4.5"},
                                   {45, "5"},   {48, "5.6"}, {51, "6.3"}, {53, "7.1"}, {56, "8"},  {59, "9"},
                                   {61, "10"},  {64, "11"},  {67, "13"},  {69, "14"},  {72, "16"}, {75, "18"},
                                   {77, "20"},  {79, "22"},  {82, "25"},  {85, "29"},  {88, "32"}, {91, "36"}};
static_assert(std::size(kStops) == 30);

constexpr size_t kStateRecordSize = 6;
constexpr HRESULT kMismatch = ORVEX_E_CRC;  ///< The stored record is not this lens's.
constexpr uint8_t kStateRecordMark = 1;

double FNumber(uint8_t code) { return std::sqrt(std::pow(2.0, code / 8.0 - 1)); }

}  // namespace

std::span<const ApertureStop> ApertureStops() { return kStops; }

std::optional<LensSharpness> ReadSharpnessReport(std::span<const uint8_t> body) {
  if (body.size() < kSharpnessBody) return std::nullopt;
  uint64_t sum = 0;
  for (size_t i = 8; i-- > 0;) sum = sum << 8 | body[i];
  const auto word = [&](size_t at) {
    return body[at] | body[at + 1] << 8 | body[at + 2] << 16 | static_cast<uint32_t>(body[at + 3]) << 24;
  };
  const uint32_t luminance = word(8);
  if (luminance == 0) return std::nullopt;
  return LensSharpness{static_cast<double>(sum) / luminance, static_cast<double>(luminance), word(12)};
}

AfController::AfController(IAF& camera, Clock& clock, bool remote)
    : camera_(camera), clock_(clock), remote_(remote), waitForever_(remote) {
  samples_.reserve(kSampleCapacity);
  thread_ = std::thread([this] { Run(); });
}

AfController::~AfController() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

HRESULT AfController::AF_Set_Mode(uint32_t mode, bool fixedDistance, int32_t nearLimit, int32_t farLimit) {
  LOG_DEBUG("AF_Set_Mode", "mode = %u, fixwd = %d, near = %u, far = %u", mode, fixedDistance ? 1 : 0,
            static_cast<unsigned>(nearLimit), static_cast<unsigned>(farLimit));
  fixedDistance_ = fixedDistance;
  near_ = nearLimit;
  far_ = farLimit;
  afState_ = mode;
  requested_ = mode;
  return S_OK;
}

AfState AfController::State() const {
  return {.mode = afState_, .state = result_, .status = static_cast<uint8_t>(listReady_ ? 1 : 0)};
}

LensInfo AfController::Lens() const {
  std::lock_guard lock(lensMutex_);
  LensInfo info = lens_;
  info.apertureIndex = apertureIndex_;
  info.targetFocusPos = target_;
  info.apertureCount = codeCount_;
  info.apertureNames = codeCount_ ? names_.data() : nullptr;
  info.lensName = lensName_;
  return info;
}

void AfController::SetWindow(const Rect& window) {
  {
    std::lock_guard lock(windowMutex_);
    window_ = window;
  }
  windowState_ = kWindowNew;
}

void AfController::UseAutomaticWindow() { windowState_ = kWindowCleared; }

Rect AfController::Window() const {
  std::lock_guard lock(windowMutex_);
  return window_;
}

HRESULT AfController::AfXferState(int32_t send) {
  std::array<uint8_t, kStateRecordSize> record{};
  uint16_t lensId = 0;
  {
    std::lock_guard lock(lensMutex_);
    lensId = lens_.lensId;
  }
  if (send == 1) {
    const auto target = static_cast<uint16_t>(target_.load());
    record = {kStateRecordMark,
              apertureIndex_,
              static_cast<uint8_t>(lensId),
              static_cast<uint8_t>(lensId >> 8),
              static_cast<uint8_t>(target),
              static_cast<uint8_t>(target >> 8)};
    const HRESULT written = camera_.WriteEEPROM(0, record);
    return FAILED(written) ? written : S_OK;
  }

  const HRESULT read = camera_.ReadEEPROM(0, record);
  if (FAILED(read)) return read;
  // A short read holds no record; an index past the lens's apertures belongs to another lens or is damaged.
  const auto storedId = static_cast<uint16_t>(record[2] | record[3] << 8);
  if (static_cast<size_t>(read) < record.size() || storedId != lensId) return kMismatch;
  {
    std::lock_guard lock(lensMutex_);
    if (codeCount_ != 0 && record[1] >= codeCount_) return kMismatch;
  }
  target_ = static_cast<int16_t>(record[4] | record[5] << 8);
  apertureIndex_ = record[1];
  return S_OK;
}

void AfController::ParseLensReply(uint8_t type, std::span<const uint8_t> body) {
  if (type == kMoveReport) {
    if (body.size() < kMoveBody) return;
    std::array<uint8_t, 6> report{kMoveReport};
    std::copy_n(body.begin(), std::min(body.size(), report.size() - 1), report.begin() + 1);
    std::lock_guard lock(reportMutex_);
    moveReport_ = report;
  } else if (type == kSharpnessReport) {
    const std::optional<Sharpness> report = ReadSharpnessReport(body);
    if (!report) return;
    std::lock_guard lock(reportMutex_);
    latest_ = report;
  }
}

// The thread.

void AfController::Run() {
  while (running_) {
    const uint32_t mode = requested_;
    switch (mode) {
      case 0:
        activity_ = 0;
        requested_ = kFollow;
        LensInit();
        break;
      case kManual:
        activity_ = kManual;
        ManualFollow();
        break;
      case kOneShot:
        activity_ = kOneShot;
        requested_ = kFollow;
        OneShotAf();
        while (running_ && Result() == AfResult::WindowChanged && afState_ != kModeRest) {
          clock_.SleepMs(100);
          if (windowState_ == kWindowNew) OneShotAf();
        }
        target_ = position_;
        break;
      case kContinuous:
        activity_ = kContinuous;
        requested_ = kFollow;
        OneShotAf();
        if (Result() != AfResult::Aborted) ContinuousAf();
        break;
      case kFollow: {
        activity_ = kFollow;
        afState_ = kManual;
        uint32_t expected = kFollow;
        requested_.compare_exchange_strong(expected, kManual);
        break;
      }
      default: activity_ = kModeRest; break;
    }
    clock_.SleepMs(20);
  }
}

// The lens bridge.

void AfController::Command(uint16_t address, uint16_t value) {
  camera_.WriteReg(address, value);
  WaitLensReady();
}

void AfController::WaitLensReady() {
  int answered = 0;
  do {
    clock_.SleepMs(5);
    uint16_t value = 0;
    if (SUCCEEDED(camera_.ReadReg(kRegReady, value))) {
      ++answered;
      if (value == kReady || (!waitForever_ && answered >= kReadyPolls)) return;
    }
  } while (running_);
}

bool AfController::WaitMoveReport() {
  uint64_t since = clock_.NowMs();
  while (running_) {
    if (remote_ && clock_.NowMs() - since > 100) {
      {
        std::lock_guard lock(reportMutex_);
        moveReport_.reset();
      }
      ReadFocusPosition();
      return true;
    }
    std::optional<std::array<uint8_t, 6>> report;
    {
      std::lock_guard lock(reportMutex_);
      report = std::exchange(moveReport_, std::nullopt);
    }
    if (report) {
      if (remote_ && (*report)[3] == kMoveRunning) {
        since = clock_.NowMs();
        continue;
      }
      const auto position = static_cast<int16_t>((*report)[1] << 8 | (*report)[2]);
      endReached_ = ((*report)[4] & kEndReached) != 0;
      Update([&](LensInfo& lens) { lens.curFocusPos = position; });
      return true;
    }
    clock_.SleepMs(1);
  }
  return false;
}

void AfController::ReadFocusPosition() {
  Command(kQueryPosition.address, kQueryPosition.value);
  uint16_t value = 0;
  if (SUCCEEDED(camera_.ReadReg(kRegPosition, value))) {
    Update([&](LensInfo& lens) { lens.curFocusPos = static_cast<int16_t>(value); });
  }
  LOG_DEBUG("CL_Get_Focus_Motor_Cur", "%hu", static_cast<uint16_t>(lens_.curFocusPos));
}

void AfController::ReadApertureRange() {
  Command(kQueryApertures.address, kQueryApertures.value);
  uint16_t value = 0;
  if (SUCCEEDED(camera_.ReadReg(kRegWidest, value))) {
    Update([&](LensInfo& lens) { lens.widestAperture = static_cast<uint8_t>(value); });
  }
  if (SUCCEEDED(camera_.ReadReg(kRegNarrowest, value))) {
    Update([&](LensInfo& lens) { lens.narrowestAperture = static_cast<uint8_t>(value); });
  }
}

void AfController::ReadLensFlag() {
  Command(kQueryFlag.address, kQueryFlag.value);
  uint16_t value = lens_.focusSwitch;
  camera_.ReadReg(kRegFlag, value);
  Update([&](LensInfo& lens) { lens.focusSwitch = static_cast<uint8_t>(value & kFlagBit); });
}

void AfController::ReadFocalLength() {
  Command(kQueryFocal.address, kQueryFocal.value);
  uint16_t value = 0;
  if (SUCCEEDED(camera_.ReadReg(kRegFocal, value))) Update([&](LensInfo& lens) { lens.curFocalLength = value; });
}

void AfController::BridgeStartup() {
  uint16_t mode = 0;
  if (!waitForever_ && SUCCEEDED(camera_.ReadReg(kRegWaitMode, mode)) && mode == kWaitForever) waitForever_ = true;
  for (const BridgeCommand& command : kStartup) Command(command.address, command.value);
}

void AfController::Homing() {
  {
    std::lock_guard lock(reportMutex_);
    moveReport_.reset();
  }
  const auto driveToEnd = [this](const BridgeCommand& command) {
    camera_.WriteReg(command.address, command.value);
    WaitMoveReport();
    for (int again = 0; again < 5 && running_ && !endReached_; ++again) {
      camera_.WriteReg(command.address, command.value);
      WaitMoveReport();
    }
  };
  driveToEnd(kDriveToMaximum);
  Update([](LensInfo& lens) { lens.maxFocusPos = lens.curFocusPos; });
  driveToEnd(kDriveToMinimum);
  Update([](LensInfo& lens) {
    lens.minFocusPos = lens.curFocusPos;
    lens.maxFocusPos = static_cast<int16_t>(lens.maxFocusPos - lens.minFocusPos);
  });
  Command(kEndHoming.address, kEndHoming.value);
  Update([](LensInfo& lens) { lens.minFocusPos = 0; });
}

void AfController::LensInit() {
  BridgeStartup();
  clock_.SleepMs(1);
  Command(kQueryId.address, kQueryId.value);
  uint16_t value = 0;
  if (SUCCEEDED(camera_.ReadReg(kRegLensId, value))) Update([&](LensInfo& lens) { lens.lensId = value; });
  if (SUCCEEDED(camera_.ReadReg(kRegShortestFocal, value))) {
    Update([&](LensInfo& lens) { lens.minFocalLength = value; });
  }
  if (SUCCEEDED(camera_.ReadReg(kRegLongestFocal, value))) {
    Update([&](LensInfo& lens) { lens.maxFocalLength = value; });
  }
  LOG_DEBUG("CL_Get_ID_Focal_Length_Min_Max", "id = %hu, min = %hu, max = %hu", lens_.lensId, lens_.minFocalLength,
            lens_.maxFocalLength);
  clock_.SleepMs(1);
  Command(kSetUp.address, kSetUp.value);
  clock_.SleepMs(500);
  Homing();
  clock_.SleepMs(1);
  ReadApertureRange();
  Command(kOpenAperture.address, kOpenAperture.value);
  Update([](LensInfo& lens) { lens.curAperture = lens.widestAperture; });
  clock_.SleepMs(50);
  clock_.SleepMs(1);
  ReadFocalLength();
  clock_.SleepMs(1);
  Command(kQueryValues.address, kQueryValues.value);
  if (SUCCEEDED(camera_.ReadReg(kRegValueA, value))) Update([&](LensInfo& lens) { lens.valueA = value; });
  if (SUCCEEDED(camera_.ReadReg(kRegValueB, value))) Update([&](LensInfo& lens) { lens.valueB = value; });
  clock_.SleepMs(1);
  ReadLensFlag();
  clock_.SleepMs(1);
  Command(kLastSetUp.address, kLastSetUp.value);
  clock_.SleepMs(1);
  BuildApertureList();

  lowerEnd_ = lens_.minFocusPos;
  upperEnd_ = lens_.maxFocusPos;
  lowerBound_ = lowerEnd_ + kBoundMargin;
  upperBound_ = upperEnd_ - kBoundMargin;
  apertureIndex_ = 0;
  position_ = lens_.curFocusPos;
  target_ = position_;
  const int32_t range = lens_.maxFocusPos - lens_.minFocusPos;
  if (range > 10000) {
    tolerance_ = 5;
  } else if (range > 5000) {
    tolerance_ = 3;
  }
  fNumber_ = FNumber(lens_.curAperture);

  row_ = FindLens(lens_.lensId);
  curve_.reset();
  {
    std::lock_guard lock(lensMutex_);
    lensName_ = row_ ? row_->name : nullptr;
  }
  if (row_) {
    curve_ = SelectCurve(*row_, lens_.curFocalLength);
    if (curve_) curveFocal_ = lens_.curFocalLength;
  }
}

void AfController::BuildApertureList() {
  listReady_ = false;
  ReadApertureRange();
  const uint8_t widest = lens_.widestAperture;
  const uint8_t narrowest = lens_.narrowestAperture;
  // A lens that reports its widest aperture above its narrowest has no usable list.
  if (widest > narrowest) {
    std::lock_guard lock(lensMutex_);
    codeCount_ = 0;
    return;
  }

  // Without a wider stop in the table than the lens's widest, the list starts at the table's first.
  size_t start = 0;
  for (size_t i = 0; i < std::size(kStops); ++i) {
    if (kStops[i].code > widest) {
      start = i > 0 ? i - 1 : 0;
      break;
    }
  }
  size_t end = std::size(kStops) - 1;
  for (size_t i = std::size(kStops); i-- > 0;) {
    if (kStops[i].code < narrowest) {
      end = std::min(i + 1, std::size(kStops) - 1);
      break;
    }
  }
  end = std::max(end, start);

  const uint8_t current = lens_.curAperture;
  const auto count = static_cast<uint32_t>(end - start + 1);
  uint8_t index = apertureIndex_;
  {
    std::lock_guard lock(lensMutex_);
    for (uint32_t j = 0; j < count; ++j) {
      codes_[j] = kStops[start + j].code;
      names_[j] = kStops[start + j].fNumber;
      const bool above = j > 0 && codes_[j - 1] < current && current < codes_[j];
      if (index != 0 && (codes_[j] == current || above)) index = static_cast<uint8_t>(j);
    }
    codes_[0] = widest;
    codes_[count - 1] = narrowest;
    codeCount_ = count;
  }
  apertureIndex_ = index;

  if (current < widest) {
    Command(kOpenAperture.address, kOpenAperture.value);
    Update([&](LensInfo& lens) { lens.curAperture = widest; });
    clock_.SleepMs(50);
    apertureIndex_ = 0;
  } else if (current > narrowest) {
    Command(kCloseAperture.address, kCloseAperture.value);
    Update([&](LensInfo& lens) { lens.curAperture = narrowest; });
    clock_.SleepMs(50);
    apertureIndex_ = static_cast<uint8_t>(count - 1);
  }
  listReady_ = true;
}

// Focus moves and measurements.

bool AfController::MoveFocus(bool toEnd, int32_t steps) {
  if (toEnd) {
    const BridgeCommand& command = direction_ == 1 ? kDriveToMaximum : kDriveToMinimum;
    camera_.WriteReg(command.address, command.value);
  } else {
    camera_.WriteReg(kRegFocusSteps, static_cast<uint16_t>(direction_ == 1 ? steps : -steps));
  }
  clock_.SleepMs(5);
  WaitMoveReport();
  MarkConsumed();

  if (endReached_) {
    ReadFocusPosition();
    const int32_t at = lens_.curFocusPos;
    target_ = at;
    if (at > (lens_.minFocusPos + lens_.maxFocusPos) / 2) {
      upperEnd_ = at;
    } else {
      lowerEnd_ = at;
    }
    lowerBound_ = lowerEnd_ + kBoundMargin;
    upperBound_ = upperEnd_ - kBoundMargin;
    Update([&](LensInfo& lens) {
      lens.minFocusPos = static_cast<int16_t>(lowerEnd_);
      lens.maxFocusPos = static_cast<int16_t>(upperEnd_);
    });
  }
  position_ = lens_.curFocusPos;
  return endReached_;
}

void AfController::MarkConsumed() {
  std::lock_guard lock(reportMutex_);
  if (latest_) consumed_ = latest_->sequence;
}

bool AfController::WaitMeasurement() {
  std::optional<Sharpness> report;
  while (running_) {
    {
      std::lock_guard lock(reportMutex_);
      if (latest_ && consumed_ != latest_->sequence) {
        report = latest_;
        consumed_ = latest_->sequence;
        break;
      }
    }
    if (!AfRunning()) {
      SetResult(AfResult::Aborted);
      return false;
    }
    clock_.SleepMs(1);
  }
  if (!report) return false;
  previousLuminance_ = luminance_;
  sharpness_ = report->sharpness;
  luminance_ = report->luminance;
  if (windowState_ != kWindowUnchanged) next_ = Next::WindowChanged;
  return true;
}

void AfController::RecordSample() {
  WaitMeasurement();
  std::shift_left(history_.begin(), history_.end(), 1);
  history_.back() = {direction_, position_, sharpness_};
  ++sampleCount_;
  samples_.push_back(sharpness_);
  if (samples_.size() >= kSampleCapacity) {
    next_ = Next::BufferFull;
    fineStep_ = std::abs(position_ - peak_.position);
    return;
  }
  if (sharpness_ > peak_.sharpness) peak_ = {samples_.size(), position_, sharpness_};

  int32_t step = small_;
  if (lens_.lensId == kLensWithDepthSteps) {
    const double n = fNumber_;
    const double p = position_;
    const auto h = static_cast<int32_t>(n * 335.7 + 282.2 - p * 0.06465 - n * 0.06192 * p + p * 1.49e-6 * p) / 8;
    step = h < small_ ? small_ : std::min(h, middle_);
  }
  const int32_t end = direction_ == 1 ? lens_.maxFocusPos : lens_.minFocusPos;
  const int32_t room = direction_ == 1 ? end - position_ : position_ - end;
  if (room < step && position_ != end) step = room;
  fineStep_ = step;
}

uint8_t AfController::BoundedApertureIndex() const {
  const uint8_t index = apertureIndex_;
  return codeCount_ == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(index, codeCount_ - 1));
}

// The modes.

void AfController::ManualFollow() {
  ReadFocusPosition();
  ReadApertureRange();
  target_ = lens_.curFocusPos;
  uint8_t widestAtStart = lens_.widestAperture;
  while (AfStateIs(kManual) && running_) {
    const bool flag = lens_.focusSwitch != 0;
    if (codeCount_ != 0) {
      const uint8_t index = BoundedApertureIndex();
      const uint8_t current = lens_.curAperture;
      const bool belowSecond = codeCount_ > 1 && current < codes_[1];
      if (index != 0 || belowSecond || flag) {
        const uint8_t wanted = codes_[index];
        if (current != wanted && index != 0 && !flag) {
          const auto difference = static_cast<int8_t>(wanted - current);
          camera_.WriteReg(kRegApertureStep, static_cast<uint16_t>(int16_t{difference}));
          WaitLensReady();
          Update([&](LensInfo& lens) {
            lens.curAperture = static_cast<uint8_t>(
                std::clamp<int>(current + difference, lens.widestAperture, lens.narrowestAperture));
          });
          clock_.SleepMs(50);
        }
      } else {
        Command(kOpenAperture.address, kOpenAperture.value);
        Update([](LensInfo& lens) { lens.curAperture = lens.widestAperture; });
        clock_.SleepMs(50);
      }
    }

    const int32_t target = target_;
    const int32_t d = target - lens_.curFocusPos;
    if (d < 0 && target <= lens_.minFocusPos + 1 && !flag) {
      direction_ = 0;
      MoveFocus(true);
    } else if (d > 0 && target > lens_.maxFocusPos - 1 && !flag) {
      direction_ = 1;
      MoveFocus(true);
    } else if (std::abs(d) < tolerance_ || flag) {
      ReadLensFlag();
      if (!AfStateIs(kManual)) break;
      ReadFocalLength();
      if (!AfStateIs(kManual)) break;
      ReadApertureRange();
      if (!AfStateIs(kManual)) break;
      ReadFocusPosition();
    } else {
      direction_ = d >= 0 ? 1 : 0;
      MoveFocus(false, std::abs(d));
      ReadFocusPosition();
    }

    clock_.SleepMs(5);
    if (lens_.widestAperture != widestAtStart) {
      BuildApertureList();
      widestAtStart = lens_.widestAperture;
    }
  }
}

void AfController::PrepareAf() {
  windowState_ = kWindowUnchanged;
  const int32_t maximum = lens_.maxFocusPos;
  const int32_t range = std::abs(maximum - lens_.minFocusPos);
  struct Steps {
    int32_t below, small, middle, coarseMin, coarseCap;
  };
  constexpr Steps kSteps[] = {{1000, 6, 20, 40, 100}, {2000, 10, 30, 100, 400}, {INT32_MAX, 20, 60, 150, 1500}};
  const Steps& steps = *std::find_if(std::begin(kSteps), std::end(kSteps), [&](auto& s) { return range < s.below; });
  small_ = steps.small;
  middle_ = steps.middle;
  coarseMin_ = steps.coarseMin;
  coarseMax_ = std::min(static_cast<int32_t>(maximum * 2.0 / 3 + 170), steps.coarseCap);
  if (lens_.lensId == kLensWithShortSteps) {
    small_ = 10;
    middle_ = 30;
    coarseMax_ = 350;
  }
  fineStep_ = small_;
  next_ = Next::None;
  subState_ = 0;
  sampleCount_ = 0;
  SetResult(AfResult::Running);
  history_ = {};
  samples_.clear();
  peak_ = {};
  reversals_ = 0;
  previousLuminance_ = 0;
  samePosition_ = 0;
}

void AfController::CoarseScan(uint32_t startState) {
  ReadFocusPosition();
  ReadApertureRange();
  position_ = lens_.curFocusPos;
  fNumber_ = FNumber(lens_.curAperture);
  const bool fixed = fixedDistance_;
  const int32_t minimum = lens_.minFocusPos;
  const int32_t maximum = lens_.maxFocusPos;

  if (fixed) {
    direction_ = 1;
  } else if (position_ < maximum / 2) {
    direction_ = 0;
    MoveFocus(true);
    direction_ = 1;
  } else {
    direction_ = 1;
    MoveFocus(true);
    direction_ = 0;
  }

  WaitMeasurement();
  clock_.SleepMs(5);
  WaitMeasurement();
  double best = sharpness_;
  int32_t bestPosition = position_;

  while (running_) {
    if (position_ == lastPosition_) {
      if (++samePosition_ >= 5) break;
    } else {
      lastPosition_ = position_;
      samePosition_ = 0;
    }
    if (afState_ != startState || !AfRunning()) return SetResult(AfResult::Aborted);
    if (next_ == Next::WindowChanged) return SetResult(AfResult::WindowChanged);

    position_ = lens_.curFocusPos;
    auto step = static_cast<int32_t>((lens_.maxFocusPos / 10000.0 + 0.2) * 40 * std::min(16.0, fNumber_));
    step = std::clamp(step, coarseMin_, std::max(coarseMin_, coarseMax_));
    if (position_ < step || position_ > lens_.maxFocusPos - step) step /= 2;

    if (MoveFocus(false, step)) break;
    if (fixed && position_ >= upperBound_) break;
    WaitMeasurement();

    if (sharpness_ > best) {
      best = sharpness_;
      bestPosition = position_;
    } else {
      const double threshold = luminance_ >= 20000 ? 600 : luminance_ >= 10000 ? 700 : 800;
      const bool inside = bestPosition >= minimum + kBoundMargin && bestPosition <= maximum - kBoundMargin;
      if (best > sharpness_ * 1.1 && best > threshold && inside) break;
    }
  }

  if ((bestPosition <= minimum + kBoundMargin || bestPosition >= maximum - kBoundMargin) && !fixed) {
    fineStep_ = 0;
    next_ = Next::AtBound;
    bestPosition = bestPosition <= minimum + kBoundMargin ? minimum + kBoundMargin : maximum - kBoundMargin;
  }
  direction_ = position_ < bestPosition ? 1 : 0;

  if (next_ == Next::AtBound) {
    MoveFocus(false, std::abs(position_ - bestPosition));
    WaitMeasurement();
    best = sharpness_;
    for (int i = 0; i < 4; ++i) {
      if (!AfRunning()) return SetResult(AfResult::Aborted);
      MoveFocus(false, small_);
      WaitMeasurement();
      if (sharpness_ < best) {
        Reverse();
        MoveFocus(false, small_);
        WaitMeasurement();
        return;
      }
      best = sharpness_;
    }
    WaitMeasurement();
    return;
  }
  MoveFocus(false, std::abs(std::abs(position_ - bestPosition) - 2 * small_));
  WaitMeasurement();
}

void AfController::OneShotAf() {
  const uint32_t startState = afState_;
  if (startState != kOneShot && startState != kContinuous) return SetResult(AfResult::Aborted);
  PrepareAf();

  if (fixedDistance_ && curve_ && row_) {
    if (lens_.curFocalLength != curveFocal_) LensInit();
    const int32_t nearest = near_, farthest = far_;
    int32_t start = lens_.minFocusPos;
    if (nearest >= row_->farLimit) {
      start = FocusPolynomial(row_->farLimit, *curve_);
    } else if (nearest >= row_->nearLimit) {
      start = FocusPolynomial(nearest, *curve_);
    }
    const int32_t end =
        farthest > nearest && farthest < row_->farLimit ? FocusPolynomial(farthest, *curve_) : lens_.maxFocusPos;
    direction_ = position_ < start ? 1 : 0;
    MoveFocus(false, std::abs(start - position_));
    WaitMeasurement();
    lowerBound_ = start;
    upperBound_ = end;
    clock_.SleepMs(5);
  }

  CoarseScan(startState);
  if (Result() == AfResult::Running) FineClimb(startState);

  const AfResult result = Result();
  if (result == AfResult::WindowChanged) {
    subState_ = 5;
  } else if (result != AfResult::Aborted && result != AfResult::Running) {
    Settle();
    if (Result() != AfResult::Aborted) {
      focusSharpness_ = sharpness_;
      focusLuminance_ = luminance_;
      subState_ = 1;
    }
  }
}

void AfController::FineClimb(uint32_t startState) {
  const auto move = [this] {
    MoveFocus(false, fineStep_);
    lastDirection_ = direction_;
  };

  const int32_t p = position_;
  if (p <= lowerBound_ || p >= upperBound_) {
    direction_ = p <= lowerBound_ ? 1 : 0;
    bounce_ = false;
    reversals_ = 2;
    RecordSample();
  } else {
    direction_ = std::abs(lens_.maxFocusPos - p) <= std::abs(p - lens_.minFocusPos) ? 1 : 0;
    RecordSample();
    const double before = sharpness_;
    fineStep_ = small_;
    if (MoveFocus(false, fineStep_)) {
      Reverse();
      bounce_ = false;
      reversals_ = 2;
      RecordSample();
      endReached_ = false;
    } else {
      RecordSample();
      if (before > sharpness_) Reverse();
      bounce_ = true;
    }
  }

  double previousMean = 0;
  int dips = 0;
  while (running_) {
    if (position_ == lastPosition_) {
      if (++samePosition_ >= 5) return SetResult(AfResult::Flat);
    } else {
      lastPosition_ = position_;
      samePosition_ = 0;
    }
    if (afState_ != startState) return SetResult(AfResult::Aborted);
    switch (next_) {
      case Next::Focused: return SetResult(AfResult::Focused);
      case Next::WindowChanged: return SetResult(AfResult::WindowChanged);
      case Next::AtBound:
      case Next::BufferFull:
        return SetResult(position_ <= lowerBound_  ? AfResult::AtLowerBound
                         : position_ < upperBound_ ? AfResult::Focused
                                                   : AfResult::AtUpperBound);
      case Next::None: break;
    }

    const bool atBound =
        fixedDistance_ ? (direction_ == 1 && position_ >= upperBound_) || (direction_ == 0 && position_ <= lowerBound_)
                       : endReached_;
    if (atBound && !bounce_) {
      EvaluatePeakWindow();
      if (afState_ != startState) SetResult(AfResult::Aborted);
      return;
    }
    if (atBound) {
      Reverse();
      samples_.clear();
      bounce_ = false;
      peak_ = {};
      reversals_ = 2;
    } else if (samples_.size() % 2 == 0) {
      const double mean = (history_[3].sharpness + history_[4].sharpness) / 2;
      const double c = previousMean;
      previousMean = mean;
      if (samples_.size() >= 3 && (c > mean || std::abs(c - mean) < 0.1) && reversals_ < 2) {
        if (std::abs(c - mean) > 0.1 * c || ++dips >= 2) {
          Reverse();
          samples_.clear();
          peak_ = {};
          ++reversals_;
          bounce_ = true;
          previousMean = 0;
          dips = 0;
        }
      } else {
        dips = 0;
      }
    }

    move();
    RecordSample();

    const Sample& middle = history_[2];
    const bool sameDirection = std::all_of(history_.begin(), history_.end(),
                                           [&](const Sample& s) { return s.direction == history_[0].direction; });
    const bool middleHighest =
        std::all_of(history_.begin(), history_.end(), [&](const Sample& s) { return middle.sharpness >= s.sharpness; });
    if (sameDirection && middleHighest && history_[0].sharpness > 0) {
      int32_t v = 0;
      if (middle.sharpness == peak_.sharpness) {
        next_ = Next::Focused;
        v = history_[4].position - middle.position;
      } else {
        next_ = Next::AtBound;
        v = history_[4].position - peak_.position;
      }
      fineStep_ = std::abs(v);
      Reverse();
      move();
    }
  }
}

void AfController::EvaluatePeakWindow() {
  const size_t n = samples_.size();
  if (n == 0) return SetResult(AfResult::Flat);
  const size_t k = std::max<size_t>(peak_.sample, 1);
  const size_t first = k > 5 ? k - 5 : 1;
  const size_t last = std::min(n, k + 5);
  double mean = 0;
  for (size_t i = first; i <= last; ++i) mean += samples_[i - 1];
  mean /= static_cast<double>(last - first + 1);
  double variance = 0;
  for (size_t i = first; i <= last; ++i) variance += (samples_[i - 1] - mean) * (samples_[i - 1] - mean);
  variance /= static_cast<double>(last - first + 1);
  if (variance < 300) return SetResult(AfResult::Flat);

  Reverse();
  MoveFocus(false, std::abs(position_ - peak_.position));
  lastDirection_ = direction_;
  SetResult(position_ <= lowerBound_  ? AfResult::AtLowerBound
            : position_ < upperBound_ ? AfResult::Focused
                                      : AfResult::AtUpperBound);
}

void AfController::Settle() {
  int steady = 0;
  for (int i = 0; i < 5; ++i) {
    clock_.SleepMs(50);
    if (!WaitMeasurement()) {
      if (running_) SetResult(AfResult::Aborted);
      return;
    }
    if (std::abs(luminance_ - previousLuminance_) < 200) {
      if (++steady >= 2) return;
    } else {
      steady = 0;
    }
  }
}

bool AfController::SceneChanged() const {
  struct Band {
    double from, allowed;
  };
  constexpr Band kBands[] = {{5000, 1000}, {4000, 800}, {3000, 600}, {2000, 400}, {800, 200}, {0, 100}};
  const double x = focusSharpness_;
  const Band* band = std::find_if(std::begin(kBands), std::end(kBands), [&](const Band& b) { return x >= b.from; });
  const double allowed = band == std::end(kBands) ? 100 : band->allowed;
  return std::abs(sharpness_ - x) > allowed;
}

void AfController::ContinuousAf() {
  uint16_t focal = lens_.curFocalLength;
  int lumChange = 1, sharpChange = 1, stable = 0, drift = 0, zoom = 0;
  const auto countZoom = [&] {
    clock_.SleepMs(80);
    ReadFocalLength();
    zoom = lens_.curFocalLength == focal ? zoom + 1 : 0;
  };

  while (AfStateIs(kContinuous) && Result() != AfResult::Running && running_) {
    const double sharpnessBefore = sharpness_;
    const double luminanceBefore = luminance_;
    clock_.SleepMs(100);
    if (!WaitMeasurement()) continue;

    if (AfStateIs(kContinuous)) ReadFocalLength();
    if (AfStateIs(kContinuous)) ReadLensFlag();
    if (AfStateIs(kContinuous) && windowState_ != kWindowUnchanged) subState_ = 5;

    if (lens_.curFocalLength != focal) {
      zoom = 0;
      subState_ = 6;
      stable = 2;
      focal = lens_.curFocalLength;
      countZoom();
      continue;
    }
    switch (subState_) {
      case 1:
        if (std::abs(luminance_ - focusLuminance_) > 800) {
          sharpChange = 1;
          if (lumChange == 2) {
            subState_ = 2;
            lumChange = 1;
          } else {
            ++lumChange;
          }
        } else {
          lumChange = 1;
          if (!SceneChanged()) {
            sharpChange = 1;
          } else if (sharpChange == 2) {
            subState_ = 4;
            sharpChange = 1;
          } else {
            ++sharpChange;
          }
        }
        break;
      case 2:
        if (std::abs(luminance_ - luminanceBefore) < 200 && std::abs(sharpness_ - sharpnessBefore) < 50) {
          if (stable == 3) {
            OneShotAf();
            stable = 0;
          } else {
            ++stable;
          }
        } else {
          stable = 0;
        }
        break;
      case 4:
        if (std::abs(sharpness_ - sharpnessBefore) < 50) {
          if (drift == 3) {
            drift = 0;
            if (SceneChanged()) {
              OneShotAf();
            } else {
              subState_ = 1;
            }
          } else {
            ++drift;
          }
        }
        break;
      case 5:
        if (windowState_ == kWindowNew) OneShotAf();
        break;
      case 6:
        stable = 2;
        if (zoom == 3) {
          subState_ = 2;
          zoom = 0;
        } else {
          countZoom();
        }
        break;
      default: break;
    }
  }
}

}  // namespace orvex

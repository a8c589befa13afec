// The lens bridge: its commands, the lens's answers, and the initialisation that homes the focus motor and builds
// the aperture list.

#include <algorithm>
#include <utility>

#include "sdk/base/log.h"
#include "sdk/usb/accessories/af_commands.h"

namespace orvex {

using namespace af;

namespace {

/// How many answers a local bridge gets before the controller stops waiting for it to be ready.
constexpr int kReadyPolls = 5;
/// How long the bridge may leave its reads unanswered before a command goes on without knowing that the lens is ready.
constexpr uint64_t kUnansweredMs = 5000;
/// How often homing drives the motor to an end that it has not reached.
constexpr int kHomingDrives = 6;
/// How long a network camera's silence lasts before its move report counts as lost.
constexpr uint64_t kRemoteReportMs = 100;
/// How long a camera on the bus may take to report a move: longer than any drive from end to end. A report that has
/// not come by then never will (the lens was taken off, or its bridge failed).
constexpr uint64_t kLocalReportMs = 5000;
/// How long the lens is given to set itself up before it is homed.
constexpr uint32_t kSetUpMs = 500;

}  // namespace

void AfController::Command(uint16_t address, uint16_t value) {
  camera_.WriteReg(address, value);
  WaitLensReady();
}

void AfController::WaitLensReady() {
  int answered = 0;
  uint64_t answeredAt = clock_.NowMs();
  do {
    clock_.SleepMs(5);
    uint16_t value = 0;
    if (SUCCEEDED(camera_.ReadReg(kRegReady, value))) {
      ++answered;
      answeredAt = clock_.NowMs();
      if (value == kReady || (!waitForever_ && answered >= kReadyPolls)) return;
    } else if (clock_.NowMs() - answeredAt > kUnansweredMs) {
      // A bridge that has stopped answering would hold every command up until the camera closes.
      LOG_ERROR("WaitLensReady", "no answer, timeout");
      return;
    }
  } while (running_);
}

bool AfController::MoveAim::Told(const MoveReport& report) const {
  const int32_t at = ReportedPosition(report);
  const bool end = ReportedEnd(report);
  const bool onItsWay = up ? at >= from : at <= from;
  if (toEnd) return end && onItsWay;
  return at == to || (end && onItsWay && (up ? at < to : at > to));
}

void AfController::CommandMove(uint16_t address, uint16_t value) {
  const int32_t from = lens_.curFocusPos;
  MoveAim aim{.toEnd = address != kRegFocusSteps, .from = from};
  if (aim.toEnd) {
    aim.up = address == kDriveToMaximum.address;
  } else {
    aim.to = from + static_cast<int16_t>(value);
    aim.up = aim.to > from;
  }
  {
    std::lock_guard lock(reportMutex_);
    aim_ = aim;
    if (unreported_++ == 0) framesWhileMoving_ = 0;
    moveReport_.reset();
  }
  camera_.WriteReg(address, value);
}

bool AfController::WaitMoveReport() {
  uint64_t since = clock_.NowMs();
  while (running_) {
    std::optional<MoveReport> report;
    {
      std::lock_guard lock(reportMutex_);
      report = std::exchange(moveReport_, std::nullopt);
    }
    if (report) {
      if (remote_ && (*report)[3] == kMoveRunning) {
        since = clock_.NowMs();
        continue;
      }
      const int16_t position = ReportedPosition(*report);
      endReached_ = ReportedEnd(*report);
      Update([&](LensInfo& lens) { lens.curFocusPos = position; });
      return true;
    }
    // A change of mode ends the wait at once, as a report overdue does: the position is read from the bridge.
    const bool modeChanged = ModeChanged();
    const bool overdue = clock_.NowMs() - since > (remote_ ? kRemoteReportMs : kLocalReportMs);
    if (modeChanged || overdue) {
      // A network camera's report that comes after this is known to be this move's and is not taken for the next
      // one. On the bus, the lens has long stood still, or its drive takes longer than any should: the frames from
      // now on count, and the report, should it come late, is not taken for the next move's either.
      if (!remote_) {
        if (overdue) LOG_ERROR("WaitMoveReport", "no report, timeout");
        std::lock_guard lock(reportMutex_);
        abandoned_ += std::exchange(unreported_, 0);
        abandonedAim_ = aim_;
      }
      ReadFocusPosition();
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
  // Homing ends once the camera rests or closes, and the lens stays where it stands. A new mode waits for it.
  homing_ = true;
  const auto driveToEnd = [this](const BridgeCommand& command) {
    for (int drive = 0; drive < kHomingDrives && running_ && !ModeChanged(); ++drive) {
      CommandMove(command.address, command.value);
      WaitMoveReport();
      if (endReached_) return;
    }
  };
  driveToEnd(kDriveToMaximum);
  Update([](LensInfo& lens) { lens.maxFocusPos = lens.curFocusPos; });
  driveToEnd(kDriveToMinimum);
  Update([](LensInfo& lens) {
    lens.minFocusPos = lens.curFocusPos;
    lens.maxFocusPos = static_cast<int16_t>(lens.maxFocusPos - lens.minFocusPos);
  });
  homing_ = false;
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
  clock_.SleepMs(kSetUpMs);
  Homing();
  clock_.SleepMs(1);
  ReadApertureRange();
  Command(kOpenAperture.address, kOpenAperture.value);
  Update([](LensInfo& lens) { lens.curAperture = lens.widestAperture; });
  clock_.SleepMs(kApertureSettleMs);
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
    clock_.SleepMs(kApertureSettleMs);
    apertureIndex_ = 0;
  } else if (current > narrowest) {
    Command(kCloseAperture.address, kCloseAperture.value);
    Update([&](LensInfo& lens) { lens.curAperture = narrowest; });
    clock_.SleepMs(kApertureSettleMs);
    apertureIndex_ = static_cast<uint8_t>(count - 1);
  }
  listReady_ = true;
}

}  // namespace orvex

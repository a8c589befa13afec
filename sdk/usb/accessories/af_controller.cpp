#include "sdk/usb/accessories/af_controller.h"

#include <algorithm>

#include "include/orvex/constants.h"
#include "sdk/base/log.h"
#include "sdk/usb/accessories/af_commands.h"

namespace orvex {

using namespace af;

namespace {

constexpr uint8_t kMoveReport = 3;
constexpr uint8_t kSharpnessReport = 4;
constexpr size_t kMoveBody = 5;  ///< Without the type byte; a sixth byte is unused.
constexpr size_t kSharpnessBody = 16;
/// Frames that may come before the report of a move that was made before them; after more, the report is lost.
constexpr uint32_t kFramesBeforeLostReport = 50;

constexpr size_t kStateRecordSize = 6;
constexpr HRESULT kMismatch = ORVEX_E_CRC;  ///< The stored record is not this lens's.
constexpr uint8_t kStateRecordMark = 1;

/// How often the thread looks for a mode asked for, and a one-shot search that a changed window ended for a new window.
constexpr uint32_t kModePollMs = 20;
constexpr uint32_t kNewWindowPollMs = 100;

}  // namespace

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

AfController::AfController(IAF& camera, Clock& clock, bool remote, RequestHook onRequestRead)
    : camera_(camera), clock_(clock), remote_(remote), onRequestRead_(std::move(onRequestRead)), waitForever_(remote) {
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
  ChangeMode(mode);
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

void AfController::RequestFocusPosition(int32_t position) {
  std::lock_guard lock(targetMutex_);
  target_ = position;
  ++targetRequests_;
}

uint32_t AfController::TargetRequests() const {
  std::lock_guard lock(targetMutex_);
  return targetRequests_;
}

void AfController::ChangeMode(uint32_t mode) {
  std::lock_guard lock(targetMutex_);
  requestsAtModeChange_ = targetRequests_;
  afState_ = mode;
  requested_ = mode;
}

bool AfController::TakeUp(uint32_t mode) {
  std::lock_guard lock(targetMutex_);
  if (requested_ != mode) return false;
  requested_ = kFollow;
  return true;
}

void AfController::FallBackToManual() {
  // One step with the callers' changes: a mode asked for since the thread read the fallback is not written over.
  std::lock_guard lock(targetMutex_);
  if (requested_ != kFollow) return;
  requestsAtModeChange_ = targetRequests_;
  afState_ = kManual;
  requested_ = kManual;
}

uint32_t AfController::RequestsAtModeChange() const {
  std::lock_guard lock(targetMutex_);
  return requestsAtModeChange_;
}

void AfController::HoldAt(int32_t position, uint32_t since) {
  std::lock_guard lock(targetMutex_);
  if (targetRequests_ == since) target_ = position;
}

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
  RequestFocusPosition(static_cast<int16_t>(record[4] | record[5] << 8));
  apertureIndex_ = record[1];
  return S_OK;
}

void AfController::ParseLensReply(uint8_t type, std::span<const uint8_t> body) {
  if (type == kMoveReport) {
    if (body.size() < kMoveBody) return;
    MoveReport report{kMoveReport};
    std::copy_n(body.begin(), std::min(body.size(), report.size() - 1), report.begin() + 1);
    std::lock_guard lock(reportMutex_);
    // A move whose wait gave up on its report may still send it, late, before the latest move's; or it was lost, and
    // then the next report to come is the latest move's, which tells where that move was to end.
    if (abandoned_ != 0) {
      if (unreported_ == 0 || abandonedAim_.Told(report) || !aim_.Told(report)) {
        --abandoned_;
        return;
      }
      abandoned_ = 0;
    }
    if (unreported_ == 0) return;
    // A report that the motor still runs is no lost report either: the frames since it are counted afresh.
    framesWhileMoving_ = 0;
    if (!remote_ || report[3] != kMoveRunning) {
      if (--unreported_ != 0) return;
    } else if (unreported_ > 1) {
      return;
    }
    moveReport_ = report;
  } else if (type == kSharpnessReport) {
    const std::optional<Sharpness> report = ReadSharpnessReport(body);
    if (!report) return;
    std::lock_guard lock(reportMutex_);
    // A frame that comes before the latest move's report was taken before the lens stood still there. A network
    // camera's report may be lost, and counts as such after many frames; a camera on the bus sends it unless the lens
    // has failed, which only its wait can tell, since a drive from end to end takes many frames.
    if (unreported_ != 0) {
      if (!remote_ || ++framesWhileMoving_ < kFramesBeforeLostReport) return;
      unreported_ = 0;
    }
    latest_ = report;
  }
}

// The thread.

void AfController::Run() {
  while (running_) {
    const uint32_t mode = requested_;
    if (onRequestRead_) onRequestRead_(mode);
    switch (mode) {
      case 0:
        activity_ = 0;
        // A mode asked for meanwhile comes after the homing, which every mode needs.
        TakeUp(mode);
        LensInit();
        break;
      case kManual:
        activity_ = kManual;
        ManualFollow();
        break;
      case kOneShot:
        // A mode asked for meanwhile gives the search up before it starts, as it would once it had.
        if (!TakeUp(mode)) break;
        activity_ = kOneShot;
        OneShotAf();
        // A run that a changed window ended waits for a new one, but not past a change of mode.
        while (running_ && Result() == AfResult::WindowChanged && afState_ == kOneShot) {
          clock_.SleepMs(kNewWindowPollMs);
          if (windowState_ == kWindowNew) OneShotAf();
        }
        // The focus found becomes the target, but not over a position asked for once the search had reported its
        // end, or once the mode had changed and given the search up.
        HoldAt(position_, afState_ == kOneShot ? requestsAtResult_ : RequestsAtModeChange());
        break;
      case kContinuous:
        if (!TakeUp(mode)) break;
        activity_ = kContinuous;
        OneShotAf();
        if (Result() != AfResult::Aborted) ContinuousAf();
        break;
      case kFollow:
        activity_ = kFollow;
        FallBackToManual();
        break;
      default: activity_ = kModeRest; break;
    }
    clock_.SleepMs(kModePollMs);
  }
}

}  // namespace orvex

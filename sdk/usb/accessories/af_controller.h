#pragma once

// The controller of a lens on an electronic mount: its own thread initialises the lens, holds focus and aperture at
// the caller's targets and runs contrast autofocus over the camera's lens bridge.

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sdk/device/autofocus.h"
#include "sdk/platform/clock.h"
#include "sdk/usb/accessories/lens_table.h"

namespace orvex {

/// How a run of autofocus ended, as `AfState::state` reports it.
enum class AfResult : uint32_t {
  Focused = 1,
  Flat = 2,
  AtLowerBound = 3,
  AtUpperBound = 4,
  WindowChanged = 5,
  Aborted = 7,
  Running = 8,
};

/// The aperture codes, in eighths of a stop, that a lens may offer, with their f-numbers.
struct ApertureStop {
  uint8_t code;
  const char* fNumber;
};

/// A lens's report of a focus move, with its type byte.
using MoveReport = std::array<uint8_t, 6>;

/// One frame's measurement in the autofocus window.
struct LensSharpness {
  double sharpness = 0;  ///< The sum over the window divided by the luminance.
  double luminance = 0;
  uint32_t sequence = 0;
};
/// Reads a sharpness report without its type byte; none when it is short or its luminance is 0.
std::optional<LensSharpness> ReadSharpnessReport(std::span<const uint8_t> body);

class AfController final : public Autofocus {
 public:
  /// Runs on the controller's thread each time it has read the mode asked for, before it takes that mode up: a test
  /// changes the mode there as a caller may.
  using RequestHook = std::function<void(uint32_t mode)>;

  /// Starts the controller's thread; throws std::system_error when it cannot. `remote` is true for a network camera.
  AfController(IAF& camera, Clock& clock, bool remote, RequestHook onRequestRead = {});
  ~AfController() override;
  AfController(const AfController&) = delete;
  AfController& operator=(const AfController&) = delete;

  HRESULT AF_Set_Mode(uint32_t mode, bool fixedDistance, int32_t nearLimit, int32_t farLimit) override;
  bool IsAtRest() const override { return activity_ == kModeRest; }
  AfState State() const override;
  LensInfo Lens() const override;
  void SetWindow(const Rect& window) override;
  void UseAutomaticWindow() override;
  Rect Window() const override;
  void RequestAperture(uint8_t index) override { apertureIndex_ = index; }
  void RequestFocusPosition(int32_t position) override;
  HRESULT AfXferState(int32_t send) override;
  void ParseLensReply(uint8_t type, std::span<const uint8_t> body) override;

 private:
  using Sharpness = LensSharpness;
  struct Sample {
    int direction = 0;
    int32_t position = 0;
    double sharpness = 0;
  };
  struct Peak {
    size_t sample = 0;
    int32_t position = 0;
    double sharpness = 0;
  };
  enum class Next { None = 0, Focused = 1, WindowChanged = 3, AtBound = 4, BufferFull = 5 };
  /// Where a move was to take the motor, which its report tells.
  struct MoveAim {
    bool toEnd = false;
    bool up = false;  ///< Towards the maximum.
    int32_t from = 0;
    int32_t to = 0;  ///< Where a move by steps ends, unless an end stops it on the way.
    /// Whether `report` could be this move's.
    bool Told(const MoveReport& report) const;
  };

  void Run();

  // The lens bridge.
  void Command(uint16_t address, uint16_t value);
  void WaitLensReady();
  /// Writes a command that moves the focus motor: the move owes a report, and frames until it comes are stale.
  void CommandMove(uint16_t address, uint16_t value);
  bool WaitMoveReport();
  void ReadFocusPosition();
  void ReadApertureRange();
  void ReadLensFlag();
  void ReadFocalLength();
  void BridgeStartup();
  void Homing();
  void LensInit();
  void BuildApertureList();
  template <typename Change>
  void Update(Change change) {
    std::lock_guard lock(lensMutex_);
    change(lens_);
  }

  // Focus moves and measurements.
  bool MoveFocus(bool toEnd, int32_t steps = 0) { return MoveFocus(toEnd, steps, TargetRequests()); }
  /// A move whose end, when reached, becomes the target unless the caller asked for a position after `requests`.
  bool MoveFocus(bool toEnd, int32_t steps, uint32_t requests);
  bool WaitMeasurement();
  void MarkConsumed();
  void RecordSample();
  uint8_t BoundedApertureIndex() const;
  bool AfStateIs(uint32_t state) const { return afState_ == state; }
  bool AfRunning() const { return afState_ == 2 || afState_ == 3; }
  /// Whether the caller has changed the AF state from the mode that the thread carries out. Homing, whose range every
  /// mode after it needs, gives way only to a rest.
  bool ModeChanged() const { return homing_ ? afState_ == kModeRest : afState_ != activity_; }
  void SetResult(AfResult result) { result_ = static_cast<uint32_t>(result); }
  AfResult Result() const { return static_cast<AfResult>(result_.load()); }
  void Reverse() { direction_ ^= 1; }
  /// How many focus positions the caller has asked for so far.
  uint32_t TargetRequests() const;
  /// The lens holds at `position` unless the caller asked for a position after the first `since` requests.
  void HoldAt(int32_t position, uint32_t since);
  /// Sets the AF state and the mode asked for. Requests from then on outlast the lens position that the new mode takes.
  void ChangeMode(uint32_t mode);
  /// Asks for the fallback to manual follow after `mode`, which the thread has read and now carries out; false, and
  /// nothing asked for, when the caller has asked for another mode since, which then comes next.
  bool TakeUp(uint32_t mode);
  /// Manual follow after a mode that falls back to it, unless the caller has asked for another mode since the thread
  /// read the fallback.
  void FallBackToManual();
  /// How many focus positions the caller had asked for when the AF state last changed.
  uint32_t RequestsAtModeChange() const;

  // The modes.
  void ManualFollow();
  void PrepareAf();
  void CoarseScan(uint32_t startState);
  void OneShotAf();
  void FineClimb(uint32_t startState);
  void EvaluatePeakWindow();
  void Settle(uint32_t startState);
  bool SceneChanged() const;
  void ContinuousAf();

  IAF& camera_;
  Clock& clock_;
  const bool remote_;
  const RequestHook onRequestRead_;

  // Shared with the callers and the event thread.
  std::atomic<bool> running_ = true;
  std::atomic<uint32_t> afState_ = kModeRest;
  std::atomic<uint32_t> requested_ = kModeRest;
  std::atomic<uint32_t> activity_ = kModeRest;
  std::atomic<uint32_t> result_ = 0;
  std::atomic<bool> listReady_ = false;
  std::atomic<uint8_t> apertureIndex_ = 0;
  std::atomic<int32_t> target_ = 0;
  std::atomic<int> windowState_ = kWindowUnchanged;
  std::atomic<bool> fixedDistance_ = false;
  std::atomic<int32_t> near_ = 0;
  std::atomic<int32_t> far_ = 0;

  // A position the caller asks for is never replaced by one the thread takes from the lens afterwards; nor is a mode
  // the caller asks for by one the thread falls back to. The AF state and the mode asked for change under the lock.
  mutable std::mutex targetMutex_;
  uint32_t targetRequests_ = 0;
  uint32_t requestsAtModeChange_ = 0;  ///< The count when the AF state last changed.

  mutable std::mutex reportMutex_;
  std::optional<MoveReport> moveReport_;
  /// Moves whose last report has not come yet, and whose waits have not given up on it. A report is the latest move's
  /// only when none is owed before it. A frame whose report comes before the latest move's was taken before the lens
  /// stood still there.
  uint32_t unreported_ = 0;
  MoveAim aim_;  ///< The latest move's.
  /// Reports still owed by moves whose waits gave up on them, which come before the latest move's if they come at all;
  /// and the aim of the last such move.
  uint32_t abandoned_ = 0;
  MoveAim abandonedAim_;
  uint32_t framesWhileMoving_ = 0;  ///< The frames that came since a move report was last awaited or came.
  std::optional<Sharpness> latest_;
  std::optional<uint32_t> consumed_;

  mutable std::mutex windowMutex_;
  Rect window_;

  mutable std::mutex lensMutex_;
  LensInfo lens_{};  ///< Written by the thread under the lock; absolute motor positions.
  std::array<uint8_t, 30> codes_{};
  std::array<const char*, 30> names_{};
  uint32_t codeCount_ = 0;
  const char* lensName_ = nullptr;

  // The thread's own.
  static constexpr int kWindowNew = 0;
  static constexpr int kWindowCleared = 1;
  static constexpr int kWindowUnchanged = 2;

  bool waitForever_;
  bool endReached_ = false;
  bool homing_ = false;  ///< The motor is being driven to its ends.
  int32_t lowerEnd_ = 0, upperEnd_ = 0, lowerBound_ = 0, upperBound_ = 0;
  int32_t position_ = 0;
  int direction_ = 1;
  int lastDirection_ = 1;
  int reversals_ = 0;
  int32_t lastPosition_ = 0;
  int samePosition_ = 0;
  int32_t fineStep_ = 0;
  Next next_ = Next::None;
  int subState_ = 0;
  std::array<Sample, 5> history_{};
  uint32_t sampleCount_ = 0;
  bool bounce_ = false;
  std::vector<double> samples_;
  Peak peak_;
  double sharpness_ = 0, luminance_ = 0, previousLuminance_ = 0;
  double fNumber_ = 1;
  int32_t small_ = 20, middle_ = 60, coarseMin_ = 150, coarseMax_ = 1500;
  int32_t tolerance_ = 1;
  const LensEntry* row_ = nullptr;
  std::optional<FocusCurve> curve_;
  uint16_t curveFocal_ = 0;
  double focusSharpness_ = 0, focusLuminance_ = 0;
  uint32_t requestsAtResult_ = 0;  ///< The focus positions asked for when a search last reported its end.

  std::thread thread_;  ///< Last, so that it starts with everything else in place.
};

}  // namespace orvex

#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sdk/usb/accessories/af_commands.h"
#include "sdk/usb/accessories/af_controller.h"
#include "sim/accessories/lens.h"
#include "tests/support/eventually.h"

namespace orvex {
namespace {

using testing::ElementsAre;

constexpr uint32_t kInit = 0, kManual = 1, kOneShot = 2, kContinuous = 3;
constexpr uint32_t kFocused = static_cast<uint32_t>(AfResult::Focused);
constexpr int32_t kNearEnough = 60;  ///< A few fine steps.
constexpr size_t kMoveStatus = 3;    ///< The byte of a move report that says whether the motor still runs.
constexpr uint8_t kMoveType = 3;     ///< The first byte of a move report.

/// Virtual time in which the camera sends a sharpness report every frame.
class FrameClock final : public Clock {
 public:
  static constexpr Duration kFrame = std::chrono::milliseconds(20);

  std::function<void()> onFrame;  ///< Runs on the sleeping thread.

  Duration Now() const override { return Duration(now_.load()); }
  std::chrono::system_clock::time_point WallTime() const override { return {}; }
  void Sleep(Duration duration) override {
    const auto before = now_.fetch_add(std::max(duration, Duration(0)).count());
    if (onFrame && before / kFrame.count() != now_.load() / kFrame.count()) onFrame();
  }

 private:
  std::atomic<Duration::rep> now_ = std::chrono::hours(1).count();
};

/// The camera side of a lens: registers through to the lens, its reports back to the controller, and the EEPROM.
/// With a latency, the reports come in the order they were sent, each that long after it, at the next frame. A move
/// that takes frames says in each of them that the motor still runs, and in its last that it ended. A late move report
/// comes long after its move, and the move reports after it come behind it; the frames do not wait for it.
class LensBridge final : public IAF {
 public:
  static constexpr Clock::Duration kLate = std::chrono::seconds(6);  ///< Longer than the controller waits for one.

  LensBridge(sim::SimulatedLens::Spec spec, const Clock& clock, Clock::Duration latency)
      : lens(spec), clock_(clock), latency_(latency) {}

  HRESULT WriteReg(uint16_t address, uint16_t value) override {
    if (const auto report = lens.Write(address, value)) {
      ++moves;
      if (framesLeft_ > 0) ++movedWhileMoving;
      if (toLose > 0) {
        --toLose;
      } else if (toDelay > 0) {
        --toDelay;
        Send(*report, kLate);
      } else if (moveFrames > 0) {
        move_ = *report;
        framesLeft_ = moveFrames;
      } else {
        Send(*report);
      }
    }
    return S_OK;
  }
  HRESULT ReadReg(uint16_t address, uint16_t& value) override {
    if (silent) return E_FAIL;
    value = lens.Read(address);
    return S_OK;
  }
  HRESULT WriteEEPROM(uint32_t address, std::span<const uint8_t> data) override {
    std::copy(data.begin(), data.end(), eeprom.begin() + address);
    return static_cast<HRESULT>(data.size());
  }
  HRESULT ReadEEPROM(uint32_t address, std::span<uint8_t> buffer) override {
    std::copy_n(eeprom.begin() + address, buffer.size(), buffer.begin());
    return static_cast<HRESULT>(buffer.size());
  }

  template <size_t N>
  void Send(const std::array<uint8_t, N>& report, Clock::Duration delay = {}) {
    {
      std::lock_guard lock(mutex_);
      delay += latency_;
      const bool behind = report[0] == kMoveType && std::ranges::any_of(sent_, IsMove);
      if (delay != Clock::Duration(0) || behind) {
        sent_.push_back({clock_.Now() + delay, {report.begin(), report.end()}});
        return;
      }
    }
    Deliver(report);
  }
  /// Sends the report of the move under way, if one is.
  void Move() {
    if (framesLeft_ == 0) return;
    sim::SimulatedLens::MoveReport report = move_;
    if (--framesLeft_ != 0) report[kMoveStatus] = af::kMoveRunning;
    Send(report);
  }
  /// Delivers the reports that are due, in the order they were sent; a move report only after those sent before it.
  void DeliverDue() {
    while (const std::optional<std::vector<uint8_t>> report = TakeDue()) Deliver(*report);
  }

  /// Whether every report sent has come.
  bool Delivered() {
    std::lock_guard lock(mutex_);
    return sent_.empty();
  }

  sim::SimulatedLens lens;
  std::atomic<AfController*> controller = nullptr;
  std::array<uint8_t, 64> eeprom{};
  std::atomic<int> moves = 0;             ///< Moves commanded.
  std::atomic<bool> silent = false;       ///< Register reads go unanswered.
  std::atomic<int> toLose = 0;            ///< Move reports that are never sent.
  std::atomic<int> toDelay = 0;           ///< Move reports that are sent late.
  std::atomic<int> moveFrames = 0;        ///< The frames that each move takes.
  std::atomic<int> movedWhileMoving = 0;  ///< Moves commanded before the one under way had ended.

 private:
  struct Sent {
    Clock::Duration due;
    std::vector<uint8_t> report;
  };
  static bool IsMove(const Sent& sent) { return sent.report[0] == kMoveType; }
  void Deliver(std::span<const uint8_t> report) {
    if (AfController* to = controller) to->ParseLensReply(report[0], report.subspan(1));
  }
  std::optional<std::vector<uint8_t>> TakeDue() {
    std::lock_guard lock(mutex_);
    bool moveBefore = false;
    for (auto it = sent_.begin(); it != sent_.end(); ++it) {
      if (it->due <= clock_.Now() && !(moveBefore && IsMove(*it))) {
        std::vector<uint8_t> report = std::move(it->report);
        sent_.erase(it);
        return report;
      }
      moveBefore = moveBefore || IsMove(*it);
    }
    return std::nullopt;
  }

  const Clock& clock_;
  const Clock::Duration latency_;
  std::mutex mutex_;
  std::deque<Sent> sent_;
  // The move under way; the controller's thread commands moves and runs the frames.
  sim::SimulatedLens::MoveReport move_{};
  int framesLeft_ = 0;
};

class Autofocusing : public testing::Test {
 protected:
  void Start(sim::SimulatedLens::Spec spec = {}) {
    bridge_.emplace(spec, clock_, latency_);
    clock_.onFrame = [this] {
      if (filming_) bridge_->Send(bridge_->lens.Frame());
      bridge_->Move();
      bridge_->DeliverDue();
      if (duringFrame_) duringFrame_();
    };
    controller_.emplace(*bridge_, clock_, latency_ != Clock::Duration(0) && !onTheBus_, onRequestRead_);
    bridge_->controller = &*controller_;
  }
  void TearDown() override {
    controller_.reset();
    clock_.onFrame = {};
  }

  /// Initialises the lens and waits until the controller follows the caller's targets.
  void Initialise(sim::SimulatedLens::Spec spec = {}) {
    Start(spec);
    controller_->AF_Set_Mode(kInit, false, 0, 0);
    ASSERT_TRUE(Eventually([&] { return controller_->State().mode == kManual && controller_->State().status; }));
  }

  /// Starts a one-shot search with the scene sharpest at `peak` and clears its window while it runs: the run then
  /// waits for a window, which it does not start again without.
  void ClearTheWindowOfAOneShotRun(int32_t peak) {
    Initialise();
    Lens().peak = peak;
    filming_ = false;
    Controller().AF_Set_Mode(kOneShot, false, 0, 0);
    ASSERT_TRUE(Eventually([&] { return Controller().State().state == static_cast<uint32_t>(AfResult::Running); }));
    Controller().UseAutomaticWindow();
    filming_ = true;
    ASSERT_TRUE(
        Eventually([&] { return Controller().State().state == static_cast<uint32_t>(AfResult::WindowChanged); }));
  }

  /// Runs a one-shot search with the scene sharpest at `peak`, and checks that it ends there, back in manual follow.
  void FocusOnceAt(int32_t peak) {
    Lens().peak = peak;
    Controller().AF_Set_Mode(kOneShot, false, 0, 0);
    ASSERT_TRUE(
        Eventually([&] { return Controller().State().state == kFocused && Controller().State().mode == kManual; }));
    EXPECT_NEAR(Lens().Position(), peak, kNearEnough);
  }

  AfController& Controller() { return *controller_; }
  sim::SimulatedLens& Lens() { return bridge_->lens; }
  int32_t Position() const { return controller_->Lens().curFocusPos; }

  FrameClock clock_;
  std::atomic<bool> filming_ = true;         ///< False holds the frames back.
  std::function<void()> duringFrame_;        ///< Set before `Start`; runs on the controller's thread with every frame.
  AfController::RequestHook onRequestRead_;  ///< Set before `Start`; the controller's own.
  Clock::Duration latency_{};                ///< Set before `Start`: a network camera, whose reports take this long.
  bool onTheBus_ = false;                    ///< Set before `Start`: with a latency, a camera on the bus all the same.
  std::optional<LensBridge> bridge_;
  std::optional<AfController> controller_;
};

std::vector<std::string> Names(const LensInfo& info) {
  return {info.apertureNames, info.apertureNames + info.apertureCount};
}

TEST_F(Autofocusing, InitialisationHomesTheMotorAndListsTheApertures) {
  Initialise();
  const LensInfo info = Controller().Lens();
  EXPECT_EQ(info.lensId, 4146);
  ASSERT_NE(FindLens(4146), nullptr);
  EXPECT_EQ(info.lensName, FindLens(4146)->name);
  EXPECT_EQ(info.minFocusPos, 0);
  EXPECT_EQ(info.maxFocusPos, 3000);
  EXPECT_EQ(info.curFocalLength, 50);
  EXPECT_EQ(info.curAperture, 16);  // opened fully
  EXPECT_EQ(info.apertureCount, 22u);
  EXPECT_EQ(Names(info).front(), "1.4");
  EXPECT_EQ(Names(info).back(), "16");
}

TEST_F(Autofocusing, ApertureListFollowsTheLensRange) {
  struct Case {
    uint8_t widest, narrowest;
    uint32_t count;
    const char* first;
    bool listed;
  };
  for (const Case& c : {Case{16, 72, 22, "1.4", true}, Case{91, 91, 30, "1.2", true}, Case{20, 50, 13, "1.6", true},
                        // A lens that reports its range upside down gets no list rather than a negative length.
                        Case{72, 16, 0, nullptr, false}}) {
    SCOPED_TRACE(testing::Message() << int{c.widest} << ".." << int{c.narrowest});
    Start({.widest = c.widest, .narrowest = c.narrowest});
    Controller().AF_Set_Mode(kInit, false, 0, 0);
    ASSERT_TRUE(Eventually([&] { return Controller().State().mode == kManual; }));
    const LensInfo info = Controller().Lens();
    EXPECT_EQ(info.apertureCount, c.count);
    EXPECT_EQ(Controller().State().status != 0, c.listed);
    if (c.first) {
      EXPECT_EQ(Names(info).front(), c.first);
    }
    TearDown();
  }
}

TEST_F(Autofocusing, ManualFollowHoldsTheTargets) {
  Initialise();
  Controller().RequestFocusPosition(1000);
  EXPECT_TRUE(Eventually([&] { return Lens().Position() == 1000; }));

  // A target at the near end drives the motor to the end instead of counting steps.
  Controller().RequestFocusPosition(1);
  EXPECT_TRUE(Eventually([&] { return Lens().Position() == 0 && Position() == 0; }));

  const LensInfo info = Controller().Lens();
  Controller().RequestAperture(5);
  EXPECT_TRUE(Eventually([&] { return Lens().Aperture() == 29; }));  // f/2.5
  // An index past the list goes no further than the narrowest aperture.
  Controller().RequestAperture(200);
  EXPECT_TRUE(Eventually([&] {
    return Lens().Aperture() == info.narrowestAperture && Controller().Lens().curAperture == info.narrowestAperture;
  }));
}

TEST_F(Autofocusing, ManualFollowKeepsAPositionAskedForAsItStarts) {
  // The request lands in the first frame after the controller reports manual follow, before the thread has taken
  // over the lens's position as the target; the lens must still go where it was asked to.
  duringFrame_ = [this, asked = false]() mutable {
    AfController* controller = bridge_->controller;
    if (!asked && controller && controller->State().mode == kManual) {
      controller->RequestFocusPosition(1000);
      asked = true;
    }
  };
  Initialise();
  EXPECT_TRUE(Eventually([&] { return Lens().Position() == 1000 && Position() == 1000; }));
}

TEST_F(Autofocusing, OneShotFindsThePeakAndFallsBackToManual) {
  Initialise();
  FocusOnceAt(1850);
  // Manual follow now holds the focus that was found.
  EXPECT_NEAR(Controller().Lens().targetFocusPos, Lens().Position(), 1);
}

TEST_F(Autofocusing, AOneShotRunAskedForAsTheControllerFallsBackToManualRuns) {
  // The initialisation has ended, and the thread has read that it falls back to manual follow but not yet done so
  // when the caller asks for a search: the search must run, not end at once under the manual follow put over it.
  const auto asked = std::make_shared<std::atomic<bool>>(false);
  onRequestRead_ = [this, asked](uint32_t mode) {
    AfController* controller = bridge_->controller;
    if (mode == af::kFollow && controller && !asked->exchange(true)) controller->AF_Set_Mode(kOneShot, false, 0, 0);
  };
  Start();
  Lens().peak = 1850;
  Controller().AF_Set_Mode(kInit, false, 0, 0);
  ASSERT_TRUE(Eventually([&] {
    const AfState state = Controller().State();
    return *asked && state.mode == kManual && state.state != 0 &&
           state.state != static_cast<uint32_t>(AfResult::Running);
  }));
  EXPECT_EQ(Controller().State().state, kFocused);
  EXPECT_NEAR(Lens().Position(), 1850, kNearEnough);
}

TEST_F(Autofocusing, AModeAskedForAsTheControllerTakesUpAnotherComesNext) {
  // The thread has read the mode to carry out but not yet taken it up when the caller asks for another: that one must
  // come next, not the manual follow that the mode read falls back to.
  struct Case {
    const char* name;
    uint32_t read, asked;
  };
  const Case cases[] = {
      {"the initialisation, then a search", kInit, kOneShot},
      {"a search, then continuous focusing", kOneShot, kContinuous},
      {"continuous focusing, then a search", kContinuous, kOneShot},
  };
  constexpr uint32_t kNone = UINT32_MAX;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Seen {
      std::atomic<bool> asked = false;
      std::atomic<uint32_t> next = kNone;  ///< The first mode read after the caller's.
    };
    const auto seen = std::make_shared<Seen>();
    onRequestRead_ = [this, seen, c](uint32_t mode) {
      AfController* controller = bridge_->controller;
      if (seen->asked) {
        uint32_t none = kNone;
        seen->next.compare_exchange_strong(none, mode);
      } else if (mode == c.read && controller) {
        controller->AF_Set_Mode(c.asked, false, 0, 0);
        seen->asked = true;
      }
    };
    if (c.read == kInit) {
      Start();
    } else {
      Initialise();
    }
    Controller().AF_Set_Mode(c.read, false, 0, 0);
    ASSERT_TRUE(Eventually([&] { return seen->next != kNone; }));
    EXPECT_EQ(seen->next, c.asked);
    TearDown();
  }
}

TEST_F(Autofocusing, APositionAskedForOnceAOneShotRunIsTurnedOffIsKept) {
  // While the search moves the lens, the caller turns it off and asks for a position: where the search was given up
  // must not replace that position.
  std::atomic<bool> asked = false;
  duringFrame_ = [&] {
    AfController* controller = bridge_->controller;
    if (!asked && controller && controller->State().mode == kOneShot &&
        controller->State().state == static_cast<uint32_t>(AfResult::Running)) {
      controller->AF_Set_Mode(kManual, false, 0, 0);
      controller->RequestFocusPosition(1000);
      asked = true;
    }
  };
  Initialise();
  Lens().peak = 2500;
  Controller().AF_Set_Mode(kOneShot, false, 0, 0);
  EXPECT_TRUE(Eventually([&] { return asked && Lens().Position() == 1000 && Position() == 1000; }));
  TearDown();  // before `asked` goes
}

TEST_F(Autofocusing, OneShotOverANetworkTakesEachLateReportForItsOwnMove) {
  // Each move report comes after the controller has given up waiting for it and read the position, and the frames
  // taken before the move come after that: neither belongs to the next step. A report that never comes must not hold
  // the search up for good.
  latency_ = std::chrono::milliseconds(150);
  for (const int lost : {0, 1}) {
    SCOPED_TRACE(testing::Message() << lost << " lost");
    Initialise();
    bridge_->toLose = lost;
    FocusOnceAt(1850);
    EXPECT_EQ(Position(), Lens().Position());
    TearDown();
  }
}

TEST_F(Autofocusing, ACameraOnTheBusWaitsForTheReportOfAMoveThatTakesManyFrames) {
  // A drive from end to end takes many frames; the report of a camera on the bus always comes, however late.
  latency_ = 60 * FrameClock::kFrame;
  onTheBus_ = true;
  Initialise();
  FocusOnceAt(1850);
}

TEST_F(Autofocusing, ACameraOnTheBusGoesOnWhenAMoveReportNeverComes) {
  // A lens that fails to report a move must not hold the controller up for good, in homing nor in a search: it reads
  // where the motor stands once the report is long overdue, and the frames after that count again.
  Start();
  bridge_->toLose = 1;
  Controller().AF_Set_Mode(kInit, false, 0, 0);
  ASSERT_TRUE(Eventually([&] { return Controller().State().mode == kManual && Controller().State().status; }));
  EXPECT_EQ(Controller().Lens().maxFocusPos, 3000);
  bridge_->toLose = 1;
  FocusOnceAt(1850);
  EXPECT_EQ(Position(), Lens().Position());
}

TEST_F(Autofocusing, ACameraOnTheBusDropsTheLateReportOfAMoveItGaveUpOn) {
  // The search's first drive outlasts the wait for its report, which comes only while the next move's is awaited,
  // ahead of it: it is not taken for that move's, which would end the scan at the drive's end and move the lens's
  // near end to where the step stopped.
  Initialise();
  bridge_->toDelay = 1;
  FocusOnceAt(1850);
  EXPECT_TRUE(bridge_->Delivered());
  const LensInfo info = Controller().Lens();
  EXPECT_EQ(info.minFocusPos, 0);
  EXPECT_EQ(info.maxFocusPos, 3000);
}

TEST_F(Autofocusing, AChangeOfModeEndsTheWaitForAReportThatNeverComes) {
  // Once the lens has lost a move's report, the autofocus is turned off: the controller moves the motor no more, in
  // homing nor in manual follow, and comes to rest long before it would have given up on the report.
  constexpr int kNeverReports = 1000;
  constexpr auto kGiveUpFrames = std::chrono::seconds(5) / FrameClock::kFrame;  ///< The wait for a report takes them.
  struct Watch {
    std::atomic<bool> armed = false;
    std::atomic<int> movesAtChange = -1, framesToRest = 0;
  };
  // The hook owns what it shares with the test, since the controller's thread runs it until the fixture's end.
  const auto watch = std::make_shared<Watch>();
  duringFrame_ = [this, watch] {
    AfController* controller = bridge_->controller;
    if (!controller || !watch->armed) return;
    if (watch->movesAtChange < 0 && bridge_->toLose < kNeverReports) {
      controller->AF_Set_Mode(Autofocus::kModeRest, false, 0, 0);
      watch->movesAtChange = bridge_->moves.load();
    } else if (watch->movesAtChange >= 0 && !controller->IsAtRest()) {
      ++watch->framesToRest;
    }
  };
  auto& [armed, movesAtChange, framesToRest] = *watch;
  for (const bool homing : {true, false}) {
    SCOPED_TRACE(homing ? "homing" : "manual follow");
    armed = false;
    movesAtChange = -1;
    framesToRest = 0;
    if (homing) {
      Start();
    } else {
      Initialise();
    }
    bridge_->toLose = kNeverReports;
    armed = true;
    if (homing) {
      Controller().AF_Set_Mode(kInit, false, 0, 0);
    } else {
      Controller().RequestFocusPosition(1000);
    }
    ASSERT_TRUE(Eventually([&] { return movesAtChange >= 0 && Controller().IsAtRest(); }));
    EXPECT_EQ(bridge_->moves, movesAtChange);
    EXPECT_LT(framesToRest, kGiveUpFrames / 2);
    TearDown();
  }
}

TEST_F(Autofocusing, AModeAskedForDuringTheInitialisationWaitsForTheHoming) {
  // Manual follow is asked for while the lens is being initialised: the motor is still driven to both ends, and the
  // range found is the lens's whole, for manual follow to hold the lens within.
  const auto asked = std::make_shared<std::atomic<bool>>(false);
  duringFrame_ = [this, asked] {
    AfController* controller = bridge_->controller;
    if (!*asked && controller && controller->State().mode == kInit && !controller->IsAtRest()) {
      controller->AF_Set_Mode(kManual, false, 0, 0);
      *asked = true;
    }
  };
  Start();
  Controller().AF_Set_Mode(kInit, false, 0, 0);
  ASSERT_TRUE(
      Eventually([&] { return *asked && Controller().State().mode == kManual && Controller().State().status; }));
  const LensInfo info = Controller().Lens();
  EXPECT_EQ(info.minFocusPos, 0);
  EXPECT_EQ(info.maxFocusPos, 3000);
  EXPECT_EQ(bridge_->moves, 2);
}

TEST_F(Autofocusing, ANewModeEndsAOneShotRunWaitingForAWindow) {
  // A one-shot run waiting for a new window; asking for continuous focusing instead starts it.
  ASSERT_NO_FATAL_FAILURE(ClearTheWindowOfAOneShotRun(2500));
  Controller().AF_Set_Mode(kContinuous, false, 0, 0);
  EXPECT_TRUE(Eventually([&] { return Controller().State().state == kFocused; }));
  EXPECT_NEAR(Lens().Position(), 2500, kNearEnough);
}

TEST_F(Autofocusing, ABridgeThatStopsAnsweringHoldsNoCommandUpForGood) {
  // Every command waits until the lens is ready, which a bridge whose reads go unanswered never says, on the bus as
  // over a network: the controller goes on without it, and comes to rest when asked to.
  for (const bool network : {false, true}) {
    SCOPED_TRACE(network ? "network" : "on the bus");
    latency_ = network ? std::chrono::milliseconds(1) : Clock::Duration(0);
    Initialise();
    bridge_->silent = true;
    Controller().AF_Set_Mode(Autofocus::kModeRest, false, 0, 0);
    EXPECT_TRUE(Eventually([&] { return Controller().IsAtRest(); }));
    TearDown();
  }
}

TEST_F(Autofocusing, ANetworkCameraWaitsForAMoveThatSaysItStillRuns) {
  // A drive from end to end takes many frames, and the camera says in each that the motor still runs: the report is
  // not lost, and the next move waits until the drive has ended.
  latency_ = std::chrono::milliseconds(1);
  Start();
  bridge_->moveFrames = 60;
  Controller().AF_Set_Mode(kInit, false, 0, 0);
  ASSERT_TRUE(Eventually([&] { return Controller().State().mode == kManual && Controller().State().status; }));
  EXPECT_EQ(bridge_->movedWhileMoving, 0);
  EXPECT_EQ(Controller().Lens().maxFocusPos, 3000);
}

TEST_F(Autofocusing, AModeChangedWhileTheFocusSettlesAbortsTheRun) {
  // The search has ended at the peak and waits for the light to steady, while the frames keep coming: the change of
  // mode must still end the run as aborted rather than report the focus it no longer stands for.
  constexpr int32_t kPeak = 1850;
  constexpr uint32_t kLight = 10000, kFlicker = 500;  ///< Enough for the light never to count as steady.
  constexpr int kStillFrames = 2;  ///< Frames without a move: settling, as a search moves the motor in every frame.
  // The hook owns what it shares with the test, since the controller's thread runs it until the fixture's end.
  const auto changed = std::make_shared<std::atomic<bool>>(false);
  duringFrame_ = [this, changed, last = int32_t{-1}, still = 0]() mutable {
    Lens().luminance = Lens().luminance == kLight ? kLight + kFlicker : kLight;
    AfController* controller = bridge_->controller;
    const int32_t at = Lens().Position();
    still = at == last ? still + 1 : 0;
    last = at;
    if (!*changed && controller && controller->State().mode == kOneShot &&
        controller->State().state == static_cast<uint32_t>(AfResult::Running) && std::abs(at - kPeak) < kNearEnough &&
        still >= kStillFrames) {
      controller->AF_Set_Mode(kManual, false, 0, 0);
      *changed = true;
    }
  };
  Initialise();
  Lens().peak = kPeak;
  Controller().AF_Set_Mode(kOneShot, false, 0, 0);
  ASSERT_TRUE(
      Eventually([&] { return *changed && Controller().State().state != static_cast<uint32_t>(AfResult::Running); }));
  EXPECT_EQ(Controller().State().state, static_cast<uint32_t>(AfResult::Aborted));
}

TEST_F(Autofocusing, ContinuousRefocusesAfterTheSceneChanges) {
  // The scene changes in the first frame after the first run reports its focus.
  const auto firstFocus = std::make_shared<std::atomic<int32_t>>(-1);
  duringFrame_ = [this, firstFocus] {
    AfController* controller = bridge_->controller;
    if (*firstFocus < 0 && controller && controller->State().state == kFocused) {
      *firstFocus = Lens().Position();
      Lens().peak = 2300;
    }
  };
  Initialise();
  Lens().peak = 1200;
  Controller().AF_Set_Mode(kContinuous, false, 0, 0);
  ASSERT_TRUE(Eventually([&] { return *firstFocus >= 0; }));
  EXPECT_NEAR(*firstFocus, 1200, kNearEnough);
  ASSERT_TRUE(Eventually([&] { return std::abs(Lens().Position() - 2300) < kNearEnough; }));
  EXPECT_TRUE(Eventually([&] { return Controller().State().state == kFocused; }));
  EXPECT_EQ(Controller().State().mode, kContinuous);
}

TEST_F(Autofocusing, ChangingTheWindowEndsAOneShotRun) {
  // Cleared rather than replaced: the run does not start again until a window is set.
  ASSERT_NO_FATAL_FAILURE(ClearTheWindowOfAOneShotRun(2500));
  Controller().SetWindow(Rect{64, 64, 256, 256});
  EXPECT_TRUE(Eventually([&] { return Controller().State().state == kFocused; }));
  EXPECT_NEAR(Lens().Position(), 2500, kNearEnough);
}

TEST_F(Autofocusing, LensStateRecordRestoresOnlyTheSameLens) {
  Initialise();
  Controller().RequestAperture(3);
  Controller().RequestFocusPosition(900);
  ASSERT_EQ(Controller().AfXferState(1), S_OK);
  EXPECT_THAT(std::span(bridge_->eeprom).first(6), ElementsAre(1, 3, 0x32, 0x10, 0x84, 0x03));

  Controller().RequestAperture(0);
  Controller().RequestFocusPosition(100);
  ASSERT_EQ(Controller().AfXferState(0), S_OK);
  EXPECT_EQ(Controller().Lens().apertureIndex, 3);
  EXPECT_EQ(Controller().Lens().targetFocusPos, 900);

  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  for (const Case& c : {Case{"another lens", 2, 0x33}, Case{"an index past the list", 1, 22}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Controller().AfXferState(1), S_OK);
    bridge_->eeprom[c.at] = c.value;
    Controller().RequestFocusPosition(500);
    EXPECT_EQ(Controller().AfXferState(0), ORVEX_E_CRC);
    EXPECT_EQ(Controller().Lens().apertureIndex, 3);
    EXPECT_EQ(Controller().Lens().targetFocusPos, 500);
  }
}

TEST(SharpnessReport, IsReadOnlyWhenWholeAndLit) {
  // sum 50000, luminance 1000, sequence 7
  const std::vector<uint8_t> whole{0x50, 0xC3, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 7, 0, 0, 0};
  const std::optional<LensSharpness> read = ReadSharpnessReport(whole);
  ASSERT_TRUE(read);
  EXPECT_DOUBLE_EQ(read->sharpness, 50.0);
  EXPECT_DOUBLE_EQ(read->luminance, 1000.0);
  EXPECT_EQ(read->sequence, 7u);

  std::vector<uint8_t> dark = whole;
  dark[8] = dark[9] = 0;
  EXPECT_FALSE(ReadSharpnessReport(dark));
  EXPECT_FALSE(ReadSharpnessReport(std::span(whole).first(15)));
}

}  // namespace
}  // namespace orvex

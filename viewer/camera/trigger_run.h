#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "viewer/camera/capture_sequence.h"

namespace skylarq::camera {

enum class TriggerMode { Video = 0, Software = 1, External = 2 };
enum class RunState { Idle = 0, Single = 1, Loop = 2, Record = 3, Multiple = 4 };

/// How long a camera may take to answer a trigger: its share of the exposure, a base and a minimum. The camera
/// may report its own; these hold otherwise.
struct TriggerTimeout {
  int percent = 102;
  int baseMs = 4000;
  int minimumMs = 8000;

  /// The larger of (T·percent/100 + base·1000)/1000 and T/1000 + minimum, for an exposure of T µs.
  std::chrono::milliseconds For(uint32_t exposureUs) const;
};

/// Where triggers come from. A camera with IO lines has five inputs and software; one without has software and
/// its one external input. The choice gives the mode.
struct TriggerSources {
  static constexpr int kIoSoftware = 5;
  /// Without IO lines, software comes first and the input after it.
  static constexpr int kPlainExternal = 1;

  bool ioLines = false;

  int Count() const { return (ioLines ? kIoSoftware : kPlainExternal) + 1; }
  TriggerMode ModeOf(int source) const;
  /// A stored choice made valid: below 0 is the first, beyond the list the last.
  int Clamp(int stored) const { return std::clamp(stored, 0, Count() - 1); }
};

struct TriggerCamera {
  bool canTrigger = false;
  bool singleTrigger = false;  ///< one frame per trigger request; counts above 1 are refused
  bool repeatsItself = false;  ///< a trigger of "without end" keeps the camera going
  bool hasMix = false;         ///< takes software triggers in external mode as well
  TriggerTimeout timeout{};
};

/// The trigger runs of a camera, without widgets: which triggers to send, which frames end a run, and when a lost
/// trigger is sent again. Time comes from the injected clock, so a test can move it; `Poll` is called regularly.
class TriggerRun {
 public:
  /// Sends a trigger for n frames: 0 cancels, 0xFFFF goes on until cancelled.
  using Send = std::function<void(uint16_t frames)>;
  using Now = std::function<std::chrono::milliseconds()>;
  /// Gives the camera the exposure and gain of a step before its trigger; a zero leaves that value as it is.
  using ApplyStep = std::function<void(const SequenceStep& step)>;
  /// Asks for `OnDelayEnded` after this long; a step of a sequence waits for its delay.
  using Schedule = std::function<void(std::chrono::milliseconds delay)>;

  static constexpr uint16_t kCancel = 0;
  static constexpr uint16_t kEndless = 0xFFFF;
  static constexpr uint16_t kMaxCount = 65534;

  TriggerRun(TriggerCamera camera, Send send, Now now);

  TriggerMode Mode() const { return mode_; }
  /// Ends any run and forgets its count. Mixing applies in external mode only, and only when the camera has it.
  void SetMode(TriggerMode mode, bool mix = false);
  /// Whether software triggers are taken now.
  bool SoftwareSide() const { return mode_ == TriggerMode::Software || mix_; }

  RunState State() const { return state_; }
  uint16_t Count() const { return count_; }
  uint16_t Target() const { return target_; }
  /// In external mode, the frames that each trigger at the camera's input brings; those that arrive are counted
  /// against it, up to it, and the count starts again when it is set again.
  void SetExternalTarget(uint16_t frames);
  /// The exposure of triggered frames, which the time-out follows.
  void SetExposure(uint32_t microseconds) { exposureUs_ = microseconds; }

  /// A planned sequence is stepped here, one step before each trigger of a counted run, and the runs that trigger
  /// after each frame trigger so with it too; the camera steps a hardware sequence by itself.
  void SetSequence(SequenceMode mode, std::vector<SequenceStep> steps, ApplyStep apply, Schedule schedule);
  SequenceMode Sequence() const { return sequenceMode_; }
  /// The delay before a step has passed.
  void OnDelayEnded();

  /// Each answers false and changes nothing when a run is going or software triggers are not taken.
  bool StartSingle();
  bool StartLoop();
  /// Triggers the frames of a recording, as a loop does; the caller starts and stops the recording itself.
  bool StartRecord();
  /// `frames` between 1 and `kMaxCount`. With a sequence, its first step takes `first`, the exposure and gain that
  /// the user set for triggered frames.
  bool StartMultiple(uint16_t frames, SequenceStep first = {});
  void Stop();

  /// A triggered frame arrived.
  void OnFrame();
  /// The camera says that a trigger brought no frame. Whether the trigger was sent again.
  bool OnLostTrigger();
  /// Sends a trigger again when a single-trigger camera has not answered within its time-out, and says so.
  bool Poll();

 private:
  /// Back to no run; in external mode the count is of the external triggers' frames again.
  void EndRun();
  bool MayStart() const { return camera_.canTrigger && SoftwareSide() && state_ == RunState::Idle; }
  void Begin(RunState state);
  bool StartRepeating(RunState state);
  void Fire(uint16_t frames);
  bool RetriggerWanted() const;
  bool Planned() const { return sequenceMode_ == SequenceMode::Planned && !steps_.empty(); }
  void NextSequenceTrigger();
  void StepEntry(size_t index);

  TriggerCamera camera_;
  Send send_;
  Now now_;
  TriggerMode mode_ = TriggerMode::Video;
  bool mix_ = false;
  RunState state_ = RunState::Idle;
  uint16_t count_ = 0;
  uint16_t target_ = 0;
  uint16_t externalTarget_ = 0;  ///< the frames of each external trigger, which `target_` holds between runs
  uint32_t exposureUs_ = 0;
  std::chrono::milliseconds lastTrigger_{};
  SequenceMode sequenceMode_ = SequenceMode::Off;
  std::vector<SequenceStep> steps_;
  ApplyStep apply_;
  Schedule schedule_;
  bool delaying_ = false;
};

}  // namespace skylarq::camera

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "viewer/document/frame_hooks.h"
#include "viewer/libs/kavrel/source.h"

namespace skylarq {

/// What is being done with the video. Whoever does it says so, and others keep out of its way.
enum class Activity { Recording, TimeLapse, StillPending, BatchRecording, Broadcasting, Stacking, Stitching, Edf };

/// The running camera, stream or video file, apart from any widget. It lives on the user-interface thread, and all
/// its signals arrive there; only hooks run on the source's thread.
class LiveSession : public QObject, private kavrel::SourceListener {
  Q_OBJECT

 public:
  enum class Restart { No, Yes };

  explicit LiveSession(std::unique_ptr<kavrel::Source> source);
  ~LiveSession() override;

  HRESULT Start();
  /// Says `AboutToStop`, once, and stops the source for good.
  void Stop();

  kavrel::Source& Source() const { return *source_; }
  const kavrel::DeviceInfo& Device() const { return source_->Info(); }
  kavrel::CameraKind Kind() const { return source_->Kind(); }
  /// Null unless the source is an SDK camera. Whatever changes the size of its frames goes through `ChangeGeometry`.
  orvex::ICam* Camera() const { return source_->Camera(); }

  bool IsPaused() const { return paused_; }
  HRESULT SetPaused(bool paused);

  // Frames.

  /// The newest frame that passed the hooks; its image is null before the first.
  const kavrel::Frame& CurrentFrame() const { return current_; }
  [[nodiscard]] FrameHookHandle AddFrameHook(HookStage stage, FrameHook hook);
  /// Sends a frame down the chain from the stage `first` and on to the screen, for a hook that kept its frames and
  /// has a result. Safe on any thread.
  void InjectFrame(kavrel::Frame frame, HookStage first = HookStage::Mark);

  /// How many frames the source has delivered, and how many of them became the current frame.
  uint64_t DeliveredFrames() const { return delivered_; }
  uint64_t ShownFrames() const { return shown_; }
  /// Frames delivered per second, lately.
  double FrameRate() const { return frameRate_; }
  /// The last reading, in tenths of a degree Celsius.
  std::optional<int> Temperature() const { return temperature_; }

  // Captures.

  kavrel::CaptureFormat GetCaptureFormat() const { return captureFormat_; }
  void SetCaptureFormat(kavrel::CaptureFormat format);
  /// Asks for a still in the capture format, which comes as `StillArrived`. It is `Activity::StillPending` meanwhile.
  HRESULT RequestStill(uint64_t tag = 0);
  /// Hands on the current frame, in the capture format, as a still: `StillArrived` comes before this returns, or
  /// with the next frame when none has come yet or the one shown came before the capture format changed. It is
  /// `Activity::StillPending` while it waits; a paused camera resumes for it.
  void CopyFrameAsStill(uint64_t tag = 0);
  /// Whether a snap must be a still of the camera, at the camera's still size, rather than a copy of the frame on
  /// the screen: always for a source that takes its own stills, else as whoever shows the camera's still settings
  /// says; without a rule, a snap is a copy.
  void SetStillRule(std::function<bool()> rule) { stillRule_ = std::move(rule); }
  bool TakesCameraStill() const { return source_->TakesOwnStills() || (stillRule_ && stillRule_()); }
  /// A still of the camera where `TakesCameraStill` says so, else a copy of the current frame.
  HRESULT Snap(uint64_t tag = 0);
  /// Changes each still on the user-interface thread before `StillArrived` hands it on, as burning a grid does. It
  /// returns why the still cannot be handed on, or nothing; `StillLost` then comes in place of `StillArrived`.
  void SetStillEditor(std::function<QString(kavrel::Frame&)> editor) { stillEditor_ = std::move(editor); }

  bool IsDoing(Activity activity) const;
  bool IsIdle() const { return activities_ == 0; }
  void SetActivity(Activity activity, bool on);

  // Geometry.

  const kavrel::VideoGeometry& Geometry() const { return geometry_; }
  /// The one way to change what the frames show: says `GeometryAboutToChange`, stops the source if asked to, runs
  /// `change`, starts again, and says `GeometryChanged`. Loading a preset and hardware binning belong here too.
  HRESULT ChangeGeometry(const std::function<HRESULT(kavrel::Source&)>& change, Restart restart = Restart::Yes);
  /// These do nothing, and answer ORVEX_S_FALSE, when the value is in force.
  HRESULT SetResolution(int index);
  HRESULT SetRoi(const QRect& sensorRect);
  HRESULT SetRotation(int degrees);
  /// `value` is a factor with ORVEX_BINNING_*.
  HRESULT SetBinning(int value);
  /// Keeps the size, so recordings go on: it says `GeometryChanged` only.
  HRESULT SetFlip(bool horizontal, bool vertical);
  /// Reads the geometry and the rectangles again after the camera changed them by itself.
  void RefreshGeometry();

 signals:
  /// `CurrentFrame` is a new one. Frames that come faster than the program can show them are skipped.
  void FrameChanged();
  /// Once for every frame that the source delivered, shown or not.
  void FrameDelivered();
  void StillArrived(const skylarq::kavrel::Frame& still);
  /// A still that arrived but could not be made ready, and why; nothing of it is handed on. Without a reason, a copy of
  /// a frame that was waiting for the next one when the camera restarted, and will not come.
  void StillLost(quint64 tag, const QString& reason);
  /// See `kavrel::SourceListener::OnEvent`.
  void CameraEvent(unsigned code, int value);
  /// Every two seconds, from sources that have a sensor for it.
  void TemperatureRead(int tenthsOfCelsius);
  void PausedChanged();
  void ActivityChanged();
  /// Frames of another size may follow: the time to finish a recording.
  void GeometryAboutToChange();
  void GeometryChanged();
  /// The source delivers no more. Its owner stops the session next.
  void Failed(HRESULT reason);
  /// The last moment to use the source: remove hooks and callbacks, finish files and forget the session.
  void AboutToStop();

 private:
  /// What the source's threads have left for the user-interface thread.
  struct Inbox {
    std::optional<kavrel::Frame> newest;
    uint64_t delivered = 0;
    bool announced = false;
  };

  /// How many frames had come at a time since the start.
  struct Arrival {
    uint64_t frames = 0;
    double seconds = 0;
  };

  void OnFrame(kavrel::Frame frame) override;
  void OnStill(kavrel::Frame still) override;
  void OnEvent(unsigned code, int value) override;
  void OnFailure(HRESULT reason) override;

  void Post(kavrel::Frame frame, HookStage first, uint64_t delivered);
  void PostToSession(std::function<void()> action);
  void ReadInbox();
  double Seconds() const;
  void MeasureFrameRate();
  void ReadTemperature();
  void ForgetPendingStills();
  void HandOnStill(const kavrel::Frame& still);
  bool StillsAwaited() const { return pendingStills_ > 0 || !pendingCopies_.empty(); }

  const std::unique_ptr<kavrel::Source> source_;
  FrameHookChain hooks_;
  std::mutex inboxMutex_;
  Inbox inbox_;
  std::atomic<bool> hookFailing_ = false;  ///< a hook threw, and the user is yet to hear of it

  kavrel::Frame current_;
  std::function<QString(kavrel::Frame&)> stillEditor_;
  std::function<bool()> stillRule_;
  kavrel::VideoGeometry geometry_;
  kavrel::CaptureFormat captureFormat_ = kavrel::CaptureFormat::Rgb24;
  unsigned activities_ = 0;
  int pendingStills_ = 0;
  std::vector<uint64_t> pendingCopies_;  ///< tags of copies that wait for the next frame
  bool formatStale_ = false;             ///< the current frame came before the capture format changed
  bool paused_ = false;
  bool stopped_ = false;

  uint64_t delivered_ = 0;
  uint64_t shown_ = 0;
  double frameRate_ = 0;
  std::optional<Arrival> rateStart_;
  Arrival lastArrival_;
  QElapsedTimer clock_;
  QTimer rateTimer_;

  std::optional<int> temperature_;
  QTimer temperatureTimer_;
  std::future<void> temperatureRead_;
};

}  // namespace skylarq

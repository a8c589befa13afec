#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "viewer/document/frame_hooks.h"
#include "viewer/libs/pixwerk/live_stack.h"

namespace skylarq {

class LiveSession;

/// Live stacking of a camera's video. Each frame stops at the processing stage and goes to the engine; each stacked
/// picture goes down the rest of the chain in its place, so that marks, recordings and the screen see the stack.
/// Closing the camera ends it. A frame that cannot be stacked is left out, and the first of a run is told.
class LiveStacking : public QObject {
  Q_OBJECT

 public:
  struct Choice {
    pixwerk::LiveStackMode mode = pixwerk::LiveStackMode::Additive;
    pixwerk::LiveStackTarget target = pixwerk::LiveStackTarget::Planet;
    int number = 10;
    bool align = true;
  };

  /// Hands a stacked picture down the chain of `session`, on the engine's thread; tests give one that fails.
  using Inject = std::function<void(LiveSession& session, kavrel::Frame picture)>;

  explicit LiveStacking(QObject* parent = nullptr, Inject inject = InjectStacked);
  ~LiveStacking() override;

  bool On() const { return stack_ != nullptr; }
  void Start(LiveSession& session, const Choice& choice);
  /// Takes the hook out, waits for the frame being stacked and ends the engine, in that order: no call of either
  /// comes after.
  void Stop();

  /// False, and nothing changes, unless the number lies in 1..99.
  bool SetNumber(int frames);
  void SetAlign(bool align);

  /// Frames handed to the engine and stacked pictures that came back, since the start.
  uint32_t Input() const { return counts_->input; }
  uint32_t Output() const { return counts_->output; }

 signals:
  /// What became of the latest frame, when it differs from what became of the one before.
  void StatusChanged(pixwerk::LiveStackStatus status);
  void Stopped();

 private:
  void End();
  static void InjectStacked(LiveSession& session, kavrel::Frame picture);

  struct Counts {
    std::atomic<uint32_t> input = 0;
    std::atomic<uint32_t> output = 0;
    std::atomic<int> status = -1;
    std::atomic<bool> failed = false;  ///< a frame was left out
  };

  const Inject inject_;
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
  std::unique_ptr<pixwerk::LiveStack> stack_;
  FrameHookHandle hook_;  ///< after the engine, so that it goes first
  QPointer<LiveSession> session_;
  QMetaObject::Connection stopping_;
};

}  // namespace skylarq

#include "viewer/camera/live_stacking.h"

#include <cmath>

#include "viewer/base/free_memory.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

LiveStacking::LiveStacking(QObject* parent, Inject inject) : QObject(parent), inject_(std::move(inject)) {}

void LiveStacking::InjectStacked(LiveSession& session, kavrel::Frame picture) {
  session.InjectFrame(std::move(picture), HookStage::Mark);
}

LiveStacking::~LiveStacking() {
  // Whoever listens may be going too: the end is not announced.
  if (On()) End();
}

void LiveStacking::Start(LiveSession& session, const Choice& choice) {
  if (On()) End();
  counts_ = std::make_shared<Counts>();
  // The engine's thread reaches the session only while the engine lives, and the engine ends before the session
  // stops (`AboutToStop`), so the plain pointer cannot dangle.
  LiveSession* const target = &session;
  stack_ = std::make_unique<pixwerk::LiveStack>(
      choice.mode, choice.target,
      [this, target, counts = counts_, inject = inject_, mode = choice.mode](
          pixwerk::LiveStackStatus status, const SharedImage& stacked, int frames, uint64_t exposure, uint16_t gain) {
        if (stacked) {
          const uint32_t output = ++counts->output;
          // A sum was exposed as long as its frames together, an average as long as one of them.
          const uint32_t exposures = mode == pixwerk::LiveStackMode::Additive ? static_cast<uint32_t>(frames) : 1;
          kavrel::Frame picture{
              .image = stacked, .info = kavrel::DescribeFrame(*stacked, output), .exposures = exposures};
          // When each frame told its own exposure, which may have changed during the run, one frame time is their mean:
          // the sum's is theirs together. Otherwise the camera's exposure of now stands for it.
          if (exposure > 0) {
            picture.info.flag |= ORVEX_FRAMEINFO_EXPO_TIME;
            picture.info.expoTime = static_cast<uint32_t>(std::llround(static_cast<double>(exposure) / frames));
          }
          // The gain is the frames' when each of them told the same; otherwise the camera's of now stands for it.
          if (gain > 0) {
            picture.info.flag |= ORVEX_FRAMEINFO_EXPO_GAIN;
            picture.info.expoGain = gain;
          }
          inject(*target, std::move(picture));
        }
        if (counts->status.exchange(static_cast<int>(status)) == static_cast<int>(status)) return;
        // A status still on its way when this run stopped is of a stack that is gone.
        QMetaObject::invokeMethod(
            this,
            [this, status, counts] {
              if (On() && counts == counts_) emit StatusChanged(status);
            },
            Qt::QueuedConnection);
      },
      [this, counts = counts_](pixwerk::FrameFailure failure) {
        // Told once a run: a frame that fails for want of memory is seldom the last.
        if (counts->failed.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this, failure, counts] {
              if (!On() || counts != counts_) return;
              ShowWarning(
                  Tr(failure == pixwerk::FrameFailure::Memory ? "ids_livestacknomemory" : "ids_livestackfailed"));
            },
            Qt::QueuedConnection);
      });
  stack_->SetNumber(choice.number);
  stack_->SetAlign(choice.align);
  hook_ = session.AddFrameHook(HookStage::Process, [stack = stack_.get(), counts = counts_](kavrel::Frame& frame) {
    if (!frame.image) return;
    ++counts->input;
    const bool timed = (frame.info.flag & ORVEX_FRAMEINFO_EXPO_TIME) != 0;
    const bool gained = (frame.info.flag & ORVEX_FRAMEINFO_EXPO_GAIN) != 0;
    stack->Add(std::move(frame.image), timed ? frame.info.expoTime : 0, gained ? frame.info.expoGain : 0);
    // The frame ends here, stacked or dropped: what follows sees the stack in its place.
    frame.image = {};
  });
  session_ = &session;
  session.SetActivity(Activity::Stacking, true);
  stopping_ = connect(&session, &LiveSession::AboutToStop, this, &LiveStacking::Stop);
}

void LiveStacking::Stop() {
  if (!On()) return;
  End();
  emit Stopped();
}

void LiveStacking::End() {
  hook_.reset();
  stack_.reset();
  // The engine's buffers were made on its own thread, whose heap would keep them.
  GiveFreeMemoryBack();
  disconnect(stopping_);
  if (session_) session_->SetActivity(Activity::Stacking, false);
  session_.clear();
}

bool LiveStacking::SetNumber(int frames) { return stack_ && stack_->SetNumber(frames); }

void LiveStacking::SetAlign(bool align) {
  if (stack_) stack_->SetAlign(align);
}

}  // namespace skylarq

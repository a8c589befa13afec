#include "viewer/compose/live_focus_stacking.h"

#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"

namespace skylarq {

LiveFocusStacking::LiveFocusStacking(Shell& shell) : shell_(shell) {}

LiveFocusStacking::~LiveFocusStacking() {
  // The hook goes first, so that no frame reaches the engine while it ends.
  hook_.reset();
  engine_.reset();
}

void LiveFocusStacking::Start(LiveSession& session, pixwerk::LiveFocusMethod method) {
  Stop();
  const unsigned run = ++run_;
  *frozen_ = false;
  engine_ = std::make_unique<pixwerk::LiveFocusStack>(method, [this, run](SharedImage fused) {
    QMetaObject::invokeMethod(
        this, [this, fused = std::move(fused), run] { Show(fused, run); }, Qt::QueuedConnection);
  });
  // The hook only hands the frame over; the engine drops it when it is busy.
  hook_ = session.AddFrameHook(HookStage::Camera, [engine = engine_.get(), frozen = frozen_](kavrel::Frame& frame) {
    if (!*frozen && frame.image) engine->Offer(frame.image);
  });
  session_ = &session;
  session.SetActivity(Activity::Edf, true);
  stopping_ = connect(&session, &LiveSession::AboutToStop, this, &LiveFocusStacking::Stop);
}

void LiveFocusStacking::Stop() {
  if (!engine_) return;
  // Letting go of the hook waits for a frame that is being handed over; the engine then fuses its last one.
  hook_.reset();
  engine_.reset();
  disconnect(stopping_);
  if (session_) session_->SetActivity(Activity::Edf, false);
  session_.clear();
  // Pictures still on their way belong to this run, and may show; the window then becomes a still to be saved.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  if (const DocumentPtr document = document_.lock()) {
    document->SetKind(FrameKind::Image);
    document->SetModified(true);
  }
  document_.reset();
}

void LiveFocusStacking::Show(SharedImage fused, unsigned run) {
  if (run != run_ || !fused) return;
  if (const DocumentPtr document = document_.lock()) {
    if (document->Kind() == FrameKind::LiveEdf) document->ShowImage(std::move(fused));
    return;
  }
  if (!engine_) return;
  DocumentWindow* window =
      shell_.OpenImageWindow({.image = std::move(fused), .captured = true, .kind = FrameKind::LiveEdf});
  if (!window) return Stop();
  document_ = window->Document();
  // Closing the window ends the stacking.
  connect(window, &QObject::destroyed, this, [this, run] {
    if (run == run_) Stop();
  });
}

}  // namespace skylarq

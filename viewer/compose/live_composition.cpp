#include "viewer/compose/live_composition.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "viewer/base/free_memory.h"
#include "viewer/base/settings.h"
#include "viewer/base/zoom.h"
#include "viewer/compose/live_canvas.h"
#include "viewer/compose/live_inset.h"
#include "viewer/compose/live_settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixora/samples.h"
#include "viewer/libs/pixwerk/live_stitch.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

// How far the frame moves before the view follows it.
constexpr int kFollowTolerance = 16;
// The printing density that a finished panorama is given, in dots per inch both ways; 0 for none.
inline const Setting<int> kCaptureDpi{"Settings/CaptureDPI", 0};

SharedImage OpeningFrame(const LiveSession& session, uint8_t level) {
  if (session.CurrentFrame().image) return session.CurrentFrame().image;
  // Before the first frame: grey of `level` in the frames' size.
  const QSize size = session.Geometry().FrameSize();
  if (size.isEmpty()) return nullptr;
  ImageDib blank = ImageDib::Create(size.width(), size.height(), {24});
  if (blank.IsNull()) return nullptr;
  std::ranges::fill(blank.Bytes(), level);
  return Share(std::move(blank));
}

/// What the engine has handed over that the user-interface thread has not yet shown. Each picture supersedes the one
/// before, so only the newest waits, with one call on its way to show it: a window that cannot show pictures as fast
/// as they come never holds more than one of them. A picture of null means "the one shown", and leaves a picture
/// that is still waiting in place.
class PendingPicture {
 public:
  /// True when nothing was waiting, so that a call must go to show it.
  bool Put(SharedImage picture, StatusValue quality) {
    const std::lock_guard lock(mutex_);
    const bool wake = !waiting_;
    if (picture || wake) picture_ = std::move(picture);
    quality_ = std::move(quality);
    waiting_ = true;
    return wake;
  }

  std::pair<SharedImage, StatusValue> Take() {
    const std::lock_guard lock(mutex_);
    waiting_ = false;
    return {std::exchange(picture_, nullptr), std::exchange(quality_, {})};
  }

 private:
  std::mutex mutex_;
  bool waiting_ = false;
  SharedImage picture_;
  StatusValue quality_;
};

}  // namespace

void StopAfterFailure(const QPointer<LiveComposition>& live, const char* key) {
  QMetaObject::invokeMethod(
      live,
      [live, key] {
        if (!live || !live->On()) return;
        live->Stop();
        ShowWarning(Tr(key));
      },
      Qt::QueuedConnection);
}

bool LiveWindowInFront(const Shell& shell) {
  const DocumentWindow* window = shell.ActiveWindow();
  return window && window->Kind() == WindowKind::Video;
}

LiveSession* LiveCameraInFront(Shell& shell, Activity other) {
  if (!LiveWindowInFront(shell)) return nullptr;
  LiveSession* session = shell.Service<LiveVideo>().Session();
  if (!session) return nullptr;
  const Activity busy[] = {other,
                           Activity::Recording,
                           Activity::BatchRecording,
                           Activity::TimeLapse,
                           Activity::Broadcasting,
                           Activity::StillPending};
  return std::ranges::none_of(busy, [session](Activity activity) { return session->IsDoing(activity); }) ? session
                                                                                                         : nullptr;
}

LiveComposition::LiveComposition(Shell& shell, FrameKind kind, Activity activity, const QString& section,
                                 const char* name, bool inset)
    : shell_(shell),
      kind_(kind),
      activity_(activity),
      withInset_(inset),
      keepsCalibration_(section + "/Res", 1),
      name_(name) {
  kInsetSize.OnChange(this, [this] {
    if (inset_) inset_->SetWidthPercent(LiveInset::WidthPercent(kInsetSize.Get()));
  });
}

LiveComposition::~LiveComposition() {
  // The hook goes first, so that no frame reaches the engine while it ends.
  hook_.reset();
  engine_ = {};
}

void LiveComposition::Start(LiveSession& session, const MakeEngine& make) {
  Stop();
  const unsigned run = ++run_;
  *frozen_ = false;
  // The frames are the live video's pixels, so its calibration holds for them.
  const LiveWindow* live = shell_.Service<LiveVideo>().Window();
  const ImageDocument* video = live ? live->Document().get() : nullptr;
  resolution_ = video && keepsCalibration_.Get() != 0 ? video->Resolution() : 0;
  magnificationName_ = resolution_ > 0 ? video->MagnificationName() : QString();
  // A monochrome camera's picture is grey in colour pixels, and saving may store it as grey.
  monochrome_ = session.Device().HasFlag(ORVEX_FLAG_MONO);
  engine_ = make([this, run, pending = std::make_shared<PendingPicture>()](SharedImage picture, StatusValue quality) {
    if (!pending->Put(std::move(picture), std::move(quality))) return;
    QMetaObject::invokeMethod(
        this,
        [this, run, pending] {
          auto [shown, shownQuality] = pending->Take();
          Show(std::move(shown), shownQuality, run);
        },
        Qt::QueuedConnection);
  });
  if (withInset_) {
    inset_ =
        std::make_shared<LiveInset>(LiveInset::CornerOf(kInsetCorner.Get()), LiveInset::WidthPercent(kInsetSize.Get()));
  }
  // The hook only hands the frame over; the engine drops it when it is busy. Letting go of the hook waits for it, so
  // that `this` outlives every call.
  hook_ = session.AddFrameHook(
      HookStage::Camera, [this, offer = engine_.offer, frozen = frozen_, shown = FrameOverlay()](kavrel::Frame& frame) {
        if (!frame.image) return;
        if (shown && shown->SetFrame(frame.image)) {
          QMetaObject::invokeMethod(
              this, [shown] { shown->Refresh(); }, Qt::QueuedConnection);
        }
        if (!*frozen) offer(frame.image);
      });
  session_ = &session;
  session.SetActivity(activity_, true);
  stopping_ = connect(&session, &LiveSession::AboutToStop, this, &LiveComposition::Stop);
  // The window opens at once, on the frame it starts from, until the first result replaces it.
  Show(OpeningFrame(session, OpeningLevel()), {}, run);
}

void LiveComposition::Stop() {
  if (!On()) return;
  // Letting go of the hook waits for a frame that is being handed over; the engine then composes its last one.
  hook_.reset();
  auto* image = qobject_cast<ImageWindow*>(window_.data());
  const SharedImage kept = Finished(image);
  engine_ = {};
  // What the engine's threads made and let go stays in their heaps.
  GiveFreeMemoryBack();
  disconnect(stopping_);
  if (session_) session_->SetActivity(activity_, false);
  session_.clear();
  // Pictures still on their way belong to this run, and may show; the window then becomes a still to be saved.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  const bool keeps = kept || KeepsShownPicture();
  if (const DocumentPtr document = document_.lock(); document && keeps) {
    if (kept) document->ShowImage(kept);
    document->SetKind(FrameKind::Image);
    document->SetModified(true);
  }
  if (window_) window_->SetStatus(StatusField::Quality, {});
  if (inset_) {
    kInsetCorner.Set(static_cast<int>(inset_->CurrentCorner()));
    if (image) image->Canvas().RemoveOverlay(*inset_);
    inset_.reset();
  }
  document_.reset();
  // A window left with nothing of its own to keep goes, without asking to save what it showed meanwhile.
  if (const QPointer<DocumentWindow> window = std::exchange(window_, nullptr); window && !keeps)
    shell_.CloseWindow(*window, SavePrompt::Skip);
}

void LiveComposition::StopForClosing() {
  window_.clear();
  document_.reset();
  Stop();
}

bool LiveComposition::AskBeforeClosing(ImageWindow& window, const DocumentPtr& running) {
  // No frame is taken while the user makes up their mind, so that the picture asked about is the one kept.
  const bool frozen = Frozen();
  SetFrozen(true);
  shell_.ActivateWindow(window);
  const auto answer =
      Ask(Tr("ids_saveimage", running->Title()), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::No) {
    // The camera may have stopped it meanwhile, which leaves a picture to save: the user has said no to that too.
    // Closing every window asks this first, and a Cancel for another window then keeps this one open: it stops as
    // it would for the camera, so that the window then holds an ordinary picture, which the user may still save.
    if (Document() == running) Stop();
    running->SetModified(false);
    return true;
  }
  if (answer != QMessageBox::Yes) {
    SetFrozen(frozen);
    return false;
  }
  Stop();
  // Without a picture the window has closed already.
  if (!shell_.Windows().contains(&window)) return true;
  const ShellHooks& hooks = shell_.Hooks();
  return hooks.saveModified && hooks.saveModified(*running);
}

bool LiveComposition::RunsIn(const DocumentWindow* window) const { return On() && window && window == window_.data(); }

bool LiveComposition::IsOwnWindow(const DocumentWindow* window) const {
  return window && std::ranges::any_of(ownWindows_, [window](const auto& own) { return own.data() == window; });
}

std::shared_ptr<LiveFrameOverlay> LiveComposition::FrameOverlay() const { return inset_; }

void LiveComposition::Update(ImageWindow* /*window*/, ImageDocument& document, const SharedImage& picture) {
  if (picture) document.ShowImage(picture);
}

void LiveComposition::Show(SharedImage picture, const StatusValue& quality, unsigned run) {
  if (run != run_) return;
  if (const DocumentPtr document = document_.lock()) {
    if (document->Kind() != kind_) return;
    Update(qobject_cast<ImageWindow*>(window_.data()), *document, picture);
    if (window_) window_->SetStatus(StatusField::Quality, quality);
    return;
  }
  if (!On() || !picture) return;
  const Zoom zoom = ComputeFitZoom(OpeningExtent(picture->Size()), shell_.WorkArea(), true);
  DocumentWindow* window = shell_.OpenImageWindow({.image = std::move(picture),
                                                   .name = PlainText(Tr(name_)) + QString::number(++windows_),
                                                   .info = {.monochrome = monochrome_},
                                                   .resolution = resolution_,
                                                   .magnificationName = magnificationName_,
                                                   .captured = true,
                                                   .kind = kind_},
                                                  Activation::Activate, zoom);
  if (!window) return Stop();
  document_ = window->Document();
  window_ = window;
  ownWindows_.removeIf([](const QPointer<DocumentWindow>& own) { return own.isNull(); });
  ownWindows_ << window;
  window->SetStatus(StatusField::Quality, quality);
  if (auto* image = qobject_cast<ImageWindow*>(window)) {
    if (inset_) image->Canvas().AddOverlay(inset_, OverlayLevel::Areas);
    Opened(*image);
  }
  // Closing the window ends the composition.
  connect(window, &QObject::destroyed, this, [this, run] {
    if (run == run_) StopForClosing();
  });
}

void LiveFocusStacking::Opened(ImageWindow& window) {
  // Closing while it runs asks about the picture with the frames held, so that it cannot change under the question;
  // a window that the user discards goes unasked, and stops as it closes.
  window.mayClose = [this, &window, document = std::weak_ptr(window.Document())](SavePrompt prompt) {
    const DocumentPtr running = Document();
    if (!running || running != document.lock() || prompt == SavePrompt::Skip || !running->NeedsSave()) return true;
    return AskBeforeClosing(window, running);
  };
}

LiveStitching::LiveStitching(Shell& shell)
    : LiveComposition(shell, FrameKind::LiveStitch, Activity::Stitching, "Stitch", "ids_stitch") {}

LiveStitching::~LiveStitching() = default;

std::shared_ptr<LiveCanvas> LiveStitching::NewCanvas() {
  canvas_ = std::make_shared<LiveCanvas>();
  followed_ = {};
  return canvas_;
}

std::shared_ptr<LiveFrameOverlay> LiveStitching::FrameOverlay() const { return canvas_; }

uint8_t LiveStitching::OpeningLevel() const {
  return pixwerk::BackgroundLevel(static_cast<pixwerk::StitchBackground>(kLiveBackground.Get()));
}

void LiveStitching::Opened(ImageWindow& window) {
  // Closing while it runs asks about the panorama, rather than about the frame it opened on: Cancel goes on
  // stitching, Yes stops it and saves the panorama, No stops it and lets the window go unsaved. A window that the user
  // discards stops as after No, unasked.
  window.mayClose = [this, &window, document = std::weak_ptr(window.Document())](SavePrompt prompt) {
    const DocumentPtr running = Document();
    if (!running || running != document.lock()) return true;
    // Before the first frame is placed there is nothing to keep.
    if (!canvas_ || canvas_->Extent().isEmpty() || prompt == SavePrompt::Skip) {
      StopForClosing();
      return true;
    }
    return AskBeforeClosing(window, running);
  };
  if (!canvas_) return;
  window.Canvas().AddOverlay(canvas_, OverlayLevel::Picture);
  // The window may open before the first frame is placed: it shows the frame it starts from until then.
  if (!canvas_->Extent().isEmpty()) window.Canvas().SetExtent(canvas_->Extent());
}

void LiveStitching::Update(ImageWindow* window, ImageDocument& document, const SharedImage& picture) {
  if (!canvas_ || !window) return LiveComposition::Update(window, document, picture);
  ImageCanvas& canvas = window->Canvas();
  const QSize extent = canvas_->Extent();
  if (canvas.Image() || canvas.View().ImageSize() != extent) {
    canvas.SetExtent(extent);
    // The window's picture is not the canvas while it runs: the size is the canvas's.
    window->SetStatus(StatusField::Size,
                      QString("%1 %2 %3").arg(extent.width()).arg(Tr("ids_mul")).arg(extent.height()));
  }
  const QRect frame = canvas_->FramePlace();
  const Viewport& view = canvas.View();
  const QSizeF seen = QSizeF(canvas.viewport()->size()) / view.GetZoom().Factor();
  const QRectF visible(view.Centre() - QPointF(seen.width(), seen.height()) / 2, seen);
  const QPoint moved = frame.topLeft() - followed_;
  const bool follow = kFollowFrame.Get()
                          ? std::abs(moved.x()) > kFollowTolerance || std::abs(moved.y()) > kFollowTolerance
                          : !visible.contains(QRectF(frame));
  if (follow) {
    canvas.CentreOn(QRectF(frame).center());
    followed_ = frame.topLeft();
  }
  canvas.viewport()->update();
}

SharedImage LiveStitching::Finished(ImageWindow* window) {
  if (!canvas_) return nullptr;
  const std::shared_ptr<LiveCanvas> canvas = std::exchange(canvas_, nullptr);
  if (window) {
    window->Canvas().RemoveOverlay(*canvas);
    window->SetStatus(StatusField::Size, {});
  }
  ImageDib picture = canvas->Picture(kStitchAutoCrop.Get() != 0);
  if (picture.IsNull()) return nullptr;
  const int perMetre = static_cast<int>(std::lround(kCaptureDpi.Get() / pixora::kMetresPerInch));
  picture.SetDensity({perMetre, perMetre});
  return Share(std::move(picture));
}

}  // namespace skylarq

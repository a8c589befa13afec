#include "viewer/compose/live_composite.h"

#include <cstring>

#include "viewer/base/jobs.h"
#include "viewer/compose/dyeing.h"
#include "viewer/document/live_session.h"

namespace skylarq {
namespace {

/// Whether `told` lies nearer to `after` than to `before`: cameras round what they are given, and a frame may tell its
/// exposure otherwise rounded than the camera reads it.
bool NearerTo(uint32_t told, uint32_t after, uint32_t before) {
  const auto distance = [told](uint32_t value) { return told > value ? told - value : value - told; };
  return distance(after) < distance(before);
}

/// The time exposed for, of an automatic exposure the one that it chose last.
std::chrono::microseconds TimeOf(const std::optional<camera::ExposureState>& state) {
  return std::chrono::microseconds(state ? state->exposedUs : 0);
}

}  // namespace

LiveComposite::LiveComposite(LiveSession& session, CompositeSession composite, CanvasComposer compose)
    : width_(composite.Width()), height_(composite.Height()), compose_(compose), composite_(std::move(composite)) {
  worker_ = std::thread([this] { Work(); });
  hook_ = session.AddFrameHook(HookStage::Process, [this](kavrel::Frame& frame) { OnFrame(frame); });
}

LiveComposite::~LiveComposite() {
  hook_.reset();
  {
    const std::scoped_lock lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void LiveComposite::Update(const CompositeSession& composite) {
  {
    const std::scoped_lock lock(mutex_);
    composite_ = composite;
    recompose_ = true;
  }
  wake_.notify_one();
}

LiveComposite::KeptFrame LiveComposite::Frame() const {
  const std::scoped_lock lock(mutex_);
  return frame_;
}

SharedImage LiveComposite::Canvas() const {
  const std::scoped_lock lock(mutex_);
  return canvas_;
}

void LiveComposite::FitAll() {
  {
    const std::scoped_lock lock(mutex_);
    fit_ = true;
    recompose_ = true;
  }
  wake_.notify_one();
}

void LiveComposite::OnFrame(kavrel::Frame& frame) {
  const DyeColour tint = tint_.load();
  const SharedImage& image = frame.image;
  if (!image) return;
  // Only 24-bit frames of the video's size take part: after a change of resolution the channels no longer fit.
  if (image->Form() != ImageForm::Colour || image->Width() != width_ || image->Height() != height_) {
    if (videoFits_.exchange(false)) {
      QMetaObject::invokeMethod(
          this, [this] { emit VideoLeft(); }, Qt::QueuedConnection);
    }
    return;
  }
  // The frames are kept also while no channel waits, so that an Add right after one does takes the video of now, and
  // not the frame kept when the last channel was filled, before any change of the scene or of the resolution since.
  // The source reuses its frames, so the composite keeps a copy of its own rather than holding on to them.
  const bool waits = tint != kNoNextChannel;
  if (std::shared_ptr<ImageDib> copy = framePool_.Take(image->Size(), image->Format())) {
    std::memcpy(copy->Bytes().data(), image->Bytes().data(), image->Bytes().size());
    {
      const std::scoped_lock lock(mutex_);
      frame_ = {.image = std::move(copy),
                .number = frame_.number + 1,
                .info = frame.info,
                .arrived = std::chrono::steady_clock::now()};
      if (waits) recompose_ = true;
    }
    if (waits) wake_.notify_one();
    // Only once the frame is kept: what Add takes after it is never the frame from before the change.
    videoFits_.store(true);
  }
  if (waits && (tint & kWhiteDye) != kWhiteDye) TintFrame(frame, tintPool_, tint);
}

void LiveComposite::ComposeCanvas(const CompositeSession& composite, ImageDib& canvas, const SharedImage& liveFrame) {
  composite.ComposeInto(canvas, liveFrame);
}

void LiveComposite::Work() {
  while (true) {
    // Thrown out of this thread, an exception would end the program, and every picture not yet saved with it. The
    // composite stays as it was, and the next change composes again.
    try {
      if (!ComposeNext()) return;
    } catch (...) {
      if (!failing_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
              failing_ = false;
              TellBackgroundFailure(typeid(LiveComposite));
            },
            Qt::QueuedConnection);
      }
    }
  }
}

bool LiveComposite::ComposeNext() {
  CompositeSession composite;
  SharedImage frame;
  bool fit = false;
  {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return recompose_ || stop_; });
    if (stop_) return false;
    recompose_ = false;
    composite = composite_;
    frame = frame_.image;
    std::swap(fit, fit_);
  }
  if (fit && composite.BestFit(CompositeScope::All, std::nullopt, frame)) {
    {
      const std::scoped_lock lock(mutex_);
      composite_.GlobalLevels() = composite.Globals().levels;
    }
    QMetaObject::invokeMethod(
        this, [this, levels = composite.Globals().levels] { emit LevelsFitted(levels); }, Qt::QueuedConnection);
  }
  std::shared_ptr<ImageDib> canvas = canvasPool_.Take(QSize(width_, height_), ImageFormat{24});
  if (!canvas) return true;
  compose_(composite, *canvas, frame);
  {
    const std::scoped_lock lock(mutex_);
    canvas_ = std::move(canvas);
  }
  if (!notifying_.exchange(true)) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          notifying_ = false;
          emit Composed();
        },
        Qt::QueuedConnection);
  }
  return true;
}

bool ExposedAfter(const LiveComposite::KeptFrame& frame, const ExposureChange& change) {
  if (frame.number <= change.frame) return false;
  const std::optional<camera::ExposureState>& before = change.before;
  const std::optional<camera::ExposureState>& taken = change.taken;
  if (!change.byTime && before && taken && !before->automatic && !taken->automatic) {
    // A frame that tells its exposure says itself which of the two it was exposed with, for each part that changed.
    // It tells the time that the camera exposed for: two times given that the camera fits to one are exposed alike.
    const bool timeChanged = before->exposedUs != taken->exposedUs;
    const bool gainChanged = before->gain != taken->gain;
    const bool timeTold = (frame.info.flag & ORVEX_FRAMEINFO_EXPO_TIME) != 0;
    const bool gainTold = (frame.info.flag & ORVEX_FRAMEINFO_EXPO_GAIN) != 0;
    if (timeChanged && timeTold && !NearerTo(frame.info.expoTime, taken->exposedUs, before->exposedUs)) return false;
    if (gainChanged && gainTold && !NearerTo(frame.info.expoGain, taken->gain, before->gain)) return false;
    if ((!timeChanged || timeTold) && (!gainChanged || gainTold)) return true;
  }
  // Otherwise by when it came. The frame under way at the change may still be exposed as before, and its exposure
  // ends at most the old exposure time after the change; a frame begun after that ends no earlier than the new
  // exposure time later. What was exposed before comes within the time that a frame takes from the camera to here.
  return frame.arrived >= change.at + TimeOf(before) + TimeOf(taken);
}

}  // namespace skylarq

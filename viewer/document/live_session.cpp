#include "viewer/document/live_session.h"

#include <QPointer>
#include <algorithm>

#include "viewer/base/jobs.h"

namespace skylarq {
namespace {

using namespace std::chrono_literals;

constexpr auto kRateInterval = 1s;
constexpr auto kTemperatureInterval = 2s;
/// Without a frame for this long, and for twice the last distance between two, the rate is zero.
constexpr double kShortestSilenceSeconds = 3;

unsigned BitOf(Activity activity) { return 1u << static_cast<unsigned>(activity); }

}  // namespace

LiveSession::LiveSession(std::unique_ptr<kavrel::Source> source) : source_(std::move(source)) {
  connect(&rateTimer_, &QTimer::timeout, this, &LiveSession::MeasureFrameRate);
  connect(&temperatureTimer_, &QTimer::timeout, this, &LiveSession::ReadTemperature);
}

LiveSession::~LiveSession() { Stop(); }

HRESULT LiveSession::Start() {
  if (const HRESULT result = source_->Start(*this); result < 0) return result;
  geometry_ = source_->Geometry();
  clock_.start();
  rateTimer_.start(kRateInterval);
  temperatureTimer_.start(kTemperatureInterval);
  ReadTemperature();
  return ORVEX_S_OK;
}

void LiveSession::Stop() {
  if (std::exchange(stopped_, true)) return;
  rateTimer_.stop();
  temperatureTimer_.stop();
  emit AboutToStop();
  if (temperatureRead_.valid()) temperatureRead_.wait();
  source_->Stop();
}

HRESULT LiveSession::SetPaused(bool paused) {
  if (paused == paused_) return ORVEX_S_FALSE;
  if (const HRESULT result = source_->Pause(paused); result < 0) return result;
  paused_ = paused;
  frameRate_ = 0;
  rateStart_.reset();
  emit PausedChanged();
  return ORVEX_S_OK;
}

FrameHookHandle LiveSession::AddFrameHook(HookStage stage, FrameHook hook) {
  return hooks_.Add(stage, std::move(hook));
}

void LiveSession::InjectFrame(kavrel::Frame frame, HookStage first) { Post(std::move(frame), first, 0); }

void LiveSession::OnFrame(kavrel::Frame frame) { Post(std::move(frame), HookStage::Camera, 1); }

void LiveSession::Post(kavrel::Frame frame, HookStage first, uint64_t delivered) {
  bool passed = false;
  // Thrown out of the source's thread, an exception would end the program, and every picture not yet saved with it.
  // The frame that a hook threw at goes no further; the user hears of it as of work in the background that failed.
  try {
    passed = hooks_.Run(frame, first);
  } catch (...) {
    if (!hookFailing_.exchange(true)) {
      PostToSession([this] {
        hookFailing_ = false;
        TellBackgroundFailure(typeid(LiveSession));
      });
    }
  }
  const std::lock_guard lock(inboxMutex_);
  if (passed) inbox_.newest = std::move(frame);
  inbox_.delivered += delivered;
  // One notice stands for any number of frames, so a busy program has no backlog to work off.
  if (!std::exchange(inbox_.announced, true)) PostToSession([this] { ReadInbox(); });
}

void LiveSession::PostToSession(std::function<void()> action) {
  const auto unlessStopped = [this, action = std::move(action)] {
    if (!stopped_) action();
  };
  QMetaObject::invokeMethod(this, unlessStopped, Qt::QueuedConnection);
}

void LiveSession::ReadInbox() {
  Inbox inbox;
  {
    const std::lock_guard lock(inboxMutex_);
    std::swap(inbox, inbox_);
  }
  if (inbox.delivered > 0) {
    delivered_ += inbox.delivered;
    lastArrival_ = {delivered_, Seconds()};
    if (!rateStart_ && !paused_) rateStart_ = lastArrival_;
  }

  // Whoever hears a signal may close the session.
  const QPointer<LiveSession> self(this);
  const auto isRunning = [&] { return self && !stopped_; };
  if (inbox.newest) {
    const bool resized = current_.image && current_.image->Size() != inbox.newest->image->Size();
    current_ = std::move(*inbox.newest);
    formatStale_ = false;
    ++shown_;
    if ((resized || shown_ == 1) && current_.image->Size() != geometry_.FrameSize()) RefreshGeometry();
    if (isRunning()) emit FrameChanged();
    for (const uint64_t tag : std::exchange(pendingCopies_, {})) {
      if (isRunning()) CopyFrameAsStill(tag);
    }
    if (isRunning()) SetActivity(Activity::StillPending, StillsAwaited());
  }
  for (uint64_t frame = 0; frame < inbox.delivered && isRunning(); ++frame) emit FrameDelivered();
}

double LiveSession::Seconds() const { return static_cast<double>(clock_.nsecsElapsed()) / std::nano::den; }

/// Measures from one arrival to another, which is as true for long exposures as for fast video.
void LiveSession::MeasureFrameRate() {
  if (!rateStart_) return;
  const auto frames = static_cast<double>(lastArrival_.frames - rateStart_->frames);
  const double seconds = lastArrival_.seconds - rateStart_->seconds;
  if (frames > 0 && seconds > 0) {
    frameRate_ = frames / seconds;
    rateStart_ = lastArrival_;
  } else if (const double silence = Seconds() - lastArrival_.seconds;
             silence > kShortestSilenceSeconds && silence * frameRate_ > 2) {
    frameRate_ = 0;
  }
}

/// The camera may take its time to answer, as during a long transfer.
void LiveSession::ReadTemperature() {
  if (temperatureRead_.valid() && temperatureRead_.wait_for(0s) != std::future_status::ready) return;
  temperatureRead_ = std::async(std::launch::async, [this] {
    const std::optional<int> tenths = source_->Temperature();
    if (!tenths) return;
    PostToSession([this, tenths] {
      temperature_ = tenths;
      emit TemperatureRead(*tenths);
    });
  });
}

void LiveSession::OnEvent(unsigned code, int value) {
  PostToSession([this, code, value] {
    if (Camera() && (code == ORVEX_EVENT_ROI || code == ORVEX_EVENT_FACTORY)) RefreshGeometry();
    emit CameraEvent(code, value);
  });
}

void LiveSession::OnFailure(HRESULT reason) {
  PostToSession([this, reason] { emit Failed(reason); });
}

void LiveSession::SetCaptureFormat(kavrel::CaptureFormat format) {
  if (std::exchange(captureFormat_, format) == format) return;
  // The frame on the screen came before the change, and may lack the new form that the next one has.
  formatStale_ = current_.image != nullptr;
  source_->SetCaptureFormat(format);
}

HRESULT LiveSession::RequestStill(uint64_t tag) {
  if (const HRESULT result = source_->RequestStill(captureFormat_, tag); result < 0) return result;
  ++pendingStills_;
  // A paused camera would keep the still back.
  SetPaused(false);
  SetActivity(Activity::StillPending, true);
  return ORVEX_S_OK;
}

void LiveSession::CopyFrameAsStill(uint64_t tag) {
  // A held frame is what the user sees and wants, in whatever form it has; otherwise a copy waits for a frame in the
  // form of captures, and a paused camera would keep that back.
  if (!current_.image || (formatStale_ && !paused_)) {
    pendingCopies_.push_back(tag);
    SetPaused(false);
    SetActivity(Activity::StillPending, true);
    return;
  }
  kavrel::Frame still = current_;
  still.tag = tag;
  HandOnStill(still);
}

HRESULT LiveSession::Snap(uint64_t tag) {
  if (TakesCameraStill()) return RequestStill(tag);
  CopyFrameAsStill(tag);
  return ORVEX_S_OK;
}

void LiveSession::OnStill(kavrel::Frame still) {
  PostToSession([this, still = std::move(still)] {
    pendingStills_ = std::max(pendingStills_ - 1, 0);
    SetActivity(Activity::StillPending, StillsAwaited());
    HandOnStill(still);
  });
}

void LiveSession::HandOnStill(const kavrel::Frame& still) {
  if (!stillEditor_) return emit StillArrived(still);
  kavrel::Frame edited = still;
  if (const QString failure = stillEditor_(edited); !failure.isEmpty()) return emit StillLost(still.tag, failure);
  emit StillArrived(edited);
}

void LiveSession::ForgetPendingStills() {
  // A still asked of the camera may be on its way still, and comes if it is; a copy waits for a frame that the
  // restart has taken away.
  pendingStills_ = 0;
  const std::vector<uint64_t> forgotten = std::exchange(pendingCopies_, {});
  SetActivity(Activity::StillPending, false);
  const QPointer<LiveSession> self(this);
  for (const uint64_t tag : forgotten) {
    emit StillLost(tag, {});
    if (!self) return;
  }
}

bool LiveSession::IsDoing(Activity activity) const { return activities_ & BitOf(activity); }

void LiveSession::SetActivity(Activity activity, bool on) {
  if (on == IsDoing(activity)) return;
  activities_ ^= BitOf(activity);
  emit ActivityChanged();
}

HRESULT LiveSession::ChangeGeometry(const std::function<HRESULT(kavrel::Source&)>& change, Restart restart) {
  const QPointer<LiveSession> self(this);
  if (!stopped_) emit GeometryAboutToChange();
  if (!self || stopped_) return ORVEX_E_UNEXPECTED;

  // A held picture would no longer match its geometry.
  SetPaused(false);
  if (restart == Restart::Yes) source_->Stop();
  HRESULT result = change(*source_);
  {
    const std::lock_guard lock(inboxMutex_);
    if (restart == Restart::Yes) inbox_.newest.reset();
  }
  if (restart == Restart::Yes) {
    ForgetPendingStills();
    if (!self) return ORVEX_E_UNEXPECTED;
    if (const HRESULT started = source_->Start(*this); started < 0) {
      OnFailure(started);
      result = started;
    }
  }
  rateStart_.reset();
  RefreshGeometry();
  return result;
}

HRESULT LiveSession::SetResolution(int index) {
  if (index == geometry_.resolutionIndex) return ORVEX_S_FALSE;
  return ChangeGeometry([index](kavrel::Source& source) { return source.SetResolution(index); });
}

HRESULT LiveSession::SetRoi(const QRect& sensorRect) {
  const QRect whole({}, geometry_.sensor);
  if ((sensorRect.isNull() ? whole : sensorRect) == geometry_.Region()) return ORVEX_S_FALSE;
  return ChangeGeometry([&](kavrel::Source& source) { return source.SetRoi(sensorRect); });
}

HRESULT LiveSession::SetRotation(int degrees) {
  if (degrees == geometry_.rotation) return ORVEX_S_FALSE;
  return ChangeGeometry([degrees](kavrel::Source& source) { return source.SetRotation(degrees); });
}

HRESULT LiveSession::SetBinning(int value) {
  int current = 0;
  if (Camera() && Camera()->get_Option(ORVEX_OPTION_BINNING, &current) >= 0 && current == value) return ORVEX_S_FALSE;
  return ChangeGeometry([value](kavrel::Source& source) { return source.SetBinning(value); });
}

HRESULT LiveSession::SetFlip(bool horizontal, bool vertical) {
  if (horizontal == geometry_.flipHorizontal && vertical == geometry_.flipVertical) return ORVEX_S_FALSE;
  const HRESULT result = source_->SetFlip(horizontal, vertical);
  SetPaused(false);
  RefreshGeometry();
  return result;
}

void LiveSession::RefreshGeometry() {
  geometry_ = source_->Geometry();
  emit GeometryChanged();
}

}  // namespace skylarq

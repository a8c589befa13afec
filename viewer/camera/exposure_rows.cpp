#include "viewer/camera/exposure_rows.h"

#include <algorithm>
#include <utility>

#include "include/orvex/options.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/ae_options.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {
namespace {

constexpr int kAutoFollowMs = 500;

/// The time that the camera really exposes for, after its own rounding and the steps against flicker; the time asked
/// for where the camera cannot tell, as when it does not stream. What the user asks for is written as it stands, up
/// to `longest`, and `written` hears of it.
Control AsExposed(orvex::ICam& camera, Control requested, int64_t longest, std::function<void()> written) {
  std::optional<Range> range;
  if (requested.Exists()) {
    const Range& full = requested.GetRange();
    range = Range{full.minimum, std::min(full.maximum, longest), std::min(full.fallback, longest)};
  }
  auto shared = std::make_shared<Control>(std::move(requested));
  return Control(
      range,
      [&camera, shared]() -> std::optional<int64_t> {
        unsigned real = 0;
        if (camera.get_RealExpoTime(&real) >= 0) return real;
        return shared->Get();
      },
      [shared, written = std::move(written)](int64_t value) {
        const HRESULT result = shared->Set(value);
        written();
        return result;
      });
}

}  // namespace

ExposureRows::ExposureRows(const GroupContext& context, QWidget& owner, Reach reach)
    : QObject(&owner),
      shell_(context.shell),
      session_(context.session),
      camera_(*context.sdk),
      owner_(owner),
      reach_(reach),
      autoControl_(std::make_unique<Control>(SdkControl(camera_, SdkSetting::AutoExposure))),
      auto_(new QCheckBox(Tr("ids_autoexposure"))),
      target_(new SliderRow(Tr("ids_expta"), SdkControl(camera_, SdkSetting::AutoExposureTarget))),
      time_(new SliderRow(Tr("ids_exposuretime"), ExposureControl())),
      gain_(new SliderRow(Tr("ids_gain"), GainControl())),
      defaults_(Button("ids_default", &owner)),
      options_(Button("ids_aeoptions", &owner)),
      buttons_(ButtonRow({defaults_, options_})) {
  ReadRanges();
  NotifyRealExposure(true);
  if (!reach_.gain) gain_->hide();
  connect(options_, &QPushButton::clicked, this, [this] {
    if (RunAeOptions(&owner_, camera_, Sdk().DefaultAeMaxGain(), reach_.gain)) Refresh();
  });
  new AutoExposurePause(context.session, *auto_);
  connect(auto_, &QCheckBox::toggled, this, [this](bool on) {
    autoControl_->Set(on ? 1 : 0);
    Refresh();
  });
  // The defaults of the target, the time and the gain; automatic exposure stays as it is.
  connect(defaults_, &QPushButton::clicked, this, [this] {
    for (SliderRow* row : {target_, time_, gain_}) row->Reset();
    Refresh();
  });
  // The longest exposure, and with it the scale, may follow the video size.
  connect(&context.session, &LiveSession::GeometryChanged, this, [this] {
    ReadRanges();
    Refresh();
    NotifyRealExposure(true);
  });
  // Automatic exposure tells of its changes; this catches cameras that do not.
  connect(&follow_, &QTimer::timeout, this, [this] {
    time_->Refresh();
    gain_->Refresh();
    NotifyRealExposure();
  });
}

void ExposureRows::Refresh() {
  const bool automatic = autoControl_->Get().value_or(0) != 0;
  {
    const QSignalBlocker blocker(auto_);
    auto_->setChecked(automatic);
  }
  // Policies 0 and 2 leave the gain, or the time, to the user while automatic exposure runs; without a gain,
  // automatic exposure has only the time.
  int policy = 1;
  if (reach_.gain) camera_.get_Option(ORVEX_OPTION_AUTOEXP_POLICY, &policy);
  auto_->setEnabled(!triggered_ && autoControl_->Exists());
  options_->setEnabled(!triggered_ && autoControl_->Exists());
  defaults_->setEnabled(!triggered_);
  target_->setEnabled(!triggered_ && automatic && target_->GetControl().Exists());
  time_->setEnabled(!triggered_ && (!automatic || policy == 2) && time_->GetControl().Exists());
  const bool gainFree = triggered_ ? !running_ : !automatic || policy == 0;
  gain_->setEnabled(gainFree && gain_->GetControl().Exists());
  automatic ? follow_.start(kAutoFollowMs) : follow_.stop();
  for (SliderRow* row : {target_, time_, gain_}) row->Refresh();
}

void ExposureRows::OnCameraEvent(unsigned code) {
  if (code != ORVEX_EVENT_EXPOSURE) return;
  // Automatic exposure may have been switched elsewhere, and with it the target.
  for (SliderRow* row : {target_, time_, gain_}) row->Refresh();
  NotifyRealExposure();
}

void ExposureRows::OnExposureNews(ExposureNews news) {
  if (news != ExposureNews::TimeAndGain) return;
  for (SliderRow* row : {target_, time_, gain_}) row->Refresh();
  NotifyRealExposure();
}

void ExposureRows::SetTriggered(bool triggered, bool running, bool gainAtOnce) {
  const bool wasTriggered = triggered_;
  triggered_ = triggered;
  running_ = running;
  holdGain_ = triggered && !gainAtOnce;
  if (!holdGain_) SendHeldGain();
  Refresh();
  // Back in video, the live window counts the video's exposure again.
  if (wasTriggered && !triggered) NotifyRealExposure(true);
}

void ExposureRows::ShowVideoRows(bool shown) {
  for (QWidget* widget : std::initializer_list<QWidget*>{auto_, target_, time_, defaults_, options_}) {
    widget->setVisible(shown);
  }
}

void ExposureRows::SendHeldGain() {
  const std::optional<int64_t> held = std::exchange(heldGain_, std::nullopt);
  if (held) SdkControl(camera_, SdkSetting::Gain).Set(*held);
  gain_->Refresh();
}

/// The gain of the camera, but one chosen while software triggers are taken waits for the run, so that it does not
/// change the frames of video or of a run still going out at the camera; the row shows it as chosen meanwhile.
Control ExposureRows::GainControl() {
  Control camera = SdkControl(camera_, SdkSetting::Gain);
  std::optional<Range> range;
  if (camera.Exists()) range = camera.GetRange();
  return Control(
      range, [this, camera]() -> std::optional<int64_t> { return heldGain_ ? heldGain_ : camera.Get(); },
      [this, camera](int64_t value) -> HRESULT {
        if (!holdGain_) return camera.Set(value);
        heldGain_ = value;
        return ORVEX_S_OK;
      });
}

Control ExposureRows::ExposureControl() {
  return AsExposed(camera_, SdkControl(camera_, SdkSetting::ExposureTime), reach_.longestUs,
                   [this] { NotifyRealExposure(); });
}

/// Tells the live window how long a frame of video is exposed when that changed, or with `always` in any case, so
/// that an exposure of seconds shows how far it has come as those of trigger runs do. Triggered frames are counted
/// by the trigger's rows.
void ExposureRows::NotifyRealExposure(bool always) {
  unsigned real = 0;
  if (triggered_ || camera_.get_RealExpoTime(&real) < 0 || (real == notifiedExposure_ && !always)) return;
  notifiedExposure_ = real;
  if (LiveWindow* window = shell_.Service<LiveVideo>().Window(); window && window->Session() == &session_) {
    window->StartCountdown(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(real)),
                           true);
  }
}

/// Takes the camera's ranges of time and gain, and everything that depends on them.
void ExposureRows::ReadRanges() {
  time_->SetControl(ExposureControl());
  gain_->SetControl(GainControl());
  if (time_->GetControl().Exists()) {
    const Range range = time_->GetControl().GetRange();
    const ExposureScale scale(static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
    time_->SetScale({[scale](int64_t t) { return scale.ToPosition(static_cast<uint32_t>(t)); },
                     [scale](int position) { return int64_t{scale.ToTime(position)}; }},
                    scale.Bottom(), scale.Top());
    time_->SetFormatter([](int64_t t) { return FormatExposureTime(static_cast<uint32_t>(t)); });
    // The entry starts from the time asked for, which the row shows rounded as the camera uses it.
    time_->SetValueEditor([this, range](int64_t shown) -> std::optional<int64_t> {
      unsigned requested = static_cast<unsigned>(shown);
      camera_.get_ExpoTime(&requested);
      return AskExposureTime(&owner_, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum),
                             requested);
    });
  }
  const int64_t leastGain = gain_->GetControl().Exists() ? gain_->GetControl().GetRange().minimum : 0;
  gain_->SetFormatter([leastGain](int64_t gain) { return FormatGain(gain, leastGain, ChosenGainDisplay()); });
  if (gain_->GetControl().Exists()) {
    const Range range = gain_->GetControl().GetRange();
    gain_->SetValueEditor(
        [this, range](int64_t current) { return AskGain(&owner_, range.minimum, range.maximum, current); });
  }
}

}  // namespace skylarq::camera

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "include/orvex/options.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/ae_options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/camera/trigger_run.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {
namespace {

constexpr int kAutoFollowMs = 500;

/// The time that the camera really exposes for, after its own rounding and the steps against flicker; the time asked
/// for where the camera cannot tell, as when it does not stream. What the user asks for is written as it stands, and
/// `written` hears of it.
Control AsExposed(orvex::ICam& camera, Control requested, std::function<void()> written) {
  const std::optional<Range> range = requested.Exists() ? std::optional(requested.GetRange()) : std::optional<Range>();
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

class ExposureGroup final : public CameraGroup {
 public:
  explicit ExposureGroup(const GroupContext& context)
      : shell_(context.shell),
        session_(context.session),
        camera_(*context.sdk),
        auto_(new QCheckBox(Tr("ids_autoexposure"))) {
    orvex::ICam& camera = *context.sdk;
    autoControl_ = std::make_unique<Control>(SdkControl(camera, SdkSetting::AutoExposure));
    target_ = new SliderRow(Tr("ids_expta"), SdkControl(camera, SdkSetting::AutoExposureTarget));
    time_ = new SliderRow(Tr("ids_exposuretime"), ExposureControl());
    gain_ = new SliderRow(Tr("ids_gain"), SdkControl(camera, SdkSetting::Gain));

    ReadRanges();
    NotifyRealExposure(true);

    QVBoxLayout* layout = Column(this);
    layout->addWidget(auto_);
    layout->addWidget(target_);
    layout->addWidget(time_);
    layout->addWidget(gain_);
    defaults_ = Button("ids_default", this);
    options_ = Button("ids_aeoptions", this);
    layout->addLayout(ButtonRow({defaults_, options_}));
    connect(options_, &QPushButton::clicked, this, [this, &camera] {
      if (RunAeOptions(this, camera, Sdk().DefaultAeMaxGain(), true)) Refresh();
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
    Refresh();
  }

  void Refresh() override {
    const bool automatic = autoControl_->Get().value_or(0) != 0;
    {
      const QSignalBlocker blocker(auto_);
      auto_->setChecked(automatic);
    }
    // Policies 0 and 2 leave the gain, or the time, to the user while automatic exposure runs.
    int policy = 1;
    camera_.get_Option(ORVEX_OPTION_AUTOEXP_POLICY, &policy);
    // Triggered frames take their exposure from the trigger group; the gain holds for them as for video.
    auto_->setEnabled(!triggered_ && autoControl_->Exists());
    options_->setEnabled(!triggered_ && autoControl_->Exists());
    defaults_->setEnabled(!triggered_);
    target_->setEnabled(!triggered_ && automatic && target_->GetControl().Exists());
    time_->setEnabled(!triggered_ && (!automatic || policy == 2) && time_->GetControl().Exists());
    gain_->setEnabled((!automatic || policy == 0) && gain_->GetControl().Exists());
    automatic ? follow_.start(kAutoFollowMs) : follow_.stop();
    for (SliderRow* row : {target_, time_, gain_}) row->Refresh();
  }

  void OnCameraEvent(unsigned code) override {
    if (code == ORVEX_EVENT_EXPOSURE) {
      // Automatic exposure may have been switched elsewhere, and with it the target.
      target_->Refresh();
      time_->Refresh();
      gain_->Refresh();
      NotifyRealExposure();
    }
  }

  void OnExposureNews(ExposureNews news) override {
    if (news != ExposureNews::TimeAndGain) return;
    for (SliderRow* row : {target_, time_, gain_}) row->Refresh();
    NotifyRealExposure();
  }

  void OnTriggerMode(bool triggered) override {
    triggered_ = triggered;
    Refresh();
    // Back in video, the live window counts the video's exposure again.
    if (!triggered) NotifyRealExposure(true);
  }

  SliderRow& Time() { return *time_; }

 private:
  Control ExposureControl() {
    return AsExposed(camera_, SdkControl(camera_, SdkSetting::ExposureTime), [this] { NotifyRealExposure(); });
  }

  /// Tells the live window how long a frame of video is exposed when that changed, or with `always` in any case, so
  /// that an exposure of seconds shows how far it has come as those of trigger runs do. Triggered frames are counted
  /// by the trigger's group.
  void NotifyRealExposure(bool always = false) {
    unsigned real = 0;
    if (triggered_ || camera_.get_RealExpoTime(&real) < 0 || (real == notifiedExposure_ && !always)) return;
    notifiedExposure_ = real;
    if (LiveWindow* window = shell_.Service<LiveVideo>().Window(); window && window->Session() == &session_) {
      window->StartCountdown(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(real)),
                             true);
    }
  }

  /// Takes the camera's ranges of time and gain, and everything that depends on them.
  void ReadRanges() {
    time_->SetControl(ExposureControl());
    gain_->SetControl(SdkControl(camera_, SdkSetting::Gain));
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
        return AskExposureTime(this, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum),
                               requested);
      });
    }
    const int64_t leastGain = gain_->GetControl().Exists() ? gain_->GetControl().GetRange().minimum : 0;
    gain_->SetFormatter([leastGain](int64_t gain) { return FormatGain(gain, leastGain, ChosenGainDisplay()); });
    if (gain_->GetControl().Exists()) {
      const Range range = gain_->GetControl().GetRange();
      gain_->SetValueEditor(
          [this, range](int64_t current) { return AskGain(this, range.minimum, range.maximum, current); });
    }
  }

  Shell& shell_;
  LiveSession& session_;
  orvex::ICam& camera_;
  unsigned notifiedExposure_ = 0;  ///< the real time that the live window was last told
  QCheckBox* auto_;
  QPushButton* defaults_ = nullptr;
  QPushButton* options_ = nullptr;
  bool triggered_ = false;
  std::unique_ptr<Control> autoControl_;
  SliderRow* target_;
  SliderRow* time_;
  SliderRow* gain_;
  QTimer follow_;
};

}  // namespace

CameraGroup* MakeExposureGroup(const GroupContext& context) { return new ExposureGroup(context); }

}  // namespace skylarq::camera

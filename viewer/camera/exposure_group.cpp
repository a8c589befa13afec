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

namespace skylarq::camera {
namespace {

constexpr int kAutoFollowMs = 500;

class ExposureGroup final : public CameraGroup {
 public:
  explicit ExposureGroup(const GroupContext& context)
      : camera_(*context.sdk), auto_(new QCheckBox(Tr("ids_autoexposure"))) {
    orvex::ICam& camera = *context.sdk;
    autoControl_ = std::make_unique<Control>(SdkControl(camera, SdkSetting::AutoExposure));
    target_ = new SliderRow(Tr("ids_aetarget"), SdkControl(camera, SdkSetting::AutoExposureTarget));
    time_ = new SliderRow(Tr("ids_exposuretime"), SdkControl(camera, SdkSetting::ExposureTime));
    gain_ = new SliderRow(Tr("ids_gain"), SdkControl(camera, SdkSetting::Gain));

    ReadRanges();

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
    });
    // Automatic exposure tells of its changes; this catches cameras that do not.
    connect(&follow_, &QTimer::timeout, this, [this] {
      time_->Refresh();
      gain_->Refresh();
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
      time_->Refresh();
      gain_->Refresh();
    }
  }

  void OnTriggerMode(bool triggered) override {
    triggered_ = triggered;
    Refresh();
  }

  SliderRow& Time() { return *time_; }

 private:
  /// Takes the camera's ranges of time and gain, and everything that depends on them.
  void ReadRanges() {
    time_->SetControl(SdkControl(camera_, SdkSetting::ExposureTime));
    gain_->SetControl(SdkControl(camera_, SdkSetting::Gain));
    if (time_->GetControl().Exists()) {
      const Range range = time_->GetControl().GetRange();
      const ExposureScale scale(static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
      time_->SetScale({[scale](int64_t t) { return scale.ToPosition(static_cast<uint32_t>(t)); },
                       [scale](int position) { return int64_t{scale.ToTime(position)}; }},
                      scale.Bottom(), scale.Top());
      time_->SetFormatter([](int64_t t) { return FormatExposureTime(static_cast<uint32_t>(t)); });
      time_->SetValueEditor([this, range](int64_t current) -> std::optional<int64_t> {
        return AskExposureTime(this, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum),
                               static_cast<uint32_t>(current));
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

  orvex::ICam& camera_;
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

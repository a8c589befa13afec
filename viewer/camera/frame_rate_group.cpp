// How fast an SDK camera delivers frames: a coarse speed level, or a frame rate in tenths of a frame a second with,
// where the camera has it, the share of the bus that it may take.

#include <QLabel>

#include "include/orvex/options.h"
#include "viewer/base/fixed_number.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using orvex::ICam;

constexpr double kTenths = 10;
constexpr Range kBandwidth{1, 100, 100};

QString FramesPerSecond(int64_t tenths) { return FixedNumber(static_cast<double>(tenths) / kTenths, 1); }
QString Percent(int64_t value) { return QStringLiteral("%1%").arg(value); }

/// What a read that fails leaves: the camera gives its limits only while it runs.
int OptionOrZero(ICam& camera, unsigned id) {
  int value = 0;
  return camera.get_Option(id, &value) >= 0 ? value : 0;
}

/// The speed levels between "Low" and "High".
class SpeedGroup final : public CameraGroup {
 public:
  explicit SpeedGroup(const GroupContext& context)
      : camera_(*context.sdk), speed_(new SliderRow(Tr("ids_speed"), SdkControl(camera_, SdkSetting::Speed))) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(speed_);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel(Tr("ids_speedlow")));
    ends->addStretch(1);
    ends->addWidget(new QLabel(Tr("ids_speedhigh")));
    layout->addLayout(ends);
    auto* hint = new QLabel(Tr("ids_speedhint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
  }

  void Refresh() override { speed_->SetControl(SdkControl(camera_, SdkSetting::Speed)); }

 private:
  ICam& camera_;
  SliderRow* speed_;
};

/// The frame rate within the limits that the camera gives at its present size, format and bandwidth.
class PreciseGroup final : public CameraGroup {
 public:
  PreciseGroup(const GroupContext& context, bool bandwidth)
      : camera_(*context.sdk), rate_(new SliderRow(Tr("ids_preciserate"), RateControl())), limits_(new QLabel) {
    rate_->SetFormatter(FramesPerSecond);
    QVBoxLayout* layout = Column(this);
    layout->addWidget(rate_);
    layout->addWidget(limits_);
    if (bandwidth) {
      bandwidth_ = new SliderRow(Tr("ids_bandwidth"), SdkOption(camera_, ORVEX_OPTION_BANDWIDTH, kBandwidth));
      bandwidth_->SetFormatter(Percent);
      layout->addWidget(bandwidth_);
      // The frame rates that the camera can reach follow the share of the bus that it has.
      connect(bandwidth_, &SliderRow::Changed, this, &PreciseGroup::Refresh);
    }
    auto* hint = new QLabel(Tr("ids_speedhint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    connect(&context.session, &LiveSession::GeometryChanged, this, &PreciseGroup::Refresh);
    ShowLimits();
  }

  /// The limits change with the size, the format, the bandwidth and whatever else the sensor reads out.
  void Refresh() override {
    rate_->SetControl(RateControl());
    ShowLimits();
    if (bandwidth_) bandwidth_->Refresh();
  }

 private:
  Control RateControl() {
    const int lowest = OptionOrZero(camera_, ORVEX_OPTION_MIN_PRECISE_FRAMERATE);
    const int highest = OptionOrZero(camera_, ORVEX_OPTION_MAX_PRECISE_FRAMERATE);
    return SdkOption(camera_, ORVEX_OPTION_PRECISE_FRAMERATE, {lowest, highest, highest});
  }

  void ShowLimits() {
    const Control& rate = rate_->GetControl();
    limits_->setText(rate.Exists()
                         ? QStringLiteral("[%1, %2]")
                               .arg(FramesPerSecond(rate.GetRange().minimum), FramesPerSecond(rate.GetRange().maximum))
                         : QString());
  }

  ICam& camera_;
  SliderRow* rate_;
  QLabel* limits_;
  SliderRow* bandwidth_ = nullptr;
};

}  // namespace

CameraGroup* MakeFrameRateGroup(const GroupContext& context) {
  if (!context.traits.preciseFrameRate) return new SpeedGroup(context);
  return new PreciseGroup(context, context.traits.bandwidth);
}

}  // namespace skylarq::camera

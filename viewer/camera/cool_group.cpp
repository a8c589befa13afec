#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

constexpr int kTenths = 10;

class CoolGroup final : public CameraGroup {
 public:
  explicit CoolGroup(const GroupContext& context)
      : session_(context.session),
        cooler_(std::make_unique<Control>(SdkControl(*context.sdk, SdkSetting::Cooler))),
        on_(new QCheckBox(Tr("ids_cooler"))),
        temperature_(new QLabel) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(temperature_);
    if (cooler_->Exists()) layout->addWidget(on_);
    on_->setVisible(cooler_->Exists());
    target_ = new SliderRow(Tr("ids_coolertarget"), SdkControl(*context.sdk, SdkSetting::CoolerTarget));
    target_->SetFormatter(
        [](int64_t tenths) { return Tr("ids_degreescelsius", static_cast<double>(tenths) / kTenths); });
    target_->setVisible(target_->GetControl().Exists());
    layout->addWidget(target_);
    fan_ = new SliderRow(Tr("ids_fan"), SdkControl(*context.sdk, SdkSetting::Fan));
    fan_->setVisible(fan_->GetControl().Exists());
    layout->addWidget(fan_);
    connect(on_, &QCheckBox::toggled, this, [this](bool on) {
      cooler_->Set(on ? 1 : 0);
      Refresh();
    });
    connect(&session_, &LiveSession::TemperatureRead, this, &CoolGroup::ShowTemperature);
    if (const auto tenths = session_.Temperature()) ShowTemperature(*tenths);
    Refresh();
  }

  void Refresh() override {
    {
      const QSignalBlocker blocker(on_);
      on_->setChecked(cooler_->Get().value_or(0) != 0);
    }
    target_->Refresh();
    fan_->Refresh();
  }

 private:
  void ShowTemperature(int tenths) {
    temperature_->setText(Tr("ids_sensortemperature", Tr("ids_degreescelsius", static_cast<double>(tenths) / kTenths)));
  }

  LiveSession& session_;
  std::unique_ptr<Control> cooler_;
  QCheckBox* on_;
  QLabel* temperature_;
  SliderRow* target_;
  SliderRow* fan_;
};

}  // namespace

CameraGroup* MakeCoolGroup(const GroupContext& context) { return new CoolGroup(context); }

}  // namespace skylarq::camera

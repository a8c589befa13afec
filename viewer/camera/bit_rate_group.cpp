// The bit rate of a network camera's stream, or of a his device's.

#include <QLabel>

#include "viewer/base/fixed_number.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

constexpr double kKilobitsPerMegabit = 1024;

/// Network cameras count in kilobits a second and are shown in megabits; his devices' levels are shown as they are.
QString NetRate(int64_t value) {
  return value == 0 ? QStringLiteral("0") : FixedNumber(static_cast<double>(value) / kKilobitsPerMegabit, 1);
}
QString DeviceRate(int64_t value) { return QString::number(value); }

class BitRateGroup final : public CameraGroup {
 public:
  explicit BitRateGroup(const GroupContext& context)
      : net_(context.net),
        format_(net_ ? NetRate : DeviceRate),
        rate_(new SliderRow(Tr("ids_bitratelabel"), net_ ? NetControl(*net_, QUINTEL_PARA_BIT_RATE)
                                                         : FamilyControl(*context.family, kavrel::his::kBitRate))) {
    rate_->SetFormatter(format_);
    QVBoxLayout* layout = Column(this);
    layout->addWidget(rate_);
    const Control& control = rate_->GetControl();
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel(format_(control.Exists() ? control.GetRange().minimum : 0)));
    ends->addStretch(1);
    ends->addWidget(new QLabel(format_(control.Exists() ? control.GetRange().maximum : 0)));
    layout->addLayout(ends);
    QPushButton* defaults = Button("ids_default", this);
    defaults->setEnabled(control.Exists());
    layout->addLayout(ButtonRow({defaults}));
    connect(defaults, &QPushButton::clicked, rate_, &SliderRow::Reset);
  }

  void Refresh() override { rate_->Refresh(); }

  /// What a network camera reports waits, while the user drags, for the release, which reads it back.
  void OnCameraEvent(unsigned code) override {
    if (net_ && NetParameterOfEvent(net_->Record(), code) == QUINTEL_PARA_BIT_RATE) rate_->Refresh();
  }

 private:
  kavrel::NetCamera* net_;
  SliderRow::Formatter format_;
  SliderRow* rate_;
};

}  // namespace

CameraGroup* MakeBitRateGroup(const GroupContext& context) { return new BitRateGroup(context); }

}  // namespace skylarq::camera

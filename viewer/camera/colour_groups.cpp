#include <QPushButton>
#include <QVBoxLayout>

#include "include/orvex/options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

// A group of plain sliders with a default button.

class SliderGroup : public CameraGroup {
 public:
  struct Row {
    SdkSetting setting;
    const char* caption;
  };

  SliderGroup(const GroupContext& context, std::initializer_list<Row> rows) : layout_(Column(this)) {
    for (const Row& row : rows) {
      Control control = SdkControl(*context.sdk, row.setting);
      if (!control.Exists()) continue;  // monochrome cameras have no hue, for one
      rows_.push_back(new SliderRow(Tr(row.caption), std::move(control)));
      layout_->addWidget(rows_.back());
    }
  }

  void Refresh() override {
    for (SliderRow* row : rows_) row->Refresh();
  }

 protected:
  QPushButton* AddDefaultButton(QWidget* before = nullptr) {
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : rows_) row->Reset();
    });
    layout_->addLayout(before ? ButtonRow({static_cast<QPushButton*>(before), defaults}) : ButtonRow({defaults}));
    return defaults;
  }

  QVBoxLayout* layout_;
  std::vector<SliderRow*> rows_;
};

class WhiteBalanceGroup final : public SliderGroup {
 public:
  explicit WhiteBalanceGroup(const GroupContext& context)
      : SliderGroup(context, context.traits.rgbGain
                                 ? std::initializer_list<Row>{{SdkSetting::RedGain, "ids_redgain"},
                                                              {SdkSetting::GreenGain, "ids_greengain"},
                                                              {SdkSetting::BlueGain, "ids_bluegain"}}
                                 : std::initializer_list<Row>{{SdkSetting::Temperature, "ids_temperature"},
                                                              {SdkSetting::Tint, "ids_tint"}}) {
    auto* once = Button("ids_whitebalanceonce", this);
    orvex::ICam& camera = *context.sdk;
    const bool gains = context.traits.rgbGain;
    // The result comes back as a camera event, which refreshes the sliders.
    connect(once, &QPushButton::clicked, this, [&camera, gains] {
      const HRESULT result = gains ? camera.AwbInit(nullptr, nullptr) : camera.AwbOnce(nullptr, nullptr);
      if (result < 0) ShowSystemErrorMessage(result);
    });
    AddDefaultButton(once);
  }

  void OnCameraEvent(unsigned code) override {
    if (code == ORVEX_EVENT_TEMPTINT || code == ORVEX_EVENT_WB_GAIN) Refresh();
  }
};

class ColourGroup final : public SliderGroup {
 public:
  explicit ColourGroup(const GroupContext& context)
      : SliderGroup(context, {{SdkSetting::Hue, "ids_hue"},
                              {SdkSetting::Saturation, "ids_saturation"},
                              {SdkSetting::Brightness, "ids_brightness"},
                              {SdkSetting::Contrast, "ids_contrast"},
                              {SdkSetting::Gamma, "ids_gamma"}}) {
    AddDefaultButton();
  }
};

}  // namespace

CameraGroup* MakeWhiteBalanceGroup(const GroupContext& context) { return new WhiteBalanceGroup(context); }

CameraGroup* MakeColourGroup(const GroupContext& context) { return new ColourGroup(context); }

}  // namespace skylarq::camera

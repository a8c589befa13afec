// The groups of network cameras and of the UVC families that each show one setting: the frequency of the light,
// colour or grey, and the light source.

#include <QFormLayout>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using kavrel::UvcFamily;

/// One setting, as a list or a slider, that refreshes when a network camera reports its parameter.
class SettingGroup final : public CameraGroup {
 public:
  SettingGroup(const GroupContext& context, const char* caption, Control control,
               std::optional<std::vector<ChoiceRow::Choice>> choices, std::optional<unsigned> parameter)
      : net_(context.net), parameter_(parameter) {
    if (choices) {
      choice_ = new ChoiceRow(std::move(control), std::move(*choices));
      auto* form = new QFormLayout(this);
      form->setContentsMargins(0, 0, 0, 0);
      form->addRow(Tr(caption), choice_);
    } else {
      slider_ = new SliderRow(Tr(caption), std::move(control));
      Column(this)->addWidget(slider_);
    }
  }

  void Refresh() override {
    if (choice_) choice_->Refresh();
    if (slider_) slider_->Refresh();
  }

  void OnCameraEvent(unsigned code) override {
    if (net_ && parameter_ && NetParameterOfEvent(net_->Record(), code) == parameter_) Refresh();
  }

 private:
  kavrel::NetCamera* net_;
  std::optional<unsigned> parameter_;
  ChoiceRow* choice_ = nullptr;
  SliderRow* slider_ = nullptr;
};

std::vector<ChoiceRow::Choice> Frequencies() {
  return {{Tr("ids_hz60"), ORVEX_HZ_60}, {Tr("ids_hz50"), ORVEX_HZ_50}, {Tr("ids_hzdc"), ORVEX_HZ_DC}};
}
std::vector<ChoiceRow::Choice> ColourOrGrey() { return {{Tr("ids_colour"), 0}, {Tr("ids_gray"), 1}}; }

/// The numbered property of the device's family that holds a setting, or nothing where the family has none.
std::optional<unsigned> LightSourceProperty(UvcFamily family) {
  switch (family) {
    case UvcFamily::His: return kavrel::his::kLightSource;
    case UvcFamily::Sam: return kavrel::sam::kLightSource;
    case UvcFamily::Fbs: break;
  }
  return std::nullopt;
}

}  // namespace

CameraGroup* MakeNetPowerGroup(const GroupContext& context) {
  return new SettingGroup(context, "ids_powerlabel", NetControl(*context.net, QUINTEL_PARA_HZ), Frequencies(),
                          QUINTEL_PARA_HZ);
}

CameraGroup* MakeDeviceColourModeGroup(const GroupContext& context) {
  if (context.net) {
    return new SettingGroup(context, "ids_colorgraylabel", NetControl(*context.net, QUINTEL_PARA_GREY), ColourOrGrey(),
                            QUINTEL_PARA_GREY);
  }
  return new SettingGroup(context, "ids_colorgraylabel", FamilyControl(*context.family, kavrel::his::kGrey),
                          ColourOrGrey(), std::nullopt);
}

CameraGroup* MakeDeviceLightSourceGroup(const GroupContext& context) {
  if (context.net) {
    return new SettingGroup(context, "ids_lightlevel", NetControl(*context.net, QUINTEL_PARA_LIGHT_SOURCE),
                            std::nullopt, QUINTEL_PARA_LIGHT_SOURCE);
  }
  const std::optional<unsigned> property = LightSourceProperty(context.family->Family());
  return new SettingGroup(context, "ids_lightlevel",
                          property ? FamilyControl(*context.family, *property) : Control(std::nullopt, {}, {}),
                          std::nullopt, std::nullopt);
}

}  // namespace skylarq::camera

// The groups of network cameras and UVC devices that each show one setting: the frequency of the light, colour or
// grey, and the light source.

#include <QFormLayout>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/kavrel/image_pool.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using kavrel::UvcFamily;

/// One setting, as a list or a slider, that refreshes when a network camera reports its parameter. `changed` runs
/// after the user chose from the list.
class SettingGroup final : public CameraGroup {
 public:
  SettingGroup(const GroupContext& context, const char* caption, Control control,
               std::optional<std::vector<ChoiceRow::Choice>> choices, std::optional<unsigned> parameter,
               std::function<void()> changed = {})
      : net_(context.net), parameter_(parameter) {
    if (choices) {
      choice_ = new ChoiceRow(std::move(control), std::move(*choices), std::move(changed));
      auto* form = new QFormLayout(this);
      form->setContentsMargins(0, 0, 0, 0);
      form->addRow(Tr(caption), choice_);
    } else {
      slider_ = new SliderRow(Tr(caption), std::move(control));
      Column(this)->addWidget(slider_);
    }
  }

  SliderRow* Slider() const { return slider_; }

  void Refresh() override {
    if (choice_) choice_->Refresh();
    if (slider_) slider_->Refresh();
  }

  void OnCameraEvent(unsigned code) override {
    if (net_ && parameter_ && NetParameterOfEvent(net_->Record(), code) == parameter_) Refresh();
  }

  /// What the control reaches, when the group owns it.
  void Keep(std::shared_ptr<const void> owned) { owned_ = std::move(owned); }

  /// Reads the setting again at every period while the group is open: the device's own buttons change it too, and
  /// tell nobody.
  void Follow(std::chrono::milliseconds period) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      if (isVisible()) Refresh();
    });
    timer->start(period);
  }

 private:
  kavrel::NetCamera* net_;
  std::optional<unsigned> parameter_;
  ChoiceRow* choice_ = nullptr;
  SliderRow* slider_ = nullptr;
  std::shared_ptr<const void> owned_;
};

/// Grey video for devices that cannot give it themselves: the viewer turns each frame grey, before the processing
/// that follows sees it. The hook stays with the group and does nothing while colour is chosen.
class GreyFrames {
 public:
  explicit GreyFrames(LiveSession& session)
      : hook_(
            session.AddFrameHook(HookStage::Process, [state = state_](kavrel::Frame& frame) { state->Turn(frame); })) {}

  Control Switch() const {
    return Control(
        kSwitchRange, [state = state_]() -> std::optional<int64_t> { return state->grey ? 1 : 0; },
        [state = state_](int64_t value) {
          state->grey = value != 0;
          return ORVEX_S_OK;
        });
  }

 private:
  struct State {
    std::atomic<bool> grey = false;
    kavrel::ImagePool pool;

    void Turn(kavrel::Frame& frame) {
      if (!grey || !frame.image || frame.image->Channels() != 3) return;
      const ImageDib& colour = *frame.image;
      std::shared_ptr<ImageDib> turned = pool.Take(colour.Size(), colour.Format());
      if (!turned) return;
      for (int y = 0; y < colour.Height(); ++y) {
        const uint8_t* in = colour.Row(y);
        uint8_t* out = turned->Row(y);
        for (int x = 0; x < colour.Width(); ++x, in += 3, out += 3) {
          // Blue, green and red, weighed as the eye does, in 1/256.
          const auto luma = static_cast<uint8_t>((29 * in[0] + 150 * in[1] + 77 * in[2]) >> 8);
          out[0] = out[1] = out[2] = luma;
        }
      }
      frame.image = std::move(turned);
    }
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
  FrameHookHandle hook_;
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
  // Some cameras take a mains frequency only under automatic exposure, which the exposure group then switches on.
  // Direct current has no flicker to follow, so it leaves the exposure as it is.
  Control frequency = NetControl(*context.net, QUINTEL_PARA_HZ);
  std::function<void()> changed;
  if (context.exposureChanged) {
    changed = [tell = context.exposureChanged, frequency] {
      if (frequency.Get() != ORVEX_HZ_DC) tell(ExposureNews::AutomaticOn);
    };
  }
  return new SettingGroup(context, "ids_powerlabel", std::move(frequency), Frequencies(), QUINTEL_PARA_HZ,
                          std::move(changed));
}

CameraGroup* MakeFamilyPowerGroup(const GroupContext& context) {
  kavrel::FamilyDevice& device = *context.family;
  // The devices step their exposure time by the mains frequency.
  std::function<void()> changed;
  if (context.exposureChanged) changed = [tell = context.exposureChanged] { tell(ExposureNews::TimeAndGain); };
  constexpr Range kFrequencies{ORVEX_HZ_60, ORVEX_HZ_DC, ORVEX_HZ_DC};
  switch (context.traits.layout) {
    case Layout::Fbs: {
      // The device counts 50 Hz first; what it cannot tell, or anything beyond, is direct current.
      static constexpr std::array kByValue{ORVEX_HZ_50, ORVEX_HZ_60};
      Control mains(
          kFrequencies,
          [&device]() -> std::optional<int64_t> {
            const int value = device.Get(kavrel::fbs::kMainsFrequency).value_or(ORVEX_HZ_DC);
            return value == 0 || value == 1 ? kByValue[static_cast<size_t>(value)] : ORVEX_HZ_DC;
          },
          [&device](int64_t hz) {
            const auto found = std::ranges::find(kByValue, hz);
            const int value = found == kByValue.end() ? ORVEX_HZ_DC : static_cast<int>(found - kByValue.begin());
            device.Put(kavrel::fbs::kMainsFrequency, value);
            return HRESULT{ORVEX_S_OK};
          });
      return new SettingGroup(context, "ids_powerlabel", std::move(mains), Frequencies(), std::nullopt,
                              std::move(changed));
    }
    case Layout::His:
      return new SettingGroup(context, "ids_powerlabel",
                              PropertyControl(device, kavrel::his::kMainsFrequency, kFrequencies, 1, ORVEX_HZ_DC),
                              Frequencies(), std::nullopt, std::move(changed));
    default: break;
  }
  if (context.v4l2) return MakeUvcPowerGroup(context);
  // Greyed where the driver has no such control.
  return new SettingGroup(context, "ids_powerlabel", Control(std::nullopt, {}, {}), Frequencies(), std::nullopt);
}

CameraGroup* MakeDeviceColourModeGroup(const GroupContext& context) {
  if (context.net) {
    return new SettingGroup(context, "ids_colorgraylabel", NetGrey(*context.net), ColourOrGrey(), QUINTEL_PARA_GREY);
  }
  // Fbs devices tell no ranges, and offer a negative picture in the same place.
  if (context.family && context.family->Family() == UvcFamily::Fbs) {
    std::vector<ChoiceRow::Choice> modes = ColourOrGrey();
    modes.push_back({Tr("ids_negative"), 2});
    return new SettingGroup(context, "ids_colorgraylabel",
                            FamilyControl(*context.family, kavrel::fbs::kColourMode, Range{0, 2, 0}), std::move(modes),
                            std::nullopt);
  }
  if (context.family && context.traits.greySwitch) {
    return new SettingGroup(context, "ids_colorgraylabel", FamilyControl(*context.family, kavrel::his::kGrey),
                            ColourOrGrey(), std::nullopt);
  }
  // The frames turn grey only as long as the group is there to switch them back. A sam device's histogram follows.
  auto grey = std::make_shared<GreyFrames>(context.session);
  std::function<void()> changed;
  if (context.colourModeChanged) {
    changed = [tell = context.colourModeChanged, control = grey->Switch()] { tell(control.Get() == 1); };
  }
  auto* group =
      new SettingGroup(context, "ids_colorgraylabel", grey->Switch(), ColourOrGrey(), std::nullopt, std::move(changed));
  group->Keep(std::move(grey));
  return group;
}

CameraGroup* MakeDeviceLightSourceGroup(const GroupContext& context) {
  if (context.net) {
    auto* group = new SettingGroup(context, "ids_lightlevel", NetControl(*context.net, QUINTEL_PARA_LIGHT_SOURCE),
                                   std::nullopt, QUINTEL_PARA_LIGHT_SOURCE);
    ShowOffToHighEnds(*group->Slider());
    return group;
  }
  const std::optional<unsigned> property = LightSourceProperty(context.family->Family());
  auto* group = new SettingGroup(context, "ids_lightlevel",
                                 property ? FamilyControl(*context.family, *property) : Control(std::nullopt, {}, {}),
                                 std::nullopt, std::nullopt);
  ShowOffToHighEnds(*group->Slider());
  // The lamp has a knob of its own on the device.
  constexpr std::chrono::seconds kLightFollow{1};
  if (property) group->Follow(kLightFollow);
  return group;
}

}  // namespace skylarq::camera

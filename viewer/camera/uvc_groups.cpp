#include <linux/videodev2.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "viewer/base/fixed_number.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/capture_format.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/camera/snap_record_row.h"
#include "viewer/libs/kavrel/v4l2_source.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

/// UVC devices count exposure in units of 100 µs.
constexpr int64_t kMicrosecondsPerUvcUnit = 100;
constexpr double kMicrosecondsPerMillisecond = 1000;

/// A value that is only shown: it reads as `value`, and takes nothing.
Control ShownOnly(Range range, int64_t value) {
  return Control(
      range, [value] { return std::optional(value); }, [](int64_t) { return ORVEX_E_NOTIMPL; });
}

/// Sliders, and a check box that hands some of them to the device.
class UvcSliderGroup : public CameraGroup {
 public:
  struct Row {
    uint32_t id;
    const char* caption;
    bool followsAutomatic = true;  ///< the device sets it while its automatic switch is on
  };
  struct Automatic {
    uint32_t id = 0;  ///< 0: none
    const char* caption = nullptr;
    int64_t off = 0;
    int64_t on = 1;
  };

  UvcSliderGroup(kavrel::V4l2Device& device, Automatic automatic, std::initializer_list<Row> rows)
      : device_(device), layout_(Column(this)) {
    if (automatic.id) {
      auto_ = new CheckRow(Tr(automatic.caption), V4l2Control(device, automatic.id), automatic.off, automatic.on,
                           [this] { Refresh(); });
      layout_->addWidget(auto_);
    }
    for (const Row& row : rows) {
      Control control = V4l2Control(device, row.id);
      if (!control.Exists()) continue;
      rows_.push_back(new SliderRow(Tr(row.caption), std::move(control)));
      ids_.push_back(row.id);
      followsAutomatic_.push_back(row.followsAutomatic);
      layout_->addWidget(rows_.back());
    }
  }

  void Refresh() override {
    if (auto_) auto_->Refresh();
    // While the device decides, its values are shown but not taken from the user.
    const bool manual = !IsAutomatic();
    for (size_t index = 0; index < rows_.size(); ++index) {
      rows_[index]->setEnabled((manual || !followsAutomatic_[index]) && rows_[index]->GetControl().Exists());
      rows_[index]->Refresh();
    }
  }

 protected:
  /// The ranges of some settings follow the video size.
  void ReadRanges() {
    for (size_t index = 0; index < rows_.size(); ++index) rows_[index]->SetControl(V4l2Control(device_, ids_[index]));
    Refresh();
  }

  bool IsAutomatic() const { return auto_ && auto_->isChecked(); }
  /// Asks the device who sets `id` now, and lets the box say so. The box is clear where a mode of the switch leaves
  /// the value to the user, as shutter priority leaves the exposure time.
  V4l2Modes ShowWhoDecides(uint32_t id) {
    const V4l2Modes modes = V4l2ControlModes(device_, id);
    if (auto_) {
      const QSignalBlocker blocker(auto_);
      auto_->setChecked(modes.automaticNow);
    }
    return modes;
  }
  SliderRow* Find(uint32_t id) const {
    const auto found = std::ranges::find(ids_, id);
    return found == ids_.end() ? nullptr : rows_[static_cast<size_t>(found - ids_.begin())];
  }

  kavrel::V4l2Device& device_;
  QVBoxLayout* layout_;
  CheckRow* auto_ = nullptr;
  std::vector<SliderRow*> rows_;
  std::vector<bool> followsAutomatic_;
  std::vector<uint32_t> ids_;
};

class UvcExposureGroup final : public UvcSliderGroup {
 public:
  explicit UvcExposureGroup(const GroupContext& context)
      : UvcSliderGroup(*context.v4l2,
                       {V4L2_CID_EXPOSURE_AUTO, "ids_autoexposure", V4L2_EXPOSURE_MANUAL,
                        V4l2AutomaticExposureMode(*context.v4l2).value_or(V4L2_EXPOSURE_APERTURE_PRIORITY)},
                       {{V4L2_CID_EXPOSURE_ABSOLUTE, "ids_exposuretime"}, {V4L2_CID_GAIN, "ids_gain", false}}),
        shell_(context.shell),
        automaticMode_(V4l2AutomaticExposureMode(*context.v4l2).value_or(V4L2_EXPOSURE_APERTURE_PRIORITY)),
        automatic_(V4l2Control(*context.v4l2, V4L2_CID_EXPOSURE_AUTO)) {
    if (SliderRow* time = Find(V4L2_CID_EXPOSURE_ABSOLUTE)) {
      // Milliseconds to the microsecond, as the device counts them.
      time->SetFormatter([](int64_t units) {
        return FixedNumber(static_cast<double>(units * kMicrosecondsPerUvcUnit) / kMicrosecondsPerMillisecond, 3) +
               QStringLiteral("ms");
      });
    }
    // The device may lower the frame rate to expose longer, which only matters while it exposes by itself.
    lowLight_ = new CheckRow(Tr("ids_lowlight"), V4l2Control(*context.v4l2, V4L2_CID_EXPOSURE_AUTO_PRIORITY), 0, 1, {});
    layout_->insertWidget(auto_ ? 1 : 0, lowLight_);
    SliderRow* time = time_ = Find(V4L2_CID_EXPOSURE_ABSOLUTE);
    SliderRow* gain = gain_ = Find(V4L2_CID_GAIN);
    if (auto_) new AutoExposurePause(context.session, *auto_);
    if (auto_ && time) {
      // Taken out of the device's hands, the exposure starts again from its default.
      connect(auto_, &QCheckBox::toggled, this, [this, time](bool on) {
        if (!on) time->Reset();
        Refresh();
      });
    }
    defaults_ = Button("ids_default", this);
    layout_->addLayout(ButtonRow({defaults_}));
    connect(defaults_, &QPushButton::clicked, this, [this, time, gain] {
      if (time && Available(V4l2ControlModes(device_, V4L2_CID_EXPOSURE_ABSOLUTE))) {
        automatic_.Set(V4L2_EXPOSURE_MANUAL);
        time->Reset();
      }
      if (gain) gain->Reset();
      Refresh();
    });
    // A device may switch its automatic exposure by itself, and tells nobody.
    connect(&poll_, &QTimer::timeout, this, &UvcExposureGroup::Refresh);
    connect(&context.session, &LiveSession::GeometryChanged, this, [this] {
      ReadRanges();
      ShareExposure();
    });
    poll_.start(kPollMs);
    Refresh();
    ShareExposure();
  }

  void Refresh() override {
    UvcSliderGroup::Refresh();
    const V4l2Modes modes = ShowWhoDecides(V4L2_CID_EXPOSURE_ABSOLUTE);
    const bool available = Available(modes);
    // A gain that the driver makes read-only is shown, but takes nothing.
    const bool gain = gain_ && (V4l2ControlModes(device_, V4L2_CID_GAIN).capabilities & kV4l2Manual);
    if (auto_) auto_->setEnabled(available);
    if (time_) time_->setEnabled(available && !modes.automaticNow);
    if (gain_) gain_->setEnabled(gain);
    if (defaults_) defaults_->setEnabled(available || gain);
    if (!lowLight_) return;
    lowLight_->Refresh();
    lowLight_->setEnabled(IsAutomatic());
  }

 private:
  static constexpr int kPollMs = 1000;

  /// The time is offered only where the device can expose by itself as well as by hand.
  static bool Available(V4l2Modes modes) { return modes.capabilities == (kV4l2Automatic | kV4l2Manual); }

  /// Lets others, such as a live composite's channels, read and set the exposure through these rows' controls.
  void ShareExposure() {
    shell_.Service<CameraExposure>().Use(*this, {.automatic = automatic_,
                                                 .manualValue = V4L2_EXPOSURE_MANUAL,
                                                 .automaticValue = automaticMode_,
                                                 .time = ControlOf(time_),
                                                 .microsecondsPerUnit = kMicrosecondsPerUvcUnit,
                                                 .gain = ControlOf(gain_)});
  }

  Shell& shell_;
  const int64_t automaticMode_;
  Control automatic_;
  CheckRow* lowLight_ = nullptr;
  SliderRow* time_ = nullptr;
  SliderRow* gain_ = nullptr;
  QPushButton* defaults_ = nullptr;
  QTimer poll_;
};

class UvcWhiteBalanceGroup final : public UvcSliderGroup {
 public:
  explicit UvcWhiteBalanceGroup(const GroupContext& context)
      : UvcSliderGroup(*context.v4l2, {V4L2_CID_AUTO_WHITE_BALANCE, "ids_autowhitebalance"},
                       {{V4L2_CID_WHITE_BALANCE_TEMPERATURE, "ids_temperature"}}),
        automatic_(V4l2Control(*context.v4l2, V4L2_CID_AUTO_WHITE_BALANCE)) {
    temperature_ = Find(V4L2_CID_WHITE_BALANCE_TEMPERATURE);
    if (!temperature_) {
      // A device that balances only by itself still shows where a temperature would be.
      auto* neutral = new SliderRow(Tr("ids_temperature"), ShownOnly(kNeutralKelvin, kDaylightKelvin));
      neutral->setEnabled(false);
      layout_->addWidget(neutral);
    }
    if (auto_ && temperature_) {
      // Taken out of the device's hands, the temperature starts again from the device's default.
      connect(auto_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) temperature_->Reset();
        Refresh();
      });
    }
    defaults_ = Button("ids_default", this);
    layout_->addLayout(ButtonRow({defaults_}));
    connect(defaults_, &QPushButton::clicked, this, &UvcWhiteBalanceGroup::Defaults);
    // The device's own balance moves the temperature, and it may switch itself; neither is told.
    connect(&poll_, &QTimer::timeout, this, &UvcWhiteBalanceGroup::Refresh);
    connect(&context.session, &LiveSession::GeometryChanged, this, &UvcWhiteBalanceGroup::Refresh);
    poll_.start(kPollMs);
    Refresh();
  }

  void Refresh() override {
    UvcSliderGroup::Refresh();
    const V4l2Modes modes = ShowWhoDecides(V4L2_CID_WHITE_BALANCE_TEMPERATURE);
    const bool manual = (modes.capabilities & kV4l2Manual) && temperature_;
    // The switch is the user's only where the temperature can be set by hand too.
    if (auto_) auto_->setEnabled(modes.capabilities == (kV4l2Automatic | kV4l2Manual));
    if (temperature_) temperature_->setEnabled(manual && !modes.automaticNow);
    if (defaults_) defaults_->setEnabled(manual);
  }

 private:
  static constexpr int kPollMs = 1000;
  /// The temperature of daylight, for devices whose default lies outside their own range.
  static constexpr int64_t kDaylightKelvin = 6503;
  static constexpr Range kNeutralKelvin{2000, 15000, kDaylightKelvin};

  /// The device's own temperature, and its own balance on.
  void Defaults() {
    const Range& range = temperature_->GetControl().GetRange();
    automatic_.Set(0);
    temperature_->GetControl().Set(range.Contains(range.fallback) ? range.fallback : kDaylightKelvin);
    automatic_.Set(1);
    Refresh();
  }

  Control automatic_;
  SliderRow* temperature_ = nullptr;
  QPushButton* defaults_ = nullptr;
  QTimer poll_;
};

/// Hue, saturation, brightness, contrast and gamma. A value is the user's only where the device leaves it to the user
/// alone: one that the device may also set by itself, like one that it lacks, keeps a disabled slider at its neutral
/// range and value. Hue, saturation and brightness are for colour pictures.
class UvcColourGroup final : public CameraGroup {
 public:
  explicit UvcColourGroup(const GroupContext& context) : device_(*context.v4l2), colour_(context.traits.colour) {
    QVBoxLayout* layout = Column(this);
    for (const Value& value : kValues) {
      rows_.push_back(new SliderRow(Tr(value.caption), ShownOnly(value.neutral, value.neutral.fallback)));
      rows_.back()->setEnabled(false);
      layout->addWidget(rows_.back());
    }
    defaults_ = Button("ids_default", this);
    layout->addLayout(ButtonRow({defaults_}));
    connect(defaults_, &QPushButton::clicked, this, &UvcColourGroup::Defaults);
    // Another video format may bring other ranges.
    connect(&context.session, &LiveSession::GeometryChanged, this, &UvcColourGroup::Refresh);
    Refresh();
  }

  /// Asks the device again which values the user may set, and within which ranges, and shows them.
  void Refresh() override {
    bool any = false;
    for (size_t index = 0; index < kValues.size(); ++index) {
      const Value& value = kValues[index];
      std::optional<Control>& control = controls_[index];
      control.reset();
      if (V4l2ControlModes(device_, value.id).capabilities == kV4l2Manual) {
        if (Control found = V4l2Control(device_, value.id); found.Exists()) control = std::move(found);
      }
      any |= control.has_value();
      const bool usable = control && (colour_ || !value.colourOnly);
      if (usable) {
        rows_[index]->SetControl(*control);
      } else {
        rows_[index]->SetControl(ShownOnly(control ? control->GetRange() : value.neutral, value.neutral.fallback));
      }
      rows_[index]->setEnabled(usable);
    }
    defaults_->setEnabled(any);
  }

 private:
  struct Value {
    uint32_t id;
    const char* caption;
    Range neutral;  ///< shown where the user cannot set the value
    bool colourOnly;
  };
  static constexpr std::array<Value, 5> kValues{{
      {V4L2_CID_HUE, "ids_hue", {-180, 180, 0}, true},
      {V4L2_CID_SATURATION, "ids_saturation", {0, 255, 128}, true},
      {V4L2_CID_BRIGHTNESS, "ids_brightness", {-255, 255, 0}, true},
      {V4L2_CID_CONTRAST, "ids_contrast", {-255, 255, 0}, false},
      {V4L2_CID_GAMMA, "ids_gamma", {20, 180, 100}, false},
  }};

  /// Each value that the user may set goes back to the device's own default.
  void Defaults() {
    for (size_t index = 0; index < kValues.size(); ++index) {
      if (controls_[index]) controls_[index]->Reset();
      rows_[index]->Refresh();
    }
  }

  kavrel::V4l2Device& device_;
  bool colour_;
  std::vector<SliderRow*> rows_;
  std::array<std::optional<Control>, kValues.size()> controls_;
  QPushButton* defaults_;
};

class UvcFlipGroup final : public CameraGroup {
 public:
  explicit UvcFlipGroup(const GroupContext& context) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [id, key] :
         {std::pair{V4L2_CID_HFLIP, "ids_fliphorizontal"}, {V4L2_CID_VFLIP, "ids_flipvertical"}}) {
      boxes_.push_back(new CheckRow(Tr(key), V4l2Control(*context.v4l2, id), 0, 1, {}));
      layout->addWidget(boxes_.back());
    }
  }

  void Refresh() override {
    for (CheckRow* box : boxes_) box->Refresh();
  }

 private:
  std::vector<CheckRow*> boxes_;
};

/// The frequency of the light, which the device's exposure avoids flickering with; the driver's menu lists the
/// same three as the SDK does, in its own order.
class UvcPowerGroup final : public CameraGroup {
 public:
  explicit UvcPowerGroup(const GroupContext& context)
      : choice_(new ChoiceRow(V4l2Control(*context.v4l2, V4L2_CID_POWER_LINE_FREQUENCY),
                              {{Tr("ids_hz60"), V4L2_CID_POWER_LINE_FREQUENCY_60HZ},
                               {Tr("ids_hz50"), V4L2_CID_POWER_LINE_FREQUENCY_50HZ},
                               {Tr("ids_hzdc"), V4L2_CID_POWER_LINE_FREQUENCY_DISABLED}},
                              ExposureTeller(context))) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(Tr("ids_powerlabel"), choice_);
  }

  void Refresh() override { choice_->Refresh(); }

 private:
  /// The devices of a family step their exposure time by the mains frequency; plain UVC devices keep theirs.
  static std::function<void()> ExposureTeller(const GroupContext& context) {
    if (!context.family || !context.exposureChanged) return {};
    return [tell = context.exposureChanged] { tell(ExposureNews::TimeAndGain); };
  }

  ChoiceRow* choice_;
};

/// The sharpness, where it is the user's alone: a device that may also set it itself is left to do so.
class UvcMiscGroup final : public UvcSliderGroup {
 public:
  explicit UvcMiscGroup(const GroupContext& context)
      : UvcSliderGroup(*context.v4l2, {}, {{V4L2_CID_SHARPNESS, "ids_sharpness", false}}) {
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : rows_) row->Reset();
      Refresh();
    });
    layout_->addLayout(ButtonRow({defaults}));
    Refresh();
  }

  void Refresh() override {
    UvcSliderGroup::Refresh();
    const bool manualOnly = V4l2ControlModes(device_, V4L2_CID_SHARPNESS).capabilities == kV4l2Manual;
    for (SliderRow* row : rows_) row->setEnabled(manualOnly);
  }
};

class UvcCaptureGroup final : public CameraGroup {
 public:
  explicit UvcCaptureGroup(const GroupContext& context)
      : session_(context.session), resolution_(ResolutionList(context.session, [this] { Refresh(); })) {
    QVBoxLayout* column = Column(this);
    column->addWidget(new SnapRecordRow(context.shell, session_));
    auto* form = new QFormLayout;
    column->addLayout(form);
    form->addRow(Tr("ids_resolution"), resolution_);
    if (session_.Source().Codecs().size() > 1) {
      format_ = Combo();
      form->addRow(Tr("ids_videoformat"), format_);
      connect(format_, &QComboBox::activated, this, [this] {
        const auto codec = format_->currentData().toUInt();
        const HRESULT result =
            session_.ChangeGeometry([codec](kavrel::Source& source) { return source.SetCodec(codec); });
        if (result < 0) ShowSystemErrorMessage(result);
        Refresh();
      });
    }
    connect(&session_, &LiveSession::GeometryChanged, this, &UvcCaptureGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, [this] {
      const CaptureLists usable = UsableCaptureLists(session_.IsDoing(Activity::StillPending), BusyWithVideo(session_),
                                                     resolution_->count() > 0, false);
      resolution_->setEnabled(usable.video);
      if (format_) format_->setEnabled(usable.video);
    });
    Refresh();
  }

  void Refresh() override {
    const QSignalBlocker blocker(resolution_);
    resolution_->setCurrentIndex(session_.Geometry().resolutionIndex);
    if (!format_) return;
    // Filled afresh each time, so that a device's list never grows by repetition.
    const QSignalBlocker formatBlocker(format_);
    format_->clear();
    for (const uint32_t codec : session_.Source().Codecs()) format_->addItem(CodecText(codec), codec);
    format_->setCurrentIndex(format_->findData(session_.Source().Codec()));
  }

  QComboBox* Format() const { return format_; }

 private:
  LiveSession& session_;
  QComboBox* resolution_;
  QComboBox* format_ = nullptr;
};

template <typename T>
CameraGroup* Make(const GroupContext& context) {
  return new T(context);
}

constexpr bool Always(const CameraTraits&) { return true; }
constexpr bool HasWhiteBalance(const CameraTraits& traits) { return traits.whiteBalance; }
constexpr bool Colour(const CameraTraits& traits) { return traits.colour; }
constexpr bool HasPowerFrequency(const CameraTraits& traits) { return traits.powerFrequency; }

constexpr GroupSpec kUvcGroups[] = {
    {GroupId::Capture, "", "ids_capres", Always, Make<UvcCaptureGroup>},
    {GroupId::Exposure, "", "ids_expandgain", Always, Make<UvcExposureGroup>},
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", HasWhiteBalance, Make<UvcWhiteBalanceGroup>},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", Always, Make<UvcColourGroup>},
    {GroupId::Power, "power", "ids_power", HasPowerFrequency, Make<UvcPowerGroup>},
    {GroupId::ColourMode, "color", "ids_colorgray", Colour, MakeDeviceColourModeGroup},
    {GroupId::Flip, "flip", "ids_flip", Always, Make<UvcFlipGroup>},
    {GroupId::DarkField, "dfc", "ids_dfc", Always, MakeDarkFieldGroup},
    {GroupId::Misc, "misc", "ids_misc", Always, Make<UvcMiscGroup>},
    {GroupId::VideoFormat, "format", "ids_propfmt", Always, MakeVideoFormatGroup},
};

}  // namespace

CameraTraits CameraTraits::Probe(kavrel::V4l2Device& device) {
  CameraTraits traits;
  traits.colour = !kavrel::IsGreyDevice(device);
  traits.powerFrequency = V4l2Control(device, V4L2_CID_POWER_LINE_FREQUENCY).Exists();
  traits.whiteBalance = traits.colour && (V4l2Control(device, V4L2_CID_WHITE_BALANCE_TEMPERATURE).Exists() ||
                                          V4l2Control(device, V4L2_CID_AUTO_WHITE_BALANCE).Exists());
  traits.layout = traits.whiteBalance ? Layout::Uvc : Layout::UvcWithoutWb;
  return traits;
}

std::span<const GroupSpec> UvcGroups() { return kUvcGroups; }

CameraGroup* MakeUvcPowerGroup(const GroupContext& context) { return new UvcPowerGroup(context); }

}  // namespace skylarq::camera

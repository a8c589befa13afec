#include <QFormLayout>
#include <QLabel>
#include <string_view>

#include "viewer/base/fixed_number.h"
#include "viewer/base/oem_config.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/capture_format.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/lens_drives.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/camera/snap_record_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr double kUsPerMs = 1000.0;
/// A network camera counts gamma in hundredths; a UVC-style one shows it as it stands.
constexpr double kGammaUnit = 100.0;

/// Rows over parameters; each refreshes when the camera reports its parameter, unless the user is dragging it.
class NetGroup : public CameraGroup {
 public:
  explicit NetGroup(const GroupContext& context) : camera_(*context.net), layout_(Column(this)) {}

  void Refresh() override {
    for (const auto& [id, row] : rows_) row->Refresh();
    for (const auto& [id, box] : boxes_) box->Refresh();
  }

  void OnCameraEvent(unsigned code) override {
    const std::optional<unsigned> id = NetParameterOfEvent(camera_.Record(), code);
    if (!id) return;
    // What the camera reports of a value that the user is dragging waits for the release, which reads it back.
    for (const auto& [own, row] : rows_) {
      if (own == *id && !row->IsDragging()) row->Refresh();
    }
    for (const auto& [own, box] : boxes_) {
      if (own == *id) box->Refresh();
    }
    Reported(*id);
  }

 protected:
  /// Whether a row or box stays out of sight where the camera lacks its parameter, or is shown disabled.
  enum class Missing { Hidden, Disabled };

  /// A report of a parameter that this group shows.
  virtual void Reported(unsigned /*id*/) {}

  SliderRow* AddRow(unsigned id, const char* caption, Missing missing = Missing::Hidden) {
    Control control = NetControl(camera_, id);
    if (!control.Exists() && missing == Missing::Hidden) return nullptr;
    return AddRow(id, caption, std::move(control));
  }

  SliderRow* AddRow(unsigned id, const char* caption, Control control) {
    auto* row = new SliderRow(Tr(caption), std::move(control));
    layout_->addWidget(row);
    rows_.emplace_back(id, row);
    return row;
  }

  CheckRow* AddBox(unsigned id, const char* caption, std::function<void()> changed = {},
                   Missing missing = Missing::Hidden) {
    return AddBox(id, caption, NetControl(camera_, id), std::move(changed), missing);
  }

  CheckRow* AddBox(unsigned id, const char* caption, Control control, std::function<void()> changed,
                   Missing missing = Missing::Hidden) {
    if (!control.Exists() && missing == Missing::Hidden) return nullptr;
    const bool exists = control.Exists();
    auto* box = new CheckRow(Tr(caption), std::move(control), 0, 1, std::move(changed));
    if (!exists) {
      box->setVisible(true);
      box->setEnabled(false);
    }
    layout_->addWidget(box);
    boxes_.emplace_back(id, box);
    return box;
  }

  /// Whether the user may set the parameter.
  bool Adjustable(unsigned id) { return NetControl(camera_, id).Exists(); }

  /// A parameter that the camera holds, on the scale of `neutral`: it shows `shown` where given, else what the camera
  /// answers for it, else the neutral value, and takes nothing.
  Control Held(unsigned id, Range neutral, std::optional<int64_t> shown = std::nullopt) {
    return Control(
        neutral,
        [this, id, neutral, shown]() -> std::optional<int64_t> {
          if (shown) return *shown;
          return camera_.GetPara(id).value_or(static_cast<int>(neutral.fallback));
        },
        [](int64_t) { return HRESULT{ORVEX_E_NOTIMPL}; });
  }

  /// A row that stays in sight, disabled, where the camera holds its parameter or `held` says so. With `span`, the
  /// slider covers that span whatever the record says, and starts again from the record's default.
  SliderRow* AddHeldRow(unsigned id, const char* caption, Range neutral, bool held = false,
                        std::optional<Range> span = std::nullopt) {
    Control control = NetControl(camera_, id);
    const bool adjustable = control.Exists() && !held;
    if (adjustable && span) {
      control = Control(
          Range{span->minimum, span->maximum, camera_.Record().parameters[id].initial},
          [this, id]() -> std::optional<int64_t> { return camera_.GetPara(id); },
          [this, id](int64_t value) { return camera_.PutPara(id, static_cast<int>(value)); });
    }
    SliderRow* row = AddRow(id, caption, adjustable ? std::move(control) : Held(id, neutral));
    row->setEnabled(adjustable);
    return row;
  }

  QPushButton* AddDefaultButton(QPushButton* before = nullptr) {
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (const auto& [id, row] : rows_) row->Reset();
      Refresh();
    });
    layout_->addLayout(before ? ButtonRow({before, defaults}) : ButtonRow({defaults}));
    return defaults;
  }

  /// The exposure time in microseconds on the cube-root scale between the camera's limits.
  static void ScaleExposureTime(SliderRow& time) {
    if (!time.GetControl().Exists()) return;
    const Range range = time.GetControl().GetRange();
    const ExposureScale scale(static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
    time.SetScale({[scale](int64_t t) { return scale.ToPosition(static_cast<uint32_t>(t)); },
                   [scale](int position) { return int64_t{scale.ToTime(position)}; }},
                  scale.Bottom(), scale.Top());
  }

  kavrel::NetCamera& camera_;
  QVBoxLayout* layout_;
  std::vector<std::pair<unsigned, SliderRow*>> rows_;
  std::vector<std::pair<unsigned, CheckRow*>> boxes_;
};

/// What both kinds of network exposure have in common: automatic exposure decides which rows are the user's, so the
/// rows follow it, also when the camera reports it.
class NetExposureBase : public NetGroup {
 public:
  using NetGroup::NetGroup;

  void Refresh() override {
    NetGroup::Refresh();
    Enable();
  }

  /// Some cameras take a mains frequency only under automatic exposure: the group that sets one says so.
  void OnExposureNews(ExposureNews news) override {
    if (news == ExposureNews::AutomaticOn && camera_.HasFlag(QUINTEL_FLAG_AE_FOLLOWS_HZ) && auto_ &&
        auto_->isEnabled() && !auto_->isChecked()) {
      auto_->click();
    }
    Refresh();
  }

 protected:
  void Reported(unsigned id) override {
    if (id == QUINTEL_PARA_AUTO_EXPO) Enable();
  }

  virtual void Enable() = 0;

  /// Lets others, such as a live composite's channels, read and set the exposure through these rows' controls.
  void ShareExposure(Shell& shell) {
    shell.Service<CameraExposure>().Use(
        *this, {.automatic = auto_->GetControl(), .time = ControlOf(time_), .gain = ControlOf(gain_)});
  }

  CheckRow* auto_ = nullptr;
  SliderRow* time_ = nullptr;
  SliderRow* gain_ = nullptr;
  QPushButton* defaults_ = nullptr;
};

/// Exposure of a network camera with parameters of its own. Exposure and gain are the user's only where the camera
/// lets automatic exposure be switched, and while it is off; the target is the user's while it is on. A camera
/// without a target may take an exposure compensation in its place.
class NetExposureGroup final : public NetExposureBase {
 public:
  explicit NetExposureGroup(const GroupContext& context)
      : NetExposureBase(context), switchable_(camera_.Has(QUINTEL_PARA_AUTO_EXPO)) {
    // Switching shows again the time and gain that the camera now uses.
    auto_ = AddBox(
        QUINTEL_PARA_AUTO_EXPO, "ids_autoexposure", [this] { Refresh(); }, Missing::Disabled);
    new AutoExposurePause(context.session, *auto_);
    const bool compensation = !camera_.Has(QUINTEL_PARA_EXPO_TARGET) && camera_.Has(QUINTEL_PARA_EXPO_COMPENSATION);
    target_ = compensation ? AddRow(QUINTEL_PARA_EXPO_COMPENSATION, "ids_ec")
                           : AddRow(QUINTEL_PARA_EXPO_TARGET, "ids_expta", Missing::Disabled);
    time_ = AddRow(QUINTEL_PARA_EXPO_TIME, "ids_exposuretime", Missing::Disabled);
    ScaleExposureTime(*time_);
    time_->SetFormatter([](int64_t t) { return FormatExposureTime(static_cast<uint32_t>(t)); });
    if (time_->GetControl().Exists()) {
      time_->SetValueEditor([this, range = time_->GetControl().GetRange()](int64_t current) -> std::optional<int64_t> {
        return AskExposureTime(this, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum),
                               static_cast<uint32_t>(current));
      });
    }
    gain_ = AddRow(QUINTEL_PARA_GAIN, "ids_gain", Missing::Disabled);
    if (gain_->GetControl().Exists()) {
      const Range range = gain_->GetControl().GetRange();
      gain_->SetFormatter(
          [least = range.minimum](int64_t value) { return FormatGain(value, least, ChosenGainDisplay()); });
      gain_->SetValueEditor(
          [this, range](int64_t current) { return AskGain(this, range.minimum, range.maximum, current); });
    }
    defaults_ = Button("ids_default", this);
    connect(defaults_, &QPushButton::clicked, this, &NetExposureGroup::Defaults);
    layout_->addLayout(ButtonRow({defaults_}));
    Enable();
    ShareExposure(context.shell);
  }

 private:
  /// The camera's defaults for target, time and gain; then automatic exposure as the camera starts with it.
  void Defaults() {
    if (switchable_) {
      for (SliderRow* row : {target_, time_, gain_}) row->Reset();
      const bool startsAutomatic = camera_.Record().parameters[QUINTEL_PARA_AUTO_EXPO].initial != 0;
      if (auto_->isChecked() != startsAutomatic) auto_->click();
    }
    Refresh();
  }

  void Enable() override {
    const bool automatic = auto_->isChecked();
    auto_->setEnabled(switchable_);
    target_->setEnabled(target_->GetControl().Exists() && automatic);
    for (SliderRow* row : {time_, gain_}) row->setEnabled(row->GetControl().Exists() && switchable_ && !automatic);
    defaults_->setEnabled(switchable_);
  }

  const bool switchable_;
  SliderRow* target_ = nullptr;
};

/// Exposure of a UVC-style network camera: no target, a low-light switch that matters only while the camera exposes
/// by itself, and a gain that stays the user's throughout.
class NetUvcExposureGroup final : public NetExposureBase {
 public:
  explicit NetUvcExposureGroup(const GroupContext& context) : NetExposureBase(context) {
    const Control automatic = NetControl(camera_, QUINTEL_PARA_AUTO_EXPO);
    const std::optional<int64_t> timeDefault =
        camera_.Has(QUINTEL_PARA_EXPO_TIME)
            ? std::optional<int64_t>(camera_.Record().parameters[QUINTEL_PARA_EXPO_TIME].initial)
            : std::nullopt;
    // Either way the exposure starts again from the camera's default.
    auto_ = AddBox(
        QUINTEL_PARA_AUTO_EXPO, "ids_autoexposure",
        Control(
            automatic.Exists() ? std::optional(automatic.GetRange()) : std::nullopt,
            [this]() -> std::optional<int64_t> { return camera_.GetPara(QUINTEL_PARA_AUTO_EXPO); },
            [this, timeDefault](int64_t on) {
              if (timeDefault) camera_.PutPara(QUINTEL_PARA_EXPO_TIME, static_cast<int>(*timeDefault));
              return camera_.PutPara(QUINTEL_PARA_AUTO_EXPO, static_cast<int>(on));
            }),
        [this] { Enable(); }, Missing::Disabled);
    lowLight_ = AddBox(QUINTEL_PARA_EXPO_COMPENSATION, "ids_lowlight", {}, Missing::Disabled);
    time_ = AddRow(QUINTEL_PARA_EXPO_TIME, "ids_exposuretime", Missing::Disabled);
    ScaleExposureTime(*time_);
    time_->SetFormatter(
        [](int64_t t) { return FixedNumber(static_cast<double>(t) / kUsPerMs, 3) + QStringLiteral("ms"); });
    gain_ = AddRow(QUINTEL_PARA_GAIN, "ids_gain", Missing::Disabled);
    defaults_ = Button("ids_default", this);
    connect(defaults_, &QPushButton::clicked, this, [this] {
      time_->Reset();
      gain_->Reset();
      Refresh();
    });
    layout_->addLayout(ButtonRow({defaults_}));
    Enable();
    ShareExposure(context.shell);
  }

 private:
  void Enable() override {
    const bool exposure = time_->GetControl().Exists();
    const bool automatic = auto_->isChecked();
    auto_->setEnabled(exposure && auto_->GetControl().Exists());
    lowLight_->setEnabled(automatic && lowLight_->GetControl().Exists());
    time_->setEnabled(exposure && !automatic);
    gain_->setEnabled(gain_->GetControl().Exists());
    defaults_->setEnabled(exposure || gain_->GetControl().Exists());
  }

  CheckRow* lowLight_ = nullptr;
};

/// The style of balance goes by the record's flags, in this order: UVC-style (a temperature and a switch); a switch
/// over gains or over temperature and tint; a mode over gains; gains balanced once; temperature and tint balanced
/// once. A camera with modes but without gains of its own still gets the modes; its gains stay in sight, held.
class NetWhiteBalanceGroup final : public NetGroup {
 public:
  explicit NetWhiteBalanceGroup(const GroupContext& context)
      : NetGroup(context),
        uvc_(camera_.HasFlag(QUINTEL_FLAG_UVC)),
        gains_(!uvc_ && camera_.HasFlag(QUINTEL_FLAG_WB_GAINS)) {
    const bool uvc = uvc_;
    const bool gains = gains_;
    const bool switched = uvc || camera_.HasFlag(QUINTEL_FLAG_AWB_SWITCH);
    const bool modes = !switched && camera_.HasFlag(QUINTEL_FLAG_AWB_MODES);
    if (gains || modes) {
      AddHeldRow(QUINTEL_PARA_RED, "ids_redgain", kNeutralGain, !gains);
      AddHeldRow(QUINTEL_PARA_GREEN, "ids_greengain", kNeutralGain, !gains);
      AddHeldRow(QUINTEL_PARA_BLUE, "ids_bluegain", kNeutralGain, !gains);
    } else if (uvc) {
      AddHeldRow(QUINTEL_PARA_TEMPERATURE, "ids_temperature", kTemperature);
    } else {
      // Temperature and tint span what the camera's own balance may choose, whatever its record says; the camera
      // rounds what it is given and shows it on release.
      AddHeldRow(QUINTEL_PARA_TEMPERATURE, "ids_temperature", kTemperature, false, kTemperature);
      AddHeldRow(QUINTEL_PARA_TINT, "ids_tint", kTint, false, kTint);
    }
    // Temperature and tint go together: a camera that holds either, or keeps its own balance on for good, takes
    // neither from the user.
    const QuintelParameter& awb = camera_.Record().parameters[QUINTEL_PARA_AWB];
    adjustable_ = gains || uvc ||
                  (!modes && camera_.Has(QUINTEL_PARA_TEMPERATURE) && camera_.Has(QUINTEL_PARA_TINT) &&
                   !(awb.fixed && awb.initial != 0));
    if (modes) {
      // The balance is the user's, or the camera's over the whole picture or inside its rectangle. A mode that the
      // camera holds is shown as it stands.
      mode_ = Combo();
      mode_->addItem(Tr("ids_wbglobal"), kModeGlobal);
      mode_->addItem(Tr("ids_wbmanual"), kModeManual);
      mode_->addItem(Tr("ids_wbinroi"), kModeInArea);
      auto* form = new QFormLayout;
      form->addRow(Tr("ids_wbmode"), mode_);
      layout_->insertLayout(0, form);
      connect(mode_, &QComboBox::activated, this, [this] {
        camera_.PutPara(QUINTEL_PARA_AWB, mode_->currentData().toInt());
        Enable();
      });
      AddDefaults();
    } else if (switched) {
      // A switch that the camera holds is shown as it stands: a UVC-style camera stands at its default.
      Control control = NetControl(camera_, QUINTEL_PARA_AWB);
      if (!control.Exists()) {
        control = Held(QUINTEL_PARA_AWB, {0, 1, 0}, uvc ? std::optional<int64_t>(awb.initial) : std::nullopt);
      }
      switch_ = AddBox(QUINTEL_PARA_AWB, "ids_autowhitebalance", std::move(control), [this] { Enable(); });
      AddDefaults();
    } else {
      // 1 starts one balance; the camera reports the values it found.
      once_ = Button("ids_whitebalanceonce", this);
      connect(once_, &QPushButton::clicked, this, [this] {
        if (const HRESULT result = camera_.PutPara(QUINTEL_PARA_AWB, 1); result < 0) ShowSystemErrorMessage(result);
      });
      AddDefaults(once_);
    }
    Enable();
  }

  void Refresh() override {
    NetGroup::Refresh();
    Enable();
  }

 protected:
  void Reported(unsigned id) override {
    if (id == QUINTEL_PARA_AWB) Enable();
  }

 private:
  enum Mode { kModeManual = 0, kModeGlobal = 1, kModeInArea = 2 };
  static constexpr Range kNeutralGain{-127, 127, 0};
  static constexpr Range kTemperature{2000, 15000, 6503};
  static constexpr Range kTint{200, 2500, 1000};

  void AddDefaults(QPushButton* before = nullptr) {
    defaults_ = Button("ids_default", this);
    connect(defaults_, &QPushButton::clicked, this, &NetWhiteBalanceGroup::Defaults);
    layout_->addLayout(before ? ButtonRow({before, defaults_}) : ButtonRow({defaults_}));
  }

  /// The values the camera started with; a camera with a mode or a UVC switch returns to that too. A UVC switch goes
  /// first, so that a temperature meant for manual balance reaches a camera that balances by hand again; a mode goes
  /// last.
  void Defaults() {
    if (!adjustable_) return;
    const QuintelParameter& awb = camera_.Record().parameters[QUINTEL_PARA_AWB];
    const bool free = camera_.Has(QUINTEL_PARA_AWB);
    if (switch_ && uvc_ && free) camera_.PutPara(QUINTEL_PARA_AWB, awb.initial);
    for (const auto& [id, row] : rows_) row->Reset();
    if (mode_ && free && camera_.GetPara(QUINTEL_PARA_AWB) != awb.initial)
      camera_.PutPara(QUINTEL_PARA_AWB, awb.initial);
    Refresh();
  }

  /// The values are the user's only while the camera does not balance by itself.
  void Enable() {
    const bool gains = gains_;
    bool automatic = false;
    if (mode_) {
      const bool free = camera_.Has(QUINTEL_PARA_AWB);
      const int mode = camera_.GetPara(QUINTEL_PARA_AWB)
                           .value_or(free ? kModeManual : camera_.Record().parameters[QUINTEL_PARA_AWB].initial);
      const QSignalBlocker blocker(mode_);
      mode_->setCurrentIndex(std::max(mode_->findData(mode), 0));
      mode_->setEnabled(free);
      automatic = mode != kModeManual;
    } else if (switch_ && !gains) {
      // Gains stay the user's while the camera balances by itself; temperature and tint do not.
      automatic = switch_->isChecked();
    }
    const bool anyAdjustable = std::ranges::any_of(rows_, [this](const auto& row) { return Adjustable(row.first); });
    for (const auto& [id, row] : rows_) row->setEnabled(Adjustable(id) && adjustable_ && !automatic);
    if (switch_) switch_->setEnabled(Adjustable(QUINTEL_PARA_AWB) && adjustable_ && (!gains || anyAdjustable));
    if (once_) once_->setEnabled(camera_.Has(QUINTEL_PARA_AWB) && adjustable_ && anyAdjustable);
    // Gains and a UVC switch may each be restored alone; temperature and tint only together.
    const bool temperatureAndTint = !gains && !uvc_;
    if (defaults_) {
      defaults_->setEnabled(temperatureAndTint ? adjustable_ : anyAdjustable || camera_.Has(QUINTEL_PARA_AWB));
    }
  }

  const bool uvc_;
  const bool gains_;
  bool adjustable_ = true;
  QComboBox* mode_ = nullptr;
  CheckRow* switch_ = nullptr;
  QPushButton* once_ = nullptr;
  QPushButton* defaults_ = nullptr;
};

/// Hue, saturation, brightness, contrast and gamma. A parameter that the camera holds fixed is shown, disabled; hue,
/// saturation and brightness are the user's only on a colour camera. A UVC-style camera shows what it does not let
/// the user set at the neutral values; another shows what the camera answers, and on a grey picture its defaults.
class NetColourGroup final : public NetGroup {
 public:
  explicit NetColourGroup(const GroupContext& context) : NetGroup(context) {
    struct Value {
      unsigned id;
      const char* caption;
      bool colour;  ///< means nothing to a grey picture
      Range neutral;
    };
    static constexpr Value kValues[] = {{QUINTEL_PARA_HUE, "ids_hue", true, {-180, 180, 0}},
                                        {QUINTEL_PARA_SATURATION, "ids_saturation", true, {0, 255, 128}},
                                        {QUINTEL_PARA_BRIGHTNESS, "ids_brightness", true, {-255, 255, 0}},
                                        {QUINTEL_PARA_CONTRAST, "ids_contrast", false, {-255, 255, 0}},
                                        {QUINTEL_PARA_GAMMA, "ids_gamma", false, {20, 180, 100}}};
    const bool uvc = camera_.HasFlag(QUINTEL_FLAG_UVC);
    bool anyFree = false;
    for (const Value& value : kValues) {
      const QuintelParameter& parameter = camera_.Record().parameters[value.id];
      const bool free = !parameter.fixed;
      const bool used = !value.colour || context.traits.colour;
      anyFree = anyFree || free;
      Range range = value.neutral;
      if ((free || !uvc) && parameter.minimum <= parameter.maximum && (free || parameter.minimum < parameter.maximum)) {
        range = {parameter.minimum, parameter.maximum, parameter.initial};
      }
      std::optional<int64_t> shown;  // what the row shows whatever the camera says
      if (!used) {
        shown = uvc ? value.neutral.fallback : int64_t{parameter.initial};
      } else if (!free && uvc) {
        shown = value.neutral.fallback;
      }
      const int64_t start = value.neutral.fallback;
      Control control(
          range,
          [this, id = value.id, shown, start]() -> std::optional<int64_t> {
            if (shown) return *shown;
            return camera_.GetPara(id).value_or(static_cast<int>(start));
          },
          [this, id = value.id, free](int64_t set) {
            return free ? camera_.PutPara(id, static_cast<int>(set)) : HRESULT{ORVEX_E_NOTIMPL};
          });
      SliderRow* row = AddRow(value.id, value.caption, std::move(control));
      row->setEnabled(free && used);
      if (value.id == QUINTEL_PARA_GAMMA && !uvc) {
        row->SetFormatter([](int64_t gamma) { return FixedNumber(static_cast<double>(gamma) / kGammaUnit, 2); });
      }
    }
    AddDefaultButton()->setEnabled(anyFree);
  }
};

class NetFlipGroup final : public NetGroup {
 public:
  explicit NetFlipGroup(const GroupContext& context) : NetGroup(context) {
    AddBox(QUINTEL_PARA_HFLIP, "ids_fliphorizontal");
    AddBox(QUINTEL_PARA_VFLIP, "ids_flipvertical");
  }
};

/// Sharpness, denoise and a negative picture; what the camera reports of a value that the user is dragging waits for
/// the release. Defaults turns the negative off.
class NetMiscGroup final : public NetGroup {
 public:
  explicit NetMiscGroup(const GroupContext& context) : NetGroup(context) {
    sharpness_ = AddRow(kSharpness, "ids_sharpness", Missing::Disabled);
    denoise_ = AddRow(kDenoise, "ids_den", Missing::Disabled);
    // The negative has no parameter, so no report refreshes it: the id is one that none has.
    negative_ = AddBox(QUINTEL_PARA_COUNT, "ids_negative", NetNegative(camera_), {}, Missing::Disabled);
    auto* defaults = Button("ids_default", this);
    defaults->setEnabled(sharpness_->GetControl().Exists() || denoise_->GetControl().Exists() ||
                         negative_->GetControl().Exists());
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : {sharpness_, denoise_}) row->Reset();
      negative_->GetControl().Reset();
      Refresh();
    });
    layout_->addLayout(ButtonRow({defaults}));
  }

 private:
  static constexpr unsigned kSharpness = QUINTEL_PARA_MISC;
  static constexpr unsigned kDenoise = QUINTEL_PARA_DENOISE;

  SliderRow* sharpness_;
  SliderRow* denoise_;
  CheckRow* negative_;
};

/// The cameras that balance by a switch of their own take the settings of an SDK camera's miscellaneous group. Of
/// those, only the negative is the camera's: the sensor's settings stand greyed, as they are on an SDK camera that
/// lacks them, and Defaults turns the negative off.
class NetSensorMiscGroup final : public NetGroup {
 public:
  explicit NetSensorMiscGroup(const GroupContext& context) : NetGroup(context) {
    // The id is one that no parameter has, as no report refreshes the negative.
    negative_ = AddBox(QUINTEL_PARA_COUNT, "ids_negative", NetNegative(camera_), {}, Missing::Disabled);
    const bool astronomy = context.traits.astronomy;
    for (const char* caption : {"ids_lownoise", "ids_lowpower", astronomy ? "ids_fullwell" : nullptr}) {
      if (!caption) continue;
      CheckRow* box = AddBox(QUINTEL_PARA_COUNT, caption, Control(std::nullopt, {}, {}), {}, Missing::Disabled);
      if (caption == std::string_view("ids_lownoise")) box->setText(LowNoiseCaption());
    }
    AddChoice("ids_debayer", {{Tr("ids_na"), 0}});
    if (!astronomy) AddChoice("ids_tonemap", {{Tr("ids_log"), 2}, {Tr("ids_poly"), 1}, {Tr("ids_dis"), 0}});
    AddChoice("ids_taillight", {{Tr("ids_off").remove(u'&'), 0}, {Tr("ids_on").remove(u'&'), 1}});
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      negative_->GetControl().Reset();
      Refresh();
    });
    layout_->addLayout(ButtonRow({defaults}));
  }

 private:
  /// A list that the camera does not have, showing its first entry whenever it is read again.
  void AddChoice(const char* caption, std::vector<ChoiceRow::Choice> choices) {
    auto* label = new QLabel(Tr(caption));
    const int64_t first = choices.front().value;
    auto* choice = new ChoiceRow(Control(std::nullopt, {}, {}), std::move(choices));
    choice->ShowWhenMissing(first);
    label->setBuddy(choice);
    layout_->addWidget(label);
    layout_->addWidget(choice);
  }

  CheckRow* negative_;
};

class NetCaptureGroup final : public CameraGroup {
 public:
  explicit NetCaptureGroup(const GroupContext& context)
      : session_(context.session), resolution_(ResolutionList(context.session, [this] { Refresh(); })) {
    QVBoxLayout* column = Column(this);
    column->addWidget(new SnapRecordRow(context.shell, session_));
    auto* form = new QFormLayout;
    column->addLayout(form);
    form->addRow(Tr("ids_resolution"), resolution_);
    // Stills come at the size that the camera reports for them; without one, they are frames of the video.
    still_ = Combo();
    form->addRow(Tr("ids_stillresolution"), still_);
    connect(&session_, &LiveSession::GeometryChanged, this, &NetCaptureGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &NetCaptureGroup::EnableLists);
    Refresh();
  }

  void Refresh() override {
    const QSignalBlocker blocker(resolution_), other(still_);
    resolution_->setCurrentIndex(session_.Geometry().resolutionIndex);
    still_->clear();
    const QList<QSize> stills = session_.Source().StillResolutions();
    if (stills.isEmpty()) {
      for (int index = 0; index < resolution_->count(); ++index) still_->addItem(resolution_->itemText(index));
      still_->setCurrentIndex(resolution_->currentIndex());
    } else {
      still_->addItem(SizeText(stills.front()));
    }
    hasStills_ = !stills.isEmpty();
    EnableLists();
  }

  /// The camera changed its video size itself: the live window follows it, unless the camera's record says that
  /// the size is not its to change.
  void OnCameraEvent(unsigned code) override {
    kavrel::NetCamera* camera = session_.Source().Network();
    if (!camera || NetParameterOfEvent(camera->Record(), code) != QUINTEL_PARA_RESOLUTION) return;
    const std::optional<int> index = camera->GetPara(QUINTEL_PARA_RESOLUTION);
    if (index && *index != resolution_->currentIndex()) session_.RefreshGeometry();
  }

 private:
  /// A still on its way holds both lists, and a recording or the like the video size, which it depends on.
  void EnableLists() {
    const CaptureLists usable = UsableCaptureLists(session_.IsDoing(Activity::StillPending), BusyWithVideo(session_),
                                                   resolution_->count() > 0, hasStills_);
    resolution_->setEnabled(usable.video);
    still_->setEnabled(usable.still);
  }

  LiveSession& session_;
  QComboBox* resolution_;
  QComboBox* still_;
  bool hasStills_ = false;
};

template <typename T>
CameraGroup* Make(const GroupContext& context) {
  return new T(context);
}

CameraGroup* MakeNetMiscGroup(const GroupContext& context) {
  const Layout layout = context.traits.layout;
  if (layout == Layout::QuintelCheck || layout == Layout::QuintelCheckGain) return new NetSensorMiscGroup(context);
  return new NetMiscGroup(context);
}

CameraGroup* MakeExposure(const GroupContext& context) {
  if (context.net->HasFlag(QUINTEL_FLAG_UVC)) return new NetUvcExposureGroup(context);
  return new NetExposureGroup(context);
}

constexpr bool Always(const CameraTraits&) { return true; }
/// Cameras of UVC style keep to the settings of a UVC device; those that balance continuously choose no codec.
constexpr bool NotUvcStyle(const CameraTraits& traits) { return traits.layout != Layout::NetUvc; }
constexpr bool HasCodec(const CameraTraits& traits) {
  return traits.codec && NotUvcStyle(traits) && traits.layout != Layout::QuintelCheck &&
         traits.layout != Layout::QuintelCheckGain;
}
constexpr bool HasBitRate(const CameraTraits& traits) { return traits.bandwidth && NotUvcStyle(traits); }
constexpr bool HasLightSource(const CameraTraits& traits) { return traits.lightSource && NotUvcStyle(traits); }

Layout NetLayout(const kavrel::NetCamera& camera) {
  if (camera.HasFlag(QUINTEL_FLAG_UVC)) return Layout::NetUvc;
  if (camera.HasFlag(QUINTEL_FLAG_AWB_SWITCH)) {
    return camera.HasFlag(QUINTEL_FLAG_WB_GAINS) ? Layout::QuintelCheckGain : Layout::QuintelCheck;
  }
  if (camera.HasFlag(QUINTEL_FLAG_AWB_MODES)) return Layout::FourK;
  return camera.HasFlag(QUINTEL_FLAG_WB_GAINS) ? Layout::QuintelGain : Layout::Quintel;
}

constexpr GroupSpec kNetGroups[] = {
    {GroupId::Capture, "", "ids_capres", Always, Make<NetCaptureGroup>},
    {GroupId::Exposure, "", "ids_expandgain", Always, MakeExposure},
    {GroupId::Focus, "focus", "ids_af", HasLens<CameraTraits::Lens::None>, MakeLensGroup},
    // Shown greyed on a camera without any balance of its own.
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", Always, Make<NetWhiteBalanceGroup>},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", Always, Make<NetColourGroup>},
    // Every camera has the mains frequency and, but for those of UVC style, colour or grey: greyed where it lacks them.
    {GroupId::Power, "power", "ids_power", Always, MakeNetPowerGroup},
    {GroupId::Codec, "codec", "ids_codec", HasCodec, MakeCodecGroup},
    {GroupId::Bandwidth, "bps", "ids_bitrategroup", HasBitRate, MakeBitRateGroup},
    {GroupId::ColourMode, "color", "ids_colorgray", NotUvcStyle, MakeDeviceColourModeGroup},
    {GroupId::Flip, "flip", "ids_flip", Always, Make<NetFlipGroup>},
    {GroupId::DarkField, "dfc", "ids_dfc", Always, MakeDarkFieldGroup},
    {GroupId::LightSource, "lightsource", "ids_lightsource", HasLightSource, MakeDeviceLightSourceGroup},
    {GroupId::Misc, "misc", "ids_misc", Always, MakeNetMiscGroup},
};

}  // namespace

CameraTraits CameraTraits::Probe(kavrel::NetCamera& camera) {
  CameraTraits traits;
  traits.layout = NetLayout(camera);
  traits.astronomy = AstronomyMode();
  traits.rgbGain = !camera.HasFlag(QUINTEL_FLAG_UVC) && camera.HasFlag(QUINTEL_FLAG_WB_GAINS);
  // A camera that keeps every gain to itself may still let the user choose how it balances.
  traits.colour = std::ranges::any_of(std::array{QUINTEL_PARA_TEMPERATURE, QUINTEL_PARA_TINT, QUINTEL_PARA_RED,
                                                 QUINTEL_PARA_GREEN, QUINTEL_PARA_BLUE, QUINTEL_PARA_AWB},
                                      [&camera](unsigned id) { return camera.Has(id); });
  traits.whiteBalance = traits.colour;
  traits.powerFrequency = camera.Has(QUINTEL_PARA_HZ);
  traits.bandwidth = camera.Has(QUINTEL_PARA_BIT_RATE);
  traits.codec = camera.Has(QUINTEL_PARA_CODEC);
  traits.greySwitch = NetGrey(camera).Exists();
  traits.lightSource = camera.Has(QUINTEL_PARA_LIGHT_SOURCE);
  traits.lens = LensOf(camera);
  return traits;
}

std::span<const GroupSpec> NetGroups() { return kNetGroups; }

}  // namespace skylarq::camera

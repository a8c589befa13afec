#include <QFormLayout>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/capture_format.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/slider_row.h"
#include "viewer/camera/snap_record_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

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
    for (const auto& [own, row] : rows_) {
      if (own == *id) row->Refresh();
    }
    for (const auto& [own, box] : boxes_) {
      if (own == *id) box->Refresh();
    }
    Reported(*id);
  }

 protected:
  /// A report of a parameter that this group shows.
  virtual void Reported(unsigned /*id*/) {}

  SliderRow* AddRow(unsigned id, const char* caption) {
    Control control = NetControl(camera_, id);
    if (!control.Exists()) return nullptr;
    auto* row = new SliderRow(Tr(caption), std::move(control));
    layout_->addWidget(row);
    rows_.emplace_back(id, row);
    return row;
  }

  CheckRow* AddBox(unsigned id, const char* caption, std::function<void()> changed = {}) {
    Control control = NetControl(camera_, id);
    if (!control.Exists()) return nullptr;
    auto* box = new CheckRow(Tr(caption), std::move(control), 0, 1, std::move(changed));
    layout_->addWidget(box);
    boxes_.emplace_back(id, box);
    return box;
  }

  void AddDefaultButton(QPushButton* before = nullptr) {
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (const auto& [id, row] : rows_) row->Reset();
      Refresh();
    });
    layout_->addLayout(before ? ButtonRow({before, defaults}) : ButtonRow({defaults}));
  }

  kavrel::NetCamera& camera_;
  QVBoxLayout* layout_;
  std::vector<std::pair<unsigned, SliderRow*>> rows_;
  std::vector<std::pair<unsigned, CheckRow*>> boxes_;
};

class NetExposureGroup final : public NetGroup {
 public:
  explicit NetExposureGroup(const GroupContext& context) : NetGroup(context) {
    auto_ = AddBox(QUINTEL_PARA_AUTO_EXPO, "ids_autoexposure", [this] { Enable(); });
    AddRow(QUINTEL_PARA_EXPO_TARGET, "ids_aetarget");
    if (SliderRow* time = AddRow(QUINTEL_PARA_EXPO_TIME, "ids_exposuretime")) {
      const Range range = time->GetControl().GetRange();
      const ExposureScale scale(static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
      time->SetScale({[scale](int64_t t) { return scale.ToPosition(static_cast<uint32_t>(t)); },
                      [scale](int position) { return int64_t{scale.ToTime(position)}; }},
                     scale.Bottom(), scale.Top());
      time->SetFormatter([](int64_t t) { return FormatExposureTime(static_cast<uint32_t>(t)); });
      time->SetValueEditor([this, range](int64_t current) -> std::optional<int64_t> {
        return AskExposureTime(this, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum),
                               static_cast<uint32_t>(current));
      });
    }
    if (SliderRow* gain = AddRow(QUINTEL_PARA_GAIN, "ids_gain")) {
      const Range range = gain->GetControl().GetRange();
      gain->SetFormatter(
          [least = range.minimum](int64_t value) { return FormatGain(value, least, ChosenGainDisplay()); });
      gain->SetValueEditor(
          [this, range](int64_t current) { return AskGain(this, range.minimum, range.maximum, current); });
    }
    AddDefaultButton();
    Enable();
  }

 protected:
  void Reported(unsigned id) override {
    if (id == QUINTEL_PARA_AUTO_EXPO) Enable();
  }

 private:
  /// Automatic exposure takes the time and gain; the target is the user's then.
  void Enable() {
    const bool automatic = auto_ && auto_->isChecked();
    for (const auto& [id, row] : rows_) {
      row->setEnabled(row->GetControl().Exists() && (id == QUINTEL_PARA_EXPO_TARGET) == automatic);
    }
  }

  CheckRow* auto_ = nullptr;
};

class NetWhiteBalanceGroup final : public NetGroup {
 public:
  explicit NetWhiteBalanceGroup(const GroupContext& context) : NetGroup(context) {
    const bool gains = camera_.HasFlag(QUINTEL_FLAG_WB_GAINS);
    const bool uvc = !gains && camera_.HasFlag(QUINTEL_FLAG_UVC);
    if (gains) {
      AddRow(QUINTEL_PARA_RED, "ids_redgain");
      AddRow(QUINTEL_PARA_GREEN, "ids_greengain");
      AddRow(QUINTEL_PARA_BLUE, "ids_bluegain");
    } else {
      AddRow(QUINTEL_PARA_TEMPERATURE, "ids_temperature");
      if (!uvc) AddRow(QUINTEL_PARA_TINT, "ids_tint");
    }
    // Temperature and tint go together: a camera that holds either, or keeps its own balance on for good, takes
    // neither from the user.
    const QuintelParameter& awb = camera_.Record().parameters[QUINTEL_PARA_AWB];
    adjustable_ =
        gains || uvc ||
        (camera_.Has(QUINTEL_PARA_TEMPERATURE) && camera_.Has(QUINTEL_PARA_TINT) && !(awb.fixed && awb.initial != 0));
    if (gains && camera_.HasFlag(QUINTEL_FLAG_AWB_MODES) && camera_.Has(QUINTEL_PARA_AWB)) {
      // The balance is the user's, or the camera's over the whole picture or inside its rectangle.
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
    } else if (uvc || camera_.HasFlag(QUINTEL_FLAG_AWB_SWITCH)) {
      switch_ = AddBox(QUINTEL_PARA_AWB, "ids_autowhitebalance", [this] { Enable(); });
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

  void AddDefaults(QPushButton* before = nullptr) {
    defaults_ = Button("ids_default", this);
    connect(defaults_, &QPushButton::clicked, this, &NetWhiteBalanceGroup::Defaults);
    layout_->addLayout(before ? ButtonRow({before, defaults_}) : ButtonRow({defaults_}));
  }

  /// The values the camera started with; a camera with a mode or a UVC switch returns to that too.
  void Defaults() {
    if (!adjustable_) return;
    for (const auto& [id, row] : rows_) row->Reset();
    const QuintelParameter& awb = camera_.Record().parameters[QUINTEL_PARA_AWB];
    const bool ownSwitch = switch_ && camera_.HasFlag(QUINTEL_FLAG_UVC);
    if ((mode_ || ownSwitch) && camera_.Has(QUINTEL_PARA_AWB) && camera_.GetPara(QUINTEL_PARA_AWB) != awb.initial) {
      camera_.PutPara(QUINTEL_PARA_AWB, awb.initial);
    }
    Refresh();
  }

  /// The values are the user's only while the camera does not balance by itself.
  void Enable() {
    bool automatic = false;
    if (mode_) {
      const int mode = camera_.GetPara(QUINTEL_PARA_AWB).value_or(kModeManual);
      const QSignalBlocker blocker(mode_);
      mode_->setCurrentIndex(std::max(mode_->findData(mode), 0));
      automatic = mode != kModeManual;
    } else if (switch_) {
      automatic = switch_->isChecked();
    } else if (camera_.HasFlag(QUINTEL_FLAG_UVC)) {
      // Without a switch to offer, a UVC-style camera whose own balance is held on keeps it for good.
      const QuintelParameter& awb = camera_.Record().parameters[QUINTEL_PARA_AWB];
      automatic = awb.fixed && awb.initial != 0;
    }
    const bool anyAdjustable =
        std::ranges::any_of(rows_, [](const auto& row) { return row.second->GetControl().Exists(); });
    for (const auto& [id, row] : rows_) row->setEnabled(row->GetControl().Exists() && adjustable_ && !automatic);
    if (once_) once_->setEnabled(camera_.Has(QUINTEL_PARA_AWB) && adjustable_ && anyAdjustable);
    // Gains and a UVC switch may each be restored alone; temperature and tint only together.
    const bool temperatureAndTint = !camera_.HasFlag(QUINTEL_FLAG_WB_GAINS) && !camera_.HasFlag(QUINTEL_FLAG_UVC);
    if (defaults_) {
      defaults_->setEnabled(temperatureAndTint ? adjustable_ : anyAdjustable || camera_.Has(QUINTEL_PARA_AWB));
    }
  }

  bool adjustable_ = true;
  QComboBox* mode_ = nullptr;
  CheckRow* switch_ = nullptr;
  QPushButton* once_ = nullptr;
  QPushButton* defaults_ = nullptr;
};

class NetColourGroup final : public NetGroup {
 public:
  explicit NetColourGroup(const GroupContext& context) : NetGroup(context) {
    // Hue, saturation and brightness mean nothing to a grey picture.
    for (const auto& [id, caption] : {std::pair{QUINTEL_PARA_HUE, "ids_hue"},
                                      {QUINTEL_PARA_SATURATION, "ids_saturation"},
                                      {QUINTEL_PARA_BRIGHTNESS, "ids_brightness"}}) {
      if (SliderRow* row = AddRow(id, caption); row && !context.traits.colour) row->setEnabled(false);
    }
    AddRow(QUINTEL_PARA_CONTRAST, "ids_contrast");
    AddRow(QUINTEL_PARA_GAMMA, "ids_gamma");
    AddDefaultButton();
  }
};

class NetFlipGroup final : public NetGroup {
 public:
  explicit NetFlipGroup(const GroupContext& context) : NetGroup(context) {
    AddBox(QUINTEL_PARA_HFLIP, "ids_fliphorizontal");
    AddBox(QUINTEL_PARA_VFLIP, "ids_flipvertical");
  }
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

constexpr bool Always(const CameraTraits&) { return true; }
constexpr bool Colour(const CameraTraits& traits) { return traits.colour; }
constexpr bool CanAdjustColour(const CameraTraits& traits) { return traits.colourAdjust; }

constexpr GroupSpec kNetGroups[] = {
    {GroupId::Capture, "", "ids_capres", Always, Make<NetCaptureGroup>},
    {GroupId::Exposure, "", "ids_expandgain", Always, Make<NetExposureGroup>},
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", Colour, Make<NetWhiteBalanceGroup>},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", CanAdjustColour, Make<NetColourGroup>},
    {GroupId::Flip, "flip", "ids_flip", Always, Make<NetFlipGroup>},
};

}  // namespace

CameraTraits CameraTraits::Probe(kavrel::NetCamera& camera) {
  CameraTraits traits;
  traits.rgbGain = camera.HasFlag(QUINTEL_FLAG_WB_GAINS);
  // A camera that keeps every gain to itself may still let the user choose how it balances.
  traits.colour = std::ranges::any_of(std::array{QUINTEL_PARA_TEMPERATURE, QUINTEL_PARA_TINT, QUINTEL_PARA_RED,
                                                 QUINTEL_PARA_GREEN, QUINTEL_PARA_BLUE, QUINTEL_PARA_AWB},
                                      [&camera](unsigned id) { return camera.Has(id); });
  traits.whiteBalance = traits.colour;
  traits.colourAdjust =
      std::ranges::any_of(std::array{QUINTEL_PARA_HUE, QUINTEL_PARA_SATURATION, QUINTEL_PARA_BRIGHTNESS,
                                     QUINTEL_PARA_CONTRAST, QUINTEL_PARA_GAMMA},
                          [&camera](unsigned id) { return camera.Has(id); });
  return traits;
}

std::span<const GroupSpec> NetGroups() { return kNetGroups; }

}  // namespace skylarq::camera

#include <linux/videodev2.h>

#include <QComboBox>
#include <QDir>
#include <QFormLayout>

#include "viewer/base/paths.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/his_presets.h"
#include "viewer/camera/lens_drives.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/presets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

using kavrel::FamilyDevice;
using kavrel::UvcFamily;

constexpr int64_t kUsPerMs = 1000;

/// Whether a his device tells its gain through the standard video-amplifier control.
bool HasStandardGain(FamilyDevice& device) {
  const std::optional<kavrel::PropertyRange> told = device.StandardRange(kavrel::Standard::Gain);
  return told && told->minimum < told->maximum;
}

/// Whether a his device exposes by itself, as its generation tells it.
bool HisExposesByItself(FamilyDevice& device) {
  if (device.Get(kavrel::his::kGeneration).value_or(0) >= kavrel::his::kSwitchingGeneration) {
    return device.Get(kavrel::his::kAutoExposure).value_or(0) != 0;
  }
  const std::optional<kavrel::StandardValue> exposure = device.GetStandard(kavrel::Standard::Exposure);
  return exposure && (exposure->flags & kavrel::kFlagAuto) != 0;
}

/// How the gain of a his device is written: by hand, as the sliders do, or under the device's automatic exposure
/// where that is on, as presets do, which set the automatic exposure first.
enum class HisGainFlags { Manual, AsExposure };

/// The gain of a his device: the standard video-amplifier control, which the device may also offer over Video4Linux.
Control HisGainControl(FamilyDevice& device, kavrel::V4l2Device* v4l2, HisGainFlags flags = HisGainFlags::Manual) {
  using kavrel::Standard;
  if (!HasStandardGain(device)) return v4l2 ? V4l2Control(*v4l2, V4L2_CID_GAIN) : Control(std::nullopt, {}, {});
  const kavrel::PropertyRange told = *device.StandardRange(Standard::Gain);
  return Control(
      Range{told.minimum, told.maximum, told.initial},
      [&device]() -> std::optional<int64_t> {
        const std::optional<kavrel::StandardValue> gain = device.GetStandard(Standard::Gain);
        return gain ? std::optional<int64_t>(gain->value) : std::nullopt;
      },
      [&device, flags](int64_t gain) {
        const bool automatic = flags == HisGainFlags::AsExposure && HisExposesByItself(device);
        device.PutStandard(Standard::Gain, static_cast<int>(gain), automatic ? kavrel::kFlagAuto : kavrel::kFlagManual);
        return ORVEX_S_OK;
      });
}

/// The properties of one family that the groups use; 0 where the family has none.
struct FamilyTable {
  unsigned autoExposure, exposure, gain, target, balanceMode, red, green, blue, flipHorizontal, flipVertical;
  int64_t exposureScale;                                             ///< microseconds per unit of the exposure property
  Range exposureRange, gainRange, targetRange, redRange, blueRange;  ///< for devices that tell no ranges
};

constexpr Range kNoRange{};

bool IsOlderHis(FamilyDevice& device) {
  return device.Family() == UvcFamily::His &&
         device.Get(kavrel::his::kGeneration).value_or(0) < kavrel::his::kNewerGeneration;
}

/// One byte of a property that packs several values, `shift` bits up; the others are kept when it is written.
Control PackedByteControl(FamilyDevice& device, unsigned id, int shift) {
  const auto byte = [shift](int packed) { return int64_t{(packed >> shift) & 0xFF}; };
  std::optional<Range> range;
  if (const std::optional<kavrel::PropertyRange> told = device.Range(id)) {
    range = Range{byte(told->minimum), byte(told->maximum), byte(told->initial)};
  }
  return Control(
      range,
      [&device, id, byte]() -> std::optional<int64_t> {
        const std::optional<int> packed = device.Get(id);
        return packed ? std::optional(byte(*packed)) : std::nullopt;
      },
      [&device, id, shift](int64_t value) {
        const int packed = device.Get(id).value_or(0);
        device.Put(id, (packed & ~(0xFF << shift)) | (static_cast<int>(value) << shift));
        return ORVEX_S_OK;
      });
}

const FamilyTable& TableOf(UvcFamily family) {
  using namespace kavrel;
  static const FamilyTable kFbs{
      fbs::kAutoExposure,   fbs::kExposureMs,   fbs::kGain,  fbs::kTarget,
      fbs::kBalanceMode,    fbs::kRed,          0,           fbs::kBlue,
      fbs::kFlipHorizontal, fbs::kFlipVertical, kUsPerMs,    {kUsPerMs, 999 * kUsPerMs, 16 * kUsPerMs},
      {0, 63, 0},           {0, 19, 9},         {0, 63, 18}, {0, 63, 20}};
  static const FamilyTable kHis{his::kAutoExposure,
                                his::kExposureMs,
                                0,
                                his::kTarget,
                                his::kBalanceMode,
                                his::kRed,
                                his::kGreen,
                                his::kBlue,
                                his::kFlipHorizontal,
                                his::kFlipVertical,
                                kUsPerMs,
                                kNoRange,
                                kNoRange,
                                kNoRange,
                                kNoRange,
                                kNoRange};
  static const FamilyTable kSam{sam::kAutoExposure,
                                sam::kExposureUs,
                                sam::kGain,
                                sam::kTarget,
                                sam::kBalanceMode,
                                sam::kRed,
                                sam::kGreen,
                                sam::kBlue,
                                sam::kFlipHorizontal,
                                sam::kFlipVertical,
                                1,
                                kNoRange,
                                kNoRange,
                                {16, 208, 48},
                                kNoRange,
                                kNoRange};
  return family == UvcFamily::Fbs ? kFbs : family == UvcFamily::His ? kHis : kSam;
}

/// Rows over properties of a family device.
class FamilyGroup : public CameraGroup {
 public:
  explicit FamilyGroup(const GroupContext& context)
      : device_(*context.family), table_(TableOf(device_.Family())), layout_(Column(this)) {}

  void Refresh() override {
    for (SliderRow* row : rows_) row->Refresh();
    for (CheckRow* box : boxes_) box->Refresh();
  }

 protected:
  SliderRow* AddRow(const char* caption, Control control) {
    if (!control.Exists()) return nullptr;
    rows_.push_back(new SliderRow(Tr(caption), std::move(control)));
    layout_->addWidget(rows_.back());
    return rows_.back();
  }
  SliderRow* AddRow(const char* caption, unsigned id, Range fallback = kNoRange) {
    if (!id) return nullptr;
    return AddRow(caption, FamilyControl(device_, id,
                                         fallback.maximum > fallback.minimum ? std::optional(fallback) : std::nullopt));
  }
  CheckRow* AddBox(const char* caption, unsigned id, std::function<void()> changed = {}) {
    if (!id || !device_.Get(id)) return nullptr;
    boxes_.push_back(new CheckRow(Tr(caption), FamilyControl(device_, id, kSwitchRange), 0, 1, std::move(changed)));
    layout_->addWidget(boxes_.back());
    return boxes_.back();
  }
  void AddDefaultButton(QPushButton* before = nullptr) {
    auto* defaults = Button("ids_default", this);
    defaults->setEnabled(!rows_.empty());
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : rows_) row->Reset();
      Refresh();
    });
    layout_->addLayout(before ? ButtonRow({before, defaults}) : ButtonRow({defaults}));
  }

  FamilyDevice& device_;
  const FamilyTable& table_;
  QVBoxLayout* layout_;
  std::vector<SliderRow*> rows_;
  std::vector<CheckRow*> boxes_;
};

/// Automatic exposure, the target that it aims at, the time and the gain. Fbs devices count whole milliseconds on a
/// straight line; his devices whole milliseconds and sam devices microseconds, both on the cube-root scale. His
/// devices take their gain through the standard video-amplifier control.
class FamilyExposureGroup final : public FamilyGroup {
 public:
  explicit FamilyExposureGroup(const GroupContext& context)
      : FamilyGroup(context),
        shell_(context.shell),
        family_(device_.Family()),
        generation_(family_ == UvcFamily::His ? device_.Get(kavrel::his::kGeneration).value_or(0) : 0),
        v4l2_(context.v4l2) {
    auto_ = new CheckRow(Tr("ids_autoexposure"), AutoControl(), 0, 1, [this] { Enable(); });
    layout_->addWidget(auto_);
    new AutoExposurePause(context.session, *auto_);
    // His devices call the target a compensation.
    target_ = AddRow(family_ == UvcFamily::His ? "ids_ec" : "ids_expta", TargetControl());
    time_ = AddRow("ids_exposuretime", TimeControl());
    if (time_) {
      ScaleTime();
      const bool microseconds = table_.exposureScale == 1;
      const bool readsBack = family_ == UvcFamily::His && generation_ > kavrel::his::kNewerGeneration;
      time_->SetFormatter([this, microseconds, readsBack](int64_t t) {
        if (readsBack) {
          if (const std::optional<int> taken = device_.Get(kavrel::his::kExposureMs)) t = int64_t{*taken} * kUsPerMs;
        }
        return microseconds ? FormatShortMilliseconds(static_cast<uint32_t>(t))
                            : QString::number(t / kUsPerMs) + QStringLiteral("ms");
      });
      time_->SetValueEditor([this, microseconds](int64_t current) -> std::optional<int64_t> {
        const Range range = time_->GetControl().GetRange();
        if (microseconds) {
          return AskShortExposureTime(this, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum),
                                      static_cast<uint32_t>(current));
        }
        const auto ms = AskWholeMilliseconds(this, static_cast<uint32_t>(range.minimum / kUsPerMs),
                                             static_cast<uint32_t>(range.maximum / kUsPerMs),
                                             static_cast<uint32_t>(current / kUsPerMs));
        return ms ? std::optional<int64_t>(int64_t{*ms} * kUsPerMs) : std::nullopt;
      });
    }
    gain_ = AddRow("ids_gain", GainControl());
    if (gain_) {
      gain_->SetValueEditor([this](int64_t current) {
        const Range range = gain_->GetControl().GetRange();
        return AskGain(this, range.minimum, range.maximum, current);
      });
    }
    // His and sam devices may miss a value sent while the slider moves.
    if (family_ != UvcFamily::Fbs) {
      for (SliderRow* row : {time_, target_}) {
        if (row) row->ResendOnRelease();
      }
    }
    auto* defaults = Button("ids_default", this);
    defaults->setEnabled(auto_->GetControl().Exists() || !rows_.empty());
    connect(defaults, &QPushButton::clicked, this, &FamilyExposureGroup::Defaults);
    layout_->addLayout(ButtonRow({defaults}));
    // Automatic exposure moves the time and gain by itself. His devices are asked only while the user sees them.
    connect(&follow_, &QTimer::timeout, this, [this] {
      if (family_ == UvcFamily::His && !isVisible()) return;
      for (SliderRow* row : {time_, gain_}) {
        if (row) row->Refresh();
      }
    });
    // Another video size may allow other times and gains.
    connect(&context.session, &LiveSession::GeometryChanged, this, [this] {
      ReadRanges();
      ShareExposure();
    });
    Enable();
    ShareExposure();
  }

  void Refresh() override {
    auto_->Refresh();
    FamilyGroup::Refresh();
    Enable();
  }

  // Another mains frequency allows other times.
  void OnExposureNews(ExposureNews news) override {
    if (news != ExposureNews::TimeAndGain) return;
    ReadRanges();
    Refresh();
    ShareExposure();
  }

 private:
  bool UsesStandardSwitch() const {
    return family_ == UvcFamily::Sam || (family_ == UvcFamily::His && generation_ < kavrel::his::kSwitchingGeneration);
  }

  /// Fbs devices that cannot tell count as exposing by hand. Sam devices take the switch as a property but tell it
  /// through the standard control; older his devices have only the standard control.
  Control AutoControl() {
    using kavrel::Standard;
    if (family_ == UvcFamily::Fbs) {
      return Control(
          kSwitchRange, [this]() -> std::optional<int64_t> { return device_.Get(table_.autoExposure).value_or(0); },
          [this](int64_t on) {
            device_.Put(table_.autoExposure, static_cast<int>(on));
            return ORVEX_S_OK;
          });
    }
    if (!UsesStandardSwitch()) return FamilyControl(device_, table_.autoExposure, kSwitchRange);
    return Control(
        device_.GetStandard(Standard::Exposure) ? std::optional(kSwitchRange) : std::nullopt,
        [this]() -> std::optional<int64_t> {
          const std::optional<kavrel::StandardValue> exposure = device_.GetStandard(Standard::Exposure);
          if (!exposure) return std::nullopt;
          return (exposure->flags & kavrel::kFlagAuto) != 0 ? 1 : 0;
        },
        [this](int64_t on) {
          if (family_ == UvcFamily::Sam) {
            device_.Put(table_.autoExposure, static_cast<int>(on));
          } else {
            device_.PutStandard(Standard::Exposure, 0, on != 0 ? kavrel::kFlagAuto : kavrel::kFlagManual);
          }
          return ORVEX_S_OK;
        });
  }

  Control TargetControl() {
    if (family_ == UvcFamily::His) return FamilyControl(device_, table_.target);
    if (family_ == UvcFamily::Fbs) {
      // A target that cannot be read is the middle one.
      return PropertyControl(device_, table_.target, table_.targetRange, 1,
                             static_cast<int>(table_.targetRange.fallback));
    }
    // Sam devices aim between these whatever they tell; their default is their own.
    const std::optional<kavrel::PropertyRange> told = device_.Range(table_.target);
    if (!told) return Control(std::nullopt, {}, {});
    Range range = table_.targetRange;
    if (range.Contains(told->initial)) range.fallback = told->initial;
    return PropertyControl(device_, table_.target, range);
  }

  /// In microseconds, whatever the device counts in. Fbs devices always have their time and gain, over ranges that
  /// they never tell; what cannot be read shows as 0.
  Control TimeControl() {
    if (family_ == UvcFamily::Fbs) {
      return PropertyControl(device_, table_.exposure, table_.exposureRange, table_.exposureScale, 0);
    }
    return FamilyControl(device_, table_.exposure, std::nullopt, table_.exposureScale);
  }

  Control GainControl() {
    if (family_ == UvcFamily::Fbs) return PropertyControl(device_, table_.gain, table_.gainRange, 1, 0);
    if (table_.gain) return FamilyControl(device_, table_.gain);
    standardGain_ = HasStandardGain(device_);
    return HisGainControl(device_, v4l2_);
  }

  void ScaleTime() {
    const Range range = time_->GetControl().GetRange();
    if (family_ == UvcFamily::Fbs) {
      time_->SetScale({[](int64_t t) { return static_cast<int>(t / kUsPerMs); },
                       [](int position) { return int64_t{position} * kUsPerMs; }},
                      static_cast<int>(range.minimum / kUsPerMs), static_cast<int>(range.maximum / kUsPerMs));
      return;
    }
    const ExposureScale scale(static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
    time_->SetScale(
        {[scale](int64_t t) { return scale.ToPosition(static_cast<uint32_t>(t)); },
         [scale, step = table_.exposureScale](int position) { return int64_t{scale.ToTime(position)} / step * step; }},
        scale.Bottom(), scale.Top());
  }

  void ReadRanges() {
    if (time_) {
      if (Control time = TimeControl(); time.Exists()) {
        time_->SetControl(std::move(time));
        ScaleTime();
      }
    }
    if (gain_) {
      if (Control gain = GainControl(); gain.Exists()) gain_->SetControl(std::move(gain));
    }
    if (target_) {
      if (Control target = TargetControl(); target.Exists()) target_->SetControl(std::move(target));
    }
    Refresh();
  }

  void Enable() {
    const bool automatic = auto_->isChecked();
    if (target_) target_->setEnabled(automatic);
    for (SliderRow* row : {time_, gain_}) {
      if (row) row->setEnabled(!automatic);
    }
    constexpr int kFollowMs = 1000;
    automatic ? follow_.start(kFollowMs) : follow_.stop();
  }

  void Defaults() {
    const bool wasAutomatic = auto_->isChecked();
    if (target_) target_->Reset();
    if (time_) time_->Reset();
    // Newer his devices expose by themselves again, if that is how they started.
    if (family_ == UvcFamily::His && generation_ >= kavrel::his::kNewerGeneration && auto_->GetControl().Exists()) {
      if (const int64_t initial = auto_->GetControl().GetRange().fallback; initial != 0) {
        device_.Put(table_.autoExposure, static_cast<int>(initial));
        if (auto_->isChecked()) {
          emit auto_->clicked(true);
        } else {
          auto_->click();
        }
      }
    }
    if (gain_ && standardGain_) {
      // The device's own gain, under its automatic exposure if that was on.
      device_.PutStandard(kavrel::Standard::Gain, static_cast<int>(gain_->GetControl().GetRange().fallback),
                          wasAutomatic ? kavrel::kFlagAuto : kavrel::kFlagManual);
    } else if (gain_) {
      gain_->Reset();
    }
    Refresh();
  }

  /// Lets others, such as a live composite's channels, read and set the exposure through these rows' controls.
  void ShareExposure() {
    shell_.Service<CameraExposure>().Use(
        *this, {.automatic = auto_->GetControl(), .time = ControlOf(time_), .gain = ControlOf(gain_)});
  }

  Shell& shell_;
  UvcFamily family_;
  int generation_;
  kavrel::V4l2Device* v4l2_;
  bool standardGain_ = false;
  CheckRow* auto_ = nullptr;
  SliderRow* target_ = nullptr;
  SliderRow* time_ = nullptr;
  SliderRow* gain_ = nullptr;
  QTimer follow_;
};

/// The gains and the balance mode of a family device. The device balances by itself over the whole picture or inside
/// its rectangle, or leaves the gains to the user.
class FamilyWhiteBalanceGroup final : public FamilyGroup {
 public:
  explicit FamilyWhiteBalanceGroup(const GroupContext& context)
      : FamilyGroup(context), older_(IsOlderHis(device_)), mode_(Combo()) {
    using kavrel::kBalanceGlobal, kavrel::kBalanceInArea, kavrel::kBalanceManual;
    mode_->addItem(Tr("ids_wbglobal"), kBalanceGlobal);
    mode_->addItem(Tr("ids_wbmanual"), kBalanceManual);
    mode_->addItem(Tr("ids_wbinroi"), kBalanceInArea);
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_wbmode"), mode_);
    layout_->addLayout(form);
    connect(mode_, &QComboBox::activated, this, [this] { ChooseMode(mode_->currentData().toInt()); });
    const bool sam = device_.Family() == UvcFamily::Sam;
    if (older_) {
      red_ = AddRow("ids_redgain", PackedByteControl(device_, kavrel::his::kPackedGains, 0));
      blue_ = AddRow("ids_bluegain", PackedByteControl(device_, kavrel::his::kPackedGains, 8));
    } else {
      red_ = AddRow("ids_redgain", GainControl(table_.red, table_.redRange, kSamRed));
      green_ = AddRow("ids_greengain", GainControl(table_.green, kNoRange, kSamGreen));
      blue_ = AddRow("ids_bluegain", GainControl(table_.blue, table_.blueRange, kSamBlue));
    }
    // Newer his devices balance in their rectangle as soon as it is chosen; the others are asked to.
    if (device_.Family() != UvcFamily::His || older_) {
      once_ = Button("ids_whitebalanceonce", this);
      connect(once_, &QPushButton::clicked, this, [this, sam] {
        if (mode_->currentData().toInt() != kavrel::kBalanceInArea) return;
        StartPolling();
        device_.Put(table_.balanceMode, sam ? kavrel::kBalanceOnce : kavrel::kBalanceInArea);
      });
    }
    defaults_ = Button("ids_default", this);
    connect(defaults_, &QPushButton::clicked, this, &FamilyWhiteBalanceGroup::Defaults);
    layout_->addLayout(once_ ? ButtonRow({once_, defaults_}) : ButtonRow({defaults_}));
    connect(&context.session, &LiveSession::FrameDelivered, this, [this] { ++frames_; });
    connect(&poll_, &QTimer::timeout, this, &FamilyWhiteBalanceGroup::Poll);
    poll_.start(kPollMs);
    Refresh();
  }

  void Refresh() override {
    FamilyGroup::Refresh();
    ShowMode(Mode());
    StartPolling();
  }

  void OnCameraEvent(unsigned code) override {
    if (code & kavrel::kWhiteBalanceDone) Refresh();
  }

 private:
  static constexpr int kPollMs = 1000;
  /// After a balance in the rectangle starts, the gains are read at least this often, and until this many frames
  /// have come, so that the device had time to settle.
  static constexpr int kLeastPolls = 4;
  static constexpr int kLeastFrames = 5;
  /// Sam devices take gains of 1 to 255 whatever they tell, and start from these.
  static constexpr Range kSamRed{1, 255, 128}, kSamGreen{1, 255, 64}, kSamBlue{1, 255, 128};

  Control GainControl(unsigned id, Range fallback, Range sam) {
    if (!id) return Control(std::nullopt, {}, {});
    if (device_.Family() != UvcFamily::Sam) {
      return FamilyControl(device_, id, fallback.maximum > fallback.minimum ? std::optional(fallback) : std::nullopt);
    }
    return Control(
        device_.Get(id) ? std::optional(sam) : std::nullopt,
        [this, id]() -> std::optional<int64_t> { return device_.Get(id); },
        [this, id](int64_t value) {
          device_.Put(id, static_cast<int>(value));
          return ORVEX_S_OK;
        });
  }

  /// A mode that cannot be read counts as the device's balance over the whole picture.
  int Mode() { return device_.Get(table_.balanceMode).value_or(kavrel::kBalanceGlobal); }

  void ChooseMode(int mode) {
    device_.Put(table_.balanceMode, mode);
    if (mode == kavrel::kBalanceInArea) StartPolling();
    ShowMode(mode);
  }

  void ShowMode(int mode) {
    const QSignalBlocker blocker(mode_);
    // A sam device balancing once is in its rectangle.
    const int shown = mode == kavrel::kBalanceOnce ? kavrel::kBalanceInArea : mode;
    mode_->setCurrentIndex(std::max(mode_->findData(shown), 0));
    const bool manual = mode == kavrel::kBalanceManual;
    for (SliderRow* row : rows_) row->setEnabled(manual);
    if (once_) once_->setEnabled(shown == kavrel::kBalanceInArea);
    // A sam device keeps its gains while it balances in its rectangle.
    defaults_->setEnabled(device_.Family() != UvcFamily::Sam || shown != kavrel::kBalanceInArea);
  }

  void StartPolling() { frames_ = polls_ = 0; }

  void Poll() {
    const int mode = Mode();
    if (mode == kavrel::kBalanceGlobal) {
      // His devices are read only while the user can see the gains.
      if (device_.Family() != UvcFamily::His || isVisible()) ReadGains();
    } else if (mode == kavrel::kBalanceInArea && device_.Family() != UvcFamily::Sam &&
               (frames_ < kLeastFrames || polls_ < kLeastPolls)) {
      ++polls_;
      ReadGains();
    }
  }

  void ReadGains() {
    for (SliderRow* row : {red_, blue_, green_}) {
      if (row) row->Refresh();
    }
  }

  void Defaults() {
    for (SliderRow* row : rows_) row->Reset();
    // Newer his devices also return to the mode they started in.
    if (device_.Family() == UvcFamily::His && !older_) {
      const std::optional<kavrel::PropertyRange> mode = device_.Range(table_.balanceMode);
      ChooseMode(mode ? mode->initial : kavrel::kBalanceGlobal);
    }
    Refresh();
  }

  bool older_;
  QComboBox* mode_;
  SliderRow* red_ = nullptr;
  SliderRow* green_ = nullptr;
  SliderRow* blue_ = nullptr;
  QPushButton* once_ = nullptr;
  QPushButton* defaults_ = nullptr;
  QTimer poll_;
  int frames_ = 0;
  int polls_ = 0;
};

class FamilyColourGroup final : public FamilyGroup {
 public:
  explicit FamilyColourGroup(const GroupContext& context) : FamilyGroup(context) {
    using namespace kavrel;
    // Hue, saturation and brightness mean nothing to a grey picture.
    const auto colourOnly = [colour = context.traits.colour](SliderRow* row) {
      if (row && !colour) row->setEnabled(false);
    };
    switch (device_.Family()) {
      case UvcFamily::Fbs:
        AddRow("ids_saturation", fbs::kSaturation, {0, 15, 8});
        AddRow("ids_contrast", fbs::kContrast, {0, 15, 8});
        AddRow("ids_gamma", fbs::kGamma, {0, 63, 32});
        break;
      case UvcFamily::His:
        if (const auto hue = device_.Range(his::kHue); hue && hue->minimum < hue->maximum && !IsOlderHis(device_)) {
          colourOnly(AddRow("ids_hue", his::kHue));
        }
        colourOnly(AddRow("ids_saturation", his::kSaturation));
        if (!IsOlderHis(device_)) colourOnly(AddRow("ids_brightness", his::kBrightness));
        AddRow("ids_contrast", his::kContrast);
        AddRow("ids_gamma", his::kGamma);
        AddRow("ids_sharpness", his::kSharpness);
        break;
      case UvcFamily::Sam:
        // Sam devices adjust their colours through the standard controls.
        if (!context.v4l2) break;
        colourOnly(AddRow("ids_hue", V4l2Control(*context.v4l2, V4L2_CID_HUE)));
        colourOnly(AddRow("ids_saturation", V4l2Control(*context.v4l2, V4L2_CID_SATURATION)));
        colourOnly(AddRow("ids_brightness", V4l2Control(*context.v4l2, V4L2_CID_BRIGHTNESS)));
        AddRow("ids_contrast", V4l2Control(*context.v4l2, V4L2_CID_CONTRAST));
        AddRow("ids_gamma", V4l2Control(*context.v4l2, V4L2_CID_GAMMA));
        break;
    }
    AddDefaultButton();
  }
};

/// Sharpness and denoise where the colour group does not have them, and the negative that the viewer makes of the
/// frames. Fbs devices count both in eight steps and tell no ranges.
class FamilyMiscGroup final : public FamilyGroup {
 public:
  explicit FamilyMiscGroup(const GroupContext& context) : FamilyGroup(context) {
    constexpr Range kFbsSharpness{0, 7, 3};
    constexpr Range kFbsDenoise{0, 7, 5};
    switch (device_.Family()) {
      case UvcFamily::Fbs:
        AddRow("ids_sharpness", kavrel::fbs::kSharpness, kFbsSharpness);
        AddRow("ids_den", kavrel::fbs::kDenoise, kFbsDenoise);
        break;
      case UvcFamily::His: AddRow("ids_den", kavrel::his::kDenoise); break;
      case UvcFamily::Sam:
        // Only a sharpness that is the user's alone: one the device may also set itself is left to it.
        if (context.v4l2 && V4l2ControlModes(*context.v4l2, V4L2_CID_SHARPNESS).capabilities == kV4l2Manual) {
          AddRow("ids_sharpness", V4l2Control(*context.v4l2, V4L2_CID_SHARPNESS));
        }
        break;
    }
    if (device_.Family() != UvcFamily::Fbs) {
      FamilyDevice& device = device_;
      negative_ =
          new CheckRow(Tr("ids_negative"),
                       Control(
                           kSwitchRange, [&device]() -> std::optional<int64_t> { return device.IsNegative() ? 1 : 0; },
                           [&device](int64_t on) {
                             device.SetNegative(on != 0);
                             return ORVEX_S_OK;
                           }),
                       0, 1, {});
      boxes_.push_back(negative_);
      layout_->addWidget(negative_);
    }
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      for (SliderRow* row : rows_) row->Reset();
      if (negative_) negative_->setChecked(false);
      Refresh();
    });
    layout_->addLayout(ButtonRow({defaults}));
  }

 private:
  CheckRow* negative_ = nullptr;
};

class FamilyFlipGroup final : public FamilyGroup {
 public:
  explicit FamilyFlipGroup(const GroupContext& context) : FamilyGroup(context) {
    AddBox("ids_fliphorizontal", table_.flipHorizontal);
    AddBox("ids_flipvertical", table_.flipVertical);
  }

  void OnCameraEvent(unsigned code) override {
    if (code & kavrel::kFlipChanged) Refresh();
  }
};

/// The presets of a his device, which the viewer keeps in a file of the device's own.
class HisPresetGroup final : public CameraGroup {
 public:
  explicit HisPresetGroup(const GroupContext& context)
      : device_(*context.family),
        gain_(HisGainControl(*context.family, context.v4l2, HisGainFlags::AsExposure)),
        reloadAll_(context.reloadAll),
        path_(QDir(UserDataFolder()).filePath(HpstFileName(context.session.Device().name))),
        list_(Combo()) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(list_);
    auto* load = Button("ids_presetload", this);
    overwrite_ = Button("ids_presetoverwrite", this);
    auto* save = Button("ids_presetsave", this);
    auto* manage = Button("ids_presetmanage", this);
    layout->addLayout(ButtonRow({load, overwrite_}));
    layout->addLayout(ButtonRow({save, manage}));
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) { overwrite_->setEnabled(index >= 1); });
    connect(load, &QPushButton::clicked, this, &HisPresetGroup::Load);
    connect(save, &QPushButton::clicked, this, &HisPresetGroup::Save);
    connect(overwrite_, &QPushButton::clicked, this, [this] {
      const int index = list_->currentIndex() - 1;
      if (index < 0 || index >= static_cast<int>(presets_.size())) return;
      presets_[static_cast<size_t>(index)] =
          CaptureHisPreset(device_, gain_, presets_[static_cast<size_t>(index)].name);
      Store();
    });
    connect(manage, &QPushButton::clicked, this, &HisPresetGroup::Manage);
    Fill(0);
  }

  void Refresh() override { Fill(list_->currentIndex()); }

 private:
  void Fill(int select) {
    if (const std::optional<QString> aside = LoadHpstFile(path_, presets_)) {
      ShowWarning(Tr("ids_presetsetaside", QDir::toNativeSeparators(*aside)));
    }
    const QSignalBlocker blocker(list_);
    list_->clear();
    list_->addItem(Tr("ids_fset"));
    for (const HisPreset& preset : presets_) list_->addItem(preset.name);
    list_->setCurrentIndex(select >= 0 && select < list_->count() ? select : 0);
    overwrite_->setEnabled(list_->currentIndex() >= 1);
  }

  void Store() {
    if (const int status = WriteJsonPresetFile(path_, presets_); status < 0) ShowWarning(PresetList::ErrorText(status));
  }

  QStringList Taken(const HisPresets& presets) const {
    QStringList names{Tr("ids_fset")};
    for (const HisPreset& preset : presets) names << preset.name;
    return names;
  }

  void Save() {
    const QStringList taken = Taken(presets_);
    const std::optional<QString> name =
        AskPresetName(this, {.taken = taken, .maxLength = static_cast<int>(orvex::IPreset::kMaxNameLength)});
    if (!name) return;
    presets_.push_back(CaptureHisPreset(device_, gain_, name->trimmed()));
    Store();
    Fill(list_->currentIndex());
  }

  void Load() {
    const int index = list_->currentIndex();
    if (index == 0) ApplyHisDefaults(device_, gain_);
    if (index >= 1 && index - 1 < static_cast<int>(presets_.size())) {
      ApplyHisPreset(device_, gain_, presets_[static_cast<size_t>(index - 1)]);
    }
    QMetaObject::invokeMethod(this, reloadAll_, Qt::QueuedConnection);
  }

  void Manage() {
    HisPresets copy = presets_;
    const auto names = [&copy] {
      QStringList taken;
      for (const HisPreset& preset : copy) taken << preset.name;
      return taken;
    };
    const ManagedList list{
        .names = names,
        .remove =
            [&copy](int index) {
              copy.erase(copy.begin() + index);
              return 0;
            },
        .swap =
            [&copy](int from, int to) {
              std::swap(copy[static_cast<size_t>(from)], copy[static_cast<size_t>(to)]);
              return 0;
            },
        .rename =
            [this, &copy, &names](int index) {
              if (const std::optional<QString> name =
                      AskPresetRename(this, names(), index, static_cast<int>(orvex::IPreset::kMaxNameLength))) {
                copy[static_cast<size_t>(index)].name = *name;
              }
              return 0;
            },
        .importFrom = [&copy](const QString& path) { return ReadJsonPresetFile(path, copy); },
        .exportTo = [&copy](const QString& path) { return WriteJsonPresetFile(path, copy); },
        .errorText = &PresetList::ErrorText,
        .files = {Tr("ids_presetfiles"), {"*.pgt"}},
        .numbered = true,
    };
    if (!RunListManager(this, Tr("ids_presetmanagement"), list)) return;
    presets_ = std::move(copy);
    Store();
    Fill(0);
  }

  FamilyDevice& device_;
  Control gain_;
  std::function<void()> reloadAll_;
  QString path_;
  QComboBox* list_;
  QPushButton* overwrite_;
  HisPresets presets_;
};

template <typename T>
CameraGroup* Make(const GroupContext& context) {
  return new T(context);
}

constexpr bool Always(const CameraTraits&) { return true; }
constexpr bool HasWhiteBalance(const CameraTraits& traits) { return traits.whiteBalance; }
constexpr bool HasPresets(const CameraTraits& traits) { return traits.presets; }
constexpr bool HasLevels(const CameraTraits& traits) { return traits.levels; }
constexpr bool Colour(const CameraTraits& traits) { return traits.colour; }
constexpr bool HasCodec(const CameraTraits& traits) { return traits.codec; }
constexpr bool HasBitRate(const CameraTraits& traits) { return traits.bandwidth; }
constexpr bool HasLightSource(const CameraTraits& traits) { return traits.lightSource; }
constexpr bool IsSamOrHis(const CameraTraits& traits) {
  return traits.layout == Layout::Sam || traits.layout == Layout::His;
}

/// The devices that tell it so in their path stream more than one compression.
constexpr QLatin1StringView kHisWithCodecs("vid_a547");

Layout FamilyLayout(FamilyDevice& device) {
  switch (device.Family()) {
    case UvcFamily::Fbs: return Layout::Fbs;
    case UvcFamily::Sam: return Layout::Sam;
    case UvcFamily::His: break;
  }
  const std::optional<int> generation = device.Get(kavrel::his::kGeneration);
  return generation && *generation >= kavrel::his::kNewerGeneration ? Layout::His : Layout::Nxp;
}

constexpr GroupSpec kFamilyGroups[] = {
    {GroupId::Exposure, "", "ids_expandgain", Always, Make<FamilyExposureGroup>},
    {GroupId::Focus, "focus", "ids_af", HasLens<CameraTraits::Lens::None>, MakeLensGroup},
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", HasWhiteBalance, Make<FamilyWhiteBalanceGroup>},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", Always, Make<FamilyColourGroup>},
    {GroupId::Power, "power", "ids_power", Always, MakeFamilyPowerGroup},
    {GroupId::ColourMode, "color", "ids_colorgray", Colour, MakeDeviceColourModeGroup},
    {GroupId::Codec, "codec", "ids_codec", HasCodec, MakeCodecGroup},
    {GroupId::Flip, "flip", "ids_flip", Always, Make<FamilyFlipGroup>},
    {GroupId::Histogram, "histogram", "ids_histogram", HasLevels, MakeLevelsGroup},
    {GroupId::DarkField, "dfc", "ids_dfc", Always, MakeDarkFieldGroup},
    {GroupId::FlatField, "ffc", "ids_ffc", IsSamOrHis, MakeFlatFieldGroup},
    {GroupId::Bandwidth, "bps", "ids_bitrategroup", HasBitRate, MakeBitRateGroup},
    {GroupId::LightSource, "lightsource", "ids_lightsource", HasLightSource, MakeDeviceLightSourceGroup},
    {GroupId::Misc, "misc", "ids_misc", Always, Make<FamilyMiscGroup>},
    {GroupId::Preset, "preset", "ids_preset", HasPresets, Make<HisPresetGroup>},
};

}  // namespace

CameraTraits CameraTraits::Probe(FamilyDevice& device, kavrel::Source& source) {
  CameraTraits traits;
  traits.layout = FamilyLayout(device);
  traits.colour = !device.IsGrey();
  traits.whiteBalance = traits.colour && device.Get(TableOf(device.Family()).balanceMode).has_value();
  traits.presets = device.Family() == UvcFamily::His;
  traits.levels = device.Family() == UvcFamily::Sam;
  traits.lens = LensOf(device);
  const auto spans = [&device](unsigned id) {
    const std::optional<kavrel::PropertyRange> range = device.Range(id);
    return range && range->minimum < range->maximum;
  };
  switch (device.Family()) {
    case UvcFamily::His:
      traits.greySwitch = device.Get(kavrel::his::kGrey).has_value();
      traits.bandwidth = traits.layout == Layout::His && spans(kavrel::his::kBitRate);
      traits.lightSource = traits.layout == Layout::His && spans(kavrel::his::kLightSource);
      traits.codec = traits.layout == Layout::His && source.Info().id.contains(kHisWithCodecs);
      break;
    case UvcFamily::Sam:
      traits.lightSource = device.Range(kavrel::sam::kLightSource).has_value();
      traits.codec = source.Codecs().size() >= 2;
      break;
    case UvcFamily::Fbs: break;
  }
  return traits;
}

std::span<const GroupSpec> FamilyGroups() { return kFamilyGroups; }

}  // namespace skylarq::camera

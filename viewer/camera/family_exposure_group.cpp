#include "viewer/camera/family_group.h"

#include <QTimer>
#include <optional>

#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/entry_dialogs.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/view/shell.h"

namespace skylarq::camera {

using family_detail::FamilyGroup;
using family_detail::HasStandardGain;
using family_detail::HisGainControl;
using family_detail::kUsPerMs;
using family_detail::UvcFamily;

namespace {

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
    // Newer his devices go back to the automatic exposure that they started with, on or off.
    if (family_ == UvcFamily::His && generation_ >= kavrel::his::kNewerGeneration && auto_->GetControl().Exists()) {
      const bool initial = auto_->GetControl().GetRange().fallback != 0;
      device_.Put(table_.autoExposure, initial ? 1 : 0);
      if (auto_->isChecked() == initial) {
        emit auto_->clicked(initial);
      } else {
        auto_->click();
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

}  // namespace

CameraGroup* family_detail::MakeFamilyExposureGroup(const GroupContext& context) {
  return new FamilyExposureGroup(context);
}

}  // namespace skylarq::camera

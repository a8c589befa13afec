/*
 * Builds the white balance and colour panels from slider rows bound to camera settings. A shared
 * base creates a row for each setting the camera has, and refreshes or resets the rows together.
 * The white balance panel adds a one-time measurement and continuous balance, whose interval lives
 * in the settings and is sent as the camera option's value. Camera events lead back to Refresh,
 * which reads the camera again and blocks the checkbox's signals so that showing its state sends
 * nothing.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "include/orvex/options.h"
#include "viewer/base/fixed_number.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/entry_dialogs.h"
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

  // Settings the camera lacks get no row, so rows_ may be shorter than the list passed in, or
  // empty.
  SliderGroup(const GroupContext& context, std::initializer_list<Row> rows) : layout_(Column(this)) {
    for (const Row& row : rows) {
      Control control = SdkControl(*context.sdk, row.setting);
      if (!control.Exists()) continue;  // monochrome cameras have no hue, for one
      rows_.push_back(new SliderRow(Tr(row.caption), std::move(control)));
      // The camera counts gamma in hundredths.
      if (row.setting == SdkSetting::Gamma) {
        // Only the displayed text changes: a value of 150 is shown from 1.5, while the control
        // keeps 150.
        rows_.back()->SetFormatter([](int64_t value) { return FixedNumber(value / 100.0, 2); });
      }
      layout_->addWidget(rows_.back());
    }
  }

  void Refresh() override {
    for (SliderRow* row : rows_) row->Refresh();
  }

 protected:
  // A widget given as `before` must really be a QPushButton, because it is cast without a check.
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

/// How often continuous white balance measures again, in milliseconds.
const Setting<int> kContinuousInterval{"CameraWB/AwbContinous", 1000, 100, 600'000};

// Offers three gain sliders or temperature and tint, depending on the camera's rgbGain trait; the
// one-time balance below makes the same choice.
class WhiteBalanceGroup final : public SliderGroup {
 public:
  explicit WhiteBalanceGroup(const GroupContext& context)
      : SliderGroup(context, context.traits.rgbGain
                                 ? std::initializer_list<Row>{{SdkSetting::RedGain, "ids_redgain"},
                                                              {SdkSetting::GreenGain, "ids_greengain"},
                                                              {SdkSetting::BlueGain, "ids_bluegain"}}
                                 : std::initializer_list<Row>{{SdkSetting::Temperature, "ids_temperature"},
                                                              {SdkSetting::Tint, "ids_tint"}}),
        camera_(*context.sdk) {
    auto* once = Button("ids_wbonce", this);
    const bool gains = context.traits.rgbGain;
    // The result comes back as a camera event, which refreshes the sliders.
    connect(once, &QPushButton::clicked, this, [this, gains] {
      // Each slider set has its own SDK call; the null arguments mean no callback, as the values
      // are picked up in OnCameraEvent.
      const HRESULT result = gains ? camera_.AwbInit(nullptr, nullptr) : camera_.AwbOnce(nullptr, nullptr);
      if (result < 0) ShowSystemErrorMessage(result);
    });
    continuous_ = new QCheckBox(Tr("ids_wbcontinuous"));
    // The interval belongs to continuous balance, and the row of the balance buttons has no room for a third.
    auto* options = options_ = Button("ids_wboptions", this);
    auto* continuousRow = new QHBoxLayout;
    continuousRow->addWidget(continuous_, 1);
    continuousRow->addWidget(options);
    // The base constructor has already added the sliders, so index 0 puts this row above them.
    layout_->insertLayout(0, continuousRow);
    connect(continuous_, &QCheckBox::toggled, this, [this](bool on) {
      // One option carries both state and interval: 0 switches continuous balance off, and a
      // positive number is the interval, 1000 unless the user chose another.
      if (const HRESULT result = camera_.put_Option(ORVEX_OPTION_AWB_CONTINUOUS, on ? kContinuousInterval.Get() : 0);
          result < 0) {
        ShowSystemErrorMessage(result);
        // Puts the checkbox back to what the camera reports, since the click has already changed
        // it.
        Refresh();
      }
    });
    // AddDefaultButton is not used here because its handler only resets the rows, and continuous
    // balance has to be off before that.
    auto* defaults = Button("ids_default", this);
    connect(defaults, &QPushButton::clicked, this, [this] {
      // Continuous balance would move the values straight away from the defaults.
      camera_.put_Option(ORVEX_OPTION_AWB_CONTINUOUS, 0);
      for (SliderRow* row : rows_) row->Reset();
      // Also clears the checkbox to match the option just switched off.
      Refresh();
    });
    connect(options, &QPushButton::clicked, this, &WhiteBalanceGroup::AskInterval);
    layout_->addLayout(ButtonRow({once, defaults}));
    // Must stay last: Refresh uses continuous_ and options_, which are set above.
    Refresh();
  }

  void Refresh() override {
    SliderGroup::Refresh();
    int interval = 0;
    // If the option cannot be read, the checkbox and its button are hidden while the sliders stay.
    const bool known = camera_.get_Option(ORVEX_OPTION_AWB_CONTINUOUS, &interval) >= 0;
    continuous_->setVisible(known);
    options_->setVisible(known);
    // Without the blocker, setChecked would fire toggled and write the option back to the camera.
    const QSignalBlocker blocker(continuous_);
    continuous_->setChecked(known && interval != 0);
  }

  void OnCameraEvent(unsigned code) override {
    if (code == ORVEX_EVENT_TEMPTINT || code == ORVEX_EVENT_WB_GAIN) Refresh();
  }

 private:
  /// The interval is kept for the next time continuous balance is switched on, and sent now if it is on.
  void AskInterval() {
    int current = 0;
    // Starts from the interval the camera is running with; if it is off or cannot be read, the
    // stored one is offered instead.
    if (camera_.get_Option(ORVEX_OPTION_AWB_CONTINUOUS, &current) < 0 || current <= 0) {
      current = kContinuousInterval.Get();
    }
    // Both limits can be dereferenced because kContinuousInterval is declared with them, 100 and
    // 600000.
    const auto [minimum, maximum] = std::pair(*kContinuousInterval.Minimum(), *kContinuousInterval.Maximum());
    // The namespace is spelled out because the member of the same name hides the free function.
    // The clamp keeps the starting value within the dialog's limits: a camera running at 50 is
    // offered as 100.
    const std::optional<uint32_t> chosen = camera::AskInterval(
        this, Tr("ids_whitebalance"), static_cast<uint32_t>(minimum), static_cast<uint32_t>(maximum),
        static_cast<uint32_t>(std::clamp(current, minimum, maximum)));
    if (!chosen) return;
    // Stored before anything is sent, so the choice is kept even if the camera refuses it.
    kContinuousInterval.Set(static_cast<int>(*chosen));
    // Nothing is sent when the camera already runs at the chosen interval, or while continuous
    // balance is off.
    if (continuous_->isChecked() && static_cast<int>(*chosen) != current) {
      if (const HRESULT result = camera_.put_Option(ORVEX_OPTION_AWB_CONTINUOUS, static_cast<int>(*chosen));
          result < 0) {
        ShowSystemErrorMessage(result);
      }
    }
  }

  orvex::ICam& camera_;
  QCheckBox* continuous_;
  QPushButton* options_ = nullptr;
};

// Needs no more than the base class: rows for the settings that exist, and a button that resets
// them all.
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

// The context's sdk pointer must not be null, as the constructors of both groups dereference it.
CameraGroup* MakeWhiteBalanceGroup(const GroupContext& context) { return new WhiteBalanceGroup(context); }

CameraGroup* MakeColourGroup(const GroupContext& context) { return new ColourGroup(context); }

}  // namespace skylarq::camera

/*
 * Builds the pane group that shows the sensor temperature and operates a camera's cooler and fan.
 * Refresh copies the camera's state into the widgets, while clicks and entries write to the camera
 * and then update what depends on them. The temperature arrives by signal from the session,
 * whereas the cooler's power is polled by a timer. A typed target stays in the field until Apply
 * sends it, and the edited flag decides whether the button is offered.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "include/orvex/options.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/fixed_number.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/cooling.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_window.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr int kPowerPeriodMs = 2000;

/// The cooler switched on and off, its target and power, and the fan. A cooler that cannot be switched counts as
/// always on, at full power.
class CoolGroup final : public CameraGroup {
 public:
  explicit CoolGroup(const GroupContext& context)
      : camera_(*context.sdk),
        session_(context.session),
        switchable_(context.traits.coolerSwitchable),
        hasCooler_(context.traits.cooler),
        on_(new QRadioButton(Tr("ids_on"))),
        off_(new QRadioButton(Tr("ids_off"))),
        caption_(new QLabel),
        target_(new QLineEdit),
        apply_(Button("ids_apply", this)),
        power_(new QLabel),
        temperature_(new QLabel) {
    QVBoxLayout* layout = Column(this);
    layout->addWidget(temperature_);
    // Without a cooler only the temperature and the fan are laid out. The other widgets are
    // created regardless, as ShowCooler and ShowPower set them without asking.
    if (hasCooler_) {
      auto* switches = new QHBoxLayout;
      switches->addWidget(on_);
      switches->addWidget(off_);
      switches->addStretch(1);
      layout->addLayout(switches);
      caption_->setBuddy(target_);
      layout->addWidget(caption_);
      auto* entry = new QHBoxLayout;
      entry->addWidget(target_, 1);
      entry->addWidget(apply_);
      layout->addLayout(entry);
      auto* power = new QHBoxLayout;
      power->addWidget(new QLabel(Tr("ids_coolerpower")));
      power->addWidget(power_, 1);
      layout->addLayout(power);
    }
    fan_ = new SliderRow(Tr("ids_fan"), SdkControl(camera_, SdkSetting::Fan));
    ShowOffToHighEnds(*fan_);
    // The row is hidden rather than left out, so Refresh and the connections below can use it for
    // a camera without a fan.
    fan_->setVisible(fan_->GetControl().Exists());
    layout->addWidget(fan_);

    // The clicked signal comes from the user alone. ShowCooler calls setChecked, which does not
    // emit it, so showing the state never writes back to the camera.
    connect(on_, &QRadioButton::clicked, this, [this] { Switch(true); });
    connect(off_, &QRadioButton::clicked, this, [this] { Switch(false); });
    // Emitted for typing but not for setText, so a target filled in by ShowTarget does not count
    // as edited.
    connect(target_, &QLineEdit::textEdited, this, [this] {
      edited_ = true;
      apply_->setEnabled(on_->isChecked());
    });
    connect(target_, &QLineEdit::returnPressed, this, &CoolGroup::Apply);
    connect(apply_, &QPushButton::clicked, this, &CoolGroup::Apply);
    // The cooler may change with the fan: some cameras stop it when the fan stops.
    connect(fan_, &SliderRow::Changed, this, [this] { ShowCooler(); });
    connect(&session_, &LiveSession::TemperatureRead, this, &CoolGroup::ShowTemperature);
    // ShowTarget reads the target from the camera again instead of converting the text, so an
    // entry not yet applied is replaced.
    settings::kCentigrade.OnChange(this, [this] {
      ShowCaption();
      ShowTarget();
      if (const auto tenths = session_.Temperature()) ShowTemperature(*tenths);
    });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      // Nobody sees the power of a folded group.
      if (isVisible()) ShowPower();
    });
    timer->start(kPowerPeriodMs);
    // Shows the last known temperature at once instead of waiting for the next reading.
    if (const auto tenths = session_.Temperature()) ShowTemperature(*tenths);
    ShowCaption();
    // Must come after the fan row and all the widgets are made, since it uses them. The class is
    // final, so the virtual call in the constructor reaches this very override.
    Refresh();
  }

  void Refresh() override {
    ShowCooler();
    ShowTarget();
    apply_->setEnabled(false);
    edited_ = false;
    fan_->Refresh();
  }

 private:
  bool CoolerOn() const {
    if (!switchable_) return hasCooler_;
    // Starts as on, so a read that fails and leaves the variable alone counts as a running cooler.
    int on = 1;
    camera_.get_TEC(&on);
    return on != 0;
  }

  void ShowCooler() {
    const bool on = CoolerOn();
    on_->setChecked(on);
    off_->setChecked(!on);
    on_->setEnabled(switchable_);
    off_->setEnabled(switchable_);
    target_->setEnabled(switchable_ && on);
    // ShowTarget does nothing for such a cooler, so the field is emptied here.
    if (!switchable_) target_->clear();
    ShowPower();
  }

  void ShowCaption() {
    caption_->setText(Tr("ids_coolertarget", Tr(settings::kCentigrade.Get() ? "ids_ucelsius" : "ids_ufahrenheit")));
  }

  void ShowTarget() {
    if (!switchable_) return;
    int tenths = 0;
    // A failed read leaves the earlier text in place.
    if (camera_.get_TECTarget(&tenths) < 0) return;
    target_->setText(FixedNumber(InDisplayUnit(tenths, settings::kCentigrade.Get()), 1));
  }

  void ShowPower() {
    // The voltages are asked for only when the cooler can be switched and is on; the other cases
    // have fixed texts. If a voltage cannot be read, or no percentage comes of it, the last text
    // stays.
    if (!switchable_) return power_->setText(hasCooler_ ? QStringLiteral("100%") : QString());
    if (!CoolerOn()) return power_->setText(QStringLiteral("0%"));
    int maximum = 0, voltage = 0;
    if (camera_.get_Option(ORVEX_OPTION_TEC_VOLTAGE_MAX, &maximum) < 0 ||
        camera_.get_Option(ORVEX_OPTION_TEC_VOLTAGE, &voltage) < 0) {
      return;
    }
    if (const std::optional<QString> text = CoolerPower(voltage, maximum)) power_->setText(*text);
  }

  void Switch(bool on) {
    if (!switchable_) return;
    camera_.put_TEC(on ? 1 : 0);
    target_->setEnabled(on);
    // Turning the cooler on offers the button again only if an entry is still waiting to be sent.
    apply_->setEnabled(on && edited_);
    // The fan may change along with the cooler, so its row is read again after the switch.
    fan_->Refresh();
    ShowPower();
  }

  void Apply() {
    if (!hasCooler_) return;
    const bool celsius = settings::kCentigrade.Get();
    // Made anew for each entry, so the limits are those that the camera gives now. The default
    // limits step in when the control does not exist.
    const Control target = SdkControl(camera_, SdkSetting::CoolerTarget);
    const Range range = target.Exists() ? target.GetRange() : kDefaultCoolerTargets;
    const TargetEntry entry = ReadCoolerTarget(target_->text(), celsius, range);
    // Done before the entry is judged, so a rejected one also disables the button until the text
    // is edited again.
    apply_->setEnabled(false);
    edited_ = false;
    using enum TargetEntry::Outcome;
    switch (entry.outcome) {
      case Empty: return;
      case NotANumber: target_->setFocus(); return ShowWarning(Tr("ids_inputv"));
      case OutOfRange:
        target_->setFocus();
        // The limits are kept in tenths of a degree Celsius and converted only for the message, to
        // match the unit that the user typed in.
        return ShowWarning(
            Tr("ids_tecoutofrange", InDisplayUnit(range.minimum, celsius), InDisplayUnit(range.maximum, celsius)));
      // Set takes the camera's tenths of a degree Celsius, so the entry must already be converted
      // from the display unit.
      case Valid: target.Set(entry.tenths); return;
    }
  }

  void ShowTemperature(int tenths) { temperature_->setText(Tr("ids_sensortemperature", TemperatureText(tenths))); }

  orvex::ICam& camera_;
  LiveSession& session_;
  const bool switchable_;
  const bool hasCooler_;
  QRadioButton* on_;
  QRadioButton* off_;
  QLabel* caption_;
  QLineEdit* target_;
  QPushButton* apply_;
  QLabel* power_;
  QLabel* temperature_;
  SliderRow* fan_;
  bool edited_ = false;  ///< since the target was last sent
};

}  // namespace

CameraGroup* MakeCoolGroup(const GroupContext& context) { return new CoolGroup(context); }

}  // namespace skylarq::camera

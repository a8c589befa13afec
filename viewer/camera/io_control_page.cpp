#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <span>
#include <variant>

#include "include/orvex/constants.h"
#include "viewer/camera/trigger_pages.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

/// Which line a field is read from and written to: the selected one, or line 0 for what is the camera's as a whole.
enum class LineRule {
  Selected,       ///< read and written for the selected line
  WriteSelected,  ///< read from line 0, written for the selected line
  Camera,         ///< read and written with line 0
  ReadSelected,   ///< read for the selected line, written with line 0
};

/// When a field applies, and so is enabled: by the direction of the line and its output mode.
enum class Applies { Input, Output, Strobe, User, Always };

struct NumberRange {
  unsigned minimum = 0;
  unsigned maximum = 0;
  int chars = 0;      ///< what the box takes
  bool micro = true;  ///< in microseconds
};

struct IoField {
  const char* label;
  unsigned read;
  unsigned write;
  LineRule rule;
  Applies applies;
  std::variant<std::span<const char* const>, NumberRange> values;
};

constexpr std::array kInverter{"ids_no", "ids_yes"};
constexpr std::array kActivation{"ids_ioctrlpo", "ids_ioctrlne", "ids_ioctrlhl", "ids_ioctrlll"};
constexpr std::array kSources{"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"};
constexpr std::array kOutputModes{"ids_ioctrlft", "ids_ioctrlea", "ids_ioctrlsb",
                                  "ids_ioctrluo", "ids_ioctrlct", "ids_ioctrlto"};
constexpr std::array kStrobeModes{"ids_ioctrlpd", "ids_ioctrldl"};
constexpr unsigned kLongestDelayUs = 5'000'000;
/// One more than the longest delay has, so that a delay beyond it can be typed and is refused with the range.
constexpr int kDelayChars = 8;

/// The fields of a line and of the camera, in the order that they are shown and applied.
const std::array<IoField, 12> kIoFields{{
    {"ids_ioctrlactivation", ORVEX_IO_GET_INPUT_ACTIVATION, ORVEX_IO_SET_INPUT_ACTIVATION, LineRule::Selected,
     Applies::Input, kActivation},
    {"ids_ioctrldebouncer", ORVEX_IO_GET_DEBOUNCER_TIME, ORVEX_IO_SET_DEBOUNCER_TIME, LineRule::Selected,
     Applies::Input, NumberRange{0, 20'000, 5}},
    {"ids_ioctrldelay", ORVEX_IO_GET_TRIGGER_DELAY, ORVEX_IO_SET_TRIGGER_DELAY, LineRule::Selected, Applies::Input,
     NumberRange{0, kLongestDelayUs, kDelayChars}},
    {"ids_ioctrlinverter", ORVEX_IO_GET_OUTPUT_INVERTER, ORVEX_IO_SET_OUTPUT_INVERTER, LineRule::Selected,
     Applies::Output, kInverter},
    {"ids_ioctrloutputmode", ORVEX_IO_GET_OUTPUT_MODE, ORVEX_IO_SET_OUTPUT_MODE, LineRule::Selected, Applies::Output,
     kOutputModes},
    {"ids_ioctrlstrobeduration", ORVEX_IO_GET_STROBE_DURATION, ORVEX_IO_SET_STROBE_DURATION, LineRule::ReadSelected,
     Applies::Strobe, NumberRange{0, kLongestDelayUs, kDelayChars}},
    {"ids_ioctrlstrobedelay", ORVEX_IO_GET_STROBE_DELAY_TIME, ORVEX_IO_SET_STROBE_DELAY_TIME, LineRule::ReadSelected,
     Applies::Strobe, NumberRange{0, kLongestDelayUs, kDelayChars}},
    {"ids_ioctrlstrobemode", ORVEX_IO_GET_STROBE_DELAY_MODE, ORVEX_IO_SET_STROBE_DELAY_MODE, LineRule::ReadSelected,
     Applies::Strobe, kStrobeModes},
    {"ids_ioctrluservalue", ORVEX_IO_GET_USER_VALUE, ORVEX_IO_SET_USER_VALUE, LineRule::ReadSelected, Applies::User,
     NumberRange{0, 7, 1, false}},
    {"ids_ioctrlcountersource", ORVEX_IO_GET_COUNTER_SOURCE, ORVEX_IO_SET_COUNTER_SOURCE, LineRule::WriteSelected,
     Applies::Always, kSources},
    {"ids_ioctrlcountervalue", ORVEX_IO_GET_COUNTER_VALUE, ORVEX_IO_SET_COUNTER_VALUE, LineRule::Camera,
     Applies::Always, NumberRange{1, 1023, 4, false}},
    {"ids_ioctrlpwmsource", ORVEX_IO_GET_PWM_SOURCE, ORVEX_IO_SET_PWM_SOURCE, LineRule::WriteSelected, Applies::Always,
     kSources},
}};
constexpr size_t kOutputModeField = 4;
/// Apply writes the counter's value before both sources, so that a value out of range leaves the sources unsent.
constexpr std::array<size_t, kIoFields.size()> kApplyOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};

constexpr int kOutputModeStrobe = 2, kOutputModeUser = 3, kOutputModeTimer = 5;
constexpr int kCanInput = 1, kCanOutput = 2;

QString ItemText(const char* key) { return Tr(key).remove(u'&'); }

/// The trigger and strobe lines of the camera, one line at a time, and its counter and PWM.
class IoControlPage final : public TriggerPage {
 public:
  explicit IoControlPage(const TriggerSheetSetup& setup) : camera_(setup.camera) {
    auto* form = new QFormLayout(this);
    line_ = new QComboBox;
    constexpr std::array kLines{"ids_ioctrlii", "ids_ioctrlio", "ids_ioctrlg0", "ids_ioctrlg1"};
    const int lines = setup.ioLines >= 4 ? 4 : 3;
    for (int line = 0; line < lines; ++line) line_->addItem(ItemText(kLines[static_cast<size_t>(line)]));
    form->addRow(Tr("ids_ioctrlline"), line_);
    format_ = new QLabel;
    form->addRow(Tr("ids_ioctrlformat"), format_);
    gpio_ = new QComboBox;
    gpio_->addItems({ItemText("ids_ioctrlip"), ItemText("ids_ioctrlop")});
    form->addRow(Tr("ids_ioctrlgpio"), gpio_);
    for (size_t index = 0; index < kIoFields.size(); ++index) {
      const IoField& field = kIoFields[index];
      Widgets& widgets = widgets_[index];
      if (const auto* items = std::get_if<std::span<const char* const>>(&field.values)) {
        widgets.combo = new QComboBox;
        for (const char* key : *items) widgets.combo->addItem(ItemText(key));
        // Until the camera says otherwise, a strobe waits for its delay.
        if (field.write == ORVEX_IO_SET_STROBE_DELAY_MODE) widgets.combo->setCurrentIndex(1);
        widgets.field = widgets.combo;
      } else {
        const auto range = std::get<NumberRange>(field.values);
        widgets.edit = new QLineEdit;
        widgets.edit->setMaxLength(range.chars);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins({});
        layout->addWidget(widgets.edit, 1);
        layout->addWidget(new QLabel(QStringLiteral("[%1,%2]%3")
                                         .arg(range.minimum)
                                         .arg(range.maximum)
                                         .arg(range.micro ? Tr("ids_us") : QString())));
        widgets.field = row;
      }
      form->addRow(Tr(field.label), widgets.field);
      if (field.write == ORVEX_IO_SET_COUNTER_VALUE) {
        // Acts at once, as a button does.
        auto* reset = new QPushButton(Tr("ids_ioctrlreset"));
        connect(reset, &QPushButton::clicked, this, [this] {
          int unused = 0;
          if (const HRESULT result = camera_.IoControl(0, ORVEX_IO_SET_RESET_COUNTER, 0, &unused); result < 0) {
            ShowSystemErrorMessage(result);
          }
        });
        form->addRow(Tr("ids_ioctrlcounterreset"), reset);
      }
    }
    connect(line_, &QComboBox::currentIndexChanged, this, &IoControlPage::ShowLine);
    connect(gpio_, &QComboBox::currentIndexChanged, this, &IoControlPage::UpdateEnable);
    connect(widgets_[kOutputModeField].combo, &QComboBox::currentIndexChanged, this, &IoControlPage::UpdateEnable);
    ShowLine();
    WatchFields();
  }

  bool Apply() override {
    const unsigned line = Line();
    int directions = 0;
    camera_.IoControl(line, ORVEX_IO_GET_SUPPORTED_MODE, 0, &directions);
    if ((directions & (kCanInput | kCanOutput)) == (kCanInput | kCanOutput)) {
      if (!Write(line, ORVEX_IO_SET_GPIO_DIR, gpio_->currentIndex() != 0 ? 1 : 0, gpio_)) return false;
    }
    for (const size_t index : kApplyOrder) {
      const IoField& field = kIoFields[index];
      if (!Applying(field.applies)) continue;
      const Widgets& widgets = widgets_[index];
      const unsigned target = field.rule == LineRule::Selected || field.rule == LineRule::WriteSelected ? line : 0;
      if (widgets.combo) {
        if (!Write(target, field.write, widgets.combo->currentIndex(), widgets.combo)) return false;
        continue;
      }
      const QString text = widgets.edit->text().trimmed();
      if (text.isEmpty()) continue;  // an empty box leaves its setting alone
      bool number = false;
      const uint64_t value = text.toULongLong(&number);
      const auto range = std::get<NumberRange>(field.values);
      if (!number) return Refuse(widgets.edit, "ids_inputv");
      if (value < range.minimum || value > range.maximum) return Refuse(widgets.edit, "ids_outofrange");
      if (!Write(target, field.write, static_cast<int>(value), widgets.edit)) return false;
    }
    return true;
  }

 private:
  struct Widgets {
    QWidget* field = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* edit = nullptr;
  };

  unsigned Line() const { return static_cast<unsigned>(line_->currentIndex()); }

  /// Line 1 is only an output and line 0 only an input; the others are what GPIO Mode says.
  bool IsInput() const { return gpio_->currentIndex() == 0; }

  bool Applying(Applies applies) const {
    const int mode = widgets_[kOutputModeField].combo->currentIndex();
    switch (applies) {
      case Applies::Input: return IsInput();
      case Applies::Output: return !IsInput();
      case Applies::Strobe: return !IsInput() && (mode == kOutputModeStrobe || mode == kOutputModeTimer);
      case Applies::User: return !IsInput() && mode == kOutputModeUser;
      case Applies::Always: return true;
    }
    return false;
  }

  /// Reads what the camera has for the selected line. A value that cannot be read leaves its field as it was.
  void ShowLine() {
    const unsigned line = Line();
    int directions = 0;
    camera_.IoControl(line, ORVEX_IO_GET_SUPPORTED_MODE, 0, &directions);
    const bool twoWay = (directions & (kCanInput | kCanOutput)) == (kCanInput | kCanOutput);
    const QSignalBlocker blocker(gpio_);
    int direction = 0;
    if (twoWay && camera_.IoControl(line, ORVEX_IO_GET_GPIO_DIR, 0, &direction) >= 0) {
      gpio_->setCurrentIndex(direction ? 1 : 0);
    } else if (!twoWay) {
      gpio_->setCurrentIndex((directions & kCanInput) ? 0 : 1);
    }
    gpio_->setEnabled(twoWay);
    format_->setText(Tr(line < 2 ? "ids_ioctrloc" : "ids_ioctrltt"));
    for (size_t index = 0; index < kIoFields.size(); ++index) {
      const IoField& field = kIoFields[index];
      const unsigned source = field.rule == LineRule::Selected || field.rule == LineRule::ReadSelected ? line : 0;
      int value = 0;
      if (camera_.IoControl(source, field.read, 0, &value) < 0) continue;
      const Widgets& widgets = widgets_[index];
      if (widgets.combo) {
        const QSignalBlocker comboBlocker(widgets.combo);
        if (value >= 0 && value < widgets.combo->count()) widgets.combo->setCurrentIndex(value);
      } else {
        // A value that the field could not apply again, such as a counter never set, shows as nothing to apply.
        const auto range = std::get<NumberRange>(field.values);
        const bool fits = value >= 0 && static_cast<unsigned>(value) >= range.minimum &&
                          static_cast<unsigned>(value) <= range.maximum;
        widgets.edit->setText(fits ? QString::number(value) : QString());
      }
    }
    UpdateEnable();
  }

  void UpdateEnable() {
    for (size_t index = 0; index < kIoFields.size(); ++index) {
      widgets_[index].field->setEnabled(Applying(kIoFields[index].applies));
    }
  }

  bool Write(unsigned line, unsigned type, int value, QWidget* field) {
    int unused = 0;
    const HRESULT result = camera_.IoControl(line, type, value, &unused);
    if (result >= 0) return true;
    field->setFocus();
    ShowSystemErrorMessage(result);
    return false;
  }

  static bool Refuse(QLineEdit* edit, const char* key) {
    edit->setFocus();
    edit->selectAll();
    ShowInformation(Tr(key));
    return false;
  }

  orvex::ICam& camera_;
  QComboBox* line_;
  QLabel* format_;
  QComboBox* gpio_;
  std::array<Widgets, kIoFields.size()> widgets_{};
};

}  // namespace

TriggerPage* MakeIoControlPage(const TriggerSheetSetup& setup) { return new IoControlPage(setup); }

}  // namespace skylarq::camera

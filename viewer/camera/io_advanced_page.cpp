/*
 * Builds the advanced page of the trigger sheet and carries its settings to the camera. The page
 * has two kinds of fields: trigger mix, exposure window and low power time wait for `Apply`, while
 * the serial port controls act as soon as they are used. The constructor creates the widgets,
 * fills them from the camera and the stored `UartState`, and only then connects signals, so that
 * filling them sets nothing off. `uart_` holds the last serial settings kept, and a refused change
 * is put back from it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "include/orvex/constants.h"
#include "include/orvex/options.h"
#include "viewer/camera/trigger_pages.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

// The camera is sent the position in this list, not the rate, and `uart_.baud` stores the same
// position: "115200" is 4. Reordering would change the meaning of stored settings.
constexpr std::array kBaudRates{"9600", "19200", "38400", "57600", "115200"};
// Position 1 is what `uart_.swapped` stands for.
constexpr std::array kLineModes{"TX(GPIO_0)/RX(GPIO_1)", "TX(GPIO_1)/RX(GPIO_0)"};
constexpr int kHexDigitsPerByte = 2;
/// What may be typed to send, in hexadecimal; only its low byte goes out.
constexpr int kSendDigits = 4;
/// What is read back: two bytes, or the camera's 32-bit answer when it gave none.
constexpr int kReceivedDigits = 2 * kHexDigitsPerByte;
// Four bytes at two digits each make 8, so the longer text tells an answer from the 4 digits of
// received data.
constexpr int kAnswerDigits = static_cast<int>(sizeof(uint32_t)) * kHexDigitsPerByte;

/// The mixing of software and external triggers, the window of rows that the exposure signal covers, the camera's
/// serial port and the time after which it saves power. Each is enabled only where the camera has it.
class AdvancedPage final : public TriggerPage {
 public:
  // `setup` is kept by reference and must outlive the page.
  explicit AdvancedPage(const TriggerSheetSetup& setup)
      : setup_(setup), camera_(setup.camera), uart_(UartState::Load()) {
    auto* column = new QVBoxLayout(this);
    mix_ = new QCheckBox(Tr("ids_alwayssoftware"));
    mix_->setChecked(kTriggerMix.Get());
    column->addWidget(mix_);

    auto* exposure = new QGroupBox(Tr("ids_expactive"));
    auto* exposureForm = new QFormLayout(exposure);
    activeMode_ = new QComboBox;
    activeMode_->addItems({Tr("ids_expactive0"), Tr("ids_expactive1")});
    startLine_ = LineBox();
    endLine_ = LineBox();
    exposureForm->addRow(Tr("ids_expactivemode"), activeMode_);
    exposureForm->addRow(Tr("ids_expstartline"), startLine_);
    exposureForm->addRow(Tr("ids_expendline"), endLine_);
    column->addWidget(exposure);

    auto* serial = new QGroupBox(Tr("ids_uart"));
    auto* serialForm = new QFormLayout(serial);
    enable_ = new QCheckBox(Tr("ids_uartenable"));
    baud_ = new QComboBox;
    for (const char* rate : kBaudRates) baud_->addItem(rate);
    lineMode_ = new QComboBox;
    for (const char* mode : kLineModes) lineMode_->addItem(mode);
    tx_ = new QLineEdit;
    tx_->setMaxLength(kSendDigits);
    send_ = new QPushButton(Tr("ids_uartsend"));
    rx_ = new QLineEdit;
    rx_->setReadOnly(true);
    recv_ = new QPushButton(Tr("ids_uartrecv"));
    serialForm->addRow(enable_);
    serialForm->addRow(Tr("ids_uartbaud"), baud_);
    serialForm->addRow(Tr("ids_uartlinemode"), lineMode_);
    serialForm->addRow(Tr("ids_uarttx"), Beside(tx_, send_));
    serialForm->addRow(Tr("ids_uartrx"), Beside(rx_, recv_));
    column->addWidget(serial);

    auto* power = new QFormLayout;
    lowPower_ = new QLineEdit;
    power->addRow(QStringLiteral("%1(%2):").arg(Tr("ids_lowpc"), Tr("ids_us")), lowPower_);
    column->addLayout(power);
    column->addStretch();

    ShowExposureWindow();
    ShowUart();
    ShowLowPower();
    WatchFields();
    // The serial port acts at once, and is no edit for Apply.
    for (QWidget* field : std::initializer_list<QWidget*>{enable_, baud_, lineMode_, tx_}) {
      // This drops every connection from the field to the page, so it has to come after
      // `WatchFields` and before the page's own connections below, which it would remove as well.
      field->disconnect(this);
    }
    connect(enable_, &QCheckBox::clicked, this, &AdvancedPage::SwitchUart);
    // `activated` and `clicked` fire for the user's actions only, so setting a box from code, as
    // after a refusal, sends nothing back to the camera.
    connect(baud_, &QComboBox::activated, this, [this](int index) { SendUart(ORVEX_IO_SET_UART_BAUD_RATE, index); });
    connect(lineMode_, &QComboBox::activated, this,
            [this](int index) { SendUart(ORVEX_IO_SET_UART_LINE_MODE, index); });
    connect(send_, &QPushButton::clicked, this, &AdvancedPage::Send);
    connect(recv_, &QPushButton::clicked, this, &AdvancedPage::Receive);
    connect(activeMode_, &QComboBox::currentIndexChanged, this, &AdvancedPage::EnableExposureLines);
  }

  // Stops at the first bad or refused field and returns false with the focus on it. Settings sent
  // before that point stay in the camera.
  bool Apply() override {
    std::optional<unsigned> lowPower;
    if (hasLowPower_) {
      // Checked before anything is sent, so that a mistyped time leaves the camera untouched,
      // although it is written last. The limit is that of `int`, which `put_Option` takes.
      lowPower = Number(*lowPower_, std::numeric_limits<int>::max());
      if (!lowPower) return false;
    }
    if (setup_.probes.exposureActive) {
      const int mode = activeMode_->currentIndex();
      // The lines matter in mode 0 only; in mode 1 their boxes are disabled and are neither
      // checked nor sent.
      if (mode == 0) {
        const auto height = static_cast<unsigned>(std::max(setup_.videoHeight, 0));
        const std::optional<unsigned> start = Number(*startLine_, height);
        if (!start) return false;
        // Both numbers are read before either is written, so a typing error in the second does not
        // leave the first already changed.
        const std::optional<unsigned> end = Number(*endLine_, height);
        if (!end) return false;
        if (!Io(ORVEX_IO_SET_EXPO_START_LINE, static_cast<int>(*start), startLine_) ||
            !Io(ORVEX_IO_SET_EXPO_END_LINE, static_cast<int>(*end), endLine_)) {
          return false;
        }
      }
      if (!Io(ORVEX_IO_SET_EXPO_ACTIVE_MODE, mode, activeMode_)) return false;
    }
    // `mixChanged` is called only for a real change, after the new value is in place.
    if (mix_->isChecked() != kTriggerMix.Get()) {
      kTriggerMix.Set(mix_->isChecked());
      setup_.mixChanged();
    }
    if (lowPower) {
      if (const HRESULT result = camera_.put_Option(ORVEX_OPTION_LOW_POWER_EXPO_TIME, static_cast<int>(*lowPower));
          result < 0) {
        return Refused(lowPower_, result);
      }
    }
    return true;
  }

 private:
  static QWidget* Beside(QWidget* field, QWidget* button) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins({});
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
  }

  // The box takes as many digits as the video height has: 4 for a height of 1080, and 1 for a
  // height of 0 or less.
  QLineEdit* LineBox() const {
    auto* box = new QLineEdit;
    box->setMaxLength(static_cast<int>(QString::number(std::max(setup_.videoHeight, 0)).size()));
    return box;
  }

  void ShowExposureWindow() {
    if (!setup_.probes.exposureActive) {
      activeMode_->setEnabled(false);
      startLine_->setText("0");
      endLine_->setText("0");
    } else {
      const std::array<std::pair<unsigned, QWidget*>, 3> reads{{{ORVEX_IO_GET_EXPO_ACTIVE_MODE, activeMode_},
                                                                {ORVEX_IO_GET_EXPO_START_LINE, startLine_},
                                                                {ORVEX_IO_GET_EXPO_END_LINE, endLine_}}};
      // A value that cannot be read leaves its field as it was, and the others are still tried.
      for (const auto& [type, field] : reads) {
        int value = 0;
        if (camera_.IoControl(0, type, 0, &value) < 0) continue;
        if (auto* box = qobject_cast<QComboBox*>(field)) {
          // The box has two entries, so any other answer is brought to the nearer one: 3 shows as
          // 1.
          box->setCurrentIndex(std::clamp(value, 0, 1));
        } else {
          static_cast<QLineEdit*>(field)->setText(QString::number(value));
        }
      }
    }
    EnableExposureLines();
  }

  // Runs when the page is filled and again whenever the mode changes.
  void EnableExposureLines() {
    const bool lines = setup_.probes.exposureActive && activeMode_->currentIndex() == 0;
    startLine_->setEnabled(lines);
    endLine_->setEnabled(lines);
  }

  /// Shows the stored state of the serial port and sends it to the camera again, which may have forgotten it.
  void ShowUart() {
    const bool present = setup_.probes.uart;
    for (QWidget* field : std::initializer_list<QWidget*>{enable_, baud_, lineMode_}) field->setEnabled(present);
    if (!present) {
      EnableUartData();
      return;
    }
    enable_->setChecked(uart_.enabled);
    baud_->setCurrentIndex(uart_.baud);
    lineMode_->setCurrentIndex(uart_.swapped ? 1 : 0);
    int unused = 0;
    // The results are ignored here: the page opens with the stored state even if the camera
    // refuses it.
    camera_.IoControl(0, ORVEX_IO_SET_UART_ENABLE, uart_.enabled ? 1 : 0, &unused);
    camera_.IoControl(0, ORVEX_IO_SET_UART_BAUD_RATE, uart_.baud, &unused);
    camera_.IoControl(0, ORVEX_IO_SET_UART_LINE_MODE, uart_.swapped ? 1 : 0, &unused);
    EnableUartData();
  }

  // Follows the kept state in `uart_`, not the check box, so it must run after `uart_.enabled` has
  // been updated.
  void EnableUartData() {
    const bool on = setup_.probes.uart && uart_.enabled;
    for (QWidget* field : std::initializer_list<QWidget*>{tx_, send_, recv_, rx_}) field->setEnabled(on);
  }

  /// A switch that the camera refuses is neither kept nor shown.
  void SwitchUart(bool on) {
    int unused = 0;
    if (const HRESULT result = camera_.IoControl(0, ORVEX_IO_SET_UART_ENABLE, on ? 1 : 0, &unused); result < 0) {
      // The click has already changed the box, so it is put back to the kept state.
      enable_->setChecked(uart_.enabled);
      ShowSystemErrorMessage(result);
      return;
    }
    // Must be set before the calls below, because `SendUart` does nothing while the port is off.
    uart_.enabled = on;
    uart_.Store();
    if (on) {
      // Choices made in the boxes while the port was off were not sent, so they go out now.
      SendUart(ORVEX_IO_SET_UART_BAUD_RATE, baud_->currentIndex());
      SendUart(ORVEX_IO_SET_UART_LINE_MODE, lineMode_->currentIndex());
    }
    EnableUartData();
  }

  void SendUart(unsigned type, int value) {
    // With the port off the choice just stays in its box, neither sent nor stored, until
    // `SwitchUart` picks it up.
    if (!uart_.enabled) return;
    int unused = 0;
    if (const HRESULT result = camera_.IoControl(0, type, value, &unused); result < 0) {
      const QSignalBlocker a(baud_), b(lineMode_);
      // Both boxes return to the kept values, whichever of them was refused.
      baud_->setCurrentIndex(uart_.baud);
      lineMode_->setCurrentIndex(uart_.swapped ? 1 : 0);
      ShowSystemErrorMessage(result);
      return;
    }
    // Any type other than the baud rate is taken as the line mode, so a third setting would need a
    // branch of its own.
    if (type == ORVEX_IO_SET_UART_BAUD_RATE) {
      uart_.baud = value;
    } else {
      uart_.swapped = value != 0;
    }
    uart_.Store();
  }

  /// Sends the low byte of the hexadecimal number typed.
  void Send() {
    const QString text = tx_->text().trimmed();
    bool number = true;
    // An empty box sends a zero byte; text that is not hexadecimal is refused below.
    const unsigned value = text.isEmpty() ? 0 : text.toUInt(&number, 16);
    if (!number) {
      tx_->setFocus();
      return ShowInformation(Tr("ids_inputv"));
    }
    // Typing 1A2B sends 2B.
    const auto byte = static_cast<uint8_t>(value & 0xFF);
    if (const HRESULT result = camera_.write_UART(&byte, 1); result < 0) ShowSystemErrorMessage(result);
  }

  /// Shows two bytes as one little-endian number, or what the camera answered instead.
  void Receive() {
    std::array<uint8_t, 2> bytes{};
    const HRESULT result = camera_.read_UART(bytes.data(), bytes.size());
    // Only a full read of two bytes is shown as data: 34 then 12 appears as "1234". A result of 1
    // appears as "00000001", which is the count and not the byte received.
    if (result == static_cast<HRESULT>(bytes.size())) {
      rx_->setText(QStringLiteral("%1").arg(bytes[0] | (bytes[1] << 8), kReceivedDigits, 16, QLatin1Char('0')));
    } else {
      // The cast to unsigned shows a negative result as its 32-bit pattern instead of with a minus
      // sign.
      rx_->setText(QStringLiteral("%1").arg(static_cast<uint32_t>(result), kAnswerDigits, 16, QLatin1Char('0')));
    }
  }

  void ShowLowPower() {
    // The capability serves twice: a value above zero says that the setting exists, and it is also
    // the time shown when the current one cannot be read. `Apply` relies on the flag set here.
    hasLowPower_ = camera_.query_Capability("lowpowertime") > 0;
    lowPower_->setEnabled(hasLowPower_);
    if (!hasLowPower_) return;
    int time = 0;
    if (camera_.get_Option(ORVEX_OPTION_LOW_POWER_EXPO_TIME, &time) < 0)
      time = camera_.query_Capability("lowpowertime");
    lowPower_->setText(QString::number(time));
  }

  /// The whole number in a box, up to `maximum`; nothing after telling the user why not.
  static std::optional<unsigned> Number(QLineEdit& box, unsigned maximum) {
    bool number = false;
    const unsigned value = box.text().trimmed().toUInt(&number);
    if (number && value <= maximum) return value;
    box.setFocus();
    // A number above `maximum` gets the range message. Empty text, letters, a minus sign or a
    // number too big for 32 bits gets the other one, since the conversion itself fails.
    ShowInformation(Tr(number ? "ids_outofrange" : "ids_inputv"));
    return std::nullopt;
  }

  bool Io(unsigned type, int value, QWidget* field) {
    int unused = 0;
    const HRESULT result = camera_.IoControl(0, type, value, &unused);
    // `Refused` runs only on failure and itself returns false, so one expression both reports and
    // answers.
    return result >= 0 || Refused(field, result);
  }

  static bool Refused(QWidget* field, HRESULT result) {
    field->setFocus();
    ShowSystemErrorMessage(result);
    return false;
  }

  const TriggerSheetSetup& setup_;
  orvex::ICam& camera_;
  // The serial state as last kept; it changes only after the camera has accepted a setting.
  UartState uart_;
  bool hasLowPower_ = false;
  // The layouts hand the widgets to Qt parents, which delete them; these pointers only refer to
  // them.
  QCheckBox* mix_;
  QComboBox* activeMode_;
  QLineEdit* startLine_;
  QLineEdit* endLine_;
  QCheckBox* enable_;
  QComboBox* baud_;
  QComboBox* lineMode_;
  QLineEdit* tx_;
  QPushButton* send_;
  QLineEdit* rx_;
  QPushButton* recv_;
  QLineEdit* lowPower_;
};

}  // namespace

// The page is created without being given a parent, so the caller has to place it in one or delete
// it.
TriggerPage* MakeAdvancedPage(const TriggerSheetSetup& setup) { return new AdvancedPage(setup); }

}  // namespace skylarq::camera

#include "viewer/camera/entry_dialogs.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <array>
#include <functional>

#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr uint32_t kMicrosecondsPerSecond = 1'000'000;
constexpr uint32_t kMicrosecondsPerMs = 1'000;
constexpr int kTimePartChars = 6;

/// A box of a few lines of text and a range, whose OK asks `read` whether they make a value.
class EntryDialog final : public QDialog {
 public:
  EntryDialog(QWidget* parent, const QString& title, const QString& range) : QDialog(parent), form_(new QFormLayout) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    if (!range.isEmpty()) layout->addWidget(new QLabel(range));
    layout->addWidget(MakeDialogButtons(*this));
  }

  QLineEdit* AddField(const QString& label, const QString& text, int maxLength = 0) {
    auto* edit = new QLineEdit(text);
    if (maxLength) edit->setMaxLength(maxLength);
    form_->addRow(label, edit);
    return edit;
  }

  /// Answers the value, or nothing after it has told the user why not.
  std::function<std::optional<int64_t>()> read;
  int64_t Result() const { return result_; }

  void accept() override {
    if (const std::optional<int64_t> value = read()) {
      result_ = *value;
      QDialog::accept();
    }
  }

 private:
  QFormLayout* form_;
  int64_t result_ = 0;
};

void ShowTimeOutOfRange(QWidget* field, uint32_t minimum, uint32_t maximum) {
  field->setFocus();
  ShowInformation(Tr("ids_outofrangevalues", FormatExposureTime(minimum), FormatExposureTime(maximum)));
}

std::optional<uint32_t> Run(EntryDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return static_cast<uint32_t>(dialog.Result());
}

}  // namespace

std::optional<uint32_t> AskExposureTime(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value,
                                        bool roundDown) {
  if (maximum >= kTypedSecondsFrom) {
    EntryDialog dialog(parent, Tr("ids_exposuretimetitle"),
                       Tr("ids_rangeof", FormatExposureTime(minimum), FormatExposureTime(maximum)));
    const std::array parts{
        dialog.AddField(Tr("ids_seconds"), QString::number(value / kMicrosecondsPerSecond), kTimePartChars),
        dialog.AddField(Tr("ids_milliseconds"), QString::number(value % kMicrosecondsPerSecond / kMicrosecondsPerMs),
                        kTimePartChars),
        dialog.AddField(Tr("ids_microseconds"), QString::number(value % kMicrosecondsPerMs), kTimePartChars)};
    dialog.read = [&]() -> std::optional<int64_t> {
      const TimeParts read = ReadTimeParts(parts[0]->text(), parts[1]->text(), parts[2]->text(), minimum, maximum);
      if (read.entry) return read.entry.value;
      if (read.wrongPart >= 0) {
        ShowRefusal(parts[static_cast<size_t>(read.wrongPart)], EntryError::NotANumber);
      } else {
        ShowTimeOutOfRange(parts[0], minimum, maximum);
      }
      return std::nullopt;
    };
    return Run(dialog);
  }
  EntryDialog dialog(
      parent, Tr("ids_exposuretimetitle"),
      Tr("ids_rangeof", FormatMilliseconds(minimum), FormatMilliseconds(maximum)) + QStringLiteral(" ms"));
  QLineEdit* edit = dialog.AddField(Tr("ids_exposurems"), FormatMilliseconds(value));
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry =
        ReadMilliseconds(edit->text(), minimum, maximum, roundDown ? Rounding::Down : Rounding::Nearest);
    if (entry) return entry.value;
    if (entry.error == EntryError::OutOfRange) {
      ShowTimeOutOfRange(edit, minimum, maximum);
    } else {
      ShowRefusal(edit, entry.error);
    }
    return std::nullopt;
  };
  return Run(dialog);
}

std::optional<uint32_t> AskWholeMilliseconds(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value) {
  EntryDialog dialog(parent, Tr("ids_exposuretimetitle"),
                     Tr("ids_rangeof", QString::number(minimum), QString::number(maximum)) + QStringLiteral(" ms"));
  QLineEdit* edit = dialog.AddField(Tr("ids_exposurems"), QString::number(value));
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadWholeNumber(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    if (entry.error == EntryError::OutOfRange) {
      ShowTimeOutOfRange(edit, minimum * kMicrosecondsPerMs, maximum * kMicrosecondsPerMs);
    } else {
      ShowRefusal(edit, entry.error);
    }
    return std::nullopt;
  };
  return Run(dialog);
}

std::optional<uint32_t> AskDelay(QWidget* parent, uint32_t valueMs) {
  constexpr uint32_t kMsPerSecond = 1000;
  constexpr double kLongest = 4'294'967'295.0;
  EntryDialog dialog(parent, Tr("ids_delay"), QString());
  const std::array parts{
      dialog.AddField(Tr("ids_seconds"), QString::number(valueMs / kMsPerSecond), kTimePartChars),
      dialog.AddField(Tr("ids_milliseconds"), QString::number(valueMs % kMsPerSecond), kTimePartChars)};
  dialog.read = [&]() -> std::optional<int64_t> {
    const QString seconds = parts[0]->text().trimmed(), milliseconds = parts[1]->text().trimmed();
    bool okSeconds = true, okMs = true;
    const double s = seconds.isEmpty() ? 0 : seconds.toDouble(&okSeconds);
    const double ms = milliseconds.isEmpty() ? 0 : static_cast<double>(milliseconds.toUInt(&okMs));
    if (!okSeconds || !(s >= 0)) return ShowRefusal(parts[0], EntryError::NotANumber), std::nullopt;
    if (!okMs) return ShowRefusal(parts[1], EntryError::NotANumber), std::nullopt;
    const double total = s * kMsPerSecond + ms;
    if (total > kLongest) return ShowRefusal(parts[0], EntryError::OutOfRange), std::nullopt;
    return static_cast<int64_t>(total);
  };
  return Run(dialog);
}

std::optional<uint32_t> AskInterval(QWidget* parent, const QString& title, uint32_t minimum, uint32_t maximum,
                                    uint32_t value) {
  EntryDialog dialog(parent, title, Tr("ids_rangeof", QString::number(minimum), QString::number(maximum)));
  QLineEdit* edit = dialog.AddField(Tr("ids_interval"), QString::number(value), kTimePartChars);
  edit->setAlignment(Qt::AlignRight);
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadWholeNumber(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    ShowRefusal(edit, entry.error);
    return std::nullopt;
  };
  return Run(dialog);
}

std::optional<int64_t> AskGain(QWidget* parent, int64_t minimum, int64_t maximum, int64_t value) {
  EntryDialog dialog(parent, Tr("ids_gaintitle"),
                     Tr("ids_rangeof", QString::number(minimum), QString::number(maximum)));
  QLineEdit* edit = dialog.AddField(Tr("ids_gainlabel"), QString::number(value));
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadWholeNumber(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    ShowRefusal(edit, entry.error);
    return std::nullopt;
  };
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace skylarq::camera

/*
 * Builds small modal boxes that ask the user for one number, such as an exposure time, a delay, a
 * gain or a lens position, and return it, or nothing when the box is cancelled. Each asking
 * function fills an EntryDialog with lines of text and sets its `read` callback, which turns the
 * text into a value or shows a refusal. OK runs that callback, and the box closes with a value
 * only when there is one. The callbacks capture locals by reference, which holds because the box
 * runs to its end inside the function that made it.
 */
#include "viewer/camera/entry_dialogs.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>

#include "viewer/base/fixed_number.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/lens_values.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr uint32_t kMicrosecondsPerSecond = 1'000'000;
constexpr uint32_t kMicrosecondsPerMs = 1'000;
// Six characters hold at most 999999, which is also where the arrows of the milliseconds and
// microseconds lines of an exposure time stop.
constexpr int kTimePartChars = 6;

/// A line of text with arrows beside it that step the value it holds. What is typed is not checked here: OK reads
/// it and says what is wrong with it.
class StepBox final : public QAbstractSpinBox {
 public:
  /// The text after `steps` steps from `text`.
  using Step = std::function<QString(const QString& text, int steps)>;

  StepBox(const QString& text, Step step) : step_(std::move(step)) {
    lineEdit()->setText(text);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  }
  // The base class keeps its line edit protected; callers need it to read the text, limit its
  // length and give it the focus.
  QLineEdit* Edit() const { return lineEdit(); }

  // Qt passes a negative count for the down arrow and larger counts for the page keys, so a step
  // function has to take any number of steps.
  void stepBy(int steps) override { lineEdit()->setText(step_(lineEdit()->text(), steps)); }
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

 protected:
  // Both arrows stay live at the ends of the range too; the step functions clamp there, so one
  // more press leaves the limit standing.
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  Step step_;
};

/// Steps a whole number within the range; a text that is no number starts from `fallback`.
StepBox::Step WholeSteps(int64_t minimum, int64_t maximum, int64_t fallback) {
  // Captures by value, because the box keeps the function after this call has returned.
  return [=](const QString& text, int steps) {
    bool ok = false;
    const qlonglong now = text.trimmed().toLongLong(&ok);
    // Clamping comes after the step, so a typed value outside the range comes back to its nearest
    // limit: with 1 to 100, "250" stepped down once gives 249 and then 100. With a fallback of 5,
    // "abc" stepped up gives 6.
    return QString::number(std::clamp<int64_t>((ok ? now : fallback) + steps, minimum, maximum));
  };
}

/// A box of a few lines of text and a range, whose OK asks `read` whether they make a value.
class EntryDialog final : public QDialog {
 public:
  // An empty `range` leaves out the line about the range. `read` has to be set before the box
  // runs, since accept() calls it unconditionally.
  EntryDialog(QWidget* parent, const QString& title, const QString& range) : QDialog(parent), form_(new QFormLayout) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    if (!range.isEmpty()) layout->addWidget(new QLabel(range));
    layout->addWidget(MakeDialogButtons(*this));
  }

  /// With `step`, arrows beside the line step its value.
  QLineEdit* AddField(const QString& label, const QString& text, int maxLength = 0, StepBox::Step step = {}) {
    QWidget* field = nullptr;
    QLineEdit* edit = nullptr;
    // Either way the caller gets a plain line edit, so reading and refusing work the same with and
    // without arrows.
    if (step) {
      auto* box = new StepBox(text, std::move(step));
      field = box;
      edit = box->Edit();
    } else {
      edit = new QLineEdit(text);
      field = edit;
    }
    // Zero keeps the line edit's own default limit.
    if (maxLength) edit->setMaxLength(maxLength);
    // The row puts the field under the dialog's ownership, so the returned pointer is good only as
    // long as the dialog lives.
    form_->addRow(label, field);
    return edit;
  }

  /// Answers the value, or nothing after it has told the user why not.
  std::function<std::optional<int64_t>()> read;
  int64_t Result() const { return result_; }

  // Without a value the base accept() is not called, so exec() goes on and the user can correct
  // the text. The result is stored first, because exec() returns once the base has accepted.
  void accept() override {
    if (const std::optional<int64_t> value = read()) {
      result_ = *value;
      QDialog::accept();
    }
  }

 private:
  QFormLayout* form_;
  // Means something only after exec() has returned Accepted; before that it is just zero.
  int64_t result_ = 0;
};

// Takes the limits in microseconds, whatever unit the box itself counts in.
void ShowTimeOutOfRange(QWidget* field, uint32_t minimum, uint32_t maximum) {
  field->setFocus();
  ShowInformation(Tr("ids_exptimeoutofrange", FormatExposureTime(minimum), FormatExposureTime(maximum)));
}

// Declared ahead because AskMilliseconds, which builds its box above the definition, ends with it.
std::optional<uint32_t> Run(EntryDialog& dialog);

/// An exposure time that is not there or not a number has its own words.
void ShowTimeRefusal(QWidget* field, EntryError error) {
  field->setFocus();
  // Every error but Empty gets the words for an invalid number, so callers send OutOfRange to
  // ShowTimeOutOfRange instead.
  ShowInformation(Tr(error == EntryError::Empty ? "ids_exptimeempty" : "ids_exptimeinvalid"));
}

/// Milliseconds to a microsecond: "1.500".
QString ThreeDecimals(uint32_t microseconds) {
  // The cast keeps the fraction: 1500 becomes 1.5, where whole division would give 1.
  return FixedNumber(static_cast<double>(microseconds) / kMicrosecondsPerMs, 3);
}

/// One line of milliseconds, shown and read in the way given.
/// `stepped` gives the line arrows that step a microsecond.
std::optional<uint32_t> AskMilliseconds(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value,
                                        QString (*format)(uint32_t), Rounding rounding, bool stepped) {
  EntryDialog dialog(parent, Tr("ids_exposuretimetitle"),
                     Tr("ids_rangeof", format(minimum), format(maximum)) + QStringLiteral(" ms"));
  // Left empty unless `stepped`, which makes AddField build a line without arrows.
  StepBox::Step step;
  if (stepped) {
    step = [=](const QString& text, int steps) {
      // Reads with the widest limits, so that a number outside the allowed range still serves as
      // the starting point and the clamp below brings it back. Only text that cannot be read falls
      // back to the value the box opened with.
      const Entry now = ReadMilliseconds(text, 0, UINT32_MAX, rounding);
      // Signed and wider than the time, so that stepping down from 0 gives -1, which clamps to the
      // minimum, rather than wrapping round to a huge time.
      const int64_t from = now ? now.value : value;
      return format(static_cast<uint32_t>(std::clamp<int64_t>(from + steps, minimum, maximum)));
    };
  }
  QLineEdit* edit = dialog.AddField(Tr("ids_exposurems"), format(value), 0, std::move(step));
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadMilliseconds(edit->text(), minimum, maximum, rounding);
    if (entry) return entry.value;
    if (entry.error == EntryError::OutOfRange) {
      ShowTimeOutOfRange(edit, minimum, maximum);
    } else {
      ShowTimeRefusal(edit, entry.error);
    }
    return std::nullopt;
  };
  return Run(dialog);
}

std::optional<uint32_t> Run(EntryDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Narrows the result, so this suits only boxes whose `read` answers within 32 unsigned bits; the
  // gain and the boxes that answer an int call exec() themselves.
  return static_cast<uint32_t>(dialog.Result());
}

}  // namespace

std::optional<uint32_t> AskExposureTime(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value) {
  // The longest time allowed decides, not the current value: a maximum of 9'999'999 gives one line
  // of milliseconds, 10'000'000 gives three lines even for a short time.
  if (maximum < kTypedSecondsFrom) {
    return AskMilliseconds(parent, minimum, maximum, value, &ThreeDecimals, Rounding::Nearest, true);
  }
  EntryDialog dialog(parent, Tr("ids_exposuretimetitle"),
                     Tr("ids_rangeof", FormatExposureTime(minimum), FormatExposureTime(maximum)));
  // Splits the time into parts that add up to it again: 12'345'678 gives 12 seconds, 345
  // milliseconds and 678 microseconds.
  const uint32_t seconds = value / kMicrosecondsPerSecond;
  const uint32_t milliseconds = value % kMicrosecondsPerSecond / kMicrosecondsPerMs;
  const uint32_t microseconds = value % kMicrosecondsPerMs;
  // The arrows of the two smaller parts do not carry: 999 milliseconds step to 1000 and the
  // seconds stay as they are.
  constexpr int64_t kLargestPart = 999'999;
  // A braced list is evaluated from left to right, so the rows appear in this order, which is also
  // the order that `wrongPart` indexes below.
  const std::array parts{dialog.AddField(Tr("ids_seconds"), QString::number(seconds), kTimePartChars,
                                         WholeSteps(0, maximum / kMicrosecondsPerSecond, seconds)),
                         dialog.AddField(Tr("ids_milliseconds"), QString::number(milliseconds), kTimePartChars,
                                         WholeSteps(0, kLargestPart, milliseconds)),
                         dialog.AddField(Tr("ids_microseconds"), QString::number(microseconds), kTimePartChars,
                                         WholeSteps(0, kLargestPart, microseconds))};
  dialog.read = [&]() -> std::optional<int64_t> {
    const TimeParts read = ReadTimeParts(parts[0]->text(), parts[1]->text(), parts[2]->text(), minimum, maximum);
    if (read.entry) return read.entry.value;
    // A negative part means that no single line is to blame but the time as a whole is out of
    // range; the focus then goes to the seconds.
    if (read.wrongPart >= 0) {
      ShowTimeRefusal(parts[static_cast<size_t>(read.wrongPart)], EntryError::NotANumber);
    } else {
      ShowTimeOutOfRange(parts[0], minimum, maximum);
    }
    return std::nullopt;
  };
  return Run(dialog);
}

std::optional<uint32_t> AskShortExposureTime(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value) {
  // Stays with one line however long the maximum is, and has no arrows.
  return AskMilliseconds(parent, minimum, maximum, value, &FormatMilliseconds, Rounding::Down, false);
}

std::optional<uint32_t> AskWholeMilliseconds(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value) {
  EntryDialog dialog(parent, Tr("ids_exposuretimetitle"),
                     Tr("ids_rangeof", QString::number(minimum), QString::number(maximum)) + QStringLiteral(" ms"));
  QLineEdit* edit =
      dialog.AddField(Tr("ids_exposurems"), QString::number(value), 0, WholeSteps(minimum, maximum, value));
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadWholeNumber(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    if (entry.error == EntryError::OutOfRange) {
      // This box counts in milliseconds while the message takes microseconds, so a limit of 5 is
      // passed as 5000.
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
  EntryDialog dialog(parent, Tr("ids_delay"), QString());
  // 2500 is shown as 2 seconds and 500 milliseconds. These lines have no arrows, and the box names
  // no range.
  const std::array parts{
      dialog.AddField(Tr("ids_seconds"), QString::number(valueMs / kMsPerSecond), kTimePartChars),
      dialog.AddField(Tr("ids_milliseconds"), QString::number(valueMs % kMsPerSecond), kTimePartChars)};
  dialog.read = [&]() -> std::optional<int64_t> {
    const TimeParts read = ReadDelay(parts[0]->text(), parts[1]->text());
    if (read.entry) return read.entry.value;
    ShowRefusal(parts[static_cast<size_t>(read.wrongPart)], read.entry.error);
    return std::nullopt;
  };
  return Run(dialog);
}

std::optional<uint32_t> AskInterval(QWidget* parent, const QString& title, uint32_t minimum, uint32_t maximum,
                                    uint32_t value) {
  EntryDialog dialog(parent, title, Tr("ids_rangeof", QString::number(minimum), QString::number(maximum)));
  QLineEdit* edit =
      dialog.AddField(Tr("ids_interval"), QString::number(value), kTimePartChars, WholeSteps(minimum, maximum, value));
  edit->setAlignment(Qt::AlignRight);
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadWholeNumber(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    // Nothing typed is no number either.
    ShowRefusal(edit, entry.error == EntryError::Empty ? EntryError::NotANumber : entry.error);
    return std::nullopt;
  };
  return Run(dialog);
}

std::optional<int64_t> AskGain(QWidget* parent, int64_t minimum, int64_t maximum, int64_t value) {
  EntryDialog dialog(parent, Tr("ids_gaintitle"),
                     Tr("ids_rangeof", QString::number(minimum), QString::number(maximum)));
  QLineEdit* edit =
      dialog.AddField(Tr("ids_gainlabel"), QString::number(value), 0, WholeSteps(minimum, maximum, value));
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadWholeNumber(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    // Nothing typed is no gain the camera has.
    ShowRefusal(edit, entry.error == EntryError::Empty ? EntryError::OutOfRange : entry.error);
    return std::nullopt;
  };
  // Does not go through Run, whose cast would cut a 64-bit gain to 32 bits.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

namespace {

/// One line that `read` turns into a value within the range, with the unit after it; refusals keep the box open.
std::optional<int> AskScaled(QWidget* parent, const char* title, const QString& unit, const QString& text,
                             Entry (*read)(const QString&, int64_t, int64_t), int minimum, int maximum) {
  EntryDialog dialog(parent, Tr(title), QString());
  QLineEdit* edit = dialog.AddField(unit, text);
  dialog.read = [&]() -> std::optional<int64_t> {
    // The limits are in the unit that `read` answers in, not the one typed: micrometres for a lens
    // distance, tenths for a zoom factor.
    const Entry entry = read(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    ShowRefusal(edit, entry.error == EntryError::Empty ? EntryError::NotANumber : entry.error);
    return std::nullopt;
  };
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return static_cast<int>(dialog.Result());
}

}  // namespace

std::optional<int> AskLensDistance(QWidget* parent, int minimum, int maximum, int value) {
  QString text = FormatMillimetres(value);
  // Relies on the formatted text ending in a unit of exactly two characters; a change to that
  // ending has to be matched here.
  text.chop(2);  // the unit stands beside the line
  return AskScaled(parent, "ids_position", QStringLiteral("mm"), text, &ReadMillimetres, minimum, maximum);
}

std::optional<int> AskZoomFactor(QWidget* parent, int minimum, int maximum, int value) {
  // Dividing by 10.0 keeps the tenth: 25 is shown as "2.5".
  return AskScaled(parent, "ids_zoom", QStringLiteral("X"), FixedNumber(value / 10.0, 1), &ReadZoomFactor, minimum,
                   maximum);
}

std::optional<int> AskMotorSteps(QWidget* parent, int minimum, int maximum, int value) {
  constexpr int kStepChars = 4;
  EntryDialog dialog(parent, Tr("ids_position"), Tr("ids_rangeof", QString::number(minimum), QString::number(maximum)));
  QLineEdit* edit =
      dialog.AddField(Tr("ids_position"), QString::number(value), kStepChars, WholeSteps(minimum, maximum, value));
  dialog.read = [&]() -> std::optional<int64_t> {
    const Entry entry = ReadWholeNumber(edit->text(), minimum, maximum);
    if (entry) return entry.value;
    edit->setFocus();
    // An empty line and one that is no whole number share the same words here.
    ShowInformation(Tr(entry.error == EntryError::OutOfRange ? "ids_outofrange" : "ids_integerinvalid"));
    return std::nullopt;
  };
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return static_cast<int>(dialog.Result());
}

}  // namespace skylarq::camera

/*
 * Implements three small dialogs: two ask for a scale bar's length, in a calibrated unit or in
 * pixels, and one edits a block of text. The two length dialogs check the entry on OK: a good one
 * goes into the member that the getter returns and the dialog closes, while a bad one gets the
 * focus back with a warning and changes nothing. Lengths are held in metres, and a unit's `ratio`
 * is how many of that unit make one metre. The text dialog has no check on OK, because it cuts the
 * text to the limit while it is edited.
 */
#include "viewer/options/scale_bar_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

/// Holds any number typed, so that one out of range, below nought or with decimals gets the message rather than a
/// silent limit or lost keystrokes, while its arrows step only within the lengths that the dialog takes.
class PixelSpinBox final : public RangeSpinBox {
 public:
  using RangeSpinBox::RangeSpinBox;

  void stepBy(int steps) override {
    // The sum is made in 64 bits so that stepping up from a number near the int limit cannot
    // overflow. A typed 50000 lands on 10000 at the first step, and a typed 5 on 10.
    setValue(std::clamp<int64_t>(int64_t{value()} + steps, kMinScaleBarPixels, kMaxScaleBarPixels));
    selectAll();
  }

 protected:
  StepEnabled stepEnabled() const override {
    StepEnabled enabled = StepNone;
    if (value() < kMaxScaleBarPixels) enabled |= StepUpEnabled;
    if (value() > kMinScaleBarPixels) enabled |= StepDownEnabled;
    return enabled;
  }
};

}  // namespace

// The scan ends at the first unused row. A bar of 0.0005 m is 0.5 long at a ratio of 1000, so that
// row is passed over; at 1000000 it is 500 long and the row is taken. A bar too short for every
// row gets row 1.
int ChooseScaleBarUnit(const UnitTable& units, double metres) {
  if (units.currentUnit > 0) return units.currentUnit;
  if (!(metres > kEpsilon)) return 0;
  for (int row = 1; row < kUnitCount && units.rows[row].used; ++row) {
    if (metres * units.rows[row].ratio >= 1) return row;
  }
  return 1;
}

// `units` is kept by reference, so the table must outlive the dialog.
ScaleBarLengthDialog::ScaleBarLengthDialog(QWidget* parent, const UnitTable& units, double metres)
    : QDialog(parent), units_(units), metres_(metres) {
  setWindowTitle(PlainText(Tr("ids_scalebar")));
  value_ = new QLineEdit(this);
  unit_ = new QComboBox(this);
  FillUnitCombo(*unit_, units);
  auto* row = new QHBoxLayout;
  row->addWidget(value_, 1);
  row->addWidget(unit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  const int unit = ChooseScaleBarUnit(units, metres);
  // Rows count from 1 and the combo's items from 0. Row 0 becomes index -1, which selects nothing
  // and so keeps OK disabled.
  unit_->setCurrentIndex(unit - 1);
  if (unit > 0 && metres > kEpsilon) value_->setText(FormatScaleBarLength(metres, units.rows[unit]));
  UpdateOk();
  connect(value_, &QLineEdit::textChanged, this, &ScaleBarLengthDialog::UpdateOk);
  connect(unit_, &QComboBox::currentIndexChanged, this, &ScaleBarLengthDialog::UpdateOk);
}

void ScaleBarLengthDialog::UpdateOk() {
  ok_->setEnabled(unit_->currentIndex() >= 0 && !value_->text().trimmed().isEmpty());
}

void ScaleBarLengthDialog::accept() {
  if (unit_->currentIndex() < 0) return;
  const std::optional<double> value = ParseWholeNumber(value_->text());
  // Dividing by the ratio gives metres: 50 at a ratio of 1000000 is 0.00005 m. Text that is no
  // number becomes 0 and fails the test below.
  const double metres = value ? *value / units_.rows[unit_->currentData().toInt()].ratio : 0;
  if (metres > kEpsilon) {
    metres_ = metres;
    QDialog::accept();
    return;
  }
  value_->setFocus();
  ShowWarning(Tr("ids_inputv"));
}

ScaleBarPixelDialog::ScaleBarPixelDialog(QWidget* parent, int pixels) : QDialog(parent), pixels_(pixels) {
  setWindowTitle(PlainText(Tr("ids_scalebar")));
  value_ = new PixelSpinBox(this);
  // The range has to be set before the value, which would otherwise be limited to the range in
  // force until then.
  value_->setRange(0, std::numeric_limits<int>::max());
  value_->setValue(pixels);
  value_->setSingleStep(1);
  auto* row = new QHBoxLayout;
  row->addWidget(value_, 1);
  row->addWidget(new QLabel(Tr("ids_calibratedlgpixels")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(MakeDialogButtons(*this));
}

void ScaleBarPixelDialog::accept() {
  // The number as typed: the box keeps its last number as the value while it holds an emptied field or one it refuses.
  bool whole = false;
  const int value = value_->locale().toInt(value_->cleanText().trimmed(), &whole);
  if (whole && value >= kMinScaleBarPixels && value <= kMaxScaleBarPixels) {
    pixels_ = value;
    QDialog::accept();
    return;
  }
  value_->setFocus();
  ShowWarning(Tr("ids_intminmax", kMinScaleBarPixels, kMaxScaleBarPixels));
}

TextDialog::TextDialog(QWidget* parent, const QString& text, int maxLength) : QDialog(parent) {
  setWindowTitle(PlainText(Tr("ids_text")));
  edit_ = new QPlainTextEdit(text.left(maxLength), this);
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // With a limit of 10 and 8 characters present, pasting 5 at position 3 leaves the cursor at 8
  // and an excess of 3, so positions 5 to 8 go. The removal raises this signal again, and that
  // nested call returns at once because nothing is left over.
  connect(edit_, &QPlainTextEdit::textChanged, this, [this, maxLength] {
    const qsizetype excess = edit_->toPlainText().size() - maxLength;
    if (excess <= 0) return;
    // What was just typed or pasted ends at the cursor; its end goes, and what was there before stays.
    QTextCursor cursor = edit_->textCursor();
    const int end = cursor.position();
    cursor.setPosition(std::max<int>(0, end - static_cast<int>(excess)));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QApplication::beep();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_);
  layout->addWidget(MakeDialogButtons(*this));
  edit_->setFocus();
  edit_->moveCursor(QTextCursor::End);
  edit_->ensureCursorVisible();
}

QString TextDialog::Text() const { return edit_->toPlainText(); }

}  // namespace skylarq

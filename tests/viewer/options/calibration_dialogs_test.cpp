/*
 * Checks the dialogs that turn a measured line into a resolution or a scale bar length, together
 * with the small functions that pick their units and write their numbers. Lengths are held in
 * metres and resolutions in pixels per metre; the dialogs convert to and from the unit shown. A
 * test types into a dialog's child widgets, calls accept() and reads the result back. Where a
 * refusal is expected, the press on OK is lined up before accept(), which brings up the message it
 * answers.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/calibration/magnification.h"
#include "viewer/calibration/units.h"
#include "viewer/options/calibration_dialog.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/options/scale_bar_dialogs.h"

namespace skylarq {
namespace {

class CalibrationDialogTest : public ViewerTest {};

// Unit 0 is the pixel, which a length cannot be typed in, so the items start at unit 1 and item i
// stands for unit i + 1. Current unit 3 thus gives item 2, whatever was chosen last. With the
// pixel current, the last chosen unit 5 gives item 4.
TEST_F(CalibrationDialogTest, TheCalibrationOpensOnTheCurrentUnitElseTheLastChosen) {
  struct Case {
    int currentUnit;
    std::optional<int> lastChosen;
    int item;  // unit item + 1
  };
  // With nothing usable stored, which here means no value, 0 or -2, the dialog falls back on item
  // 3, the micrometre. A stored 40 lies beyond the 23 items and is held to the last one, 22.
  for (const Case& c :
       {Case{3, 5, 2}, Case{0, 5, 4}, Case{0, std::nullopt, 3}, Case{0, 0, 3}, Case{0, -2, 3}, Case{0, 40, 22}}) {
    SCOPED_TRACE(testing::Message() << c.currentUnit << " " << c.lastChosen.value_or(99));
    if (c.lastChosen) {
      kCalibrationDialogUnit.Set(*c.lastChosen);
    } else {
      kCalibrationDialogUnit.Reset();
    }
    EXPECT_EQ(CalibrationUnitItem(c.currentUnit, 23), c.item);
  }
}

// Rounding comes before the zeros are taken off: 0.9996 mm rounds to 1.00 and is written as 1,
// without a point left behind. A length of nought, or the pixel as unit, gives an empty text.
TEST_F(CalibrationDialogTest, ScaleBarLengthsAreWrittenWithoutTrailingZeros) {
  const UnitTable units = UnitTable::BuiltIn();
  struct Case {
    double metres;
    int unit;
    const char* text;
  };
  for (const Case& c : {Case{5e-6, 4, "5"}, Case{1.25e-3, 3, "1.25"}, Case{2.5e-6, 3, "0.0025"},
                        Case{1.23456e-3, 3, "1.23"}, Case{0, 3, ""}, Case{1, 0, ""}, Case{0.9996e-3, 3, "1"},
                        Case{0.09996e-3, 3, "0.1"}, Case{1e-4, 3, "0.1"}, Case{1e-4, 4, "100"}, Case{0.015, 3, "15"},
                        Case{0.015, 1, "0.015"}, Case{100.125, 1, "100.12"}}) {  // half-way rounds to the even digit
    EXPECT_EQ(FormatScaleBarLength(c.metres, units.rows[c.unit]), c.text) << c.metres;
  }
  EXPECT_EQ(ChooseScaleBarUnit(units, 0.0005), 4);  // 0.5 mm is at least 1 first in micrometres
  EXPECT_EQ(ChooseScaleBarUnit(units, 0), 0);
  // A length of nought fits no unit better than another, so the table's own current unit is taken:
  // 0 as built in, 4 once it is set.
  UnitTable micrometres = units;
  micrometres.currentUnit = 4;
  EXPECT_EQ(ChooseScaleBarUnit(micrometres, 0), 4);
}

TEST_F(CalibrationDialogTest, ScaleBarDialogsRefuseWhatIsNoLength) {
  UnitTable units = UnitTable::BuiltIn();
  units.currentUnit = 4;
  ScaleBarLengthDialog length(nullptr, units, 0);
  auto* value = length.findChild<QLineEdit*>();
  value->setText("5um");
  dialogs.Press("OK");
  length.accept();
  EXPECT_EQ(dialogs.Messages().size(), 1);
  value->setText("-5");
  dialogs.Press("OK");
  length.accept();
  // A QDialog that was not accepted reports Rejected, so this shows that neither refused text
  // closed the dialog as confirmed.
  EXPECT_EQ(length.result(), QDialog::Rejected);
  // Blanks around the number are allowed, and 5 in micrometres comes back as 5e-6 metres.
  value->setText(" 5 ");
  length.accept();
  EXPECT_EQ(length.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(length.Length(), 5e-6);

  ScaleBarPixelDialog pixels(nullptr, 100);
  // Both values lie one step outside 10 to 10000. The box shows them, and it is accept() that
  // refuses them and leaves Pixels() at the 100 it opened with.
  for (int refused : {9, 10001}) {
    pixels.findChild<QSpinBox*>()->setValue(refused);
    dialogs.Press("OK");
    pixels.accept();
    EXPECT_EQ(pixels.Pixels(), 100);
  }
  // An emptied field is no number, and not the one it showed before.
  pixels.findChild<QSpinBox*>()->setValue(200);
  pixels.findChild<QSpinBox*>()->findChild<QLineEdit*>()->clear();
  dialogs.Press("OK");
  pixels.accept();
  EXPECT_NE(pixels.result(), QDialog::Accepted);
  EXPECT_EQ(pixels.Pixels(), 100);
  pixels.findChild<QSpinBox*>()->setValue(10000);
  pixels.accept();
  EXPECT_EQ(pixels.Pixels(), 10000);
}

TEST_F(CalibrationDialogTest, APixelLengthTypedBelowNoughtOrWithDecimalsIsRefusedWithTheRangeAsTyped) {
  // A plain box would drop the minus or the point, and take 50 or 125.
  for (const char* typed : {"-50", "12.5", "99999999999", "50.", ""}) {
    SCOPED_TRACE(typed);
    ScaleBarPixelDialog pixels(nullptr, 100);
    auto* spin = pixels.findChild<QSpinBox*>();
    // Real key events are sent, because setValue() would pass by the checks that a spin box makes
    // on each keystroke.
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, typed);
    EXPECT_EQ(spin->findChild<QLineEdit*>()->text(), QString(typed));
    dialogs.Press("OK");
    pixels.accept();
    EXPECT_NE(pixels.result(), QDialog::Accepted);
    // value() gives an empty string for an index outside the list, so a message that did not come
    // fails the comparison instead of stopping the program.
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), "Enter a whole number from 10 to 10000.");
    EXPECT_EQ(pixels.Pixels(), 100);
    EXPECT_EQ(spin->findChild<QLineEdit*>()->text(), QString(typed)) << "the text stays to be mended";
  }
}

// The box can show a number outside the range, yet a step from there lands on the nearest end: 5
// goes up to 10, not 6, and 20000 goes down to 10000, not 19999.
TEST_F(CalibrationDialogTest, TheArrowsOfThePixelLengthStepWithinTheLengthsItTakes) {
  struct Case {
    int shown;
    Qt::Key key;
    int stepped;
  };
  for (const Case& c : {Case{10, Qt::Key_Down, 10}, Case{10000, Qt::Key_Up, 10000}, Case{100, Qt::Key_Up, 101},
                        Case{100, Qt::Key_Down, 99}, Case{5, Qt::Key_Up, 10}, Case{20000, Qt::Key_Down, 10000}}) {
    ScaleBarPixelDialog pixels(nullptr, c.shown);
    auto* spin = pixels.findChild<QSpinBox*>();
    ASSERT_EQ(spin->value(), c.shown);
    QTest::keyClick(spin, c.key);
    EXPECT_EQ(spin->value(), c.stepped) << c.shown;
  }
}

TEST_F(CalibrationDialogTest, AResolutionIsTypedPerUnitAndShownBack) {
  // 5 per unit in every built-in length unit, worked by hand: pixels per metre = 5 x units per metre.
  const UnitTable units = UnitTable::BuiltIn();
  const MagnificationTable none;
  struct Case {
    int unit;
    double resolution;
    const char* shownFor5e6;  // a resolution of 5,000,000 px/m shown in that unit, two decimals
  };
  // The shown text is 5e6 divided by the units in a metre. For unit 5 that is 5e6 / 1e9 = 0.005,
  // which a double holds slightly above the half, so two decimals give 0.01.
  for (const Case& c :
       {Case{1, 5, "5000000.00"}, Case{2, 500, "50000.00"}, Case{3, 5000, "5000.00"}, Case{4, 5e6, "5.00"},
        Case{5, 5e9, "0.01"}, Case{6, 5e12, "0.00"}, Case{7, 196.8503937007874, "127000.00"},
        Case{8, 196850.3937007874, "127.00"}, Case{9, 5e10, "0.00"}}) {
    SCOPED_TRACE(c.unit);
    // A line of 500 pixels over 100 units gives the same 5 pixels per unit.
    EXPECT_DOUBLE_EQ(ComputeCalibration(500, "100", units.rows[c.unit].ratio).resolution, c.resolution);
    // The setting holds the item of the unit list, which leaves out the pixel and so is one less
    // than the unit's row.
    kResolutionDialogUnit.Set(c.unit - 1);
    ResolutionDialog dialog(nullptr, 5e6, none, units);
    auto* value = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(value->text(), c.shownFor5e6);
    value->setText("5");
    // setText() does not emit textEdited, so the signal is sent by hand to make the dialog take
    // the text as typed by the user.
    Q_EMIT value->textEdited("5");
    static_cast<QDialog&>(dialog).accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.Resolution(), c.resolution);
    EXPECT_EQ(dialog.MagnificationIndex(), -1);
  }
}

TEST_F(CalibrationDialogTest, AResolutionOfNoughtUncalibratesAndATableEntryIsTakenAsItIs) {
  const UnitTable units = UnitTable::BuiltIn();
  MagnificationTable table;
  table.Add({"10X", 2.5e6, "um"});
  kResolutionDialogUnit.Set(3);
  for (const char* typed : {"0", "-3"}) {
    ResolutionDialog dialog(nullptr, 5e6, table, units);
    dialog.findChild<QLineEdit*>()->setText(typed);
    static_cast<QDialog&>(dialog).accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << typed;
    EXPECT_EQ(dialog.Resolution(), 0) << typed;
  }
  ResolutionDialog dialog(nullptr, 5e6, table, units);
  const auto combos = dialog.findChildren<QComboBox*>();
  QComboBox* magnifications = combos.back();
  ASSERT_EQ(magnifications->count(), 2);
  // Item 0 stands for no magnification, so the table's entry 0 is item 1. Its 2.5e6 pixels per
  // metre show as 2.50 in micrometres, and the field is locked because the value belongs to the
  // table.
  magnifications->setCurrentIndex(1);
  EXPECT_EQ(dialog.findChild<QLineEdit*>()->text(), "2.50");
  EXPECT_FALSE(dialog.findChild<QLineEdit*>()->isEnabled());
  static_cast<QDialog&>(dialog).accept();
  EXPECT_DOUBLE_EQ(dialog.Resolution(), 2.5e6);
  EXPECT_EQ(dialog.MagnificationIndex(), 0);
}

}  // namespace
}  // namespace skylarq

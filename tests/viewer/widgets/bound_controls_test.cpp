#include "viewer/widgets/bound_controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "tests/viewer/support/test_sheet.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/widgets/pending_changes.h"

namespace skylarq {
namespace {

using BoundControlsTest = ViewerTest;

const Setting<bool> kOn{"Test/On", true};
const Setting<int> kCount{"Test/Count", 5, 2, 40};
const Setting<int> kFree{"Test/Free", 7};
const Setting<double> kGain{"Test/Gain", 1.5, 0.5, 8};
const Setting<int> kStyle{"Test/Style", 1, 0, 2};

/// A box of gains from 0.50 to 8.00, at 1.50.
void SetUpGain(RangeDoubleSpinBox& gain) {
  gain.setRange(0.5, 8);
  gain.setDecimals(2);
  gain.setValue(1.5);
}

TEST_F(BoundControlsTest, ControlsShowWriteAndFollowTheirSetting) {
  BoundCheck check(kOn, "On");
  const QSignalSpy toggled(&check, &QCheckBox::toggled);
  EXPECT_TRUE(check.isChecked());
  check.click();
  EXPECT_FALSE(kOn.Get());
  kOn.Set(true);
  EXPECT_TRUE(check.isChecked());
  EXPECT_EQ(toggled.size(), 2) << "the rest of a dialog hears of changes from elsewhere too";

  BoundSpin count(kCount);
  EXPECT_EQ(std::pair(count.minimum(), count.maximum()), std::pair(2, 40));
  count.setValue(99);
  EXPECT_EQ(kCount.Get(), 40);
  kCount.Set(3);
  EXPECT_EQ(count.value(), 3);
  EXPECT_EQ(BoundSpin(kFree).maximum(), std::numeric_limits<int>::max());

  BoundDoubleSpin gain(kGain, 2);
  EXPECT_EQ(std::pair(gain.minimum(), gain.maximum()), std::pair(0.5, 8.0));
  gain.setValue(2.25);
  EXPECT_EQ(kGain.Get(), 2.25);
  kGain.Set(4);
  EXPECT_EQ(gain.value(), 4);

  BoundCombo style(kStyle, {"solid", "dash", "dot"});
  EXPECT_EQ(style.currentText(), "dash");
  style.setCurrentIndex(2);
  EXPECT_EQ(kStyle.Get(), 2);
  kStyle.Reset();
  EXPECT_EQ(style.currentIndex(), 1);
}

TEST_F(BoundControlsTest, OnASheetANumberTypedBeyondTheTopIsRefusedNotCutShort) {
  kCount.Set(5);
  kGain.Set(1.5);
  TestSheet sheet;
  auto* count = sheet.Add(new BoundSpin(kCount));
  auto* gain = sheet.Add(new BoundDoubleSpin(kGain, 2));
  for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{count, gain}) {
    SCOPED_TRACE(box->metaObject()->className());
    box->selectAll();
    QTest::keyClicks(box, "50");  // above 40 and 8
    EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "50") << "the whole number stays as typed";
    dialogs.Press("OK");
    EXPECT_FALSE(sheet.pending.Apply());
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), "The value is out of range.");
    EXPECT_EQ(sheet.shown, box);
    box->selectAll();
    QTest::keyClicks(box, "3");
  }
  EXPECT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(kCount.Get(), 3);
  EXPECT_EQ(kGain.Get(), 3.0);
}

TEST_F(BoundControlsTest, ABoxWithAPrefixOrASuffixHoldsANumberTypedBeyondItsTopToo) {
  RangeSpinBox percent;
  percent.setRange(10, 1000);
  percent.setValue(100);
  percent.setSuffix(" %");
  RangeDoubleSpinBox factor;
  factor.setRange(0.5, 8);
  factor.setPrefix("x");
  for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{&percent, &factor}) {
    SCOPED_TRACE(box->metaObject()->className());
    box->selectAll();
    QTest::keyClicks(box, "1001");
    const QString typed = box == &percent ? "1001 %" : "x1001";
    EXPECT_EQ(box->findChild<QLineEdit*>()->text(), typed);
    // Nor does leaving the box put its last number back: the check that refuses the number comes after.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(box->findChild<QLineEdit*>()->text(), typed);
  }
  // Each keeps the last number it took as the digits came.
  EXPECT_EQ(percent.value(), 100);
  EXPECT_EQ(factor.value(), 1.0);
}

TEST_F(BoundControlsTest, ANumberTypedBelowNoughtOrWithMoreDecimalsIsHeldAndToldWithTheRange) {
  // A plain box drops the minus, or the last decimal, and takes another number than the one typed; boxes of whole
  // numbers are tried with the other texts typed, below.
  RangeDoubleSpinBox gain;
  SetUpGain(gain);
  const std::function<QString()> objection = TypedNumberObjection(gain);
  gain.selectAll();
  QTest::keyClicks(&gain, "-1.5");
  EXPECT_EQ(gain.findChild<QLineEdit*>()->text(), "-1.5");
  EXPECT_EQ(gain.Taken(), 1.5);
  EXPECT_EQ(objection(), "Enter a number from 0.50 to 8.00.");
  // A digit past the decimals the box shows is dropped in sight, as it is typed, and nothing is refused.
  gain.selectAll();
  QTest::keyClicks(&gain, "1.234");
  EXPECT_EQ(gain.findChild<QLineEdit*>()->text(), "1.23");
  EXPECT_DOUBLE_EQ(gain.Taken(), 1.23);
  EXPECT_EQ(objection(), QString());
}

TEST_F(BoundControlsTest, WhatIsTypedIsTakenOnlyWhenItIsANumberOfTheBoxAndIsToldOtherwise) {
  // Each text is typed over 100 in a box of whole numbers from 1 to 255; letters are held as typed like a number beyond
  // the range, where a plain box drops them and 1e3 becomes 13. A box used as it changes puts back the number that it
  // had before the typing, not the 12 that it passed on the way to 12a.
  const QString range = "Enter a whole number from 1 to 255.";
  const QString notWhole = "Enter a whole number.";
  struct Case {
    const char* typed;
    QString objection;  ///< on OK; none: taken
    int finished;       ///< what a box whose number is used as it changes brings it to
    QString told;       ///< what that says
  };
  for (const Case& c : {Case{"42", "", 42, ""}, Case{"1", "", 1, ""}, Case{"255", "", 255, ""},
                        Case{"0", range, 1, range}, Case{"256", range, 255, range}, Case{"-7", range, 1, range},
                        Case{"2.5", range, 3, range}, Case{"", notWhole, 100, ""}, Case{"abc", notWhole, 100, range},
                        Case{"12a", notWhole, 100, range}, Case{"1e3", range, 255, range}, Case{"-50", range, 1, range},
                        Case{"12.5", range, 13, range}, Case{"12.", range, 12, ""}, Case{"300", range, 255, range}}) {
    SCOPED_TRACE(c.typed);
    RangeSpinBox box;
    box.setRange(1, 255);
    box.setValue(100);
    const std::function<QString()> objection = TypedNumberObjection(box);
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, c.typed);
    auto* edit = box.findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), QString(c.typed));
    // Leaving the box keeps the text for OK to refuse.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &out);
    EXPECT_EQ(edit->text(), QString(c.typed));
    EXPECT_EQ(objection(), c.objection);
    EXPECT_EQ(box.Taken(), c.objection.isEmpty() ? QString(c.typed).toInt() : 100);
    if (!c.told.isEmpty()) dialogs.Press("OK");
    const qsizetype before = dialogs.Messages().size();
    FinishTypedNumber(box);
    EXPECT_EQ(box.value(), c.finished);
    EXPECT_EQ(edit->text(), QString::number(c.finished));
    EXPECT_EQ(dialogs.Messages().size(), before + (c.told.isEmpty() ? 0 : 1));
    if (!c.told.isEmpty()) {
      EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), c.told);
    }
  }
  // A box of decimals tells its range as it shows its numbers, and a text that is no number as such.
  for (const auto& [typed, told] :
       std::initializer_list<std::pair<const char*, QString>>{{"2.25", ""},
                                                              {"0.5", ""},
                                                              {"8", ""},
                                                              {"0.49", "Enter a number from 0.50 to 8.00."},
                                                              {"8.01", "Enter a number from 0.50 to 8.00."},
                                                              {"-2", "Enter a number from 0.50 to 8.00."},
                                                              {"", "Enter a valid value."},
                                                              {"x1", "Enter a valid value."}}) {
    SCOPED_TRACE(typed);
    RangeDoubleSpinBox gain;
    SetUpGain(gain);
    const std::function<QString()> objection = TypedNumberObjection(gain);
    gain.selectAll();
    QTest::keyClick(&gain, Qt::Key_Backspace);
    QTest::keyClicks(&gain, typed);
    EXPECT_EQ(gain.findChild<QLineEdit*>()->text(), QString(typed));
    EXPECT_EQ(objection(), told);
    EXPECT_DOUBLE_EQ(gain.Taken(), told.isEmpty() ? QString(typed).toDouble() : 1.5);
  }
}

TEST_F(BoundControlsTest, AComboShorterThanTheSettingsRangeShowsItsLastItem) {
  kStyle.Set(2);
  const BoundCombo style(kStyle, {"solid", "dash"});
  EXPECT_EQ(style.currentIndex(), 1);
  EXPECT_EQ(kStyle.Get(), 2) << "showing a value does not write it";
}

}  // namespace
}  // namespace skylarq

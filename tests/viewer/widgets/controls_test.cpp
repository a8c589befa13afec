/*
 * Checks small controls and dialogs as a user meets them: palette contrast, a list of check boxes,
 * the name dialog, failure texts and the colour button. Dialog tests queue their answers on the
 * fixture's dialogs object before the call that opens the dialog, since that call returns only
 * once the dialog has closed.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/check_combo_box.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

using ControlsTest = ViewerTest;

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Each sRGB channel is
// made linear before weighting, because the stored values are not proportional to light.
double Luminance(const QColor& colour) {
  const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

TEST_F(ControlsTest, EveryStyleIsReadable) {
  const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
      {QPalette::WindowText, QPalette::Window},         {QPalette::Text, QPalette::Base},
      {QPalette::ButtonText, QPalette::Button},         {QPalette::PlaceholderText, QPalette::Base},
      {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::Link, QPalette::Base}};
  for (int style = 0; style < kUiStyleCount; ++style) {
    ApplyUIStyle(style);
    for (const auto& [ink, ground] : pairs) {
      // The 0.05 belongs to the WCAG contrast ratio and also keeps the division below defined for
      // black. White on black gives 1.05 / 0.05 = 21.
      const double a = Luminance(QApplication::palette().color(ink)) + 0.05;
      const double b = Luminance(QApplication::palette().color(ground)) + 0.05;
      // Taking the larger quotient lets light ink on a dark ground pass as well as the reverse.
      // WCAG asks at least 4.5 for normal text.
      EXPECT_GE(std::max(a / b, b / a), 4.5) << "style " << style << ", role " << ink;
    }
  }
}

TEST_F(ControlsTest, TickingAnItemKeepsTheListOpen) {
  CheckComboBox box;
  box.AddItem("Red", true);
  box.AddItem("Green", false);
  box.show();
  box.showPopup();
  // Created after the items are added, so the count below covers the click alone.
  const QSignalSpy toggled(&box, &CheckComboBox::Toggled);

  QAbstractItemView* list = box.view();
  // The click goes to the viewport because visualRect is in its coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box.model()->index(1, 0)).center());
  EXPECT_TRUE(box.IsChecked(0) && box.IsChecked(1) && list->isVisible());
  EXPECT_EQ(toggled.size(), 1);
}

TEST_F(ControlsTest, ANameIsTrimmedAndMustPassItsChecks) {
  // Two answers are queued: this one drives the name dialog, and the OK after it closes the
  // message that refuses "taken". The name dialog stays open after that refusal, so a second name
  // can be entered.
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    edit->setText("   ");
    EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    edit->setText("taken");
    ClickButton(dialog, "OK");
    edit->setText(" free ");
    ClickButton(dialog, "OK");
  });
  dialogs.Press("OK");
  // An empty string means no objection.
  const auto objection = [](const QString& name) { return QString(name == "taken" ? "Taken" : ""); };
  EXPECT_EQ(AskName(nullptr, {.objection = objection}), "free");
  EXPECT_EQ(dialogs.Messages(), QStringList{"Taken"});
}

TEST_F(ControlsTest, WhatIsTypedGoesIntoTheName) {
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(dialog.focusWidget(), edit);
    if (QWidget* focus = dialog.focusWidget()) QTest::keyClicks(focus, "my preset");
    // Without this way out, a name that never arrived would leave the dialog open and the test
    // waiting.
    if (edit->text().isEmpty()) return dialog.reject();
    ClickButton(dialog, "OK");
  });
  EXPECT_EQ(AskName(nullptr, {}), "my preset");
}

TEST_F(ControlsTest, EveryStartFailureIsExplainedWithItsCode) {
  // The codes have their top bit set, so they are negative as int32_t but must still print as
  // eight lower-case hex digits. The last code has no explanation of its own and gets the general
  // sentence.
  const std::tuple<bool, uint32_t, const char*> cases[] = {
      {true, 0x80040240, "The video file is damaged, or its format is not supported.\n0x80040240\nX"},
      {false, 0x800700AA,
       "The device is in use.\nClose the other program that uses the camera, then try again.\n0x800700aa\nX"},
      {false, 0x80123456, "The operation failed.\n0x80123456\nX"},
  };
  for (const auto& [isFile, code, text] : cases)
    EXPECT_EQ((VideoFailure{"X", isFile, static_cast<int32_t>(code)}.Text()), text);
}

TEST_F(ControlsTest, AColourButtonSaysWhenItHoldsItsAutomaticColour) {
  // A COLORREF keeps red in its lowest byte, so 0x4080FF is red 255, green 128, blue 64.
  const QColor red = FromColorRef(0x0000FF), orange = FromColorRef(0x4080FF);
  ColorButton marked(red), plain(red);
  marked.MarkAutomatic();
  QAction* automatic = marked.menu()->actions().value(0);
  ASSERT_TRUE(automatic);
  const struct {
    QColor colour;
    bool isAutomatic;
  } kCases[] = {{red, true}, {orange, false}, {QColor::fromHsv(0, 255, 255), true}};
  // The last case is the same red given as HSV. QColor's own comparison treats colours of
  // different specs as unequal, so the button has to match on RGB.
  for (const auto& [colour, isAutomatic] : kCases) {
    marked.SetColor(colour);
    plain.SetColor(colour);
    EXPECT_EQ(marked.IsAutomatic(), isAutomatic) << colour.name().toStdString();
    EXPECT_EQ(marked.text(), isAutomatic ? Tr("ids_default") : QString());
    EXPECT_EQ(automatic->isChecked(), isAutomatic);
    EXPECT_EQ(plain.IsAutomatic(), isAutomatic);
    EXPECT_TRUE(plain.text().isEmpty()) << "only a button that is told shows the state";
  }
  // Choosing the default makes it automatic again, and says so to its owner.
  QSignalSpy chosen(&marked, &ColorButton::ColorChosen);
  // The loop ended on the default colour, and choosing it once more must still emit the signal
  // once.
  automatic->trigger();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0][0].value<QColor>().rgb(), red.rgb());
  EXPECT_EQ(marked.text(), Tr("ids_default"));
}

}  // namespace
}  // namespace skylarq
